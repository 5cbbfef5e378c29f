// The code-change cache: a compiled CodeModule kept from one compile to the next, of which only
// the functions whose entries changed, and those that depend on them, are dropped. The engine's
// own driver does not keep modules between compiles; a driver that does fills the maps (entries,
// stamps, dependents, each map's stamp) and runs the purge.
#ifndef VQ_CODEGEN_CODECHANGEMAP_H
#define VQ_CODEGEN_CODECHANGEMAP_H

#include "codegen/codestorage.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"
#include "foundation/stringmap.h"

class CodeChangeMapEntry {
 public:
  // The stamp starts at 0: an entry whose stamp was never set still compares as a value.
  int stamp = 0;
  SimpleVector<string> dependents;  // items rejected together with this one
};

class CodeChangeMap {
 public:
  CodeChangeMap() = default;
  virtual ~CodeChangeMap();
  CodeChangeMap(const CodeChangeMap&) = delete;
  CodeChangeMap& operator=(const CodeChangeMap&) = delete;

  // An entry owned by the map and not entered by name.
  CodeChangeMapEntry* NewEntry();
  // The entry of that name (ignoring case), made and entered when there is none; never null
  // unless the heap refuses.
  CodeChangeMapEntry* GetEntry(string name);
  // Adds the entry's dependents to rejected, and theirs, each name once (cycles end).
  // False when the heap refused to note a rejection.
  [[nodiscard]] bool PushRejection(CodeChangeMapEntry* entry, StringMap<bool>* rejected);
  // Drops from module every function that cannot be reused under newer: its name has no entry
  // in newer, its stamp changed, or the two maps carry the same stamp. A function with no entry
  // here stays. Only the module changes; report, when given, is emptied.
  void PurgeCache(Ref<CodeChangeMap> newer, Ref<CodeModule> module, string* report);

  int stamp = 0;
  int reserved = 0;  // kept for a driver's own use
  StringMap<CodeChangeMapEntry*> entriesByName;  // refers; the list owns
  SimpleVector<CodeChangeMapEntry*> entries;

 private:
  // A lookup that never creates: the purge must leave both maps as they were.
  CodeChangeMapEntry* FindEntry(string name) const;
};

#endif
