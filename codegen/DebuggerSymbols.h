// What a source-level debugger needs of one compile: the symbols of every scope (method frames,
// classes with their inherited fields, modules) and each function's line index. The compile
// driver fills it after a parse that did not fail; the code generator adds the line indexes.
// Nothing in the engine reads it back.
#ifndef VQ_CODEGEN_DEBUGGERSYMBOLS_H
#define VQ_CODEGEN_DEBUGGERSYMBOLS_H

#include "codegen/codestorage.h"
#include "compiler/model/datatypes.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"
#include "foundation/stringmap.h"

// One variable, parameter, field or property.
class DebuggerSymbol {
 public:
  static DebuggerSymbol* New();
  // Name, type and computed flag, then what that kind of symbol is read through: a computed
  // property's getter and selector, or any other symbol's storage.
  static DebuggerSymbol* Clone(DebuggerSymbol* other);

  IRDataType type;
  string name;
  bool computed = false;   // read by calling the getter, not from storage
  string getterLinkName;
  int selector = 0;        // what the getter receives with the object
  int storageClass = 0;    // a StorageClass: 0 static, 1 frame local, 2 object field
  int storageOffset = 0;
  string linkName;
};

// One scope's symbols. The table owns them.
class DebuggerSymbolTable {
 public:
  static DebuggerSymbolTable* New();
  DebuggerSymbolTable() = default;
  ~DebuggerSymbolTable();
  DebuggerSymbolTable(const DebuggerSymbolTable&) = delete;
  DebuggerSymbolTable& operator=(const DebuggerSymbolTable&) = delete;

  // Takes ownership; the name index, once built, does not learn of it. False for a nil symbol or
  // when the heap refused the room (the symbol is then deleted).
  bool AddEntry(DebuggerSymbol* symbol);
  // On a hit sets out and answers true; otherwise leaves out as it was.
  bool GetEntry(string name, DebuggerSymbol*& out);
  // Over the name index, in the order names entered it; the caller deletes it.
  StringMapIterator<DebuggerSymbol*>* NewIterator();
  // The name index: a snapshot of the list at the first call. Of names differing only in letter
  // case the later symbol is the one kept.
  StringMap<DebuggerSymbol*>* getmap();
  // Appends a clone of each of the parent's symbols, so the parent may go first. False when the
  // heap refused a clone or its room.
  bool Inherit(DebuggerSymbolTable* parent);

  unsigned long CountSymbols() const { return symbols.size(); }
  DebuggerSymbol* GetSymbol(unsigned long i) const { return symbols[i]; }

  StringMap<DebuggerSymbol*>* nameIndex = nullptr;
  SimpleVector<DebuggerSymbol*> symbols;
  int storageClass = 0;
  string name;
  string parentName;  // the table this one inherited from; empty for none
};

// Per function name, where its return-value slot and locals begin above the stack pointer.
struct LocalAreaOffsets {
  StringMap<int> offsets;
};

struct LinkedContainerEntry {
  string name;
};

// The store of one compile, shared through Ref handles by the driver and the code generator.
class DebuggerSymbols {
 public:
  static Ref<DebuggerSymbols> New();
  DebuggerSymbols() = default;
  virtual ~DebuggerSymbols();
  DebuggerSymbols(const DebuggerSymbols&) = delete;
  DebuggerSymbols& operator=(const DebuggerSymbols&) = delete;

  // Owned: every table of the three table maps and the extra table go with the store.
  DebuggerSymbolTable* extraTable = nullptr;
  StringMap<DebuggerSymbolTable*> symbolTables;  // method frames by scope name
  StringMap<DebuggerSymbolTable*> classTables;   // by class name, inherited fields behind own
  StringMap<DebuggerSymbolTable*> moduleTables;  // by module name
  StringMap<Ref<CodeOffsetToLineIndex> > lineIndexes;  // by function name in UTF-8
  LocalAreaOffsets localAreaOffsets;
  // Kept for a debugger's own use; nothing in the engine fills them.
  SimpleVector<LinkedContainerEntry> containerList;
  StringMap<int> nameNumbers;
  int kind = 2;

  // Files table under name in one of the table maps; a table already filed there is deleted,
  // not left to leak behind the replacement. False for a nil table or when the heap refused the
  // entry (the table is then deleted).
  static bool StoreTable(StringMap<DebuggerSymbolTable*>& tables, string name,
                         DebuggerSymbolTable* table);
};

#endif
