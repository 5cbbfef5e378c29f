// Try statements, Catch clauses, Finally blocks and Raise, and the nil-receiver test. The runtime
// finds handlers by scanning the generated code forward from the raising point, so the order of
// the lines laid out here is the contract with the code generator and the runtime.
#ifndef VQ_COMPILER_STATEMENTS_EXCEPTIONS_H
#define VQ_COMPILER_STATEMENTS_EXCEPTIONS_H

#include "compiler/model/SemBase.h"
#include "foundation/Ref.h"

// The object value, wrapped (when nil-object checking is on and it is no Variant) with a test
// that raises NilObjectException for nil. The wrapper's result is the value passed in.
Ref<SemBase> CheckForNilObject(Ref<SemBase> value);

// The head of a Try: BeginTry.
Ref<SemBase> CompileTry();
// The head followed by rest (body, clauses, Finally) and EndTry.
Ref<SemBase> CompileEndTry(Ref<SemBase> head, Ref<SemBase> rest);
// One Catch clause: plain (body, null, null), named (body, variable, null), typed (body,
// variable, type node).
Ref<SemBase> CompileExceptionBlock(Ref<SemBase> body, Ref<SemBase> variable, Ref<SemBase> type);
// Finally statements in the catch-all shape: they run on normal completion, after a clause, and
// before an exception that no clause took goes on.
Ref<SemBase> CompileFinallyBlock(Ref<SemBase> body);
// Raise value.
Ref<SemBase> CompileRaiseException(Ref<SemBase> value);

#endif
