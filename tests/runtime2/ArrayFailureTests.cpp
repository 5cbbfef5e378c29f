// Arrays when things go wrong: memory that runs out, sizes that do not fit, element destructors
// that reach back into the array being changed, and a bad index raised from generated code.

#include <string.h>

#include <functional>

#include "tests/runtime/MachineCode.h"
#include "tests/runtime2/ArrayTestSupport.h"

// Drives array creation, Insert, Remove, Redim, Set, Get and disposal into failure and checks both
// the exception raised and the state left behind. The allocation and size tests take a Snapshot,
// run an operation that must raise, and compare the array with the Snapshot afterwards. The
// reentry tests give the elements a destructor that goes back into the array through gArray, so
// the globals must be set before the operation and cleared before the array goes out of use. The
// handler tests call the routines from generated code and look at what its handler caught. This is
// also the one definition of the gObserved record that the support header declares and its hooks
// fill.
Observed gObserved;

namespace {

// Everything a routine could change: the header, the bounds and the elements' bytes.
struct Snapshot {
  // The address is compared as well as the contents, so a routine that moves the elements to a new
  // buffer and then fails is noticed even if the bytes are equal.
  void* buffer;
  int32_t bufferSize, growthStep;
  std::vector<int32_t> bounds;
  std::vector<uint8_t> bytes;

  explicit Snapshot(RuntimeArrayObject* a)
      : buffer(a->buffer), bufferSize(a->bufferSize), growthStep(a->growthStep),
        bounds(ArrayUpperBounds(a), ArrayUpperBounds(a) + a->dimensionCount) {
    // A bound is the highest index, so bounds (1, 1) give 2 * 2 = 4 elements and 16 bytes, while a
    // bound of -1 makes the product 0 and leaves bytes empty. The header must describe the real
    // buffer here, because the bounds alone decide how much is read.
    int64_t n = 1;
    for (int32_t b : bounds) n *= b + 1;
    uint8_t const* p = static_cast<uint8_t const*>(a->buffer);
    if (p) bytes.assign(p, p + n * 4);
  }
  bool operator==(Snapshot const& o) const {
    return buffer == o.buffer && bufferSize == o.bufferSize && growthStep == o.growthStep &&
           bounds == o.bounds && bytes == o.bytes;
  }
};

typedef std::function<void(RuntimeArrayObject*)> Operation;

class ArrayFailures : public ArrayFixture {};

// ---- Memory runs out ----------------------------------------------------------------------------

TEST_F(ArrayFailures, CreateArrayRaisesOutOfMemoryForTheRecordOrTheBuffer) {
  MARK_TEST_FRAME();
  // The record is allocated first and the buffer second, so failing the second allocation also
  // covers a record that already exists when the buffer cannot be had.
  for (int failing : {1, 2}) {
    FailArrayAllocation(failing);
    EXPECT_EQ(CreateArray(2, 3, 4, 4), nullptr) << failing;
    EXPECT_EQ(Raised(), OutOfMemory()) << failing;
  }
  // An empty array needs no buffer: only the record is allocated.
  FailArrayAllocation(2);
  RuntimeArrayObject* a = CreateArray(1, 0, -1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Raised(), None());
  RuntimeUnlockArray(a);
}

TEST_F(ArrayFailures, EveryAllocatingRoutineRaisesAndLeavesTheArrayAsItWas) {
  MARK_TEST_FRAME();
  StringPool pool;
  struct Case {
    char const* what;
    int dimensions;
    int failing;   // the allocation of the routine that fails
    Operation operation;
  } const cases[] = {
      {"Insert that grows", 1, 1, [](RuntimeArrayObject* a) { StringSlots::Insert(a, 3, nullptr); }},
      {"Remove", 1, 1, [](RuntimeArrayObject* a) { StringSlots::Remove(a, 1); }},
      {"linear Redim down", 1, 1, [](RuntimeArrayObject* a) { StringSlots::Redim(a, 1); }},
      {"linear Redim up", 1, 1, [](RuntimeArrayObject* a) { StringSlots::Redim(a, 9); }},
      {"linear Redim to empty", 1, 1, [](RuntimeArrayObject* a) { StringSlots::Redim(a, -1); }},
      {"multi-dimensional Redim", 2, 1, [](RuntimeArrayObject* a) { StringSlots::Redim(a, 0, 5); }},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.what);
    // Four strings; the one-dimensional buffer is exactly full, so an Insert must grow it.
    RuntimeArrayObject* a = k.dimensions == 1 ? CreateArray(1, 3, 3) : CreateArray(2, 3, 1, 1);
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 4; i++) ElementsOf<stringStorage*>(a)[i] = pool.Make("s");
    // The pool keeps its own reference to the strings it makes; this second one belongs to the
    // array, which gives it back when it releases the element.
    for (int i = 0; i < 4; i++) RuntimeLockString(ElementsOf<stringStorage*>(a)[i]);
    uint32_t const held = pool.CountHeld();
    Snapshot const before(a);
    FailArrayAllocation(k.failing);
    k.operation(a);
    EXPECT_EQ(Raised(), OutOfMemory());
    EXPECT_TRUE(Snapshot(a) == before);
    EXPECT_EQ(pool.CountHeld(), held) << "no reference lost or added";
    FailArrayAllocation(0);
    // The same operation runs again on the same array, which also shows that the failed attempt
    // left it usable.
    k.operation(a);   // and with memory it works
    EXPECT_EQ(Raised(), None());
    // A change is required here; otherwise an operation that does nothing at all would pass the
    // comparison after the failure.
    EXPECT_FALSE(Snapshot(a) == before);
    RuntimeUnlockArray(a);
  }
  // With the arrays gone, only the pool's references may remain.
  EXPECT_EQ(pool.CountHeld(), pool.Size());
}

