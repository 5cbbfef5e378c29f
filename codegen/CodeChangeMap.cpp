#include "codegen/CodeChangeMap.h"

#include <new>

CodeChangeMap::~CodeChangeMap() {
  for (unsigned long i = 0; i < entries.size(); i++) delete entries[i];
}

CodeChangeMapEntry* CodeChangeMap::NewEntry() {
  CodeChangeMapEntry* entry = NewNoted<CodeChangeMapEntry>();
  if (!entry) return nullptr;
  if (!entries.push_back(entry)) {  // the map could not own it
    delete entry;
    return nullptr;
  }
  return entry;
}

CodeChangeMapEntry* CodeChangeMap::FindEntry(string name) const {
  CodeChangeMapEntry* entry = nullptr;
  entriesByName.GetEntry(name, entry);
  return entry;
}

CodeChangeMapEntry* CodeChangeMap::GetEntry(string name) {
  CodeChangeMapEntry* entry = FindEntry(name);
  if (entry) return entry;
  entry = NewEntry();
  // Owned by the list even when the name's entry was refused: a later lookup makes another.
  if (entry && !entriesByName.AddEntry(name, entry)) return nullptr;
  return entry;
}

bool CodeChangeMap::PushRejection(CodeChangeMapEntry* entry, StringMap<bool>* rejected) {
  // An explicit stack rather than recursion: a long chain of dependents costs no frames. The set
  // reached is the same as the recursive walk's; only the order names enter it differs.
  SimpleVector<CodeChangeMapEntry*> pending;
  if (!pending.push_back(entry)) return false;
  while (pending.size() > 0) {
    CodeChangeMapEntry* e = pending.pop_back();
    for (unsigned long i = 0; i < e->dependents.size(); i++) {
      const string& name = e->dependents[i];
      if (rejected->HasEntry(name)) continue;
      if (!rejected->AddEntry(name, true)) return false;
      CodeChangeMapEntry* next = FindEntry(name);
      if (next && !pending.push_back(next)) return false;
    }
  }
  return true;
}

void CodeChangeMap::PurgeCache(Ref<CodeChangeMap> newer, Ref<CodeModule> module, string* report) {
  if (!module) return;
  if (report) *report = string();
  const bool stampsDiffer = newer->stamp != stamp;

  StringMap<bool> rejected;
  // A rejection the heap refused would keep a stale function: then nothing is kept.
  bool whole = true;
  StringMapIterator<CodeChangeMapEntry*>* it = entriesByName.NewIterator();
  if (!it) whole = false;
  CodeChangeMapEntry* entry = nullptr;
  while (it && it->Next(entry)) {
    string name = it->Key();
    if (rejected.HasEntry(name)) continue;
    CodeChangeMapEntry* other = newer->FindEntry(name);
    if (other && other->stamp == entry->stamp && stampsDiffer) continue;
    if (!rejected.AddEntry(name, true) || !PushRejection(entry, &rejected)) {
      whole = false;
      break;
    }
  }
  delete it;

  for (unsigned long i = module->CountFunctions(); i-- > 0;) {
    Ref<FunctionBlock> function = module->GetFunction(i);
    if (function && (!whole || rejected.HasEntry(function->Name()))) module->RemoveFunction(i);
  }
}
