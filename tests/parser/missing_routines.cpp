// Stand-ins for the routines of the compiler's other shares, linked into these tests only: each one
// reached reports error 3 and leaves a placeholder, except the few at the end, which give the plain
// answers the parser road needs (locals, same-type values) and report 3 for anything else.
#include "tests/parser/missing_routines.h"

#include <stdio.h>

#include "compiler/expressions/Arrays.h"
#include "compiler/expressions/Expressions.h"
#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/Namespaces.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/frontend/lexer.h"
#include "compiler/model/SrcContext.h"
#include "compiler/statements/Assignments.h"
#include "compiler/statements/Classes.h"
#include "compiler/statements/Exceptions.h"
#include "compiler/statements/ExternalDeclarations.h"
#include "compiler/statements/FlowControlStructures.h"

std::vector<std::string>& MissingRoutineTrace() {
  static std::vector<std::string> trace;
  return trace;
}

namespace {

void Reached(const char* name) {
  char entry[128];
  snprintf(entry, sizeof entry, "%s@%d", name, current_line());
  MissingRoutineTrace().push_back(entry);
  Error(kErrMissingRoutine);
}

Ref<SemBase> Placeholder() { return SemCode::New(IRDataType(), nullptr); }

}  // namespace

Ref<SemBase> AllocateNewArray(SimpleVector<Ref<SemBase> >&, IRDataType const&) {
  Reached("AllocateNewArray");
  return Placeholder();
}

Ref<SemBase> CompileAddressOf(Ref<SemBase>) {
  Reached("CompileAddressOf");
  return Placeholder();
}

Ref<SemBase> CompileAddressOf(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileAddressOf");
  return Placeholder();
}

Ref<SemBase> CompileArrayFactory(Ref<SemBase>, IRDataType) {
  Reached("CompileArrayFactory");
  return Placeholder();
}

Ref<SemBase> CompileClass(Ref<SemBase>) {
  Reached("CompileClass");
  return Placeholder();
}

Ref<SemBase> CompileClassReference(Ref<SemBase>) {
  Reached("CompileClassReference");
  return Placeholder();
}

Ref<SemBase> CompileEndClass(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileEndClass");
  return Placeholder();
}

Ref<SemBase> CompileEvent(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileEvent");
  return Placeholder();
}

Ref<SemBase> CompileExternAlias(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileExternAlias");
  return Placeholder();
}

Ref<SemBase> CompileExternDeclaration(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileExternDeclaration");
  return Placeholder();
}

Ref<SemBase> CompileExternLib(Ref<SemBase>) {
  Reached("CompileExternLib");
  return Placeholder();
}

Ref<SemBase> CompileImplements(Ref<SemBase>) {
  Reached("CompileImplements");
  return Placeholder();
}

Ref<SemBase> CompileInheritance(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileInheritance");
  return Placeholder();
}

Ref<SemBase> CompileInterface(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileInterface");
  return Placeholder();
}

Ref<SemBase> CompileIs(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileIs");
  return Placeholder();
}

Ref<SemBase> CompileIsA(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileIsA");
  return Placeholder();
}

Ref<SemBase> CompileNew(Ref<SemBase>, Ref<SemBase>, bool) {
  Reached("CompileNew");
  return Placeholder();
}

Ref<SemBase> CompileProperty(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileProperty");
  return Placeholder();
}

Ref<SemBase> CompileRedim(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileRedim");
  return Placeholder();
}

Ref<SemBase> CompileScopeLookup(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, FunctionResultMode) {
  Reached("CompileScopeLookup");
  return Placeholder();
}

Ref<SemBase> DeclareParamType(Ref<SemBase>) {
  Reached("DeclareParamType");
  return Placeholder();
}

Ref<SemBase> DeclareReturnType(Ref<SemBase>) {
  Reached("DeclareReturnType");
  return Placeholder();
}



FunctionDeclaration* LookupOperatorMethod(Ref<SemBase>, string, Ref<SemBase>) {
  Reached("LookupOperatorMethod");
  return nullptr;
}

Ref<SemBase> ObjectBinop(Ref<SemBase>, unsigned long, Ref<SemBase>) {
  Reached("ObjectBinop");
  return Placeholder();
}

Ref<SemBase> GetArrayElement(Ref<SemBase>, Ref<SemBase>) {
  Reached("GetArrayElement");
  return Placeholder();
}

void SetArrayElementValue(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("SetArrayElementValue");
}

// No class here has a conversion operator yet; asking is no error.
bool IsOperatorConversion(IRDataType, IRDataType) { return false; }

Ref<SemBase> CompileConvertFromVariant(Ref<SemBase> value, IRDataType, Ref<SemBase>) {
  Reached("CompileConvertFromVariant");
  return value;
}

Ref<SemBase> CompileConvertToVariant(Ref<SemBase> value, IRDataType, Ref<SemBase>) {
  Reached("CompileConvertToVariant");
  return value;
}

Ref<SemBase> CompileOperatorConversion(Ref<SemBase> value, IRDataType, Ref<SemBase>) {
  Reached("CompileOperatorConversion");
  return value;
}