TEST_F(ArrayFailures, DeepRedimTakesItsBoundListFromTheHeapFirst) {
  MARK_TEST_FRAME();
  typedef void (*Redim9)(RuntimeArrayObject*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t, int32_t, int32_t);
  RuntimeArrayObject* a = CreateArray(9, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1);
  ASSERT_NE(a, nullptr);
  // The first index varies fastest: with bounds (1, 0, ..., 0, 1) the element at (1, ..., 1) lies
  // at 1 + 2 * 1 = 3.
  ElementsOf<int32_t>(a)[3] = 77;   // (1, 0, ..., 0, 1)
  Redim9 redim = SlotOf<Redim9>(a, kRedim);
  // Two allocations can fail in this Redim, the bound list and then the new buffer. Each failure
  // is used up by its own call, so the Redim after the loop succeeds without the setting being
  // cleared.
  for (int failing : {1, 2}) {
    Snapshot const before(a);
    FailArrayAllocation(failing);
    redim(a, 2, 0, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(Raised(), OutOfMemory()) << failing;
    EXPECT_TRUE(Snapshot(a) == before) << failing;
  }
  redim(a, 2, 0, 0, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(Raised(), None());
  // Bounds (2, 0, ..., 0, 1) give 3 * 2 = 6 Integers of four bytes.
  EXPECT_EQ(a->bufferSize, 6 * 4);
  // The first dimension now has three entries, so (1, ..., 1) moves from 1 + 2 = 3 to 1 + 3 = 4. A
  // plain copy of the old bytes would leave 77 at index 3.
  EXPECT_EQ(ElementsOf<int32_t>(a)[1 + 3], 77);
  RuntimeUnlockArray(a);
}

// ---- Sizes that do not fit ----------------------------------------------------------------------

TEST_F(ArrayFailures, CreateArrayRefusesBadBoundsSizesAndKinds) {
  MARK_TEST_FRAME();
  // The sizes are picked around 32-bit and 64-bit arithmetic. Bound 0x1FFFFFFF means 2^29
  // elements, or 2^31 bytes, one more than an int32_t holds. Bounds 0xFFFF and 0x8000 give
  // 0x80010000 elements, whose byte size cut to 32 bits would be a harmless looking 0x40000. Three
  // bounds of 0x7FFFFFFF give 2^93 elements, which is 0 in 64 bits and would pass for an empty
  // array.
  struct Case {
    char const* what;
    std::function<RuntimeArrayObject*()> create;
  } const cases[] = {
      {"a bound below -1", [] { return CreateArray(1, 0, -5); }},
      {"a later bound below -1", [] { return CreateArray(2, 0, 3, -2); }},
      {"2^28 + 1 Doubles", [] { return CreateArray(1, 2, 0x10000000); }},
      {"2^29 Integers", [] { return CreateArray(1, 0, 0x1FFFFFFF); }},
      {"a product past 2^31", [] { return CreateArray(2, 0, 0xFFFF, 0x8000); }},
      {"a product past 2^64", [] { return CreateArray(3, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF); }},
      {"no dimension", [] { return CreateArray(0, 0); }},
      {"a negative dimension count", [] { return CreateArray(-1, 0); }},
      {"an unknown element code", [] { return CreateArray(1, 5, 3); }},
  };
  for (Case const& k : cases) {
    EXPECT_EQ(k.create(), nullptr) << k.what;
    EXPECT_EQ(Raised(), OutOfBounds()) << k.what;
  }
  // An empty dimension empties the array, however large the others are.
  RuntimeArrayObject* a = CreateArray(2, 0, -1, 0x7FFFFFFF);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->buffer, nullptr);
  EXPECT_EQ(Raised(), None());
  RuntimeUnlockArray(a);
}

TEST_F(ArrayFailures, RedimAndInsertRefuseBadSizesAndLeaveTheArray) {
  MARK_TEST_FRAME();
  // The largest bound matters because adding 1 to it already overflows an int32_t. Bounds
  // (0x10000, 0x10000) give 0x10001 * 0x10001 elements, which cut to 32 bits would be only
  // 0x20001.
  struct Case {
    char const* what;
    int dimensions, code;
    Operation operation;
  } const cases[] = {
      {"linear Redim to -2", 1, 0, [](RuntimeArrayObject* a) { IntSlots::Redim(a, -2); }},
      {"linear Redim to 2^29 Integers", 1, 0, [](RuntimeArrayObject* a) { IntSlots::Redim(a, 0x1FFFFFFF); }},
      {"linear Redim to 2^28 + 1 Doubles", 1, 2, [](RuntimeArrayObject* a) { DoubleSlots::Redim(a, 0x10000000); }},
      {"linear Redim to the largest bound", 1, 0, [](RuntimeArrayObject* a) { IntSlots::Redim(a, INT32_MAX); }},
      {"Redim with a bound below -1", 2, 0, [](RuntimeArrayObject* a) { IntSlots::Redim(a, 1, -2); }},
      {"Redim to a product past 2^31", 2, 0, [](RuntimeArrayObject* a) { IntSlots::Redim(a, 0x10000, 0x10000); }},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.what);
    RuntimeArrayObject* a = k.dimensions == 1 ? CreateArray(1, k.code, 1) : CreateArray(2, k.code, 1, 0);
    ASSERT_NE(a, nullptr);
    ElementsOf<int32_t>(a)[0] = 5;
    Snapshot const before(a);
    k.operation(a);
    EXPECT_EQ(Raised(), OutOfBounds());
    EXPECT_TRUE(Snapshot(a) == before);
    RuntimeUnlockArray(a);
  }
}

