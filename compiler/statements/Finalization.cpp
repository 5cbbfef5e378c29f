#include "compiler/statements/Finalization.h"

#include "compiler/model/LabelUtilities.h"
#include "compiler/model/SrcContext.h"
#include "foundation/stringmap.h"

void FinalizeVariable(SymbolID symbol, Ref<SemBase> code) {
  // Unlock leaves the variable 0, so a second release of the same variable does nothing.
  if (!symbol.FinalizationAllowed() || !symbol.GetType().RefCounted()) return;
  // A temporary's release at the end of its scope is still its statement's code: an error the
  // back end meets there (a function past its import limit) names that statement's line.
  TacBlock* block = code->Code();
  if (symbol.Line() >= 0 && block) {
    block->AddLine(Unlock, symbol.GetAddr(), nilTacAddr, nilTacAddr, symbol.Line());
  } else {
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

// A nested module's public properties are listed by its enclosing modules too: each is taken once.
void CollectModuleProperties(ModuleDeclaration* module, SimpleVector<TacAddr const*>& globals,
                             StringMap<bool>& taken) {
  for (unsigned int i = 0; i < module->CountProperties(); ++i) {
    PropertyDeclaration* property = module->GetProperty(i);
    if (property->computed || !property->GetType().RefCounted()) continue;
    bool seen = false;
    if (taken.GetEntry(property->linkName, seen)) continue;
    if (!taken.AddEntry(property->linkName, true)) return;
    if (!globals.push_back(gContext->GetStaticSymbolAddr(property->GetType(), property->linkName))) return;
  }
  for (unsigned int i = 0; i < module->CountModules(); ++i) {
    CollectModuleProperties(module->GetModule(i), globals, taken);
  }
}

void CollectCountedSymbols(Ref<SymbolTable> table, SimpleVector<TacAddr const*>& globals, bool declaredOnly) {
  if (!table) return;
  for (SymbolTableIterator it(table); it.Next();) {
    SymbolID symbol = it.Value();
    if (declaredOnly && !symbol.UserVisible()) continue;
    if (symbol.FinalizationAllowed() && symbol.GetType().RefCounted() && !globals.push_back(symbol.GetAddr()))
      return;
  }
}

void Release(SimpleVector<TacAddr const*> const& globals, Ref<SemBase> code) {
  for (unsigned int i = 0; i < globals.size(); ++i) code->AddLine(Unlock, globals[i], nilTacAddr, nilTacAddr);
}

}  // namespace

void FinalizeModuleProperties(ModuleDeclaration* module, Ref<SemBase> code) {
  if (!module) return;
  SimpleVector<TacAddr const*> globals;
  StringMap<bool> taken;
  CollectModuleProperties(module, globals, taken);
  // A Module block's statements keep their temporaries in its own static table (the array a Dim
  // with bounds made, for one): they live until the end of the run as well. Table 0 is the global
  // table, which the main program releases itself before this.
  Ref<SymbolTableList> tables = gContext->symbolTables;
  for (unsigned long n = 1; tables && n < tables->GetTableCount(); ++n) {
    Ref<SymbolTable> table = tables->GetTable(n);
    if (table && table->GetStorageClass() == StaticStorage) CollectCountedSymbols(table, globals, false);
  }
  Release(globals, code);

  // A destructor that ran in this release may have stored into a global released before it (keep
  // = Me): release everything again while a pass leaves a global set and the runtime says the
  // pass before ended an object so kept (finalizing it may have run destructors that keep more),
  // up to a fixed number of passes. Destructors that make a new object at each release leave it.
  // No destructor stores into the main program's temporaries, which its own release above left
  // nil.
  if (tables) CollectCountedSymbols(tables->GetGlobalTable(), globals, true);
  if (globals.size() == 0) return;
  TacAddr const* check = NewLabel();
  TacAddr const* again = NewLabel();
  TacAddr const* done = NewLabel();
  TacAddr const* answer = code->NewTemp(IRDataType(IntegerType), nullptr)->GetAddr();
  code->AddLine(Label, check, nilTacAddr, nilTacAddr);
  for (unsigned int i = 0; i < globals.size(); ++i) code->AddLine(IfNEI, globals[i], gTacZero, again);
  code->AddLine(Jump, nilTacAddr, nilTacAddr, done);
  code->AddLine(Label, again, nilTacAddr, nilTacAddr);
  code->AddLine(Call, gContext->GetLiteral(string("RuntimeReleaseGlobalsAgain")), nilTacAddr, answer);
  code->AddLine(IfEQI, answer, gTacZero, done);
  Release(globals, code);
  code->AddLine(Jump, nilTacAddr, nilTacAddr, check);
  code->AddLine(Label, done, nilTacAddr, nilTacAddr);
}
