// Release of counted values when their scope ends.
#ifndef VQ_COMPILER_STATEMENTS_FINALIZATION_H
#define VQ_COMPILER_STATEMENTS_FINALIZATION_H

#include "compiler/model/DeclarationTable.h"
#include "compiler/model/SemBase.h"
#include "compiler/model/SymbolUtilities.h"
#include "foundation/Ref.h"

void FinalizeVariable(SymbolID symbol, Ref<SemBase> code);
// A null table releases nothing; only the table itself is visited, not its parents.
void FinalizeSymbols(Ref<SymbolTable> table, Ref<SemBase> code);
// The class's own stored counted properties, not those it inherits.
void FinalizeClassProperties(ClassDeclaration* cls, Ref<SemBase> code);

// The stored counted properties of the module and of the modules inside it, and what the Module
// blocks' own tables hold: the main program's globals, which keep their values until the end of
// the run. Then, with the global table's, all of them again for as long as a destructor that ran
// meanwhile left something in one; the main program calls this after its global table's release.
void FinalizeModuleProperties(ModuleDeclaration* module, Ref<SemBase> code);

#endif
