// Symbol tables hold the variables and temporaries of one scope; the scope helpers open, fill,
// check and close them on the running compile's context.
#ifndef VQ_COMPILER_MODEL_SYMBOLUTILITIES_H
#define VQ_COMPILER_MODEL_SYMBOLUTILITIES_H

#include <stdint.h>

#include "compiler/model/InterRep.h"
#include "compiler/model/datatypes.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"
#include "foundation/SmallBlock.h"
#include "foundation/string.h"

class Declaration;
class SemBase;

struct SymbolTableEntry : SmallBlockObject {
  SymbolTableEntry()
      : line(-1), initializationAllowed(false), finalizationAllowed(false), userVisible(false) {}

  string name;  // as declared
  SymbolAddr addr;
  int32_t line;                // of the statement that made a temporary; -1 for a declared name
  bool initializationAllowed;  // the method prologue may zero it
  bool finalizationAllowed;    // the scope end may release its value
  bool userVisible;            // false for compiler temporaries
};

// A non-owning handle to one symbol, valid while the table that stored it lives.
class SymbolID {
 public:
  SymbolID() : entry(nullptr) {}
  explicit SymbolID(SymbolTableEntry* e) : entry(e) {}

  bool IsNull() const { return entry == nullptr; }
  bool operator==(SymbolID const& other) const { return entry == other.entry; }
  bool operator!=(SymbolID const& other) const { return entry != other.entry; }

  // These read the record and take a non-null id.
  string Name() const { return entry->name; }
  IRDataType GetType() const { return entry->addr.type; }
  string LinkName() const { return entry->addr.linkName; }
  StorageClass GetStorageClass() const { return entry->addr.storageClass; }
  uint32_t StorageOffset() const { return entry->addr.storageOffset; }
  bool InitializationAllowed() const { return entry->initializationAllowed; }
  bool FinalizationAllowed() const { return entry->finalizationAllowed; }
  int32_t Line() const { return entry->line; }

  // nilTacAddr for a null id.
  TacAddr const* GetAddr() const;
  bool UserVisible() const { return entry && entry->userVisible; }
  // Change the shared record; a null id is ignored.
  void SetUserVisible(bool visible) const;
  void ProhibitInitialization() const;
  void SetLine(int32_t line) const;

  // Storage-class prefix ("g_", "l_", "o_") and link name; empty for a null id.
  string toString() const;

 private:
  friend class SymbolTable;
  SymbolTableEntry* entry;
};

class SymbolTable {
 public:
  SymbolTable();
  SymbolTable(SymbolTable const&) = delete;
  SymbolTable& operator=(SymbolTable const&) = delete;
  virtual ~SymbolTable();

  // Every store of the system: at the end of the storage laid out so far, finalization allowed.
  SymbolID Store(string name, IRDataType const& type);
  SymbolID Store(string name, IRDataType const& type, int offset, bool finalizationAllowed);

  // Searches this table, then its parents. On a hit *id receives the symbol; *table receives each
  // parent as the search climbs into it. Either out-parameter may be null.
  bool Lookup(string name, Ref<SymbolTable>* table, SymbolID* id);
  bool Contains(SymbolID id) const;

  // Lays the table out anew with the symbols whose operands are in `first` at the start, in the
  // order of storing, and the others behind them in that order; the total stays. For a frame whose
  // handler variables must lie near EBP however many temporaries were stored before them.
  void PlaceFirst(SimpleVector<TacAddr const*> const& first);

  // Frees the index; the symbols stay for the passes that run after the parser.
  void Hibernate();

  long GetTotalStorage() const { return totalStorage; }
  void SetTotalStorage(long total) { totalStorage = total; }

  Ref<SymbolTable> GetParent() const { return parent; }
  void SetParent(Ref<SymbolTable> p) { parent = p; }
  StorageClass GetStorageClass() const { return storageClass; }
  void SetStorageClass(StorageClass sc) { storageClass = sc; }
  string GetScopeName() const { return scopeName; }
  // The method end names a method's table after the method's link name.
  void SetScopeName(string name) { scopeName = name; }

  uint32_t CountEntries() const { return entries.size(); }
  // False when the heap refused the table its index.
  bool Usable() const { return index != nullptr || indexSize == 0; }
  SymbolID GetEntry(uint32_t i) const { return entries[i]; }
  int IndexSize() const { return indexSize; }

  void DebugPrint();

  // The two variables that every guarded release of the statements of this table's function
  // shares (compiler/frontend/Parser.cpp); nil until the first is made.
  TacAddr const* releaseHolder = nilTacAddr;
  TacAddr const* releaseSpare = nilTacAddr;

 private:
  static SymbolTableEntry* EntryOf(SymbolID const& id) { return id.entry; }
  uint32_t hashString(string const& name) const;
  void AddToIndex(SymbolID const& id, uint32_t hash);
  void ResizeIndex(int n);

  Ref<SymbolTable> parent;
  StorageClass storageClass;
  string scopeName;
  long totalStorage;
  SimpleVector<SymbolID> entries;  // the table owns the records
  // The name hash of each entry, in the same order: growing the index re-slots every symbol without
  // reading its name again (a long method stores a hundred thousand temporaries).
  SimpleVector<uint32_t> hashes;
  SymbolID* index;                 // open addressing; a null slot is free
  int indexSize;                   // 0 once the table is closed
};

// Walks a table's symbols in the order of storing; holding the table keeps it alive.
class SymbolTableIterator {
 public:
  explicit SymbolTableIterator(Ref<SymbolTable> table) : table(table), position(-1) {}
  bool Next();
  SymbolID Value() const;

 private:
  Ref<SymbolTable> table;
  long position;
};

// Every table of one compile by number; 0 is the global table.
class SymbolTableList {
 public:
  unsigned long AddTable(Ref<SymbolTable> table);
  // An empty handle for a number at or past the count.
  Ref<SymbolTable> GetTable(unsigned long n) const;
  Ref<SymbolTable> GetGlobalTable() const { return GetTable(0); }
  unsigned long GetTableCount() const { return tables.size(); }

 private:
  SimpleVector<Ref<SymbolTable> > tables;
};

// Scope helpers: all act on gContext. Identifiers are semantic values (name by toString, declared
// type by GetType, span by Location).

// Opens a table under the current one and makes it current; answers its number in the list.
unsigned long NewSymTable(StorageClass storageClass, string scopeName);
// Closes the current table and makes its parent current.
void PopSymTable();
// Stores the identifier in the current table; no uniqueness check.
SymbolID AddSymbol(Ref<SemBase> identifier);
// Reports a clash, then stores the identifier when the current table is local (a clash does not
// stop the declaration). Answers the identifier.
Ref<SemBase> AddDeclaredName(Ref<SemBase> identifier);
// Reports the first clash found: 22, 55, 61 inside a method; 58, 57, 56, 59, 60, 61 outside.
void VerifyUniqueName(Ref<SemBase> identifier);
// Error 22 when the block (the top level's module, a Module block's, a class body's record) has
// declared a variable of the name already: the pre-scan records every Dim as a property, so the
// block's own lists cannot tell a second one.
void VerifyDeclaredOnceIn(Declaration const* block, Ref<SemBase> name);
// A value for the symbol when it lies in a local table of the scope chain; else an empty handle.
Ref<SemBase> FindLocalSymbol(Ref<SemBase> identifier);
void ProhibitSymbolInitialization(Ref<SemBase> identifier);
// Moves the expression's code (if any) into the code value and answers a value without code for
// the expression's result. The code value comes first.
Ref<SemBase> FlattenExpression(Ref<SemBase> code, Ref<SemBase> expression);

#endif
