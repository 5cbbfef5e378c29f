#include "codegen/DebuggerSymbols.h"

#include <new>

DebuggerSymbol* DebuggerSymbol::New() { return new (std::nothrow) DebuggerSymbol; }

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

DebuggerSymbolTable* DebuggerSymbolTable::New() { return new (std::nothrow) DebuggerSymbolTable; }

DebuggerSymbolTable::~DebuggerSymbolTable() {
  for (unsigned long i = 0; i < symbols.size(); i++) delete symbols[i];
  delete nameIndex;
}

bool DebuggerSymbolTable::AddEntry(DebuggerSymbol* symbol) {
  if (!symbol) return false;
  unsigned long before = symbols.size();
  symbols.push_back(symbol);
  if (symbols.size() != before) return true;
  // The heap refused a larger list: the table cannot own it, so it goes now.
  delete symbol;
  return false;
}

StringMap<DebuggerSymbol*>* DebuggerSymbolTable::getmap() {
  if (nameIndex) return nameIndex;
  nameIndex = new (std::nothrow) StringMap<DebuggerSymbol*>;
  if (!nameIndex) return nullptr;
  for (unsigned long i = 0; i < symbols.size(); i++) nameIndex->AddEntry(symbols[i]->name, symbols[i]);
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
  for (unsigned long i = 0; i < n; i++)
    if (!AddEntry(DebuggerSymbol::Clone(parent->symbols[i]))) return false;
  return true;
}

Ref<DebuggerSymbols> DebuggerSymbols::New() {
  Ref<DebuggerSymbols> store;
  store.BindNewObject(new (std::nothrow) DebuggerSymbols);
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
  if (tables.GetEntry(name, old) && old == table) return true;
  tables.AddEntry(name, table);
  DebuggerSymbolTable* filed = nullptr;
  if (!tables.GetEntry(name, filed) || filed != table) {
    delete table;  // the heap refused the entry
    return false;
  }
  delete old;
  return true;
}
