#include "compiler/statements/Finalization.h"

#include "compiler/model/SrcContext.h"
#include "foundation/stringmap.h"

void FinalizeVariable(SymbolID symbol, Ref<SemBase> code) {
  // Unlock leaves the variable 0, so a second release of the same variable does nothing.
  if (symbol.FinalizationAllowed() && symbol.GetType().RefCounted()) {
    code->AddLine(Unlock, symbol.GetAddr(), nilTacAddr, nilTacAddr);
  }
}

void FinalizeSymbols(Ref<SymbolTable> table, Ref<SemBase> code) {
  if (!table) return;
  for (SymbolTableIterator it(table); it.Next();) FinalizeVariable(it.Value(), code);
}

void FinalizeClassProperties(ClassDeclaration* cls, Ref<SemBase> code) {
  // Each level of the class chain has its own __Exit: a class releases only what it declares.
  ClassDeclaration* parent = cls->GetParent();
  int32_t firstOwnSlot = parent ? parent->propertySlotCount : 0;
  for (unsigned int i = 0; i < cls->CountProperties(); ++i) {
    PropertyDeclaration* property = cls->GetProperty(i);
    if (property->slot < firstOwnSlot || property->computed || !property->GetType().RefCounted()) continue;
    TacAddr const* field = gContext->GetObjectSymbolAddr(property->GetType(), property->linkName,
                                                         static_cast<unsigned int>(property->storageOffset));
    code->AddLine(Unlock, field, nilTacAddr, nilTacAddr);
  }
}

namespace {

// A nested module's public properties are listed by its enclosing modules too: each is released once.
void FinalizeModulePropertiesOnce(ModuleDeclaration* module, Ref<SemBase> code, StringMap<bool>& released) {
  for (unsigned int i = 0; i < module->CountProperties(); ++i) {
    PropertyDeclaration* property = module->GetProperty(i);
    if (property->computed || !property->GetType().RefCounted()) continue;
    bool seen = false;
    if (released.GetEntry(property->linkName, seen)) continue;
    released.AddEntry(property->linkName, true);
    code->AddLine(Unlock, gContext->GetStaticSymbolAddr(property->GetType(), property->linkName), nilTacAddr,
                  nilTacAddr);
  }
  for (unsigned int i = 0; i < module->CountModules(); ++i) {
    FinalizeModulePropertiesOnce(module->GetModule(i), code, released);
  }
}

}  // namespace

void FinalizeModuleProperties(ModuleDeclaration* module, Ref<SemBase> code) {
  if (!module) return;
  StringMap<bool> released;
  FinalizeModulePropertiesOnce(module, code, released);
  // A Module block's statements keep their temporaries in its own static table (the array a Dim
  // with bounds made, for one): they live until the end of the run as well. Table 0 is the global
  // table, which the main program releases itself.
  Ref<SymbolTableList> tables = gContext->symbolTables;
  for (unsigned long n = 1; tables && n < tables->GetTableCount(); ++n) {
    Ref<SymbolTable> table = tables->GetTable(n);
    if (table && table->GetStorageClass() == StaticStorage) FinalizeSymbols(table, code);
  }
}
