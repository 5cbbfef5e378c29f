#include "compiler/model/SymbolUtilities.h"

#include <stdio.h>

#include <new>

#include "compiler/model/DeclarationTable.h"
#include "compiler/model/NameMangler.h"
#include "compiler/model/ParserError.h"
#include "compiler/model/SemBase.h"
#include "compiler/model/SrcContext.h"
#include "foundation/IntMap.h"
#include "foundation/utility.h"

// A new table's index; it doubles whenever more than half of its slots are in use, so a free slot
// always ends a probe.
constexpr int kInitialIndexSize = 17;

TacAddr const* SymbolID::GetAddr() const {
  if (!entry) return nilTacAddr;
  return &entry->addr;
}

void SymbolID::SetUserVisible(bool visible) const {
  if (entry) entry->userVisible = visible;
}

void SymbolID::ProhibitInitialization() const {
  if (entry) entry->initializationAllowed = false;
}

void SymbolID::SetLine(int32_t line) const {
  if (entry) entry->line = line;
}

string SymbolID::toString() const {
  if (!entry) return string();
  string s;
  switch (entry->addr.storageClass) {
    case StaticStorage: s = string("g_"); break;
    case LocalStorage: s = string("l_"); break;
    case ObjectStorage: s = string("o_"); break;
    default: break;
  }
  s += entry->addr.linkName;
  return s;
}

SymbolTable::SymbolTable()
    : storageClass(StaticStorage), totalStorage(0), index(nullptr), indexSize(kInitialIndexSize) {
  index = NewNotedArray<SymbolID>(indexSize);
}

SymbolTable::~SymbolTable() {
  for (uint32_t i = 0; i < entries.size(); ++i) {
    delete EntryOf(entries[i]);
  }
  delete[] index;
}

uint32_t SymbolTable::hashString(string const& name) const {
  // Fold every byte as the string equality does, so that names Lookup finds equal start probing
  // at the same slot.
  uint32_t h = 0;
  int n = name.Length();
  for (int i = 0; i < n; ++i) {
    signed char c = static_cast<signed char>(upperMap[static_cast<unsigned char>(name[i])]);
    h = h * 31 + static_cast<uint32_t>(static_cast<int32_t>(c));
  }
  return h;
}

namespace {

// The name hash of names made in sequence (T1, T2 ... or 00000001, 00000002 ...) runs in sequence
// too, and taken straight as a slot it would fill one run of neighbouring slots that every missed
// lookup landing in it walks to its end. Scattered first, the runs stay short.
uint32_t SlotOf(uint32_t hash, int indexSize) {
  uint32_t h = hash * 0x9E3779B1u;
  h ^= h >> 15;
  return h % static_cast<uint32_t>(indexSize);
}

}  // namespace

void SymbolTable::AddToIndex(SymbolID const& id, uint32_t hash) {
  int slot = static_cast<int>(SlotOf(hash, indexSize));
  while (!index[slot].IsNull()) slot = (slot + 1) % indexSize;
  index[slot] = id;
}

void SymbolTable::ResizeIndex(int n) {
  SymbolID* grown = NewNotedArray<SymbolID>(n);
  // The old index still has a free slot for every symbol stored so far: it is at most half full.
  if (!grown) return;
  delete[] index;
  indexSize = n;
  index = grown;
  // In the order of storing, so that of two equal names the first stored is still met first.
  for (uint32_t i = 0; i < entries.size(); ++i)
    AddToIndex(entries[i], i < hashes.size() ? hashes[i] : hashString(EntryOf(entries[i])->name));
}

SymbolID SymbolTable::Store(string name, IRDataType const& type) {
  return Store(name, type, static_cast<int>(totalStorage), true);
}

SymbolID SymbolTable::Store(string name, IRDataType const& type, int offset, bool finalizationAllowed) {
  SymbolTableEntry* entry = NewNoted<SymbolTableEntry>();
  if (!entry) return SymbolID();
  entry->name = name;
  entry->addr.type = type;

  if (storageClass == LocalStorage) {
    entry->addr.linkName = name;
  } else {
    string linkName = name;
    for (SymbolTable* t = this; t; t = t->parent ? &*t->parent : nullptr) {
      linkName = QualifyName(t->scopeName, linkName);
    }
    entry->addr.linkName = linkName;
  }

  // Offsets are not aligned: every symbol starts where the previous one ended.
  entry->addr.storageOffset = static_cast<uint32_t>(offset);
  long end = static_cast<long>(offset) + type.StorageSize();
  if (end > totalStorage) totalStorage = end;
  entry->addr.storageClass = storageClass;

  entry->initializationAllowed = true;
  entry->finalizationAllowed = finalizationAllowed;
  entry->userVisible = true;

  SymbolID id(entry);
  if (!entries.push_back(id)) {
    delete entry;
    return SymbolID();
  }
  // A closed table has no index to keep: it only collects the record.
  if (indexSize > 0 && index) {
    uint32_t hash = hashString(name);
    // Refused, the list stays short and the index hashes the later names again.
    if (hashes.size() + 1 == entries.size()) (void)hashes.push_back(hash);
    if (entries.size() > static_cast<uint32_t>(indexSize / 2)) {
      ResizeIndex(indexSize * 2);
    } else {
      AddToIndex(id, hash);
    }
  }
  return id;
}

