#ifndef FOUNDATION_STRINGMAP_H
#define FOUNDATION_STRINGMAP_H

// Chained hash maps from string keys to values, the entries also linked in insertion order.
// StringMap matches keys by string equality (case-insensitive through upperMap, after bringing
// both to one encoding); StringMapCase by exact bytes, length and encoding. Iterators register
// with their map, so removing an entry never leaves one standing on freed memory. The map owns its
// entries, never what pointer values point to.

#include <stdint.h>

#include <new>

#include "foundation/string.h"
#include "foundation/SmallBlock.h"

template <class T>
class StringMap;
template <class T>
class StringMapIterator;

template <class T>
struct StringMapEntry : SmallBlockObject {
  StringMapEntry()
      : nextInBin(nullptr), nextInOrder(nullptr), key(), value(), prevInOrder(nullptr) {}

  StringMapEntry* nextInBin;
  StringMapEntry* nextInOrder;
  string key;   // as first added, letter case included
  T value;      // declared after the key: destroyed before it
  StringMapEntry* prevInOrder;   // so a removal needs no walk of the order
};

template <class T>
class StringMap {
 public:
  static constexpr unsigned kDefaultBinCount = 256;

  StringMap() { Initialize(kDefaultBinCount); }
  // 2 to the power k bins; declarations' name indexes use k = 4.
  explicit StringMap(unsigned int k) { Initialize(1u << k); }
  virtual ~StringMap();
  StringMap(const StringMap&) = delete;
  StringMap& operator=(const StringMap&) = delete;

  void Initialize(unsigned int binCount) {
    mBinCount = binCount > 0 ? binCount : 1;   // the hash is taken modulo the bin count
    mEntryCount = 0;
    mBins = nullptr;
    mFirst = nullptr;
    mLast = nullptr;
    mIterators = nullptr;
  }

  // Replaces the value of a matching key; the stored key and its place in the order stay. False
  // when the heap refused the entry; the map then stays as it was.
  [[nodiscard]] bool AddEntry(const string& key, T value);
  // On a hit writes the value and returns true; otherwise leaves out untouched.
  bool GetEntry(const string& key, T& out) const {
    StringMapEntry<T>* e = Find(key);
    if (!e) return false;
    out = e->value;
    return true;
  }
  bool HasEntry(const string& key) const { return Find(key) != nullptr; }
  void DeleteEntry(const string& key);
  void ResizeBinArray(unsigned int n);

  // Keys that differ only in letter case (through upperMap) hash alike. Bytes count as signed,
  // the hash as unsigned 32-bit.
  virtual unsigned int hashString(const string& key) const {
    uint32_t h = 0;
    long n = key.Length();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(key.CString());
    for (long i = 0; i < n; i++) {
      int8_t c = static_cast<int8_t>(upperMap[p[i]]);
      h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(c));
    }
    return h % mBinCount;
  }
  // Lookups pass the stored entry's key first.
  virtual bool StringsMatch(const string& stored, const string& key) const { return stored == key; }

  // A registered iterator; the caller deletes it, or the map does when it goes.
  StringMapIterator<T>* NewIterator() { return NewNoted<StringMapIterator<T> >(this); }

  // Calls back (key, value, ref) for every entry in bin order while the callback returns exactly
  // 1; true when every entry was visited. The callback must not add or remove entries.
  bool Iterate(unsigned char (*callback)(string key, T value, long ref), long ref) const {
    if (!mBins) return true;
    for (unsigned b = 0; b < mBinCount; b++) {
      for (StringMapEntry<T>* e = mBins[b]; e; e = e->nextInBin) {
        if (callback(e->key, e->value, ref) != 1) return false;
      }
    }
    return true;
  }

  unsigned int BinCount() const { return mBinCount; }
  unsigned int EntryCount() const { return mEntryCount; }
  StringMapEntry<T>* First() const { return mFirst; }

 private:
  friend class StringMapIterator<T>;

  StringMapEntry<T>* Find(const string& key) const {
    if (!mBins) return nullptr;
    for (StringMapEntry<T>* e = mBins[hashString(key)]; e; e = e->nextInBin) {
      if (StringsMatch(e->key, key)) return e;
    }
    return nullptr;
  }

  uint32_t mBinCount;
  uint32_t mEntryCount;
  StringMapEntry<T>** mBins;   // null until the first AddEntry
  StringMapEntry<T>* mFirst;
  StringMapEntry<T>* mLast;
  StringMapIterator<T>* mIterators;   // the newest registered; older ones chain from it
};

// Exact keys: same bytes, same length, same encoding.
template <class T>
class StringMapCase : public StringMap<T> {
 public:
  StringMapCase() : StringMap<T>() {}

  unsigned int hashString(const string& key) const override {
    uint32_t h = 0;
    long n = key.Length();
    const char* p = key.CString();
    for (long i = 0; i < n; i++) {
      int8_t c = static_cast<int8_t>(p[i]);
      h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(c));
    }
    return h % this->BinCount();
  }

  bool StringsMatch(const string& stored, const string& key) const override {
    const stringStorage* a = stored.Storage();
    const stringStorage* b = key.Storage();
    if (a == b) return true;
    if (!a || !b) return false;
    if (a->length != b->length || a->encoding != b->encoding) return false;
    for (int32_t i = 1; i <= a->length; i++) {
      if (a->buffer[i] != b->buffer[i]) return false;
    }
    return true;
  }
};

