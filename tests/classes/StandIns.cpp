// Routines of the expression compiler not built yet, linked into these tests only. Each reports
// error 3 (never raised by the compiler itself) and gives an empty code value.
#include "compiler/expressions/Arrays.h"
#include "compiler/expressions/Expressions.h"
#include "compiler/expressions/Namespaces.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/model/ParserError.h"
#include "compiler/statements/Exceptions.h"
#include "compiler/statements/FlowControlStructures.h"

namespace {

Ref<SemBase> Missing() {
  Error(kErrUnused3);
  // The value has a default type and no operand, so nothing should be read from it as a result.
  return SemCode::New(IRDataType(), nullptr);
}

}  // namespace

Ref<SemBase> CompileArrayFactory(Ref<SemBase>, IRDataType) { return Missing(); }
Ref<SemBase> CompileCase(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileCaseElse(Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileClassReference(Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileConvertFromVariant(Ref<SemBase>, IRDataType, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileConvertToVariant(Ref<SemBase>, IRDataType, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileDoLoop(Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileElseIf(Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileEndIf(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileEndSelect(Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileEndTry(Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileExceptionBlock(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileExit() { return Missing(); }
Ref<SemBase> CompileFinallyBlock(Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileForEachLoop(Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileForLoop(Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileGoto(Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileIf(Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileIs(Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileIsA(Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileLabel(Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileLoopUntil(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileNew(Ref<SemBase>, Ref<SemBase>, bool) { return Missing(); }
Ref<SemBase> CompileNext(Ref<SemBase>, Ref<SemBase>, bool, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileNextEachLoop(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileOperatorConversion(Ref<SemBase>, IRDataType, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileRaiseException(Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileRedim(Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileScopeLookup(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, FunctionResultMode) { return Missing(); }
Ref<SemBase> CompileSelectCase(Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileTry() { return Missing(); }
Ref<SemBase> CompileWend(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> CompileWhileLoop(Ref<SemBase>) { return Missing(); }
Ref<SemBase> GetArrayElement(Ref<SemBase>, Ref<SemBase>) { return Missing(); }
Ref<SemBase> ObjectBinop(Ref<SemBase>, unsigned long, Ref<SemBase>) { return Missing(); }
// This one takes no operand and still reports, so merely asking for the value adds an error.
Ref<SemBase> PeekSelectExpr() { return Missing(); }

// The conversions that never apply to the values of these tests.
bool IsOperatorConversion(IRDataType, IRDataType) { return false; }
// No method is found and, unlike in the routines above, no error is reported, so a lookup leaves
// the error list as it was.
FunctionDeclaration* LookupOperatorMethod(Ref<SemBase>, string, Ref<SemBase>) { return nullptr; }
// There is no result to return, so the value from Missing is dropped and the error is its only
// trace.
void SetArrayElementValue(Ref<SemBase>, Ref<SemBase>, Ref<SemBase>, Ref<SemBase>) { Missing(); }
