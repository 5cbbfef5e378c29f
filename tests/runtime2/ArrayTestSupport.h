#ifndef TESTS_RUNTIME2_ARRAYTESTSUPPORT_H
#define TESTS_RUNTIME2_ARRAYTESTSUPPORT_H

// Calls into array method tables the way generated code makes them: the slot's address from the
// table, the array first, values in their own width (a Single is 4 bytes on the stack, never a
// promoted double), indices as int32 words. Multi-dimensional slots are variadic routines called
// through a fixed argument list, exactly as the compiled call pushes it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/string.h"
#include "runtime/RuntimeArrayFoundation.h"
#include "runtime/RuntimeArrayFoundation_p.h"
#include "runtime/RuntimeStringFoundation.h"
#include "tests/runtime/RuntimeTestSupport.h"

// Slot numbers as generated code uses them (byte 4k of the table).
enum : int {
  kGet = 0, kSet = 1, kGetFast = 2, kSetFast = 3, kRedim = 4, kInsert = 5, kRemove = 6,
  kSort = 7, kIndexOf = 8, kShuffle = 9, kUbound = 10, kLockElement = 11, kUnlockElement = 12,
  kDestructor = 13,
};

template <class F>
F SlotOf(RuntimeArrayObject* a, int slot) {
  return reinterpret_cast<F>(a->methods->slots[slot]);
}

template <class T>
struct Slots {
  typedef RuntimeArrayObject A;
  static T Get(A* a, int32_t i) { return SlotOf<T (*)(A*, int32_t)>(a, kGet)(a, i); }
  static T Get(A* a, int32_t i, int32_t j) { return SlotOf<T (*)(A*, int32_t, int32_t)>(a, kGet)(a, i, j); }
  static T GetFast(A* a, int32_t i) { return SlotOf<T (*)(A*, int32_t)>(a, kGetFast)(a, i); }
  static T GetFast(A* a, int32_t i, int32_t j) {
    return SlotOf<T (*)(A*, int32_t, int32_t)>(a, kGetFast)(a, i, j);
  }
  static void Set(A* a, T v, int32_t i) { SlotOf<void (*)(A*, T, int32_t)>(a, kSet)(a, v, i); }
  static void Set(A* a, T v, int32_t i, int32_t j) {
    SlotOf<void (*)(A*, T, int32_t, int32_t)>(a, kSet)(a, v, i, j);
  }
  static void SetFast(A* a, T v, int32_t i) { SlotOf<void (*)(A*, T, int32_t)>(a, kSetFast)(a, v, i); }
  static void SetFast(A* a, T v, int32_t i, int32_t j) {
    SlotOf<void (*)(A*, T, int32_t, int32_t)>(a, kSetFast)(a, v, i, j);
  }
  static void Redim(A* a, int32_t u) { SlotOf<void (*)(A*, int32_t)>(a, kRedim)(a, u); }
  static void Redim(A* a, int32_t u, int32_t v) { SlotOf<void (*)(A*, int32_t, int32_t)>(a, kRedim)(a, u, v); }
  static void Insert(A* a, int32_t i, T v) { SlotOf<void (*)(A*, int32_t, T)>(a, kInsert)(a, i, v); }
  static void Remove(A* a, int32_t i) { SlotOf<void (*)(A*, int32_t)>(a, kRemove)(a, i); }
  static void Sort(A* a) { SlotOf<void (*)(A*)>(a, kSort)(a); }
  static int32_t IndexOf(A* a, T v, int32_t start) {
    return SlotOf<int32_t (*)(A*, T, int32_t)>(a, kIndexOf)(a, v, start);
  }
  static void Shuffle(A* a) { SlotOf<void (*)(A*)>(a, kShuffle)(a); }
  static int32_t Ubound(A* a, int32_t d) { return SlotOf<int32_t (*)(A*, int32_t)>(a, kUbound)(a, d); }
};

typedef Slots<int32_t> IntSlots;
typedef Slots<float> SingleSlots;
typedef Slots<double> DoubleSlots;
typedef Slots<stringStorage*> StringSlots;
typedef Slots<RuntimeObject*> ObjectSlots;

template <class T>
T* ElementsOf(RuntimeArrayObject* a) {
  return static_cast<T*>(a->buffer);
}

// Storages made and held by the test (count 1 each), freed at the end; CountHeld tells the sum
// of their counts, so a balanced operation leaves it at the number of storages.
class StringPool {
 public:
  ~StringPool() {
    for (stringStorage* s : mHeld) RuntimeUnlockString(s);
  }
  stringStorage* Make(char const* text) {
    string s(text);
    stringStorage* storage = s.ExtractStringStorage();
    mHeld.push_back(storage);
    return storage;
  }
  uint32_t CountHeld() const {
    uint32_t n = 0;
    for (stringStorage* s : mHeld) n += s->refCount;
    return n;
  }
  size_t Size() const { return mHeld.size(); }

 private:
  std::vector<stringStorage*> mHeld;
};

inline std::string Text(stringStorage* s) { return s ? std::string(s->CString(), s->length) : ""; }

// Tests that raise start with MARK_TEST_FRAME(), so the walk ends at the test body; the
// exceptions then reach the unhandled hook, which records their classes.
class ArrayFixture : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    FailArrayAllocation(0);
  }
  void TearDown() override {
    FailArrayAllocation(0);
    RuntimeFixture::TearDown();
  }
  // The classes of the exceptions raised since the last call.
  std::vector<RuntimeClass*> Raised() {
    std::vector<RuntimeClass*> r = gObserved.unhandledClasses;
    gObserved.unhandledClasses.clear();
    gObserved.unhandled.clear();
    return r;
  }
  std::vector<RuntimeClass*> None() { return {}; }
  std::vector<RuntimeClass*> OutOfBounds() { return {mOutOfBounds}; }
  std::vector<RuntimeClass*> NilObject() { return {mNilObject}; }
  std::vector<RuntimeClass*> OutOfMemory() { return {mOutOfMemory}; }
};

#endif
