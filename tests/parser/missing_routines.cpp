// Stand-ins for the routines of the compiler's other shares that are not built yet, linked into these
// tests only: each one reached reports error 3 and leaves a placeholder.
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

// Weak: once a routine lands in the compiler library and is linked, it takes the stand-in's place.
#define VQ_STAND_IN __attribute__((weak))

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

VQ_STAND_IN Ref<SemBase> CompileAddressOf(Ref<SemBase>) {
  Reached("CompileAddressOf");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileAddressOf(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileAddressOf");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileClass(Ref<SemBase>) {
  Reached("CompileClass");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileClassReference(Ref<SemBase>) {
  Reached("CompileClassReference");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileEndClass(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileEndClass");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileEvent(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileEvent");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileExternAlias(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileExternAlias");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileExternDeclaration(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileExternDeclaration");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileExternLib(Ref<SemBase>) {
  Reached("CompileExternLib");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileImplements(Ref<SemBase>) {
  Reached("CompileImplements");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileInheritance(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileInheritance");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileInterface(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileInterface");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileIs(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileIs");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileIsA(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileIsA");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileNew(Ref<SemBase>, Ref<SemBase>, bool) {
  Reached("CompileNew");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileProperty(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileProperty");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> CompileScopeLookup(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, FunctionResultMode) {
  Reached("CompileScopeLookup");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> DeclareParamType(Ref<SemBase>) {
  Reached("DeclareParamType");
  return Placeholder();
}

VQ_STAND_IN Ref<SemBase> DeclareReturnType(Ref<SemBase>) {
  Reached("DeclareReturnType");
  return Placeholder();
}