TEST_F(ArrayFailures, InsertWhoseGrowthPassesTheLargestBufferRaises) {
  MARK_TEST_FRAME();
  RuntimeArrayObject* a = CreateArray(1, 0, 0);
  ASSERT_NE(a, nullptr);
  // The header of a full buffer just below 2^31 bytes; the growth by 16 elements cannot fit.
  // Nothing reads the elements before the size test refuses.
  Snapshot const real(a);
  // 0x1FFFFFFE elements of four bytes are exactly 0x7FFFFFF8 bytes, so the buffer counts as full
  // and Insert has to grow it. Sixteen more elements add 0x40 bytes and pass 0x7FFFFFFF. From here
  // on no Snapshot may be taken, since it would read as many bytes as the false bound claims; the
  // fields are compared one by one instead.
  ArrayUpperBounds(a)[0] = 0x1FFFFFFD;
  a->bufferSize = 0x7FFFFFF8;
  IntSlots::Insert(a, 0, 1);
  EXPECT_EQ(Raised(), OutOfBounds());
  EXPECT_EQ(ArrayUpperBounds(a)[0], 0x1FFFFFFD);
  EXPECT_EQ(a->bufferSize, 0x7FFFFFF8);
  EXPECT_EQ(a->buffer, real.buffer);
  // The true header of a one-element array must be back before the array is released, because the
  // release relies on it.
  ArrayUpperBounds(a)[0] = 0;
  a->bufferSize = 4;
  RuntimeUnlockArray(a);
}

