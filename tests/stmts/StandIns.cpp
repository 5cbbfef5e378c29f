// Test-only stand-ins for the routines of the compiler's other shares that are not in vqcompiler
// yet. The two that the statements call (the array element read and IsA) do the least their real
// counterparts are known to do; the rest are only linked for the expression compiler's sake and
// report error 3, which no statement compiler raises, so a test that reaches one fails.
// Remove each one as soon as vqcompiler defines it.
#include "compiler/expressions/Arrays.h"
#include "compiler/expressions/Expressions.h"
#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/Namespaces.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "compiler/model/SymbolUtilities.h"

Ref<SemBase> GetArrayElement(Ref<SemBase> array, Ref<SemBase> subscripts) {
  Ref<SemBase> element = SemCode::New(IRDataType(array->GetType().GetElementType()), nullptr);
  Ref<SemBase> method = element->NewTemp(IRDataType(ReferenceType), nullptr);
  element->AddLine(PeekI, array->GetAddr(), gContext->GetLiteral(4), method->GetAddr());
  element->AddLine(PeekI, method->GetAddr(), gTacZero, method->GetAddr());
  element->AddLine(PutParam, array->GetAddr(), nilTacAddr, nilTacAddr);
  element->AddLine(PutParam, subscripts->GetAddr(), nilTacAddr, nilTacAddr);
  element->AddLine(CallPtrVarargs, method->GetAddr(), nilTacAddr, element->GetAddr());
  return element;
}

Ref<SemBase> CompileIsA(Ref<SemBase> object, Ref<SemBase>) {
  Ref<SemBase> test = SemCode::New(IRDataType(BooleanType), nullptr);
  Ref<SemBase> o = CompileRefAs(object, IRDataType(ObjectType), test);
  test->AddLine(PutParam, o->GetAddr(), nilTacAddr, nilTacAddr);
  test->AddLine(PutParam, gTacZero, nilTacAddr, nilTacAddr);
  test->AddLine(Intrinsic, IntrinsicTacAddr(kIntrinsic_RuntimeObjectIsa), nilTacAddr,
                test->GetAddr());
  return test;
}

static Ref<SemBase> Unexpected() {
  Error(kErrUnused3);
  return SemCode::New(IRDataType(), nullptr);
}

Ref<SemBase> CompileArrayFactory(Ref<SemBase>, IRDataType) { return Unexpected(); }
Ref<SemBase> CompileConvertFromVariant(Ref<SemBase> value, IRDataType, Ref<SemBase>) {
  Unexpected();
  return value;
}
Ref<SemBase> CompileConvertToVariant(Ref<SemBase> value, IRDataType, Ref<SemBase>) {
  Unexpected();
  return value;
}
bool IsOperatorConversion(IRDataType, IRDataType) { return false; }
Ref<SemBase> CompileOperatorConversion(Ref<SemBase> value, IRDataType, Ref<SemBase>) {
  Unexpected();
  return value;
}
Ref<SemBase> ObjectBinop(Ref<SemBase>, unsigned long, Ref<SemBase>) { return Unexpected(); }
FunctionDeclaration* LookupOperatorMethod(Ref<SemBase>, string, Ref<SemBase>) {
  Unexpected();
  return nullptr;
}
void SetArrayElementValue(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { Unexpected(); }