// The target is 32-bit: an operand's address is an exact key.
static int OperandKey(TacAddr const* a) { return static_cast<int>(reinterpret_cast<intptr_t>(a)); }

void SymbolTable::PlaceFirst(SimpleVector<TacAddr const*> const& first) {
  if (first.size() == 0) return;
  // An operand index: a table may hold tens of thousands of symbols, a method many handlers.
  IntMap<bool> wanted;
  for (uint32_t i = 0; i < first.size(); ++i)
    if (!wanted.AddEntry(OperandKey(first[i]), true)) return;  // refused: the compile has failed
  long offset = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t i = 0; i < entries.size(); ++i) {
      SymbolTableEntry* e = EntryOf(entries[i]);
      bool isFirst = false;
      wanted.GetEntry(OperandKey(&e->addr), isFirst);
      if (isFirst != (pass == 0)) continue;
      e->addr.storageOffset = static_cast<uint32_t>(offset);
      offset += e->addr.type.StorageSize();
    }
  }
}

bool SymbolTable::Lookup(string name, Ref<SymbolTable>* table, SymbolID* id) {
  uint32_t const hash = hashString(name);
  SymbolTable* t = this;
  while (t) {
    // A table without entries, or a closed one, asks its parent without probing.
    if (t->entries.size() > 0 && t->indexSize > 0 && t->index) {
      int slot = static_cast<int>(SlotOf(hash, t->indexSize));
      while (!t->index[slot].IsNull()) {
        if (EntryOf(t->index[slot])->name == name) {
          if (id) *id = t->index[slot];
          return true;
        }
        slot = (slot + 1) % t->indexSize;
      }
    }
    if (!t->parent) return false;
    if (table) *table = t->parent;
    t = &*t->parent;
  }
  return false;
}

bool SymbolTable::Contains(SymbolID id) const {
  for (uint32_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == id) return true;
  }
  return false;
}

void SymbolTable::Hibernate() {
  if (!index) return;
  delete[] index;
  index = nullptr;
  indexSize = 0;
}

void SymbolTable::DebugPrint() {
  printf("[%d bytes total]\n", static_cast<int>(totalStorage));
  for (uint32_t i = 0; i < entries.size(); ++i) {
    SymbolTableEntry* e = EntryOf(entries[i]);
    printf("%5d. SYMBOL: %s ", static_cast<int>(i), e->name.CString());
    printf("(type %d, offset %d)\n", static_cast<int>(e->addr.type.GetMainType()),
           static_cast<int>(e->addr.storageOffset));
  }
  if (parent) {
    printf("\nInherited symbols:");
    parent->DebugPrint();
  }
}

bool SymbolTableIterator::Next() {
  ++position;
  return position >= 0 && position < static_cast<long>(table->CountEntries());
}

SymbolID SymbolTableIterator::Value() const {
  if (position < 0 || position >= static_cast<long>(table->CountEntries())) return SymbolID();
  return table->GetEntry(static_cast<uint32_t>(position));
}

unsigned long SymbolTableList::AddTable(Ref<SymbolTable> table) {
  unsigned long n = tables.size();
  // Not listed, the table's symbols would get no storage: the refusal has failed the compile.
  if (!tables.push_back(table)) return 0;
  return n;
}

Ref<SymbolTable> SymbolTableList::GetTable(unsigned long n) const {
  if (n >= tables.size()) return Ref<SymbolTable>();
  return tables[n];
}

// Scope helpers.

unsigned long NewSymTable(StorageClass storageClass, string scopeName) {
  Ref<SymbolTable> table;
  table.BindNewObject(NewNoted<SymbolTable>());
  // Refused (the compile has failed): a table without its index still answers, and without a
  // table at all the scope shares the open one, which must not become its own parent.
  if (!table) return gContext->symbolTables->AddTable(gContext->currentSymbolTable);
  unsigned long n = gContext->symbolTables->AddTable(table);
  table->SetParent(gContext->currentSymbolTable);
  table->SetStorageClass(storageClass);
  table->SetScopeName(scopeName);
  gContext->currentSymbolTable = table;
  return n;
}

