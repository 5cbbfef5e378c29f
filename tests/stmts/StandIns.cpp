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
#include "compiler/frontend/LocalDeclarations.h"
#include "compiler/model/Intrinsics.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "compiler/model/SymbolUtilities.h"
#include "compiler/statements/Classes.h"
#include "compiler/statements/ExternalDeclarations.h"
#include "tests/parser/missing_routines.h"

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
Ref<SemBase> CompileNew(Ref<SemBase>, Ref<SemBase>, bool) { return Unexpected(); }
void SetArrayElementValue(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { Unexpected(); }

// The grammar's actions of the shares still missing (classes, Declare, objects and arrays).
std::vector<std::string>& MissingRoutineTrace() {
  static std::vector<std::string> trace;
  return trace;
}
Ref<SemBase> AllocateNewArray(SimpleVector<Ref<SemBase> >&, IRDataType const&) { return Unexpected(); }
Ref<SemBase> CompileAddressOf(Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileAddressOf(Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileClass(Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileClassReference(Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileEndClass(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileEvent(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileExternAlias(Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileExternDeclaration(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  return Unexpected();
}
Ref<SemBase> CompileExternLib(Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileImplements(Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileInheritance(Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileInterface(Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileIs(Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileProperty(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileRedim(Ref<SemBase>, Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> CompileScopeLookup(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, FunctionResultMode) {
  return Unexpected();
}
Ref<SemBase> DeclareParamType(Ref<SemBase>) { return Unexpected(); }
Ref<SemBase> DeclareReturnType(Ref<SemBase>) { return Unexpected(); }