// ---- Destructors that reach back into the array -------------------------------------------------

enum class Reentry { kReadEveryElement, kRemoveOne };
// The destructor receives only the dying object, so the array and the wanted behaviour reach it
// through these globals. A null gArray switches the destructor off.
RuntimeArrayObject* gArray;
Reentry gMode;
int gRemovals;
int gElementsRead;

// A script destructor of an element: it sees the array as the releasing routine left it.
void ElementDestructor(RuntimeObject*) {
  RuntimeArrayObject* a = gArray;
  if (!a) return;
  if (gMode == Reentry::kRemoveOne) {
    // The counter goes up before Remove is called, because that Remove destroys another element
    // and runs this destructor again inside the call. Without the limit one release would empty
    // the array, and the expected counts would not hold.
    if (gRemovals++ == 0 && RuntimeUBound(a) >= 0) ObjectSlots::Remove(a, 0);
    return;
  }
  int32_t const dimensions = RuntimeUBound2Param(a, -1);
  int32_t const ub1 = RuntimeUBound2Param(a, 1);
  // A one-dimensional array gets 0 here, so the inner loop runs once for each i.
  int32_t const ub2 = dimensions == 2 ? RuntimeUBound2Param(a, 2) : 0;
  for (int32_t i = 0; i <= ub1; i++)
    for (int32_t j = 0; j <= ub2; j++) {
      // Get hands over a reference of its own, which is why the count is above 1 for an element
      // the array still holds and why the object is unlocked afterwards.
      RuntimeObject* o = dimensions == 1 ? ObjectSlots::Get(a, i) : ObjectSlots::Get(a, i, j);
      if (o) {
        gElementsRead += o->referenceCount > 1 ? 1 : 0;   // reads the element's memory
        RuntimeUnlockObject(o);
      }
    }
}

class ArrayReentry : public ArrayFixture {
 protected:
  void SetUp() override {
    ArrayFixture::SetUp();
    mClass = records.Make(nullptr);
    mClass->destructor = ElementDestructor;
    gArray = nullptr;
    gRemovals = 0;
    gElementsRead = 0;
  }
  // Cleared first, so that objects destroyed during the base TearDown do not follow a pointer to
  // an array that is gone.
  void TearDown() override {
    gArray = nullptr;
    ArrayFixture::TearDown();
  }
  // An Object array whose n elements are held by the array alone.
  RuntimeArrayObject* Filled(RuntimeArrayObject* a, int n) {
    // The reference that comes with the new object becomes the array's, so no lock is added. The
    // array must have at least n elements.
    for (int i = 0; i < n; i++) ElementsOf<RuntimeObject*>(a)[i] = RuntimeNewObject(mClass);
    return a;
  }
  RuntimeClass* mClass = nullptr;
};

