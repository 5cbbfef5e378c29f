#ifndef FOUNDATION_SIMPLEVECTOR_H
#define FOUNDATION_SIMPLEVECTOR_H

// The one growable array of the system. Every slot of the array holds a constructed T: slots past
// the size keep what they held (a popped handle keeps its object alive until the slot is
// overwritten or the array replaced). Only deleteIdx shrinks. Indexes are unchecked.
// Growth and insertion say whether they took place; a vector that could not be made (its sized
// construction or a copy refused) is empty and says so by Refused until it is given an array.
// Every refused request is also told to the refusal hook.
// Self-contained (only <new> and the hook): the input-device plug-in compiles it too.

#include <stdint.h>

#include <new>

#include "foundation/Refusal.h"

template <class T>
class SimpleVector {
 public:
  SimpleVector() : mGrowStep(0), mData(nullptr), mSize(0), mCapacity(0), mRefused(false) {}
  explicit SimpleVector(unsigned long n)
      : mGrowStep(0), mData(nullptr), mSize(0), mCapacity(0), mRefused(false) {
    if (n == 0) return;
    mData = NewNotedArray<T>(n);
    if (mData)
      mSize = mCapacity = n;
    else
      mRefused = true;
  }
  SimpleVector(const SimpleVector& other)
      : mGrowStep(0), mData(nullptr), mSize(0), mCapacity(0), mRefused(false) {
    (void)CopyFrom(other);   // a refused copy is Refused(), for the caller to test
  }
  ~SimpleVector() { delete[] mData; }

  SimpleVector& operator=(const SimpleVector& other) {
    (void)CopyFrom(other);   // a refused copy is Refused(), for the caller to test
    return *this;
  }

  // Makes this vector a copy of other; false when the heap refused the array, the vector then
  // empty and Refused().
  [[nodiscard]] bool CopyFrom(const SimpleVector& other) {
    if (&other == this) return !mRefused;   // freeing first would destroy the source
    delete[] mData;
    mGrowStep = other.mGrowStep;
    // An array even for capacity 0, as a copy of an empty vector has one.
    mData = NewNotedArray<T>(other.mCapacity);
    if (!mData) {
      mSize = mCapacity = 0;
      mRefused = true;
      return false;
    }
    mRefused = other.mRefused;
    mCapacity = other.mCapacity;
    mSize = other.mSize;
    for (unsigned long i = 0; i < mSize; i++) mData[i] = other.mData[i];
    return !mRefused;
  }

  // True when the array this vector should hold was refused (or copied from a refused one).
  bool Refused() const { return mRefused; }
  // For a maker that could not fill the vector whole: empty and Refused() from now on.
  void MarkRefused() {
    deleteAll();
    mRefused = true;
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

  // False when the heap refused the room; the vector then stays as it was.
  [[nodiscard]] bool push_back(const T& element) {
    if (mSize >= mCapacity && Contains(&element)) {
      T copy(element);   // growth frees the array that holds the element
      return push_back(copy);
    }
    if (!Grow()) return false;
    mData[mSize] = element;
    mSize++;
    return true;
  }

  // i must not exceed the size; i equal to the size appends. False as push_back.
  [[nodiscard]] bool insert(const T& element, unsigned long i) {
    if (Contains(&element)) {
      T copy(element);   // growth or the shift below would overwrite it
      return insert(copy, i);
    }
    if (!Grow()) return false;
    for (unsigned long k = mSize; k > i; k--) mData[k] = mData[k - 1];
    mData[i] = element;
    mSize++;
    return true;
  }

  // The vacated slot keeps its value. Not for an empty vector.
  T pop_back() {
    mSize--;
    return mData[mSize];
  }
  T peek_back() const { return mData[mSize - 1]; }

  // Moves the elements to an array of exactly n slots; a tail past n is dropped. False when the
  // heap refused the array: the vector then stays as it was.
  [[nodiscard]] bool resize(unsigned long n) {
    if (n == mCapacity) return true;
    T* data = NewNotedArray<T>(n);
    if (!data) return false;
    mRefused = false;
    if (mData) {
      unsigned long keep = n < mSize ? n : mSize;
      for (unsigned long k = 0; k < keep; k++) data[k] = mData[k];
      delete[] mData;
    }
    mData = data;
    mCapacity = n;
    if (mSize > n) mSize = n;
    return true;
  }

  // Removes element i (below the size) keeping the order; may shrink the array (a refused smaller
  // array leaves the larger one).
  void deleteIdx(unsigned long i) {
    for (unsigned long k = i + 1; k < mSize; k++) mData[k - 1] = mData[k];
    mSize--;
    unsigned long unused = mCapacity - mSize;
    if (mGrowStep != 0) {
      if (unused > 2 * mGrowStep) (void)resize((mSize / mGrowStep + 1) * mGrowStep);
    } else if (unused > 2 * mSize) {
      (void)resize((mSize / kMinGrowth) * kMinGrowth + kMinGrowth);
    }
  }

  // Exchanges the two arrays without copying an element.
  void swap(SimpleVector& other) {
    SimpleVector::Exchange(mGrowStep, other.mGrowStep);
    SimpleVector::Exchange(mData, other.mData);
    SimpleVector::Exchange(mSize, other.mSize);
    SimpleVector::Exchange(mCapacity, other.mCapacity);
    SimpleVector::Exchange(mRefused, other.mRefused);
  }

  // Frees the array; what pointer elements point to is not deleted.
  void deleteAll() {
    delete[] mData;
    mData = nullptr;
    mSize = 0;
    mCapacity = 0;
    mRefused = false;
  }

 private:
  static constexpr unsigned long kMinGrowth = 16;   // small vectors grow 16, 32, 64, ...

  bool Contains(const T* p) const {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t lo = reinterpret_cast<uintptr_t>(mData);
    return mData && a >= lo && a < lo + mCapacity * sizeof(T);
  }

  template <typename F>
  static void Exchange(F& a, F& b) {
    F t = a;
    a = b;
    b = t;
  }

  // False only when the heap refuses the larger array; the vector then stays as it was.
  bool Grow() {
    while (mSize >= mCapacity) {
      unsigned long step = mGrowStep ? mGrowStep : mCapacity;
      if (step < kMinGrowth) step = kMinGrowth;
      if (!resize(mCapacity + step)) return false;
    }
    return true;
  }

  uint32_t mGrowStep;   // 0: grow by the current capacity
  T* mData;
  uint32_t mSize;
  uint32_t mCapacity;
  bool mRefused;   // the array was refused; cleared once the vector has one
};

#endif
