// If, Select Case, Exit, GoTo, labels and the four loops. Each compound statement is compiled in
// two steps: its opening line makes a head code value, and its closing line completes the head
// with the parts the grammar collected. Forward jumps to a construct's end aim at -1 and Exit
// outside a loop at -2 until the construct or the method closes.
#ifndef VQ_COMPILER_STATEMENTS_FLOWCONTROLSTRUCTURES_H
#define VQ_COMPILER_STATEMENTS_FLOWCONTROLSTRUCTURES_H

#include "compiler/model/SemBase.h"
#include "foundation/Ref.h"

// Block If head; the condition is compiled at the end.
Ref<SemBase> CompileIf(Ref<SemBase> condition);
// A null head is the single-line form; elseIfs is one code value or a list of them.
Ref<SemBase> CompileEndIf(Ref<SemBase> condition, Ref<SemBase> head, Ref<SemBase> thenPart,
                          Ref<SemBase> elseIfs, Ref<SemBase> elsePart);
Ref<SemBase> CompileElseIf(Ref<SemBase> condition, Ref<SemBase> statements);

// Select Case head: the selector computed once and pushed for the Case tests.
Ref<SemBase> CompileSelectCase(Ref<SemBase> selector);
// The selector that a Case test compares (error 90 after Case Else).
Ref<SemBase> PeekSelectExpr();
Ref<SemBase> CompileCase(Ref<SemBase> test, Ref<SemBase> head, Ref<SemBase> statements);
// Case Else and a bare Else clause.
Ref<SemBase> CompileCaseElse(Ref<SemBase> head, Ref<SemBase> statements);
Ref<SemBase> CompileEndSelect(Ref<SemBase> header, Ref<SemBase> clauses);

// Leaves the innermost open loop, else the method.
Ref<SemBase> CompileExit();
Ref<SemBase> CompileGoto(Ref<SemBase> name);
Ref<SemBase> CompileLabel(Ref<SemBase> name);

// Loops: a start action at the end of the opening line pushes the loop's exit label, the end
// action at the closing line pops it and lays the loop out.
Ref<SemBase> CompileWhileLoop(Ref<SemBase> condition);
Ref<SemBase> CompileWend(Ref<SemBase> condition, Ref<SemBase> head, Ref<SemBase> body);
Ref<SemBase> CompileDoLoop(Ref<SemBase> firstClause);
Ref<SemBase> CompileLoopUntil(Ref<SemBase> firstClause, Ref<SemBase> head, Ref<SemBase> body,
                              Ref<SemBase> lastClause);
Ref<SemBase> CompileForLoop(Ref<SemBase> variable, Ref<SemBase> start);
Ref<SemBase> CompileNext(Ref<SemBase> variable, Ref<SemBase> head, bool downTo, Ref<SemBase> limit,
                         Ref<SemBase> step, Ref<SemBase> body, Ref<SemBase> nextName);
Ref<SemBase> CompileForEachLoop(Ref<SemBase> variable, Ref<SemBase> array);
Ref<SemBase> CompileNextEachLoop(Ref<SemBase> variable, Ref<SemBase> array, Ref<SemBase> head,
                                 Ref<SemBase> body, Ref<SemBase> nextName);

#endif
