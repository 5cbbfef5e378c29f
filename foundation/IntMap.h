#ifndef FOUNDATION_INTMAP_H
#define FOUNDATION_INTMAP_H

// Map from signed 32-bit keys to values: a table of chained bins, the entries also linked in
// insertion order. Nothing is removed before the map goes; values that are pointers are not owned.
// The first 1024 bins live inside the map object; once the entries outnumber the bins several
// times (a compile's label numbers and literals run into the hundreds of thousands) the chains
// move to a table four times larger, so that a lookup stays constant time.

#include <stdint.h>

#include <new>

#include "foundation/SmallBlock.h"

template <class T>
struct IntMapEntry : SmallBlockObject {
  IntMapEntry* nextInBin;
  IntMapEntry* nextInOrder;
  int32_t key;
  T value;
};

template <class T>
class IntMap {
 public:
  static constexpr unsigned kBinCount = 1024;

  IntMap() : mFirst(nullptr), mLast(nullptr), mTable(mBins), mMask(kBinCount - 1), mCount(0) {
    for (unsigned i = 0; i < kBinCount; i++) mBins[i] = nullptr;
  }
  virtual ~IntMap() {
    for (IntMapEntry<T>* e = mFirst; e;) {
      IntMapEntry<T>* next = e->nextInOrder;
      delete e;
      e = next;
    }
    if (mTable != mBins) delete[] mTable;
  }
  IntMap(const IntMap&) = delete;
  IntMap& operator=(const IntMap&) = delete;

  // (k * 13) & 1023 in unsigned arithmetic: 13 is odd, so keys share a bin exactly when they
  // differ by a multiple of 1024. The bin of a key while the map has its first 1024 bins.
  unsigned hashInteger(int k) const {
    return (static_cast<uint32_t>(k) * 13u) & (kBinCount - 1);
  }

  // False when the heap refused the entry; the map then stays as it was.
  [[nodiscard]] bool AddEntry(int k, T v) {
    unsigned b = BinOf(k);
    for (IntMapEntry<T>* e = mTable[b]; e; e = e->nextInBin) {
      if (e->key == k) {
        e->value = v;
        return true;
      }
    }
    IntMapEntry<T>* e = new (std::nothrow) IntMapEntry<T>();
    if (!e) return false;
    e->key = k;
    e->value = v;
    e->nextInBin = mTable[b];
    e->nextInOrder = nullptr;
    mTable[b] = e;
    if (mLast)
      mLast->nextInOrder = e;
    else
      mFirst = e;
    mLast = e;
    if (++mCount > kEntriesPerBin * (mMask + 1)) Grow();
    return true;
  }

  bool GetEntry(int k, T& out) const {
    for (IntMapEntry<T>* e = mTable[BinOf(k)]; e; e = e->nextInBin) {
      if (e->key == k) {
        out = e->value;
        return true;
      }
    }
    return false;
  }

  IntMapEntry<T>* First() const { return mFirst; }

 private:
  // Average chain length at which the table grows.
  static constexpr unsigned kEntriesPerBin = 1;
  static constexpr unsigned kGrowthFactor = 4;

  // The same multiply as hashInteger over the current table: consecutive keys still land in
  // distinct bins.
  unsigned BinOf(int k) const { return (static_cast<uint32_t>(k) * 13u) & mMask; }

  // Re-chains every entry into a larger table. When the heap refuses, the chains just stay longer.
  void Grow() {
    unsigned bins = (mMask + 1) * kGrowthFactor;
    IntMapEntry<T>** table = NewNotedArray<IntMapEntry<T>*>(bins);
    if (!table) return;
    for (unsigned i = 0; i < bins; i++) table[i] = nullptr;
    mMask = bins - 1;
    for (IntMapEntry<T>* e = mFirst; e; e = e->nextInOrder) {
      unsigned b = BinOf(e->key);
      e->nextInBin = table[b];
      table[b] = e;
    }
    if (mTable != mBins) delete[] mTable;
    mTable = table;
  }

  IntMapEntry<T>* mBins[kBinCount];
  IntMapEntry<T>* mFirst;
  IntMapEntry<T>* mLast;
  IntMapEntry<T>** mTable;  // mBins until the first growth
  uint32_t mMask;           // bins - 1
  uint32_t mCount;
};

#endif