template <class T>
class StringMapIterator {
 public:
  // The first Next delivers the entry that is first now.
  explicit StringMapIterator(StringMap<T>* map)
      : mMap(map), mStarted(false), mCurrent(map->mFirst), mNextIterator(map->mIterators) {
    map->mIterators = this;
  }
  virtual ~StringMapIterator() {
    for (StringMapIterator** link = &mMap->mIterators; *link; link = &(*link)->mNextIterator) {
      if (*link == this) {
        *link = mNextIterator;
        break;
      }
    }
  }
  StringMapIterator(const StringMapIterator&) = delete;
  StringMapIterator& operator=(const StringMapIterator&) = delete;

  // True when it stands on an entry.
  bool Next() {
    if (mStarted) {
      if (mCurrent) mCurrent = mCurrent->nextInOrder;
    } else {
      mStarted = true;
    }
    return mCurrent != nullptr;
  }
  bool Next(T& out) {
    if (!Next()) return false;
    return Value(out);
  }
  string Key() const { return (mStarted && mCurrent) ? mCurrent->key : string(); }
  bool Value(T& out) const {
    if (!mStarted || !mCurrent) return false;
    out = mCurrent->value;
    return true;
  }
  // Removes the current entry; the next Next lands on the entry that followed it.
  void Delete() {
    if (!mStarted || !mCurrent) return;
    string key = mCurrent->key;
    mCurrent = mCurrent->nextInOrder;
    mStarted = false;
    mMap->DeleteEntry(key);
  }

 private:
  friend class StringMap<T>;

  StringMap<T>* mMap;
  bool mStarted;
  StringMapEntry<T>* mCurrent;
  StringMapIterator* mNextIterator;
};

template <class T>
StringMap<T>::~StringMap() {
  while (mIterators) delete mIterators;   // its destructor unlinks it
  for (StringMapEntry<T>* e = mFirst; e;) {
    StringMapEntry<T>* next = e->nextInOrder;
    delete e;
    e = next;
  }
  delete[] mBins;
}

template <class T>
bool StringMap<T>::AddEntry(const string& key, T value) {
  if (!mBins) {
    mBins = NewNotedArray<StringMapEntry<T>*>(mBinCount);
    if (!mBins) return false;
    for (unsigned i = 0; i < mBinCount; i++) mBins[i] = nullptr;
  }
  unsigned b = hashString(key);
  for (StringMapEntry<T>* e = mBins[b]; e; e = e->nextInBin) {
    if (StringsMatch(e->key, key)) {
      e->value = value;
      return true;
    }
  }
  StringMapEntry<T>* e = new (std::nothrow) StringMapEntry<T>();
  if (!e) return false;
  e->key = key;
  e->value = value;
  e->nextInBin = mBins[b];
  mBins[b] = e;
  mEntryCount++;
  e->prevInOrder = mLast;
  if (mLast)
    mLast->nextInOrder = e;
  else
    mFirst = e;
  mLast = e;
  // Keep at most three entries per four bins.
  if (mEntryCount > (mBinCount * 3) / 4) ResizeBinArray(mBinCount * 2);
  return true;
}

template <class T>
void StringMap<T>::ResizeBinArray(unsigned int n) {
  if (n == mBinCount || n == 0) return;
  StringMapEntry<T>** bins = NewNotedArray<StringMapEntry<T>*>(n);
  if (!bins) return;   // the old bins still find every entry
  for (unsigned i = 0; i < n; i++) bins[i] = nullptr;
  delete[] mBins;
  mBins = bins;
  mBinCount = n;
  // Newest first within a bin, as AddEntry leaves them.
  for (StringMapEntry<T>* e = mFirst; e; e = e->nextInOrder) {
    unsigned b = hashString(e->key);
    e->nextInBin = mBins[b];
    mBins[b] = e;
  }
}

template <class T>
void StringMap<T>::DeleteEntry(const string& key) {
  if (!mBins) return;
  StringMapEntry<T>** link = &mBins[hashString(key)];
  while (*link && !StringsMatch((*link)->key, key)) link = &(*link)->nextInBin;
  StringMapEntry<T>* e = *link;
  if (!e) return;
  *link = e->nextInBin;
  for (StringMapIterator<T>* it = mIterators; it; it = it->mNextIterator) {
    if (it->mCurrent == e) {
      it->mCurrent = e->nextInOrder;
      it->mStarted = false;
    }
  }
  if (e->prevInOrder)
    e->prevInOrder->nextInOrder = e->nextInOrder;
  else
    mFirst = e->nextInOrder;
  if (e->nextInOrder)
    e->nextInOrder->prevInOrder = e->prevInOrder;
  else
    mLast = e->prevInOrder;
  delete e;
  mEntryCount--;
}

// A plain-function interface over a map of unsigned long values.
StringMap<unsigned long>* newStringMap();
void disposeStringMap(StringMap<unsigned long>* map);
[[nodiscard]] bool addStringMapEntry(StringMap<unsigned long>* map, string key, unsigned long value);
unsigned long getStringMapEntry(StringMap<unsigned long>* map, string key);
void deleteStringMapEntry(StringMap<unsigned long>* map, string key);
unsigned char iterateStringMap(StringMap<unsigned long>* map,
                               unsigned char (*callback)(string key, unsigned long value, long ref),
                               long ref);
StringMapIterator<unsigned long>* getStringMapIterator(StringMap<unsigned long>* map);
unsigned char smIteratorNext(StringMapIterator<unsigned long>* it);
void smIteratorDelete(StringMapIterator<unsigned long>* it);
unsigned long smIteratorValue(StringMapIterator<unsigned long>* it);
string smIteratorKey(StringMapIterator<unsigned long>* it);
void smDisposeIterator(StringMapIterator<unsigned long>* it);

#endif
