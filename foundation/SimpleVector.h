#ifndef FOUNDATION_SIMPLEVECTOR_H
#define FOUNDATION_SIMPLEVECTOR_H

// The one growable array of the system. Every slot of the array holds a constructed T: slots past
// the size keep what they held (a popped handle keeps its object alive until the slot is
// overwritten or the array replaced). Only deleteIdx shrinks. Indexes are unchecked.
// Self-contained (only <new>): the input-device plug-in compiles it too.

#include <stdint.h>

#include <new>

template <class T>
class SimpleVector {
 public:
  SimpleVector() : mGrowStep(0), mData(nullptr), mSize(0), mCapacity(0) {}
  explicit SimpleVector(unsigned long n) : mGrowStep(0), mData(nullptr), mSize(0), mCapacity(0) {
    if (n == 0) return;
    mData = new (std::nothrow) T[n];
    if (mData) mSize = mCapacity = n;
  }
  SimpleVector(const SimpleVector& other) : mGrowStep(0), mData(nullptr), mSize(0), mCapacity(0) {
    *this = other;
  }
  ~SimpleVector() { delete[] mData; }

  SimpleVector& operator=(const SimpleVector& other) {
    if (&other == this) return *this;   // freeing first would destroy the source
    delete[] mData;
    mGrowStep = other.mGrowStep;
    // An array even for capacity 0, as a copy of an empty vector has one.
    mData = new (std::nothrow) T[other.mCapacity];
    if (!mData) {
      mSize = mCapacity = 0;
      return *this;
    }
    mCapacity = other.mCapacity;
    mSize = other.mSize;
    for (unsigned long i = 0; i < mSize; i++) mData[i] = other.mData[i];
    return *this;
  }

  unsigned long size() const { return mSize; }
  unsigned long capacity() const { return mCapacity; }
  unsigned long growStep() const { return mGrowStep; }

  // Writing at or past the size makes the size i + 1; i must be below the capacity.
  T& operator[](unsigned long i) {
    if (i >= mSize) mSize = i + 1;
    return mData[i];
  }
  const T& operator[](unsigned long i) const { return mData[i]; }

  void push_back(const T& element) {
    if (mSize >= mCapacity && Contains(&element)) {
      T copy(element);   // growth frees the array that holds the element
      push_back(copy);
      return;
    }
    if (!Grow()) return;
    mData[mSize] = element;
    mSize++;
  }

  // i must not exceed the size; i equal to the size appends.
  void insert(const T& element, unsigned long i) {
    if (Contains(&element)) {
      T copy(element);   // growth or the shift below would overwrite it
      insert(copy, i);
      return;
    }
    if (!Grow()) return;
    for (unsigned long k = mSize; k > i; k--) mData[k] = mData[k - 1];
    mData[i] = element;
    mSize++;
  }

  // The vacated slot keeps its value. Not for an empty vector.
  T pop_back() {
    mSize--;
    return mData[mSize];
  }
  T peek_back() const { return mData[mSize - 1]; }

  // Moves the elements to an array of exactly n slots; a tail past n is dropped.
  void resize(unsigned long n) {
    if (n == mCapacity) return;
    T* data = new (std::nothrow) T[n];
    if (!data) return;
    if (mData) {
      unsigned long keep = n < mSize ? n : mSize;
      for (unsigned long k = 0; k < keep; k++) data[k] = mData[k];
      delete[] mData;
    }
    mData = data;
    mCapacity = n;
    if (mSize > n) mSize = n;
  }

  // Removes element i (below the size) keeping the order; may shrink the array.
  void deleteIdx(unsigned long i) {
    for (unsigned long k = i + 1; k < mSize; k++) mData[k - 1] = mData[k];
    mSize--;
    unsigned long unused = mCapacity - mSize;
    if (mGrowStep != 0) {
      if (unused > 2 * mGrowStep) resize((mSize / mGrowStep + 1) * mGrowStep);
    } else if (unused > 2 * mSize) {
      resize((mSize / kMinGrowth) * kMinGrowth + kMinGrowth);
    }
  }

  // Exchanges the two arrays without copying an element.
  void swap(SimpleVector& other) {
    SimpleVector::Exchange(mGrowStep, other.mGrowStep);
    SimpleVector::Exchange(mData, other.mData);
    SimpleVector::Exchange(mSize, other.mSize);
    SimpleVector::Exchange(mCapacity, other.mCapacity);
  }

  // Frees the array; what pointer elements point to is not deleted.
  void deleteAll() {
    delete[] mData;
    mData = nullptr;
    mSize = 0;
    mCapacity = 0;
  }

 private:
  static constexpr unsigned long kMinGrowth = 16;   // small vectors grow 16, 32, 64, ...

  bool Contains(const T* p) const {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t lo = reinterpret_cast<uintptr_t>(mData);
    return mData && a >= lo && a < lo + mCapacity * sizeof(T);
  }

  // False only when the heap refuses the larger array; the vector then stays as it was.
  template <typename F>
  static void Exchange(F& a, F& b) {
    F t = a;
    a = b;
    b = t;
  }

  bool Grow() {
    while (mSize >= mCapacity) {
      unsigned long step = mGrowStep ? mGrowStep : mCapacity;
      if (step < kMinGrowth) step = kMinGrowth;
      unsigned long before = mCapacity;
      resize(mCapacity + step);
      if (mCapacity == before) return false;
    }
    return true;
  }

  uint32_t mGrowStep;   // 0: grow by the current capacity
  T* mData;
  uint32_t mSize;
  uint32_t mCapacity;
};

#endif
