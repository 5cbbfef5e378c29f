#ifndef FOUNDATION_INTMAP_H
#define FOUNDATION_INTMAP_H

// Map from signed 32-bit keys to values: a fixed table of chained bins inside the map object, the
// entries also linked in insertion order. Nothing is removed before the map goes; values that are
// pointers are not owned.

#include <stdint.h>

#include <new>

template <class T>
struct IntMapEntry {
  IntMapEntry* nextInBin;
  IntMapEntry* nextInOrder;
  int32_t key;
  T value;
};

template <class T>
class IntMap {
 public:
  static constexpr unsigned kBinCount = 1024;

  IntMap() : mFirst(nullptr), mLast(nullptr) {
    for (unsigned i = 0; i < kBinCount; i++) mBins[i] = nullptr;
  }
  virtual ~IntMap() {
    for (IntMapEntry<T>* e = mFirst; e;) {
      IntMapEntry<T>* next = e->nextInOrder;
      delete e;
      e = next;
    }
  }
  IntMap(const IntMap&) = delete;
  IntMap& operator=(const IntMap&) = delete;

  // (k * 13) & 1023 in unsigned arithmetic: 13 is odd, so keys share a bin exactly when they
  // differ by a multiple of 1024.
  unsigned hashInteger(int k) const {
    return (static_cast<uint32_t>(k) * 13u) & (kBinCount - 1);
  }

  void AddEntry(int k, T v) {
    unsigned b = hashInteger(k);
    for (IntMapEntry<T>* e = mBins[b]; e; e = e->nextInBin) {
      if (e->key == k) {
        e->value = v;
        return;
      }
    }
    IntMapEntry<T>* e = new (std::nothrow) IntMapEntry<T>();
    if (!e) return;
    e->key = k;
    e->value = v;
    e->nextInBin = mBins[b];
    e->nextInOrder = nullptr;
    mBins[b] = e;
    if (mLast)
      mLast->nextInOrder = e;
    else
      mFirst = e;
    mLast = e;
  }

  bool GetEntry(int k, T& out) const {
    for (IntMapEntry<T>* e = mBins[hashInteger(k)]; e; e = e->nextInBin) {
      if (e->key == k) {
        out = e->value;
        return true;
      }
    }
    return false;
  }

  IntMapEntry<T>* First() const { return mFirst; }

 private:
  IntMapEntry<T>* mBins[kBinCount];
  IntMapEntry<T>* mFirst;
  IntMapEntry<T>* mLast;
};

#endif