TEST_F(ArrayReentry, ReleasedElementsSeeTheArrayInItsNewState) {
  MARK_TEST_FRAME();
  // The expected numbers include what the destructor itself does. In "linear Redim, destructor
  // removes", four elements shrink to two, which destroys two; the first destructor to run then
  // removes element 0 of the shortened array, making three destroyed and an upper bound of 0.
  struct Case {
    char const* what;
    Reentry mode;
    int dimensions;
    Operation operation;
    size_t destroyed;   // objects destroyed by the operation
    int32_t ub;         // first upper bound afterwards
  } const cases[] = {
      {"Set, destructor reads", Reentry::kReadEveryElement, 1,
       [](RuntimeArrayObject* a) { ObjectSlots::Set(a, nullptr, 1); }, 1, 3},
      {"SetFast, destructor removes", Reentry::kRemoveOne, 1,
       [](RuntimeArrayObject* a) { ObjectSlots::SetFast(a, nullptr, 1); }, 2, 2},
      {"Remove, destructor reads", Reentry::kReadEveryElement, 1,
       [](RuntimeArrayObject* a) { ObjectSlots::Remove(a, 2); }, 1, 2},
      {"Remove, destructor removes", Reentry::kRemoveOne, 1,
       [](RuntimeArrayObject* a) { ObjectSlots::Remove(a, 3); }, 2, 1},
      {"linear Redim, destructor reads", Reentry::kReadEveryElement, 1,
       [](RuntimeArrayObject* a) { ObjectSlots::Redim(a, 1); }, 2, 1},
      {"linear Redim, destructor removes", Reentry::kRemoveOne, 1,
       [](RuntimeArrayObject* a) { ObjectSlots::Redim(a, 1); }, 3, 0},
      {"multi-dimensional Redim, destructor reads", Reentry::kReadEveryElement, 2,
       [](RuntimeArrayObject* a) { ObjectSlots::Redim(a, 0, 1); }, 2, 0},
      {"multi-dimensional Set, destructor reads", Reentry::kReadEveryElement, 2,
       [](RuntimeArrayObject* a) { ObjectSlots::Set(a, nullptr, 1, 1); }, 1, 1},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.what);
    // Releasing the previous case's array destroyed its remaining elements, and those must not
    // count for this case.
    gObserved.destroyed.clear();
    gRemovals = 0;
    RuntimeArrayObject* a = Filled(k.dimensions == 1 ? CreateArray(1, 4, 3) : CreateArray(2, 4, 1, 1), 4);
    gArray = a;
    gMode = k.mode;
    int32_t const before = CountAllocatedObjects();
    k.operation(a);
    EXPECT_EQ(gObserved.destroyed.size(), k.destroyed);
    EXPECT_EQ(CountAllocatedObjects(), before - int32_t(k.destroyed));
    EXPECT_EQ(RuntimeUBound(a), k.ub);
    EXPECT_EQ(Raised(), None());
    // The remaining elements die in the next call, and their destructors must leave the array
    // alone there.
    gArray = nullptr;
    RuntimeUnlockArray(a);
  }
  // Guards against a pass in which the reading destructor never met an element.
  EXPECT_GT(gElementsRead, 0);
}

TEST_F(ArrayReentry, DisposalShowsAnEmptyArrayToTheDestructors) {
  MARK_TEST_FRAME();
  RuntimeArrayObject* a = Filled(CreateArray(1, 4, 2), 3);
  gArray = a;
  gMode = Reentry::kReadEveryElement;
  int32_t const before = CountAllocatedObjects();
  RuntimeUnlockArray(a);   // the array's record stays readable until its elements are gone
  EXPECT_EQ(CountAllocatedObjects(), before - 3);
  // gArray is still set, so the destructors do run their loop; it finds nothing because the upper
  // bound they see is already -1.
  EXPECT_EQ(gElementsRead, 0);
  EXPECT_EQ(Raised(), None());
}

