// Test-only stand-ins for the expression compiler's routines that the statement compilers call,
// so that their code shapes can be checked before that unit is linked in.
// Each does the least its real counterpart is known to do: move an operand's code into the
// caller's code, convert by a Store into a temporary, compare or add into a result temporary.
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

Ref<SemBase> CompileRefAs(Ref<SemBase> value, IRDataType target, Ref<SemBase> code) {
  if (!value || value->GetType().Null()) {
    Error(kErrTypeMismatch, value ? value->Location() : SourceLocation(current_line()));
    return value;
  }
  Ref<SemBase> flat = FlattenExpression(code, value);
  IRDataType type = flat->GetType();
  if (type == target) return flat;
  if (type.GetMainType() == ReferenceType) {
    Ref<SemBase> loaded = code->NewTemp(target, nullptr);
    code->AddLine(target.GetMainType() == ObjectType ? PeekO : PeekI, flat->GetAddr(), nilTacAddr,
                  loaded->GetAddr());
    return loaded;
  }
  if (type.GetMainType() == ObjectType && target.GetMainType() == ObjectType) return flat;
  if (type.GetMainType() != target.GetMainType() && target.GetMainType() != BooleanType &&
      !(type.GetMainType() == IntegerType && target.GetMainType() == DoubleType)) {
    Error(kErrTypeMismatch, flat->Location());
    return flat;
  }
  Ref<SemBase> converted = code->NewTemp(target, nullptr);
  code->AddLine(Store, flat->GetAddr(), nilTacAddr, converted->GetAddr());
  return converted;
}

Ref<SemBase> CompileBinop(Ref<SemBase> left, unsigned long op, Ref<SemBase> right) {
  bool compare = op != '+' && op != '-';
  if (!compare && left->IsConstant() && right->IsConstant()) {
    long a = left->GetValue().GetSInt32(), b = right->GetValue().GetSInt32();
    return SemValue::New(gContext->GetLiteral(op == '+' ? a + b : a - b), nullptr);
  }
  Ref<SemBase> result = SemCode::New(compare ? IRDataType(BooleanType) : left->GetType(), nullptr);
  TacOpcode opcode = AddI;
  switch (op) {
    case '+': opcode = AddI; break;
    case '-': opcode = SubI; break;
    case '<': opcode = LTI; break;
    case '=': opcode = EQI; break;
    case 0x3C3D: opcode = LEI; break;
    case 0x213D: opcode = NEI; break;
    case '>': opcode = LTI; { Ref<SemBase> t = left; left = right; right = t; } break;
    case 0x3E3D: opcode = LEI; { Ref<SemBase> t = left; left = right; right = t; } break;
  }
  Ref<SemBase> r = FlattenExpression(result, right);
  Ref<SemBase> l = FlattenExpression(result, left);
  result->AddLine(opcode, l->GetAddr(), r->GetAddr(), result->GetAddr());
  return result;
}

Ref<SemBase> CompileLookup(Ref<SemBase> name, Ref<SemBase>, Ref<SemBase> assigned,
                           FunctionResultMode mode, CompileErrorCode defaultError, bool) {
  Ref<SemBase> variable = FindLocalSymbol(name);
  if (!variable) {
    Error(defaultError, name->Location());
    return SemCode::New(mode == ValueRequired ? IRDataType(IntegerType) : IRDataType(), nullptr);
  }
  if (!assigned) return variable;
  Ref<SemBase> code = SemCode::New(IRDataType(), nullptr);
  Ref<SemBase> value = CompileRefAs(assigned, variable->GetType(), code);
  code->AddLine(Store, value->GetAddr(), nilTacAddr, variable->GetAddr());
  return code;
}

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

bool SignaturesMatchExactly(FunctionDeclaration* a, FunctionDeclaration* b);

// Reached only through the method compiler, which these tests do not run: linked for its sake.
bool SignaturesMatchExactly(FunctionDeclaration*, FunctionDeclaration*) { return false; }
bool ParamAndArgAreCompatible(IRDataType const&, Ref<SemBase>, int*) { return false; }