void PopSymTable() {
  Ref<SymbolTable> current = gContext->currentSymbolTable;
  // The global table is never closed: a pop too many leaves it current and open.
  if (!current->GetParent()) return;
  current->Hibernate();
  gContext->currentSymbolTable = current->GetParent();
}

SymbolID AddSymbol(Ref<SemBase> identifier) {
  return gContext->currentSymbolTable->Store(identifier->toString(), identifier->GetType());
}

Ref<SemBase> AddDeclaredName(Ref<SemBase> identifier) {
  VerifyUniqueName(identifier);
  StorageClass scope = gContext->currentSymbolTable->GetStorageClass();
  if (scope == LocalStorage) {
    AddSymbol(identifier);
  } else if (scope == StaticStorage && !gContext->currentMethod && !gContext->inClass) {
    VerifyDeclaredOnceIn(gContext->CurrentModule(), identifier);
  }
  return identifier;
}

// The records live as long as the compile, and an address is 32 bits wide on every target.
static_assert(sizeof(Declaration const*) == sizeof(int32_t), "a block's record is keyed by its address");

void VerifyDeclaredOnceIn(Declaration const* block, Ref<SemBase> name) {
  if (!block || !name) return;
  // A refusal on the way lets a second Dim of the name go unseen, in a compile that has failed.
  const int32_t key = static_cast<int32_t>(reinterpret_cast<uintptr_t>(block));
  StringMap<bool>* names = nullptr;
  if (!gContext->variableNamesByBlock.GetEntry(key, names)) {
    names = NewNoted<StringMap<bool>>(4u);
    if (!names) return;
    if (!gContext->variableNamesByBlock.AddEntry(key, names)) {
      delete names;
      return;
    }
  }
  bool seen = false;
  if (names->GetEntry(name->toString(), seen)) {
    Error(kErrDuplicateName, name->Location());
  } else {
    (void)names->AddEntry(name->toString(), true);
  }
}

void VerifyUniqueName(Ref<SemBase> identifier) {
  string name = identifier->toString();
  Ref<SymbolTable> current = gContext->currentSymbolTable;
  StorageClass scopeClass = current->GetStorageClass();
  CompileErrorCode code = kNoCompileError;

  Ref<SymbolTable> holder = current;
  if (current->Lookup(name, &holder, nullptr) && holder == current) code = kErrDuplicateName;

  if (code == kNoCompileError && gContext->currentMethod) {
    FunctionDeclaration* method = gContext->currentMethod;
    if (method->LookupMethodsByBase(name, PlainMethods)) {
      code = kErrClashesWithLocalMethod;
    } else if (method->LookupConstant(name)) {
      code = kErrClashesWithConstant;
    }
  } else if (code == kNoCompileError) {
    ClassDeclaration* cls = gContext->currentClass;
    if (gContext->inClass && cls && scopeClass != LocalStorage) {
      if (cls->LookupEvent(name)) {
        code = kErrClashesWithEvent;
      } else if (cls->LookupMethodsByBase(name, PlainMethods)) {
        code = kErrClashesWithClassMethod;
      }
    }
    ModuleDeclaration* module = gContext->CurrentModule();
    if (code == kNoCompileError && module && scopeClass != LocalStorage && scopeClass != ObjectStorage) {
      if (module->LookupMethodsByBase(name, PlainMethods)) {
        code = kErrClashesWithModuleMethod;
      } else if (module->LookupClass(name)) {
        code = kErrClashesWithClass;
      } else if (module->LookupModule(name)) {
        code = kErrClashesWithModule;
      } else if (module->LookupConstant(name)) {
        code = kErrClashesWithConstant;
      }
    }
  }

  if (code != kNoCompileError) Error(code, identifier->Location());
}

Ref<SemBase> FindLocalSymbol(Ref<SemBase> identifier) {
  Ref<SymbolTable> holder = gContext->currentSymbolTable;
  SymbolID id;
  if (!holder->Lookup(identifier->toString(), &holder, &id)) return Ref<SemBase>();
  if (holder->GetStorageClass() != LocalStorage) return Ref<SemBase>();
  return SemValue::New(id.GetAddr(), &identifier->Location());
}

void ProhibitSymbolInitialization(Ref<SemBase> identifier) {
  SymbolID id;
  if (gContext->currentSymbolTable->Lookup(identifier->toString(), nullptr, &id)) {
    id.ProhibitInitialization();
  }
}

Ref<SemBase> FlattenExpression(Ref<SemBase> code, Ref<SemBase> expression) {
  if (!expression->Code()) return expression;
  code->Append(expression);
  return SemValue::New(expression->GetAddr(), &expression->Location());
}
