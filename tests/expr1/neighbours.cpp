// Test doubles for routines of other units that the expression compiler calls and that are not
// built yet. Each records its call and gives a small value of the right type, with a marker line
// where the real routine would emit its own code.
#include <string>
#include <vector>

#include "compiler/expressions/Arrays.h"
#include "compiler/expressions/Expressions.h"
#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/expressions/TypeConversions_p.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/SrcContext.h"
#include "tests/expr1/expr_fixture.h"

std::vector<std::string>& NeighbourLog() {
  static std::vector<std::string> log;
  return log;
}

static IRDataType Referenced(IRDataType t) { return t.GetMainType() == ReferenceType ? t.AsElement() : t; }

Ref<SemBase> ObjectBinop(Ref<SemBase>, unsigned long op, Ref<SemBase>) {
  NeighbourLog().push_back("ObjectBinop " + std::to_string(op));
  return SemCode::New(IRDataType(NullType), nullptr);
}

FunctionDeclaration* LookupOperatorMethod(Ref<SemBase> receiver, string name, Ref<SemBase>) {
  ClassDeclaration* cls = FindClass(Referenced(receiver->GetType()).GetClass());
  if (!cls) return nullptr;
  MethodCandidates group = cls->LookupMethodsByBase(name, PlainMethods);
  return group && group->size() ? (*group)[0] : nullptr;
}

// Marker: Debug array, -, element.
Ref<SemBase> GetArrayElement(Ref<SemBase> array, Ref<SemBase> subscripts) {
  NeighbourLog().push_back("GetArrayElement");
  Ref<SemBase> result = SemCode::New(Referenced(array->GetType()).AsElement(), nullptr);
  array = FlattenExpression(result, array);
  result->AddLine(Debugout, array->GetAddr(), subscripts->IsList() ? nilTacAddr : subscripts->GetAddr(),
                  result->GetAddr());
  return result;
}

// Marker: Debug value, subscript, array.
void SetArrayElementValue(Ref<SemBase> array, Ref<SemBase> subscripts, Ref<SemBase> value, Ref<SemBase> code) {
  NeighbourLog().push_back("SetArrayElementValue");
  array = FlattenExpression(code, array);
  Ref<SemBase> v = CompileRefAs(value, Referenced(array->GetType()).AsElement(), code);
  code->AddLine(Debugout, v->GetAddr(), subscripts->IsList() ? nilTacAddr : subscripts->GetAddr(),
                array->GetAddr());
}

// Marker per item: Debug item, -, array.
Ref<SemBase> CompileArrayFactory(Ref<SemBase> items, IRDataType declared) {
  NeighbourLog().push_back("CompileArrayFactory " + Std(declared.ToString()));
  Ref<SemBase> result = SemCode::New(declared.AsArray(1), nullptr);
  SimpleVector<Ref<SemBase> > list;
  if (items && items->IsList()) {
    for (Ref<SemBase> i = items->GetContents(); i; i = i->GetNext()) list.push_back(i);
  } else if (items) {
    list.push_back(items);
  }
  for (unsigned int i = 0; i < list.size(); ++i) {
    Ref<SemBase> v = CompileRefAs(list[i], declared, result);
    result->AddLine(Debugout, v->GetAddr(), nilTacAddr, result->GetAddr());
  }
  return result;
}

Ref<SemBase> CompileConvertFromVariant(Ref<SemBase> value, IRDataType target, Ref<SemBase> code) {
  NeighbourLog().push_back("FromVariant " + Std(target.ToString()));
  Ref<SemBase> t = code->NewTemp(target, nullptr);
  code->AddLine(PutParam, value->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_variantToInt), nilTacAddr, t->GetAddr());
  return t;
}

Ref<SemBase> CompileConvertToVariant(Ref<SemBase> value, IRDataType target, Ref<SemBase> code) {
  NeighbourLog().push_back("ToVariant " + Std(value->GetType().ToString()));
  Ref<SemBase> t = code->NewTemp(target, nullptr);
  code->AddLine(PutParam, value->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_intToVariant), nilTacAddr, t->GetAddr());
  return t;
}

bool IsOperatorConversion(IRDataType, IRDataType) { return false; }

Ref<SemBase> CompileOperatorConversion(Ref<SemBase> value, IRDataType, Ref<SemBase>) {
  NeighbourLog().push_back("OperatorConversion");
  return value;
}

// Linked for the Catch clause compiler's sake; no expression test reaches it.
Ref<SemBase> CompileIsA(Ref<SemBase>, Ref<SemBase>) {
  NeighbourLog().push_back("CompileIsA");
  return SemCode::New(IRDataType(BooleanType), nullptr);
}
