// If, Select Case, labels and GoTo, Exit, the loops, and the nil-object checks.
#ifndef VQ_COMPILER_STATEMENTS_FLOWCONTROLSTRUCTURES_H
#define VQ_COMPILER_STATEMENTS_FLOWCONTROLSTRUCTURES_H

#include "compiler/model/SemBase.h"
#include "foundation/Ref.h"

Ref<SemBase> CompileIf(Ref<SemBase> condition);
// head null for the single-line form; the three parts may each be null.
Ref<SemBase> CompileEndIf(Ref<SemBase> condition, Ref<SemBase> head, Ref<SemBase> thenPart,
                          Ref<SemBase> elseIfParts, Ref<SemBase> elsePart);
Ref<SemBase> CompileElseIf(Ref<SemBase> condition, Ref<SemBase> body);

Ref<SemBase> CompileSelectCase(Ref<SemBase> selector);
Ref<SemBase> PeekSelectExpr();
Ref<SemBase> CompileCase(Ref<SemBase> tests, Ref<SemBase> head, Ref<SemBase> body);
Ref<SemBase> CompileCaseElse(Ref<SemBase> head, Ref<SemBase> body);
Ref<SemBase> CompileEndSelect(Ref<SemBase> head, Ref<SemBase> cases);

Ref<SemBase> CompileExit();
Ref<SemBase> CompileGoto(Ref<SemBase> name);
Ref<SemBase> CompileLabel(Ref<SemBase> name);

// Each loop opens at the end of its first line (the exit label is pushed) and closes at its last.
Ref<SemBase> CompileWhileLoop(Ref<SemBase> condition);
Ref<SemBase> CompileWend(Ref<SemBase> condition, Ref<SemBase> head, Ref<SemBase> body);
Ref<SemBase> CompileDoLoop(Ref<SemBase> firstClause);
Ref<SemBase> CompileLoopUntil(Ref<SemBase> firstClause, Ref<SemBase> head, Ref<SemBase> body,
                              Ref<SemBase> lastClause);
Ref<SemBase> CompileForLoop(Ref<SemBase> variable, Ref<SemBase> start);
Ref<SemBase> CompileNext(Ref<SemBase> variable, Ref<SemBase> head, bool downTo, Ref<SemBase> limit,
                         Ref<SemBase> step, Ref<SemBase> body, Ref<SemBase> nextName);
Ref<SemBase> CompileForEachLoop(Ref<SemBase> variable, Ref<SemBase> array);
Ref<SemBase> CompileNextEachLoop(Ref<SemBase> variable, Ref<SemBase> array, Ref<SemBase> head, Ref<SemBase> body,
                                 Ref<SemBase> nextName);

// The value, or code that raises the nil-object exception at run time when it is nil.
Ref<SemBase> CheckForNilObject(Ref<SemBase> value);

#endif
