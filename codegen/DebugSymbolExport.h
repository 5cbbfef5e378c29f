// The debug-symbol export of a compile: after a parse that did not fail, the compile driver copies
// the compiler's frame tables and its class and module declarations into a DebuggerSymbols store.
#ifndef VQ_CODEGEN_DEBUGSYMBOLEXPORT_H
#define VQ_CODEGEN_DEBUGSYMBOLEXPORT_H

#include "codegen/DebuggerSymbols.h"
#include "compiler/model/DeclarationTable.h"
#include "compiler/model/SymbolUtilities.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"

class SrcContext;

// Frame tables (storage class local only), one table per class with the fields of its
// superclasses behind its own, and one per module directly in the root.
// False when the heap refused a request: the store may then lack a table or a symbol.
bool CopyCompilerDataToDebugSymbols(SrcContext* context, Ref<DebuggerSymbols> store);

// The module's classes in order, then each nested module's by the same rule, depth first.
// False when the heap refused the room.
bool BuildFlatClassList(ModuleDeclaration* module, SimpleVector<ClassDeclaration*>* list);
// The user-visible symbols with their storage; temporaries are left out.
DebuggerSymbolTable* ConvertSymbolTable(Ref<SymbolTable> table);
// Object storage (2); a computed property with its getter and selector, a field with its offset.
DebuggerSymbolTable* ConvertClassDeclarationTable(ClassDeclaration* cls);
// Static storage (0); a static is found by its link name, so stored offsets stay 0.
DebuggerSymbolTable* ConvertModuleDeclarationTable(ModuleDeclaration* module);

#endif