// ---- A bad index raised from generated code -----------------------------------------------------

std::vector<RuntimeObject*> gCaught;
// Takes no lock: the pointer is kept together with the reference the handler variable held, and
// TearDown releases it.
void RecordCaught(RuntimeObject* e) { gCaught.push_back(e); }

typedef int32_t (*IntFunction)();

class ArrayHandlers : public ArrayFixture {
 protected:
  // The caught exceptions are released before the base TearDown, which expects the number of live
  // objects to be what it was before the test.
  void TearDown() override {
    for (RuntimeObject* e : gCaught) RuntimeUnlockObject(e);   // the handler variables' references
    gCaught.clear();
    ArrayFixture::TearDown();
  }
  // Result 0 when the call returns normally; the handler (variable at EBP - 8) records the
  // exception and gives 1.
  int32_t RunProtected(void const* target, std::vector<Arg> args) {
    MachineCode code;
    GeneratedFunction f(code, 12);
    f.Call(target, args);
    f.SetResult(0);
    // The normal path has to jump over the handler block, or it would run on into it and return 1.
    f.JumpToEnd();
    f.HandlerBlock(-8, f.EndLabel());
    f.Call(reinterpret_cast<void const*>(RecordCaught), {Local(-8)});
    f.SetResult(1);
    f.End();
    code.Finish();
    // -1 matches neither expected result, so a test fails here if the code could not be made
    // ready.
    if (!code.Ready()) return -1;
    return EntryOf<IntFunction>(code, f)();
  }
};

TEST_F(ArrayHandlers, OutOfBoundsGetReachesTheHandlerOfTheCallingCode) {
  RuntimeArrayObject* linear = CreateArray(1, 0, 2);
  RuntimeArrayObject* grid = CreateArray(2, 3, 2, 2);
  ASSERT_TRUE(linear && grid);
  // Arguments stand in the order of the slot's parameters: Set takes the array, the value and then
  // the indexes, so its -1 is the first index. The case that stays in bounds shows that result 1
  // comes from the exception and not from the generated frame.
  struct Case {
    char const* what;
    void const* target;
    std::vector<Arg> args;
    int32_t result;
  } const cases[] = {
      {"one index in bounds", linear->methods->slots[kGet], {Imm(linear), Imm(2)}, 0},
      {"one index past the bound", linear->methods->slots[kGet], {Imm(linear), Imm(3)}, 1},
      {"second index past its bound", grid->methods->slots[kGet], {Imm(grid), Imm(1), Imm(3)}, 1},
      {"Set with a negative index", grid->methods->slots[kSet], {Imm(grid), Imm(0), Imm(-1), Imm(0)}, 1},
      {"Remove past the bound", linear->methods->slots[kRemove], {Imm(linear), Imm(7)}, 1},
      {"CreateArray with a bound below -1", reinterpret_cast<void const*>(CreateArray),
       {Imm(1), Imm(0), Imm(-5)}, 1},
  };
  for (Case const& k : cases) {
    size_t const caught = gCaught.size();
    EXPECT_EQ(RunProtected(k.target, k.args), k.result) << k.what;
    // The result doubles as the number of new exceptions, 0 or 1. It is an ASSERT because back()
    // below needs an entry.
    ASSERT_EQ(gCaught.size(), caught + size_t(k.result)) << k.what;
    if (k.result) {
      EXPECT_EQ(RuntimeClassOf(gCaught.back()), mOutOfBounds) << k.what;
    }
  }
  // An exception that reached a handler must not also be reported to the unhandled hook.
  EXPECT_TRUE(gObserved.unhandled.empty());
  RuntimeUnlockArray(linear);
  RuntimeUnlockArray(grid);
}

}  // namespace
