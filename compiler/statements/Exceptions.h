// Try, Catch, Finally, Raise, and the catch-all that ends every method. Handlers are found at run
// time by scanning the code forward, so the order of the lines is the contract with the runtime.
#ifndef VQ_COMPILER_STATEMENTS_EXCEPTIONS_H
#define VQ_COMPILER_STATEMENTS_EXCEPTIONS_H

#include "compiler/model/SemBase.h"
#include "foundation/Ref.h"

Ref<SemBase> CompileTry();
Ref<SemBase> CompileEndTry(Ref<SemBase> head, Ref<SemBase> rest);
// variable and type may be null.
// A Catch clause's variable, declared before the clause's statements so they can name it. In the
// main program it lives in the handler table, which stays current until the clause ends.
Ref<SemBase> OpenHandlerVariable(Ref<SemBase> identifier);
void CloseHandlerVariable();
void ResetHandlerVariables();  // at the start of every parse
Ref<SemBase> CompileExceptionBlock(Ref<SemBase> body, Ref<SemBase> variable, Ref<SemBase> type);
// The body in the catch-all shape: it runs on normal flow and when an exception passes, which then
// goes on.
Ref<SemBase> CompileFinallyBlock(Ref<SemBase> body);
Ref<SemBase> CompileRaiseException(Ref<SemBase> value);
// The cleanup run on every way out of a method; an exception that reaches it is raised again after.
// Its variable is the caller's: a method makes it before its prologue, which then clears it with
// the other locals.
Ref<SemBase> MakeDefaultExceptionHandler(Ref<SemBase> cleanup, TacAddr const* exception);

#endif
