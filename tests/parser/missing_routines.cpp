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

Ref<SemBase> CompileAnd(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileAnd");
  return Placeholder();
}

Ref<SemBase> CompileArrayFactory(Ref<SemBase>, IRDataType) {
  Reached("CompileArrayFactory");
  return Placeholder();
}

Ref<SemBase> CompileBinop(Ref<SemBase>, unsigned long, Ref<SemBase>) {
  Reached("CompileBinop");
  return Placeholder();
}

Ref<SemBase> CompileCase(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileCase");
  return Placeholder();
}

Ref<SemBase> CompileCaseElse(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileCaseElse");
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

Ref<SemBase> CompileDoLoop(Ref<SemBase>) {
  Reached("CompileDoLoop");
  return Placeholder();
}

Ref<SemBase> CompileElseIf(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileElseIf");
  return Placeholder();
}

Ref<SemBase> CompileEndClass(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileEndClass");
  return Placeholder();
}

Ref<SemBase> CompileEndIf(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileEndIf");
  return Placeholder();
}

Ref<SemBase> CompileEndSelect(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileEndSelect");
  return Placeholder();
}

Ref<SemBase> CompileEndTry(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileEndTry");
  return Placeholder();
}

Ref<SemBase> CompileEvent(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileEvent");
  return Placeholder();
}

Ref<SemBase> CompileExceptionBlock(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileExceptionBlock");
  return Placeholder();
}

Ref<SemBase> CompileExit() {
  Reached("CompileExit");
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

Ref<SemBase> CompileFinallyBlock(Ref<SemBase>) {
  Reached("CompileFinallyBlock");
  return Placeholder();
}

Ref<SemBase> CompileForEachLoop(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileForEachLoop");
  return Placeholder();
}

Ref<SemBase> CompileForLoop(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileForLoop");
  return Placeholder();
}

Ref<SemBase> CompileGoto(Ref<SemBase>) {
  Reached("CompileGoto");
  return Placeholder();
}

Ref<SemBase> CompileIf(Ref<SemBase>) {
  Reached("CompileIf");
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

Ref<SemBase> CompileLabel(Ref<SemBase>) {
  Reached("CompileLabel");
  return Placeholder();
}

Ref<SemBase> CompileLoopUntil(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileLoopUntil");
  return Placeholder();
}

Ref<SemBase> CompileMe() {
  Reached("CompileMe");
  return Placeholder();
}

Ref<SemBase> CompileNew(Ref<SemBase>, Ref<SemBase>, bool) {
  Reached("CompileNew");
  return Placeholder();
}

Ref<SemBase> CompileNext(Ref<SemBase>, Ref<SemBase>, bool, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileNext");
  return Placeholder();
}

Ref<SemBase> CompileNextEachLoop(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileNextEachLoop");
  return Placeholder();
}

Ref<SemBase> CompileNot(Ref<SemBase>) {
  Reached("CompileNot");
  return Placeholder();
}

Ref<SemBase> CompileOr(Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileOr");
  return Placeholder();
}

Ref<SemBase> CompileProperty(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileProperty");
  return Placeholder();
}

Ref<SemBase> CompileRaiseException(Ref<SemBase>) {
  Reached("CompileRaiseException");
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

Ref<SemBase> CompileSelectCase(Ref<SemBase>) {
  Reached("CompileSelectCase");
  return Placeholder();
}

Ref<SemBase> CompileSelf() {
  Reached("CompileSelf");
  return Placeholder();
}

Ref<SemBase> CompileSuper() {
  Reached("CompileSuper");
  return Placeholder();
}

Ref<SemBase> CompileTry() {
  Reached("CompileTry");
  return Placeholder();
}

Ref<SemBase> CompileWend(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) {
  Reached("CompileWend");
  return Placeholder();
}

Ref<SemBase> CompileWhileLoop(Ref<SemBase>) {
  Reached("CompileWhileLoop");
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

Ref<SemBase> PeekSelectExpr() {
  Reached("PeekSelectExpr");
  return Placeholder();
}


// ---- plain answers ----

Ref<SemBase> CompileStringLiteral(Ref<SemBase> literal) { return literal; }

// A literal number folds; anything else is left to the real routine.
Ref<SemBase> CompileNegation(Ref<SemBase> operand) {
  TacAddr const* value = operand->GetAddr();
  if (operand->IsConstant() && value->type.GetMainType() == IntegerType) {
    return SemValue::New(gContext->GetLiteral(static_cast<long>(-value->GetValue().GetSInt32())), nullptr);
  }
  Reached("CompileNegation");
  return operand;
}

// Locals of the method only: read, or with a value, store.
Ref<SemBase> CompileLookup(Ref<SemBase> name, Ref<SemBase> arguments, Ref<SemBase> assignedValue,
                           FunctionResultMode, CompileErrorCode, bool) {
  Ref<SemBase> local = FindLocalSymbol(name);
  if (!local || arguments) {
    Reached("CompileLookup");
    return Placeholder();
  }
  if (!assignedValue) return local;
  Ref<SemBase> code = SemCode::New(IRDataType(), &name->Location());
  AssignToSymbol(local->GetAddr(), assignedValue, code);
  return code;
}

// A value already of the target type.
Ref<SemBase> CompileRefAs(Ref<SemBase> value, IRDataType target, Ref<SemBase> code) {
  Ref<SemBase> flat = FlattenExpression(code, value);
  if (!(flat->GetType() == target)) Reached("CompileRefAs");
  return flat;
}

// Nil for any object; otherwise the very type.
bool ParamAndArgAreCompatible(IRDataType const& paramType, Ref<SemBase> arg, int*) {
  IRDataType type = arg->GetType();
  if (paramType.GetMainType() == ObjectType && arg->IsConstant() && type.GetMainType() == ObjectType &&
      arg->GetValue().GetSInt32() == 0) {
    return true;
  }
  return type == paramType;
}
