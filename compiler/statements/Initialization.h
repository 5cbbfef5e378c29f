// Zeroing of variables: every variable that can hold a counted value starts at nil.
#ifndef VQ_COMPILER_STATEMENTS_INITIALIZATION_H
#define VQ_COMPILER_STATEMENTS_INITIALIZATION_H

#include "compiler/model/SemBase.h"
#include "compiler/model/SymbolUtilities.h"
#include "foundation/Ref.h"

void InitializeVariable(SymbolID symbol, Ref<SemBase> code);
// table: a value whose constant is a symbol table's number; only that table is visited.
void InitializeSymbols(Ref<SemBase> table, Ref<SemBase> code);

#endif
