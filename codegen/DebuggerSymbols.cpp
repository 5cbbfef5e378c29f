/*
 * Builds, owns and frees the symbol tables of a debugger store. Symbols live in a table's list,
 * which owns them; the name index is built from that list on the first lookup and only refers to
 * them. Symbols and tables are handed over by raw pointer, and a refused hand-over deletes the
 * object, so a caller must not touch it after a false result.
 */
#include "codegen/DebuggerSymbols.h"

#include <new>

DebuggerSymbol* DebuggerSymbol::New() { return NewNoted<DebuggerSymbol>(); }

DebuggerSymbol* DebuggerSymbol::Clone(DebuggerSymbol* other) {
  DebuggerSymbol* s = New();
  if (!s) return nullptr;
  s->name = other->name;
  s->type = other->type;
  s->computed = other->computed;
  if (other->computed) {
    s->getterLinkName = other->getterLinkName;
    s->selector = other->selector;
  } else {
    s->storageClass = other->storageClass;
    s->storageOffset = other->storageOffset;
    s->linkName = other->linkName;
  }
  return s;
}

DebuggerSymbolTable* DebuggerSymbolTable::New() { return NewNoted<DebuggerSymbolTable>(); }

DebuggerSymbolTable::~DebuggerSymbolTable() {
  for (unsigned long i = 0; i < symbols.size(); i++) delete symbols[i];
  // Frees just the map: its values are the symbols the loop above has deleted.
  delete nameIndex;
}

bool DebuggerSymbolTable::AddEntry(DebuggerSymbol* symbol) {
  // Lets callers pass the result of New or Clone straight in; a refused allocation comes out as
  // false here.
  if (!symbol) return false;
  if (symbols.push_back(symbol)) return true;
  // The heap refused a larger list: the table cannot own it, so it goes now.
  delete symbol;
  return false;
}

StringMap<DebuggerSymbol*>* DebuggerSymbolTable::getmap() {
  if (nameIndex) return nameIndex;
  nameIndex = NewNoted<StringMap<DebuggerSymbol*>>();
  if (!nameIndex) return nullptr;
  for (unsigned long i = 0; i < symbols.size(); i++) {
    if (nameIndex->AddEntry(symbols[i]->name, symbols[i])) continue;
    // A partial index would miss names: none, and the next lookup builds it again.
    delete nameIndex;
    nameIndex = nullptr;
    return nullptr;
  }
  return nameIndex;
}

bool DebuggerSymbolTable::GetEntry(string name, DebuggerSymbol*& out) {
  StringMap<DebuggerSymbol*>* index = getmap();
  return index && index->GetEntry(name, out);
}

StringMapIterator<DebuggerSymbol*>* DebuggerSymbolTable::NewIterator() {
  StringMap<DebuggerSymbol*>* index = getmap();
  return index ? index->NewIterator() : nullptr;
}

bool DebuggerSymbolTable::Inherit(DebuggerSymbolTable* parent) {
  // Counted first: a table inheriting from itself must not chase its own growth.
  unsigned long n = parent->symbols.size();
  // With 3 symbols, a table inheriting from itself ends at 6. A failure midway leaves the clones
  // already appended, still owned by this table.
  for (unsigned long i = 0; i < n; i++)
    if (!AddEntry(DebuggerSymbol::Clone(parent->symbols[i]))) return false;
  return true;
}

Ref<DebuggerSymbols> DebuggerSymbols::New() {
  Ref<DebuggerSymbols> store;
  store.BindNewObject(NewNoted<DebuggerSymbols>());
  return store;
}

namespace {

void DeleteTables(StringMap<DebuggerSymbolTable*>& tables) {
  StringMapIterator<DebuggerSymbolTable*>* it = tables.NewIterator();
  if (!it) return;
  DebuggerSymbolTable* table = nullptr;
  while (it->Next(table)) delete table;
  delete it;
}

}  // namespace

DebuggerSymbols::~DebuggerSymbols() {
  DeleteTables(symbolTables);
  DeleteTables(classTables);
  DeleteTables(moduleTables);
  delete extraTable;
}

bool DebuggerSymbols::StoreTable(StringMap<DebuggerSymbolTable*>& tables, string name,
                                 DebuggerSymbolTable* table) {
  if (!table) return false;
  DebuggerSymbolTable* old = nullptr;
  // Filing the same table again under its name must stop here, or the delete below would free the
  // table the map still holds.
  if (tables.GetEntry(name, old) && old == table) return true;
  if (!tables.AddEntry(name, table)) {
    delete table;  // the heap refused the entry
    return false;
  }
  // Runs after the map has taken the replacement; old is still null when the name was new, and
  // deleting null does nothing.
  delete old;
  return true;
}
