#include "codegen/DebugSymbolExport.h"

#include "compiler/model/SrcContext.h"

namespace {

// A property as a debugger reads it. The selector a getter receives is the property's number,
// which is its storage offset field.
DebuggerSymbol* ConvertProperty(PropertyDeclaration* property, StorageClass storedClass,
                                bool keepOffset) {
  DebuggerSymbol* s = DebuggerSymbol::New();
  if (!s) return nullptr;
  s->type = property->GetType();
  s->name = property->GetName();
  if (property->computed) {
    s->computed = true;
    s->getterLinkName = property->getterName;
    s->selector = property->storageOffset;
  } else {
    s->storageClass = storedClass;
    s->storageOffset = keepOffset ? property->storageOffset : 0;
  }
  s->linkName = property->linkName;
  return s;
}

}  // namespace

DebuggerSymbolTable* ConvertSymbolTable(Ref<SymbolTable> table) {
  DebuggerSymbolTable* out = DebuggerSymbolTable::New();
  if (!out) return nullptr;
  out->name = table->GetScopeName();
  out->storageClass = table->GetStorageClass();
  SymbolTableIterator it(table);
  while (it.Next()) {
    SymbolID id = it.Value();
    if (!id.UserVisible()) continue;
    DebuggerSymbol* s = DebuggerSymbol::New();
    if (s) {
      s->storageClass = id.GetStorageClass();
      s->type = id.GetType();
      s->linkName = id.LinkName();
      s->name = id.Name();
      s->storageOffset = int(id.StorageOffset());
    }
    if (!out->AddEntry(s)) {
      delete out;  // a table short of a symbol would mislead the debugger
      return nullptr;
    }
  }
  return out;
}

DebuggerSymbolTable* ConvertClassDeclarationTable(ClassDeclaration* cls) {
  DebuggerSymbolTable* out = DebuggerSymbolTable::New();
  if (!out) return nullptr;
  out->name = cls->GetName();
  out->storageClass = ObjectStorage;
  for (unsigned int i = 0; i < cls->CountProperties(); i++) {
    if (!out->AddEntry(ConvertProperty(cls->GetProperty(i), ObjectStorage, true))) {
      delete out;
      return nullptr;
    }
  }
  return out;
}

DebuggerSymbolTable* ConvertModuleDeclarationTable(ModuleDeclaration* module) {
  DebuggerSymbolTable* out = DebuggerSymbolTable::New();
  if (!out) return nullptr;
  out->name = module->GetName();
  out->storageClass = StaticStorage;
  for (unsigned int i = 0; i < module->CountProperties(); i++) {
    if (!out->AddEntry(ConvertProperty(module->GetProperty(i), StaticStorage, false))) {
      delete out;
      return nullptr;
    }
  }
  return out;
}

bool BuildFlatClassList(ModuleDeclaration* module, SimpleVector<ClassDeclaration*>* list) {
  // Depth first without recursion: a deep nest of modules costs no stack.
  SimpleVector<ModuleDeclaration*> pending;
  if (!pending.push_back(module)) return false;
  while (pending.size() > 0) {
    ModuleDeclaration* m = pending.pop_back();
    if (!m) continue;
    for (unsigned int i = 0; i < m->CountClasses(); i++)
      if (!list->push_back(m->GetClass(i))) return false;
    for (unsigned int i = m->CountModules(); i-- > 0;)
      if (!pending.push_back(m->GetModule(i))) return false;
  }
  return true;
}

bool CopyCompilerDataToDebugSymbols(SrcContext* context, Ref<DebuggerSymbols> store) {
  if (!context || !store) return true;

  Ref<SymbolTableList> tables = context->symbolTables;
  if (tables) {
    for (unsigned long i = 0; i < tables->GetTableCount(); i++) {
      Ref<SymbolTable> table = tables->GetTable(i);
      if (!table || table->GetStorageClass() != LocalStorage) continue;
      if (!store->StoreTable(store->symbolTables, table->GetScopeName(), ConvertSymbolTable(table)))
        return false;
    }
  }

  ModuleDeclaration* root = context->topLevelModule;
  if (!root) return true;
  SimpleVector<ClassDeclaration*> classes;
  if (!BuildFlatClassList(root, &classes)) return false;
  for (unsigned long i = 0; i < classes.size(); i++) {
    if (!store->classTables.HasEntry(classes[i]->GetName()) &&
        !store->StoreTable(store->classTables, classes[i]->GetName(), ConvertClassDeclarationTable(classes[i])))
      return false;
  }

  // A class takes its parent's symbols only once the parent's table is complete. A pass that
  // settles no class ends the walk: a parent that never resolves would otherwise keep it going
  // for ever, and such a class keeps its own symbols and no parent name.
  StringMap<DebuggerSymbolTable*> resolved;
  bool settled = true;
  while (classes.size() > 0 && settled) {
    settled = false;
    for (unsigned long i = classes.size(); i-- > 0;) {
      ClassDeclaration* cls = classes[i];
      DebuggerSymbolTable* table = nullptr;
      store->classTables.GetEntry(cls->GetName(), table);
      if (cls->IsInterface()) {
        classes.deleteIdx(i);
        settled = true;
        continue;
      }
      ClassDeclaration* parent = cls->GetParent();
      DebuggerSymbolTable* parentTable = nullptr;
      if (resolved.HasEntry(cls->GetName())) {
        // A second class of a resolved name shares the first one's table: inheriting again
        // would append the parent's symbols twice.
      } else if (!parent) {
        if (table && !resolved.AddEntry(cls->GetName(), table)) return false;
      } else if (resolved.GetEntry(parent->GetName(), parentTable)) {
        if (table) {
          if (!table->Inherit(parentTable)) return false;
          table->parentName = parentTable->name;
          if (!resolved.AddEntry(cls->GetName(), table)) return false;
        }
      } else {
        continue;
      }
      classes.deleteIdx(i);
      settled = true;
    }
  }

  for (unsigned int i = 0; i < root->CountModules(); i++) {
    DebuggerSymbolTable* table = ConvertModuleDeclarationTable(root->GetModule(i));
    if (!table || !store->StoreTable(store->moduleTables, table->name, table)) return false;
  }
  return true;
}
