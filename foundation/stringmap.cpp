/*
 * Forwards plain function calls to a StringMap of unsigned long values and its iterator, so
 * callers only pass pointers around. The caller owns what it gets: disposeStringMap ends a map
 * from newStringMap, smDisposeIterator an iterator from getStringMapIterator.
 */
#include "foundation/stringmap.h"

StringMap<unsigned long>* newStringMap() { return NewNoted<StringMap<unsigned long> >(); }

void disposeStringMap(StringMap<unsigned long>* map) { delete map; }

bool addStringMapEntry(StringMap<unsigned long>* map, string key, unsigned long value) {
  return map->AddEntry(key, value);
}

unsigned long getStringMapEntry(StringMap<unsigned long>* map, string key) {
  // Returned as it stands if GetEntry writes nothing, so a caller cannot tell that case from a
  // stored 0.
  unsigned long value = 0;
  map->GetEntry(key, value);
  return value;
}

void deleteStringMapEntry(StringMap<unsigned long>* map, string key) { map->DeleteEntry(key); }

unsigned char iterateStringMap(StringMap<unsigned long>* map,
                               unsigned char (*callback)(string key, unsigned long value, long ref),
                               long ref) {
  return map->Iterate(callback, ref) ? 1 : 0;
}

StringMapIterator<unsigned long>* getStringMapIterator(StringMap<unsigned long>* map) {
  return map->NewIterator();
}

unsigned char smIteratorNext(StringMapIterator<unsigned long>* it) { return it->Next() ? 1 : 0; }

// Calls the iterator's Delete method, unlike smDisposeIterator, which applies the delete operator
// to the iterator object.
void smIteratorDelete(StringMapIterator<unsigned long>* it) { it->Delete(); }

unsigned long smIteratorValue(StringMapIterator<unsigned long>* it) {
  // Gives 0 if Value writes nothing, as in getStringMapEntry.
  unsigned long value = 0;
  it->Value(value);
  return value;
}

string smIteratorKey(StringMapIterator<unsigned long>* it) { return it->Key(); }

void smDisposeIterator(StringMapIterator<unsigned long>* it) { delete it; }
