#include "codegen/CodeChangeMap.h"

#include <new>

CodeChangeMap::~CodeChangeMap() {
  for (unsigned long i = 0; i < entries.size(); i++) delete entries[i];
}

CodeChangeMapEntry* CodeChangeMap::NewEntry() {
  CodeChangeMapEntry* entry = new (std::nothrow) CodeChangeMapEntry;
  if (!entry) return nullptr;
  unsigned long before = entries.size();
  entries.push_back(entry);
  if (entries.size() == before) {  // the map could not own it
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
  if (entry) entriesByName.AddEntry(name, entry);
  return entry;
}

void CodeChangeMap::PushRejection(CodeChangeMapEntry* entry, StringMap<bool>* rejected) {
  // An explicit stack rather than recursion: a long chain of dependents costs no frames. The set
  // reached is the same as the recursive walk's; only the order names enter it differs.
  SimpleVector<CodeChangeMapEntry*> pending;
  pending.push_back(entry);
  while (pending.size() > 0) {
    CodeChangeMapEntry* e = pending.pop_back();
    for (unsigned long i = 0; i < e->dependents.size(); i++) {
      const string& name = e->dependents[i];
      if (rejected->HasEntry(name)) continue;
      rejected->AddEntry(name, true);
      CodeChangeMapEntry* next = FindEntry(name);
      if (next) pending.push_back(next);
    }
  }
}

void CodeChangeMap::PurgeCache(Ref<CodeChangeMap> newer, Ref<CodeModule> module, string* report) {
  if (!module) return;
  if (report) *report = string();
  const bool stampsDiffer = newer->stamp != stamp;

  StringMap<bool> rejected;
  StringMapIterator<CodeChangeMapEntry*>* it = entriesByName.NewIterator();
  if (!it) return;
  CodeChangeMapEntry* entry = nullptr;
  while (it->Next(entry)) {
    string name = it->Key();
    if (rejected.HasEntry(name)) continue;
    CodeChangeMapEntry* other = newer->FindEntry(name);
    if (other && other->stamp == entry->stamp && stampsDiffer) continue;
    rejected.AddEntry(name, true);
    PushRejection(entry, &rejected);
  }
  delete it;

  for (unsigned long i = module->CountFunctions(); i-- > 0;) {
    Ref<FunctionBlock> function = module->GetFunction(i);
    if (function && rejected.HasEntry(function->Name())) module->RemoveFunction(i);
  }
}
