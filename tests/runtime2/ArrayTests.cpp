// Script arrays: the record, the ten tables, creation and release, and every table routine,
// called through the tables as generated code calls them.

#include <math.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "runtime/MathRuntime.h"
#include "tests/runtime2/ArrayTestSupport.h"

// ArrayFixture::Raised() copies the unhandled classes out of this record and clears them, so a
// test checks exceptions right after the call that raises. Leftovers would be counted with the
// next check.
Observed gObserved;

namespace {

// Addresses are kept as integers because a disposed array may be compared by identity but must not
// be dereferenced. The order of entries is the order of disposal.
std::vector<uintptr_t> gDisposed;
void RecordDisposed(uintptr_t a) { gDisposed.push_back(a); }

class Arrays : public ArrayFixture {
 protected:
  // The previous monitor is saved before this one goes in, so TearDown can put it back. Clearing
  // the list first keeps disposals of an earlier test out of this test's expectations.
  void SetUp() override {
    ArrayFixture::SetUp();
    gDisposed.clear();
    mMonitor = GetArrayDestructionMonitor();
    SetArrayDestructionMonitor(RecordDisposed);
  }
  // The monitor is restored before the base fixture winds down, so nothing released there is
  // recorded in gDisposed.
  void TearDown() override {
    SetArrayDestructionMonitor(mMonitor);
    ArrayFixture::TearDown();
  }
  ArrayDestructionMonitor mMonitor = nullptr;
};

// ---- Tables -------------------------------------------------------------------------------------

TEST(ArrayTables, SlotsPresentAndNilByKindAndShape) {
  // The lock and unlock slots are compared by address: String and Object tables must hold these
  // very runtime functions, while the three number kinds must hold null because their elements are
  // not counted.
  void const* lockString = reinterpret_cast<void const*>(RuntimeLockString);
  void const* unlockString = reinterpret_cast<void const*>(RuntimeUnlockString);
  void const* lockObject = reinterpret_cast<void const*>(RuntimeLockObject);
  void const* unlockObject = reinterpret_cast<void const*>(RuntimeUnlockObject);
  // The element codes used throughout these tests are 0 for int32, 1 for Single, 2 for Double, 3
  // for String and 4 for Object. Object is the one kind without a Sort routine, even in a linear
  // array.
  struct Case {
    int32_t code;
    bool sortable;
    void const* lock;
    void const* unlock;
  } const cases[] = {
      {0, true, nullptr, nullptr},           {1, true, nullptr, nullptr},
      {2, true, nullptr, nullptr},           {3, true, lockString, unlockString},
      {4, false, lockObject, unlockObject},
  };
  std::vector<ArrayMethodTable const*> seen;
  for (Case const& k : cases) {
    for (int32_t dimensions : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "code " << k.code << ", dimensions " << dimensions);
      ArrayMethodTable const* t = ChooseMethodTable(dimensions, k.code);
      ASSERT_NE(t, nullptr);
      bool const linear = dimensions == 1;
      for (int slot : {kGet, kSet, kGetFast, kSetFast, kRedim, kShuffle, kUbound, kDestructor})
        EXPECT_NE(t->slots[slot], nullptr) << "slot " << slot;
      // Insert, Remove and IndexOf exist only in one-dimensional tables. A caller with a grid
      // finds null in these slots, so the comparison with linear checks presence and absence in
      // one expression.
      for (int slot : {kInsert, kRemove, kIndexOf})
        EXPECT_EQ(t->slots[slot] != nullptr, linear) << "slot " << slot;
      EXPECT_EQ(t->slots[kSort] != nullptr, linear && k.sortable);
      EXPECT_EQ(t->slots[kLockElement], k.lock);
      EXPECT_EQ(t->slots[kUnlockElement], k.unlock);
      // Three dimensions must give the same table pointer as two, so that pointer is left out of
      // the list. Five codes times two shapes then makes the ten entries counted below.
      if (dimensions == 3)
        EXPECT_EQ(t, ChooseMethodTable(2, k.code)) << "one table for every count but 1";
      else
        seen.push_back(t);
    }
  }
  // std::unique only drops neighbouring duplicates, so the pointers are sorted first. If two kinds
  // shared a table, unique would return an iterator before the end.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "ten distinct tables";
  EXPECT_EQ(seen.size(), 10u);
  // A code on either side of 0 to 4 gives null instead of a table, for linear and
  // multi-dimensional requests alike.
  EXPECT_EQ(ChooseMethodTable(1, 5), nullptr);
  EXPECT_EQ(ChooseMethodTable(2, -1), nullptr);
}

TEST(ArrayTables, ElementSizes) {
  struct {
    // Strings and objects are stored as 4-byte pointers, which is why the buffer sizes expected in
    // later tests use 4 bytes for them as for int32. Double is the exception with 8.
    int32_t code, size;
  } const cases[] = {{0, 4}, {1, 4}, {2, 8}, {3, 4}, {4, 4}};
  for (auto const& k : cases) EXPECT_EQ(ElementSize(k.code), k.size) << "code " << k.code;
}

// ---- Creation, bounds, references of the array -------------------------------------------------

TEST_F(Arrays, EmptyIntegerArrayThenAppendAllocatesSixteenElements) {
  // CreateArray takes the number of dimensions, the element code and then one upper bound per
  // dimension. Bounds are inclusive, so -1 means no elements, and such an array starts without a
  // buffer.
  RuntimeArrayObject* a = CreateArray(1, 0, -1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->referenceCount, 1);
  EXPECT_EQ(a->methods, ChooseMethodTable(1, 0));
  EXPECT_EQ(a->buffer, nullptr);
  EXPECT_EQ(a->dimensionCount, 1);
  EXPECT_EQ(a->bufferSize, 0);
  EXPECT_EQ(a->growthStep, 16);
  EXPECT_EQ(RuntimeUBound(a), -1);
  // Appending is an insert at the upper bound plus one. The buffer grows by growthStep elements,
  // not by one: 16 x 4 bytes gives the 64 expected below, while the upper bound rises only to 0.
  IntSlots::Insert(a, IntSlots::Ubound(a, 1) + 1, 42);   // Append
  EXPECT_EQ(a->bufferSize, 64);
  EXPECT_EQ(RuntimeUBound(a), 0);
  EXPECT_EQ(IntSlots::Get(a, 0), 42);
  // The test holds the sole reference, so this release disposes the array. From here on the
  // pointer serves only as a number to compare with the monitor's record.
  RuntimeUnlockArray(a);
  EXPECT_EQ(gDisposed, std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(a)});
}

TEST_F(Arrays, TwoDimensionalDoubleArrayIsColumnMajor) {
  RuntimeArrayObject* a = CreateArray(2, 2, 2, 3);
  ASSERT_NE(a, nullptr);
  // Inclusive bounds 2 and 3 mean 3 x 4 = 12 elements, at 8 bytes each.
  EXPECT_EQ(a->bufferSize, 96);
  EXPECT_EQ(ArrayUpperBounds(a)[0], 2);
  EXPECT_EQ(ArrayUpperBounds(a)[1], 3);
  double const* e = ElementsOf<double>(a);
  for (int i = 0; i < 12; i++) EXPECT_EQ(e[i], 0.0) << i;
  DoubleSlots::Set(a, 2.5, 1, 2);
  // The first index varies fastest: element (i, j) lies at i + 3 * j. So (1, 2) is 1 + 6 = 7, and
  // (2, 3) is 2 + 9 = 11, the last element. Reading the buffer directly shows the layout, which a
  // Set and Get pair alone could not.
  EXPECT_EQ(e[7], 2.5);
  EXPECT_EQ(DoubleSlots::Get(a, 1, 2), 2.5);
  DoubleSlots::SetFast(a, -1.25, 2, 3);
  EXPECT_EQ(e[11], -1.25);
  EXPECT_EQ(DoubleSlots::GetFast(a, 2, 3), -1.25);
  RuntimeUnlockArray(a);
}

TEST_F(Arrays, SingleValuesTravelInTheirOwnWidth) {
  RuntimeArrayObject* linear = CreateArray(1, 1, 3);
  RuntimeArrayObject* square = CreateArray(2, 1, 1, 1);
  ASSERT_TRUE(linear && square);
  SingleSlots::Set(linear, 1.5f, 2);
  SingleSlots::SetFast(linear, -0.75f, 0);
  EXPECT_EQ(ElementsOf<float>(linear)[2], 1.5f);
  EXPECT_EQ(SingleSlots::Get(linear, 2), 1.5f);
  EXPECT_EQ(SingleSlots::GetFast(linear, 0), -0.75f);
  SingleSlots::Set(square, 3.25f, 0, 1);
  // With two rows, (0, 1) lies at 0 + 2 * 1 = 2.
  EXPECT_EQ(ElementsOf<float>(square)[2], 3.25f);
  EXPECT_EQ(SingleSlots::Get(square, 0, 1), 3.25f);
  // Insert takes the index before the value, whereas Set takes the value first. For a 4-byte float
  // this also checks that the argument after the index is read at the right place and width.
  SingleSlots::Insert(linear, 1, 9.5f);
  EXPECT_EQ(SingleSlots::IndexOf(linear, 9.5f, 0), 1);
  RuntimeUnlockArray(linear);
  RuntimeUnlockArray(square);
}

TEST_F(Arrays, UboundOfDimensionsAndOfNil) {
  MARK_TEST_FRAME();
  RuntimeArrayObject* a = CreateArray(3, 0, 4, 0, 7);
  ASSERT_NE(a, nullptr);
  // Dimension -1 asks for the number of dimensions, here 3, and 1 to 3 ask for that dimension's
  // bound. Anything else raises and yields -1. Two exceptions are expected for such a row because
  // the table slot and the runtime function are both called before Raised().
  struct {
    int32_t dimension, result;
    bool raises;
  } const cases[] = {{-1, 3, false}, {1, 4, false}, {2, 0, false}, {3, 7, false},
                     {0, -1, true},  {4, -1, true}, {-2, -1, true}};
  for (auto const& k : cases) {
    EXPECT_EQ(IntSlots::Ubound(a, k.dimension), k.result) << k.dimension;
    EXPECT_EQ(RuntimeUBound2Param(a, k.dimension), k.result) << k.dimension;
    EXPECT_EQ(Raised().size(), k.raises ? 2u : 0u) << k.dimension;
  }
  EXPECT_EQ(RuntimeUBound(a), 4);
  // The two functions answer nil differently after raising the same exception: the one without a
  // dimension returns 0, the one with a dimension returns -1.
  EXPECT_EQ(RuntimeUBound(nullptr), 0);
  EXPECT_EQ(Raised(), NilObject());
  EXPECT_EQ(RuntimeUBound2Param(nullptr, 1), -1);
  EXPECT_EQ(Raised(), NilObject());
  RuntimeUnlockArray(a);
}

TEST_F(Arrays, LockUnlockAndSwapCountTheArray) {
  RuntimeArrayObject* a = CreateArray(1, 0, 0);
  RuntimeArrayObject* b = CreateArray(1, 0, 0);
  ASSERT_TRUE(a && b);
  // Both calls must accept nil without effect, since a variable that holds no array is locked and
  // released like any other.
  RuntimeLockArray(nullptr);
  RuntimeUnlockArray(nullptr);
  RuntimeLockArray(a);
  EXPECT_EQ(a->referenceCount, 2);
  // The first argument is locked and the second unlocked, as when an array variable is
  // overwritten. Passing the same array twice must leave its count at 2, and a nil first argument,
  // used further down, amounts to a plain release.
  RuntimeLockUnlockArrays(a, a);
  EXPECT_EQ(a->referenceCount, 2);
  RuntimeLockUnlockArrays(b, a);   // b stored over a
  EXPECT_EQ(a->referenceCount, 1);
  EXPECT_EQ(b->referenceCount, 2);
  RuntimeLockUnlockArrays(nullptr, b);
  EXPECT_EQ(b->referenceCount, 1);
  EXPECT_TRUE(gDisposed.empty());
  RuntimeUnlockArray(b);
  RuntimeUnlockArray(a);
  EXPECT_EQ(gDisposed, (std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(b), reinterpret_cast<uintptr_t>(a)}));
}

// An element's destructor that reaches the array being disposed (a script's element destructor
// that takes the dying global array into a local): it either keeps the array, which then lives on
// empty, or lets it go again, which must not dispose it a second time.
enum class Reach { Keep, LockAndLetGo, StoreAndLetGo };
// A destructor receives only the element, so the test passes it the array, the chosen behaviour
// and the element class through these globals. gDying stays null except around the release under
// test, which makes the destructor do nothing at other times.
RuntimeArrayObject* gDying;
RuntimeArrayObject* gKeptArray;
Reach gReach;
RuntimeClass* gElementClass;
void ReachDyingArray(RuntimeObject*) {
  RuntimeArrayObject* a = gDying;
  if (!a) return;
  gDying = nullptr;   // one reach per disposal
  // This adds a reference while the array's own release is still under way. The runtime must
  // notice it after the elements have been released, or it would free an array that is in use.
  RuntimeLockArray(a);
  switch (gReach) {
    case Reach::Keep: gKeptArray = a; return;
    case Reach::LockAndLetGo: break;
    case Reach::StoreAndLetGo: {
      // The array is empty by now: the new element goes into a fresh buffer, which must go too.
      RuntimeObject* o = RuntimeNewObject(gElementClass);
      // Inserting at 0 works because the bound is already -1. The linear array then owns a
      // reference to o, so o dies with the new buffer. The grid only gets a fresh one-element
      // buffer, and o dies at the unlock below. Either way its destructor finds gDying null and
      // returns.
      if (a->dimensionCount == 1) ObjectSlots::Insert(a, 0, o);
      else ObjectSlots::Redim(a, 0, 0);
      RuntimeUnlockObject(o);
      break;
    }
  }
  // Gives back the reference taken above. Since the outer disposal has not finished, bringing the
  // count down again here must not start a second one.
  RuntimeUnlockArray(a);
}

TEST_F(Arrays, AnArrayAnElementsDestructorTakesBackIsDisposedOnceOrKeptEmpty) {
  struct Case {
    Reach reach;
    int32_t dimensions;
  };
  Case const cases[] = {{Reach::Keep, 1},         {Reach::Keep, 2},         {Reach::LockAndLetGo, 1},
                        {Reach::LockAndLetGo, 2}, {Reach::StoreAndLetGo, 1}, {Reach::StoreAndLetGo, 2}};
  gElementClass = records.Make(nullptr);
  gElementClass->destructor = ReachDyingArray;
  for (Case const& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.reach) << " in " << k.dimensions << " dimensions");
    gDisposed.clear();
    gKeptArray = nullptr;
    gReach = k.reach;
    // The linear array has room for three elements and is filled at 0 and 2, so a nil element lies
    // between the two objects. The grid is 2 x 2 with its diagonal filled.
    RuntimeArrayObject* a = k.dimensions == 1 ? CreateArray(1, 4, 2) : CreateArray(2, 4, 1, 1);
    ASSERT_TRUE(a);
    RuntimeObject* first = RuntimeNewObject(gElementClass);
    RuntimeObject* second = RuntimeNewObject(gElementClass);
    if (k.dimensions == 1) {
      ObjectSlots::Set(a, first, 0);
      ObjectSlots::Set(a, second, 2);
    } else {
      ObjectSlots::Set(a, first, 0, 0);
      ObjectSlots::Set(a, second, 1, 1);
    }
    // Once the test lets go, the array holds the only reference to both objects. Without this
    // their destructors would not run when the array is released.
    RuntimeUnlockObject(first);
    RuntimeUnlockObject(second);
    // Armed just before the release: the first element destroyed reaches the array and clears the
    // pointer, so the second one does nothing.
    gDying = a;
    RuntimeUnlockArray(a);
    if (k.reach == Reach::Keep) {
      // A kept array is a valid empty one: count 1, no buffer and a bound of -1 in each dimension.
      // Nothing may be reported as disposed until the kept reference is released as well.
      ASSERT_EQ(gKeptArray, a);
      EXPECT_TRUE(gDisposed.empty());
      EXPECT_EQ(a->referenceCount, 1);
      EXPECT_EQ(a->buffer, nullptr);
      for (int32_t d = 1; d <= k.dimensions; d++) EXPECT_EQ(RuntimeUBound2Param(a, d), -1);
      RuntimeUnlockArray(gKeptArray);
    }
    // Exactly one entry is expected in all six cases. An array disposed twice would appear twice,
    // and one that leaked would not appear.
    EXPECT_EQ(gDisposed, std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(a)});
  }
}

// ---- Get and Set --------------------------------------------------------------------------------

TEST_F(Arrays, CheckedAccessOutsideTheBoundsRaisesAndChangesNothing) {
  MARK_TEST_FRAME();
  RuntimeArrayObject* linear = CreateArray(1, 0, 2);
  RuntimeArrayObject* grid = CreateArray(2, 0, 2, 3);
  ASSERT_TRUE(linear && grid);
  for (int i = 0; i < 3; i++) IntSlots::Set(linear, 10 + i, i);
  // The grid is filled through its buffer so that its contents do not depend on Set, which this
  // test expects to refuse the indices below.
  for (int i = 0; i < 12; i++) ElementsOf<int32_t>(grid)[i] = 100 + i;
  // Index 3 is the first one past the bound, and the extremes catch a check that multiplies or
  // adds before it compares. Get and Set raise once each, and Get still returns 0.
  for (int32_t i : {-1, 3, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(IntSlots::Get(linear, i), 0) << i;
    IntSlots::Set(linear, 7, i);
    EXPECT_EQ(Raised(), (std::vector<RuntimeClass*>{mOutOfBounds, mOutOfBounds})) << i;
  }
  struct {
    // The last row is bad in both dimensions and must still raise once per call. A pair such as
    // (3, 0) would land at offset 3, inside the buffer, so checking only the final offset would
    // miss it.
    int32_t i, j;
  } const outside[] = {{-1, 0}, {3, 0}, {0, -1}, {0, 4}, {3, -1}};
  for (auto const& k : outside) {
    EXPECT_EQ(IntSlots::Get(grid, k.i, k.j), 0) << k.i << "," << k.j;
    IntSlots::Set(grid, 7, k.i, k.j);
    // Each call stops at its first bad index: one exception each.
    EXPECT_EQ(Raised(), (std::vector<RuntimeClass*>{mOutOfBounds, mOutOfBounds})) << k.i << "," << k.j;
  }
  for (int i = 0; i < 3; i++) EXPECT_EQ(ElementsOf<int32_t>(linear)[i], 10 + i);
  for (int i = 0; i < 12; i++) EXPECT_EQ(ElementsOf<int32_t>(grid)[i], 100 + i);
  // (2, 3) lies at 2 + 3 * 3 = 11, so the value is 100 + 11. It shows that the largest valid index
  // pair is still accepted after all the refusals.
  EXPECT_EQ(IntSlots::Get(grid, 2, 3), 111);
  RuntimeUnlockArray(linear);
  RuntimeUnlockArray(grid);
}

// Upper bound -1: every index is outside, 0 and the largest ones included, in every kind.
TEST_F(Arrays, AnEmptyLinearArrayRefusesEveryIndexInEveryKind) {
  MARK_TEST_FRAME();
  StringPool pool;
  stringStorage* s = pool.Make("s");
  // A fresh array per code, because each kind has its own Get and Set with its own value width and
  // its own zero to return: 0, 0.0 or nil.
  for (int32_t code = 0; code <= 4; code++) {
    SCOPED_TRACE(code);
    RuntimeArrayObject* a = CreateArray(1, code, -1);
    ASSERT_NE(a, nullptr);
    for (int32_t i : {0, -1, 1, INT32_MAX, INT32_MIN}) {
      SCOPED_TRACE(i);
      switch (code) {
        case 0:
          EXPECT_EQ(IntSlots::Get(a, i), 0);
          IntSlots::Set(a, 5, i);
          break;
        case 1:
          EXPECT_EQ(SingleSlots::Get(a, i), 0.0f);
          SingleSlots::Set(a, 5.0f, i);
          break;
        case 2:
          EXPECT_EQ(DoubleSlots::Get(a, i), 0.0);
          DoubleSlots::Set(a, 5.0, i);
          break;
        case 3:
          EXPECT_EQ(StringSlots::Get(a, i), nullptr);
          StringSlots::Set(a, s, i);
          break;
        case 4:
          EXPECT_EQ(ObjectSlots::Get(a, i), nullptr);
          ObjectSlots::Set(a, nullptr, i);
          break;
      }
      EXPECT_EQ(Raised(), (std::vector<RuntimeClass*>{mOutOfBounds, mOutOfBounds}));
    }
    // A refused store must not allocate anything, so the array still has no buffer and its bound
    // is unchanged.
    EXPECT_EQ(a->buffer, nullptr);
    EXPECT_EQ(IntSlots::Ubound(a, 1), -1);
    RuntimeUnlockArray(a);
  }
  EXPECT_EQ(s->refCount, 1u);   // the refused stores took no reference
}

TEST_F(Arrays, AnEmptyDimensionRefusesEveryIndexWhateverTheOthersHold) {
  MARK_TEST_FRAME();
  // INT32_MAX + 1 does not fit in an int32, but the empty third dimension makes the element count
  // zero, so creation succeeds and needs no storage.
  RuntimeArrayObject* a = CreateArray(3, 0, INT32_MAX, INT32_MAX, -1);
  ASSERT_NE(a, nullptr);
  // The Slots helpers go up to two indices, so the three-index call needs its own function type.
  typedef int32_t (*Get3)(RuntimeArrayObject*, int32_t, int32_t, int32_t);
  // The first two indices lie within their bounds, so the refusal has to come from the third
  // dimension, where even 0 is too large.
  EXPECT_EQ(SlotOf<Get3>(a, kGet)(a, INT32_MAX, INT32_MAX, 0), 0);
  EXPECT_EQ(Raised(), OutOfBounds());
  RuntimeUnlockArray(a);
}

TEST_F(Arrays, StringElementsAreCountedReferences) {
  StringPool pool;
  stringStorage* x = pool.Make("x");
  stringStorage* y = pool.Make("y");
  for (int32_t dimensions : {1, 2}) {
    SCOPED_TRACE(dimensions);
    RuntimeArrayObject* a = dimensions == 1 ? CreateArray(1, 3, 1) : CreateArray(2, 3, 1, 0);
    ASSERT_NE(a, nullptr);
    // These two lambdas hide the shape and the access path. Both shapes address the second
    // element: index 1 of the linear array, and (1, 0) of a grid with two rows and one column.
    auto set = [&](stringStorage* s, bool fast) {
      if (dimensions == 1)
        fast ? StringSlots::SetFast(a, s, 1) : StringSlots::Set(a, s, 1);
      else
        fast ? StringSlots::SetFast(a, s, 1, 0) : StringSlots::Set(a, s, 1, 0);
    };
    auto get = [&](bool fast) {
      if (dimensions == 1) return fast ? StringSlots::GetFast(a, 1) : StringSlots::Get(a, 1);
      return fast ? StringSlots::GetFast(a, 1, 0) : StringSlots::Get(a, 1, 0);
    };
    // The fast slots must count references exactly as the checked ones do. Both passes start from
    // an empty element, because each ends by storing nil.
    for (bool fast : {false, true}) {
      set(x, fast);
      // One reference belongs to the pool and one to the element. Storing the same string again
      // locks and unlocks it, so the count stays at 2.
      EXPECT_EQ(x->refCount, 2u);
      set(x, fast);   // the element it already holds
      EXPECT_EQ(x->refCount, 2u);
      stringStorage* got = get(fast);
      EXPECT_EQ(got, x);
      EXPECT_EQ(x->refCount, 3u);   // the caller's
      RuntimeUnlockString(got);
      set(y, fast);
      // The caller's reference was returned just above and the element's went with the overwrite,
      // which leaves the pool's.
      EXPECT_EQ(x->refCount, 1u);
      EXPECT_EQ(y->refCount, 2u);
      set(nullptr, fast);
      EXPECT_EQ(y->refCount, 1u);
      EXPECT_EQ(get(fast), nullptr);
    }
    set(y, false);
    RuntimeUnlockArray(a);   // the destructor releases y
    EXPECT_EQ(y->refCount, 1u);
  }
}

// The array can hold a string's only reference; a store over it frees it (a leak or a double
// free shows under the sanitizers) and a read hands out a counted one.
TEST_F(Arrays, AStoreOverTheOnlyReferenceFreesTheOldString) {
  RuntimeArrayObject* a = CreateArray(1, 3, 0);
  ASSERT_NE(a, nullptr);
  stringStorage* only = string("only").ExtractStringStorage();   // count 1, handed to the array
  StringSlots::Set(a, only, 0);
  // The test gives up its own reference, so the pointer is valid only as long as the array holds
  // the string. After nil is stored below, it must not be read again.
  RuntimeUnlockString(only);
  EXPECT_EQ(only->refCount, 1u);
  stringStorage* got = StringSlots::Get(a, 0);
  EXPECT_EQ(got->refCount, 2u);
  RuntimeUnlockString(got);
  StringSlots::Set(a, nullptr, 0);
  EXPECT_EQ(StringSlots::Get(a, 0), nullptr);
  RuntimeUnlockArray(a);
}

// ---- Insert and Remove --------------------------------------------------------------------------

TEST_F(Arrays, InsertGrowsByTheStepThatDoublesAndRemoveShrinksToTheExactSize) {
  RuntimeArrayObject* a = CreateArray(1, 0, -1);
  ASSERT_NE(a, nullptr);
  struct {
    int inserts;   // elements after the insert
    // Each growth adds step elements and then doubles the step. From 16: the first insert gives 64
    // bytes and step 32, the 17th adds 32 x 4 for 192 and step 64, the 49th adds 64 x 4 for 448
    // and step 128. The rows at 16 and 48 show that a buffer filled exactly does not grow early.
    int32_t bufferSize, step;
  } const growth[] = {{1, 64, 32}, {16, 64, 32}, {17, 64 + 32 * 4, 64}, {48, 192, 64}, {49, 448, 128}};
  int n = 0;
  for (auto const& g : growth) {
    for (; n < g.inserts; n++) IntSlots::Insert(a, n, n);
    EXPECT_EQ(a->bufferSize, g.bufferSize) << g.inserts;
    EXPECT_EQ(a->growthStep, g.step) << g.inserts;
    EXPECT_EQ(RuntimeUBound(a), g.inserts - 1);
  }
  for (int i = 0; i < n; i++) ASSERT_EQ(ElementsOf<int32_t>(a)[i], i);
  // Inside the spare room: elements move up in place.
  IntSlots::Redim(a, 2);   // 0, 1, 2; exact size, step 16
  EXPECT_EQ(a->bufferSize, 12);
  EXPECT_EQ(a->growthStep, 16);
  IntSlots::Insert(a, 0, -1);   // grows: 12 + 64 bytes
  // The 76 bytes hold 19 elements, so this insert and the next shift within the buffer. The
  // contents go from -1, 0, 1, 2 to -1, 0, -2, 1, 2, and then -3 is appended.
  IntSlots::Insert(a, 2, -2);   // in place
  IntSlots::Insert(a, 5, -3);   // at ub + 1
  EXPECT_EQ(a->bufferSize, 76);
  int32_t const expected[] = {-1, 0, -2, 1, 2, -3};
  ASSERT_EQ(RuntimeUBound(a), 5);
  for (int i = 0; i < 6; i++) EXPECT_EQ(IntSlots::Get(a, i), expected[i]) << i;
  // Remove gives up the spare room and resets the step: five elements remain, so 76 bytes shrink
  // to 20.
  IntSlots::Remove(a, 2);
  EXPECT_EQ(a->bufferSize, 20);
  EXPECT_EQ(a->growthStep, 16);
  int32_t const after[] = {-1, 0, 1, 2, -3};
  for (int i = 0; i < 5; i++) EXPECT_EQ(IntSlots::Get(a, i), after[i]) << i;
  RuntimeUnlockArray(a);
}

TEST_F(Arrays, GrowthStepStopsDoublingAtTheLimit) {
  RuntimeArrayObject* a = CreateArray(1, 0, -1);
  ASSERT_NE(a, nullptr);
  // Setting the step by hand skips the small doublings. The first insert makes room for 0x10000
  // elements and doubles the step to 0x20000. The insert at index 0x10000 finds the buffer full
  // and adds 0x20000 more, but the step stays where it is.
  a->growthStep = 0x10000;
  IntSlots::Insert(a, 0, 1);
  EXPECT_EQ(a->bufferSize, 0x10000 * 4);
  EXPECT_EQ(a->growthStep, 0x20000);
  for (int i = 1; i <= 0x10000; i++) IntSlots::Insert(a, i, 1);   // the last one grows again
  EXPECT_EQ(a->bufferSize, (0x10000 + 0x20000) * 4);
  EXPECT_EQ(a->growthStep, 0x20000);
  RuntimeUnlockArray(a);
}

TEST_F(Arrays, RemoveOfTheLastElementLeavesAZeroSizeBuffer) {
  RuntimeArrayObject* a = CreateArray(1, 0, 0);
  ASSERT_NE(a, nullptr);
  IntSlots::Remove(a, 0);
  EXPECT_EQ(RuntimeUBound(a), -1);
  EXPECT_EQ(a->bufferSize, 0);
  // An array emptied by Remove keeps a zero-size block, whereas one created empty has a null
  // buffer. Whether an array is empty must therefore be read from its bound, not from its buffer.
  EXPECT_NE(a->buffer, nullptr);   // still a block, which the destructor frees
  RuntimeUnlockArray(a);
}

TEST_F(Arrays, InsertAndRemoveRefuseBadIndicesAndNil) {
  MARK_TEST_FRAME();
  RuntimeArrayObject* a = CreateArray(1, 0, 1);
  ASSERT_NE(a, nullptr);
  void* buffer = a->buffer;
  // With bound 1, Insert accepts 0 to 2, where 2 appends, so 3 is the first bad index. Remove
  // needs an existing element, so 2 is already refused below.
  for (int32_t i : {-1, 3}) {
    IntSlots::Insert(a, i, 5);
    EXPECT_EQ(Raised(), OutOfBounds()) << i;
  }
  for (int32_t i : {-1, 2}) {
    IntSlots::Remove(a, i);
    EXPECT_EQ(Raised(), OutOfBounds()) << i;
  }
  EXPECT_EQ(a->buffer, buffer);
  EXPECT_EQ(RuntimeUBound(a), 1);
  // The routines are fetched beforehand because the Slots helpers read the table from the array
  // they are given, and nil has none.
  auto insert = SlotOf<void (*)(RuntimeArrayObject*, int32_t, int32_t)>(a, kInsert);
  auto remove = SlotOf<void (*)(RuntimeArrayObject*, int32_t)>(a, kRemove);
  insert(nullptr, 0, 1);
  EXPECT_EQ(Raised(), NilObject());
  remove(nullptr, 0);
  // Nil is reported differently here: Insert raises the nil exception, Remove the out-of-bounds
  // one.
  EXPECT_EQ(Raised(), OutOfBounds());
  RuntimeUnlockArray(a);
}

TEST_F(Arrays, InsertLocksAndRemoveReleasesStrings) {
  StringPool pool;
  stringStorage* s[] = {pool.Make("a"), pool.Make("b"), pool.Make("c")};
  RuntimeArrayObject* a = CreateArray(1, 3, -1);
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 3; i++) StringSlots::Insert(a, i, s[i]);
  StringSlots::Insert(a, 1, s[0]);   // a, a, b, c
  // One reference from the pool and two from the array, which now holds this string at 0 and 1.
  // Remove takes back exactly one of them.
  EXPECT_EQ(s[0]->refCount, 3u);
  StringSlots::Remove(a, 0);
  EXPECT_EQ(s[0]->refCount, 2u);
  EXPECT_EQ(Text(ElementsOf<stringStorage*>(a)[1]), "b");
  RuntimeUnlockArray(a);
  EXPECT_EQ(pool.CountHeld(), pool.Size());
}

// ---- Redim --------------------------------------------------------------------------------------

TEST_F(Arrays, LinearRedimOfStringsReleasesTheDroppedAndZeroesTheNew) {
  StringPool pool;
  RuntimeArrayObject* a = CreateArray(1, 3, 5);
  ASSERT_NE(a, nullptr);
  stringStorage* s[6];
  for (int i = 0; i < 6; i++) {
    s[i] = pool.Make(std::string(1, char('a' + i)).c_str());
    StringSlots::Set(a, s[i], i);
  }
  // Shrinking to bound 2 keeps three elements in 12 bytes and releases the other three, whose
  // counts fall back to the pool's 1.
  StringSlots::Redim(a, 2);
  EXPECT_EQ(RuntimeUBound(a), 2);
  EXPECT_EQ(a->bufferSize, 12);
  for (int i = 0; i < 6; i++) EXPECT_EQ(s[i]->refCount, i <= 2 ? 2u : 1u) << i;
  StringSlots::Redim(a, 5);
  EXPECT_EQ(a->bufferSize, 24);
  for (int i = 0; i < 3; i++) EXPECT_EQ(ElementsOf<stringStorage*>(a)[i], s[i]);
  // New elements must be nil, because a later store or the array's release treats whatever is
  // there as a string reference to unlock.
  for (int i = 3; i < 6; i++) EXPECT_EQ(ElementsOf<stringStorage*>(a)[i], nullptr);
  StringSlots::Redim(a, -1);
  EXPECT_EQ(RuntimeUBound(a), -1);
  // Checked before the array is released: the Redim to -1 itself must have let go of the remaining
  // strings.
  EXPECT_EQ(pool.CountHeld(), pool.Size());
  RuntimeUnlockArray(a);
}

TEST_F(Arrays, LinearRedimToItsOwnBoundChangesNothingNotEvenTheStep) {
  RuntimeArrayObject* a = CreateArray(1, 0, -1);
  ASSERT_NE(a, nullptr);
  IntSlots::Insert(a, 0, 7);
  void* buffer = a->buffer;
  ASSERT_EQ(a->growthStep, 32);
  // Asking for the current bound leaves the spare room and the step alone. The next Redim, to 1,
  // would fit in the same 64 bytes, yet it cuts the buffer to exactly 8 and resets the step to 16.
  IntSlots::Redim(a, 0);
  EXPECT_EQ(a->buffer, buffer);
  EXPECT_EQ(a->bufferSize, 64);
  EXPECT_EQ(a->growthStep, 32);
  IntSlots::Redim(a, 1);
  EXPECT_EQ(a->growthStep, 16);
  EXPECT_EQ(a->bufferSize, 8);
  EXPECT_EQ(IntSlots::Get(a, 0), 7);
  EXPECT_EQ(IntSlots::Get(a, 1), 0);
  RuntimeUnlockArray(a);
}

TEST_F(Arrays, MultiDimensionalRedimKeepsIndicesAndReleasesTheRest) {
  StringPool pool;
  RuntimeArrayObject* a = CreateArray(2, 3, 2, 2);
  ASSERT_NE(a, nullptr);
  stringStorage* at[3][3];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      // Each text spells its own indices, such as 21 for (2, 1), so the strings are distinct and
      // an element can be recognised after the move.
      at[i][j] = pool.Make((std::to_string(i) + std::to_string(j)).c_str());
      StringSlots::Set(a, at[i][j], i, j);
    }
  // Going from 3 x 3 to 2 x 4 changes the offset of (i, j) from i + 3 * j to i + 2 * j. Element
  // (1, 2), for example, moves from 7 to 5, so copying the buffer as one block would scramble the
  // grid.
  StringSlots::Redim(a, 1, 3);
  EXPECT_EQ(ArrayUpperBounds(a)[0], 1);
  EXPECT_EQ(ArrayUpperBounds(a)[1], 3);
  EXPECT_EQ(a->bufferSize, 2 * 4 * 4);
  EXPECT_EQ(a->growthStep, 16);
  for (int i = 0; i < 2; i++) {
    for (int j = 0; j < 3; j++) {
      EXPECT_EQ(ElementsOf<stringStorage*>(a)[i + 2 * j], at[i][j]) << i << "," << j;
      EXPECT_EQ(at[i][j]->refCount, 2u);
    }
    EXPECT_EQ(ElementsOf<stringStorage*>(a)[i + 2 * 3], nullptr);
  }
  for (int j = 0; j < 3; j++) EXPECT_EQ(at[2][j]->refCount, 1u) << "released " << j;
  // One empty dimension empties the whole grid: all strings are released and the buffer becomes
  // null, unlike the linear Remove that leaves a block. The Redim after it shows that the array
  // can grow again from that state.
  StringSlots::Redim(a, 1, -1);
  EXPECT_EQ(a->buffer, nullptr);
  EXPECT_EQ(a->bufferSize, 0);
  EXPECT_EQ(pool.CountHeld(), pool.Size());
  StringSlots::Redim(a, 0, 0);
  EXPECT_EQ(StringSlots::Get(a, 0, 0), nullptr);
  RuntimeUnlockArray(a);
}

// ---- Sort, IndexOf, Shuffle ---------------------------------------------------------------------

TEST_F(Arrays, SortsAscendingWithThePivotScheme) {
  struct Case {
    char const* what;
    std::vector<double> in, out;
  };
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // The NaN rows fix exact positions, which depend on choosing the middle element as pivot and on
  // the order of the moves. A change to the sort can keep the first three rows right and still
  // alter these.
  Case const cases[] = {
      {"repeats", {3, 1, 2, 1}, {1, 1, 2, 3}},
      {"one element", {5}, {5}},
      {"descending", {5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5}},
      // NaN: not greater than any pivot and not less, so it stays in the pivot's group.
      {"a NaN beside the pivot 5", {nan, 5, 1}, {1, nan, 5}},
      {"a NaN pivot takes everything into its group", {3, nan, 1, 2}, {2, 3, nan, 1}},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.what);
    int32_t n = int32_t(k.in.size());
    RuntimeArrayObject* d = CreateArray(1, 2, n - 1);
    RuntimeArrayObject* s = CreateArray(1, 1, n - 1);
    ASSERT_TRUE(d && s);
    for (int32_t i = 0; i < n; i++) {
      DoubleSlots::Set(d, k.in[i], i);
      // The inputs are small whole numbers that a Single holds exactly, so one expected list
      // serves both widths.
      SingleSlots::Set(s, float(k.in[i]), i);
    }
    DoubleSlots::Sort(d);
    SingleSlots::Sort(s);
    for (int32_t i = 0; i < n; i++) {
      // NaN is not equal to itself, so EXPECT_EQ could never pass for it.
      if (isnan(k.out[i])) {
        EXPECT_TRUE(isnan(DoubleSlots::Get(d, i))) << i;
        EXPECT_TRUE(isnan(SingleSlots::Get(s, i))) << i;
      } else {
        EXPECT_EQ(DoubleSlots::Get(d, i), k.out[i]) << i;
        EXPECT_EQ(SingleSlots::Get(s, i), float(k.out[i])) << i;
      }
    }
    RuntimeUnlockArray(d);
    RuntimeUnlockArray(s);
  }
}

TEST_F(Arrays, SortOfIntegersIsSignedAndOfStringsIgnoresCase) {
  RuntimeArrayObject* a = CreateArray(1, 0, 4);
  ASSERT_NE(a, nullptr);
  // An unsigned comparison would place -1 and INT32_MIN after INT32_MAX, so this input tells the
  // two apart.
  int32_t const in[] = {0, -1, INT32_MAX, INT32_MIN, 7};
  int32_t const out[] = {INT32_MIN, -1, 0, 7, INT32_MAX};
  for (int i = 0; i < 5; i++) IntSlots::Set(a, in[i], i);
  IntSlots::Sort(a);
  for (int i = 0; i < 5; i++) EXPECT_EQ(IntSlots::Get(a, i), out[i]) << i;
  RuntimeUnlockArray(a);

  StringPool pool;
  RuntimeArrayObject* s = CreateArray(1, 3, 2);
  ASSERT_NE(s, nullptr);
  char const* texts[] = {"b", "A", "a"};
  for (int i = 0; i < 3; i++) StringSlots::Set(s, pool.Make(texts[i]), i);
  StringSlots::Sort(s);
  // "A" and "a" compare as equal, and the sort promises no order between equal elements, so both
  // arrangements are accepted. Only "b" has a fixed place.
  std::string first = Text(ElementsOf<stringStorage*>(s)[0]), second = Text(ElementsOf<stringStorage*>(s)[1]);
  EXPECT_TRUE((first == "A" && second == "a") || (first == "a" && second == "A")) << first << second;
  EXPECT_EQ(Text(ElementsOf<stringStorage*>(s)[2]), "b");
  EXPECT_EQ(pool.CountHeld(), pool.Size() + 3);   // moved, not copied
  RuntimeUnlockArray(s);
}

TEST_F(Arrays, SortOfALargeArrayMatchesAReferenceSort) {
  constexpr int32_t n = 200000;
  RuntimeArrayObject* a = CreateArray(1, 0, n - 1);
  ASSERT_NE(a, nullptr);
  std::vector<int32_t> expected(n);
  // A fixed starting value makes the input the same on every run. The shift by 8 leaves at most 24
  // bits, so the cast stays non-negative and the remainder lies in 0 to 999, about 200 copies of
  // each value.
  uint32_t x = 12345;
  for (int32_t i = 0; i < n; i++) {
    x = x * 1103515245u + 12345u;
    expected[i] = ElementsOf<int32_t>(a)[i] = int32_t(x >> 8) % 1000;   // many repeats
  }
  std::sort(expected.begin(), expected.end());
  IntSlots::Sort(a);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), ElementsOf<int32_t>(a)));
  // Already sorted and all equal: the middle pivot and the equal group keep both cheap.
  IntSlots::Sort(a);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), ElementsOf<int32_t>(a)));
  // Equal elements throughout are the worst input for a partition that splits off one element at a
  // time: with n at 200000 it would take quadratic time and could recurse that deep.
  for (int32_t i = 0; i < n; i++) ElementsOf<int32_t>(a)[i] = 3;
  IntSlots::Sort(a);
  EXPECT_EQ(ElementsOf<int32_t>(a)[n - 1], 3);
  RuntimeUnlockArray(a);
}

TEST_F(Arrays, SortIndexOfAndShuffleOfNilOrEmptyDoNothing) {
  MARK_TEST_FRAME();
  RuntimeArrayObject* a = CreateArray(1, 0, -1);
  ASSERT_NE(a, nullptr);
  // The routines come from the chosen table and not from the array, because the loop below also
  // passes nil.
  auto table = ChooseMethodTable(1, 0);
  auto sort = reinterpret_cast<void (*)(RuntimeArrayObject*)>(table->slots[kSort]);
  auto shuffle = reinterpret_cast<void (*)(RuntimeArrayObject*)>(table->slots[kShuffle]);
  auto indexOf = reinterpret_cast<int32_t (*)(RuntimeArrayObject*, int32_t, int32_t)>(table->slots[kIndexOf]);
  for (RuntimeArrayObject* x : {static_cast<RuntimeArrayObject*>(nullptr), a}) {
    sort(x);
    shuffle(x);
    EXPECT_EQ(indexOf(x, 0, 0), -1);
    // A start beyond the end is no error when there are no elements: the search returns -1 and
    // raises nothing. With elements present, a bad start does raise, as the next test shows.
    EXPECT_EQ(indexOf(x, 0, 5), -1);
  }
  EXPECT_EQ(Raised(), None());
  RuntimeUnlockArray(a);
}

TEST_F(Arrays, IndexOfComparesFromTheStartByTheKindsEquality) {
  MARK_TEST_FRAME();
  RuntimeArrayObject* a = CreateArray(1, 0, 3);
  ASSERT_NE(a, nullptr);
  int32_t const values[] = {4, 9, 4, 9};
  for (int i = 0; i < 4; i++) IntSlots::Set(a, values[i], i);
  struct {
    // The start is inclusive, so a search for 9 from 3 finds index 3 itself. A match before the
    // start is ignored: 4 from 3 gives -1 although 4 stands at 0 and 2.
    int32_t value, start, result;
  } const cases[] = {{9, 0, 1}, {9, 2, 3}, {4, 3, -1}, {9, 3, 3}, {5, 0, -1}};
  for (auto const& k : cases) EXPECT_EQ(IntSlots::IndexOf(a, k.value, k.start), k.result) << k.value << "@" << k.start;
  EXPECT_EQ(Raised(), None());
  // Both neighbours of the valid range 0 to 3 raise, and the result is -1 as for a value that was
  // not found.
  for (int32_t start : {-1, 4}) {
    EXPECT_EQ(IntSlots::IndexOf(a, 4, start), -1);
    EXPECT_EQ(Raised(), OutOfBounds()) << start;
  }
  RuntimeUnlockArray(a);

  RuntimeArrayObject* d = CreateArray(1, 2, 1);
  ASSERT_NE(d, nullptr);
  // Doubles compare by value, not by bits: a NaN does not find the stored NaN, while 0.0 finds
  // -0.0 at index 1.
  DoubleSlots::Set(d, std::numeric_limits<double>::quiet_NaN(), 0);
  DoubleSlots::Set(d, -0.0, 1);
  EXPECT_EQ(DoubleSlots::IndexOf(d, std::numeric_limits<double>::quiet_NaN(), 0), -1);
  EXPECT_EQ(DoubleSlots::IndexOf(d, 0.0, 0), 1);
  RuntimeUnlockArray(d);

  StringPool pool;
  RuntimeArrayObject* s = CreateArray(1, 3, 1);
  ASSERT_NE(s, nullptr);
  StringSlots::Set(s, pool.Make("abc"), 1);
  // IndexOf ignores case like Sort does, so the two agree on which strings are equal.
  EXPECT_EQ(StringSlots::IndexOf(s, pool.Make("ABC"), 0), 1);
  EXPECT_EQ(StringSlots::IndexOf(s, nullptr, 0), 0);   // a nil element is the empty string
  RuntimeUnlockArray(s);

  RuntimeObject* o1 = RuntimeNewObject(records.Make(nullptr));
  RuntimeObject* o2 = RuntimeNewObject(records.Make(nullptr));
  RuntimeArrayObject* o = CreateArray(1, 4, 1);
  ASSERT_TRUE(o1 && o2 && o);
  ObjectSlots::Set(o, o1, 0);
  ObjectSlots::Set(o, o2, 1);
  EXPECT_EQ(ObjectSlots::IndexOf(o, o2, 0), 1);
  // The search starts after o1 and must not take o2 for it.
  EXPECT_EQ(ObjectSlots::IndexOf(o, o1, 1), -1);
  RuntimeUnlockArray(o);
  RuntimeUnlockObject(o1);
  RuntimeUnlockObject(o2);
}

// The permutation the draws give: from the last element down, swap i with trunc(draw x (i + 1)).
std::vector<int32_t> FisherYates(int32_t n, std::vector<double> const& draws) {
  std::vector<int32_t> v(n);
  for (int32_t i = 0; i < n; i++) v[i] = i;
  size_t d = 0;
  for (int32_t i = n - 1; i >= 1; i--) std::swap(v[i], v[int32_t(draws[d++] * (i + 1))]);
  return v;
}

TEST_F(Arrays, ShuffleDrawsOneNumberPerElementButTheFirst) {
  // The generator is shared state, so the value returned here is handed back to srnd at the end.
  double const previous = srnd(4321);
  struct {
    int32_t dimensions, ub1, ub2, draws;
  } const cases[] = {{1, 0, 0, 0}, {1, 1, 0, 1}, {1, 9, 0, 9}, {2, 2, 3, 11}, {2, 0, 5, 0}};
  for (auto const& k : cases) {
    SCOPED_TRACE(testing::Message() << k.ub1 << "," << k.ub2);
    RuntimeArrayObject* a = k.dimensions == 1 ? CreateArray(1, 0, k.ub1) : CreateArray(2, 0, k.ub1, k.ub2);
    ASSERT_NE(a, nullptr);
    int32_t const n = (k.ub1 + 1) * (k.dimensions == 1 ? 1 : k.ub2 + 1);
    for (int32_t i = 0; i < n; i++) ElementsOf<int32_t>(a)[i] = i;
    srnd(99);
    std::vector<double> draws;
    // One draw more than the shuffle should use is recorded. After reseeding, the shuffle replays
    // the same sequence, and the next rnd() must equal that extra value. A shuffle that drew too
    // many or too few would leave the generator elsewhere.
    for (int32_t i = 0; i <= k.draws; i++) draws.push_back(rnd());
    srnd(99);
    IntSlots::Shuffle(a);
    EXPECT_EQ(rnd(), draws[k.draws]) << "the next draw after the shuffle's";
    // Without draws the helper is asked for one element and returns just 0, and the loop below
    // appends the rest in order. The untouched array is thus compared in full.
    std::vector<int32_t> expected = FisherYates(k.draws > 0 ? n : 1, draws);
    if (k.draws == 0)
      for (int32_t i = 1; i < n; i++) expected.push_back(i);   // untouched
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), ElementsOf<int32_t>(a)));
    RuntimeUnlockArray(a);
  }
  srnd(previous);
}

// Every routine on String and Object elements, then the array's release: each storage and
// object the test made is back to the test's one reference, or gone.
TEST_F(Arrays, EveryOperationKeepsStringAndObjectCountsBalanced) {
  // The value travels as void* so that one table can hold operations on strings and on objects.
  // The lambdas s and o turn it back into the type the row's objects flag announces.
  typedef std::function<void(RuntimeArrayObject*, void*)> Operation;
  struct Case {
    char const* what;
    bool linear, objects;
    Operation operation;
  };
  auto s = [](void* v) { return static_cast<stringStorage*>(v); };
  auto o = [](void* v) { return static_cast<RuntimeObject*>(v); };
  // Rows that read unlock the result at once, because a read hands out a counted reference. The
  // value argument is the spare, which is not yet in the array, so a row that stores it must add
  // exactly the references that the array later gives back.
  Case const cases[] = {
      {"Set", true, false, [&](RuntimeArrayObject* a, void* v) { StringSlots::Set(a, s(v), 1); }},
      {"SetFast", true, true, [&](RuntimeArrayObject* a, void* v) { ObjectSlots::SetFast(a, o(v), 0); }},
      {"Get", true, false, [&](RuntimeArrayObject* a, void*) { RuntimeUnlockString(StringSlots::Get(a, 2)); }},
      {"GetFast", true, true, [&](RuntimeArrayObject* a, void*) { RuntimeUnlockObject(ObjectSlots::GetFast(a, 2)); }},
      {"Insert", true, false, [&](RuntimeArrayObject* a, void* v) { StringSlots::Insert(a, 1, s(v)); }},
      {"Insert grows", true, true, [&](RuntimeArrayObject* a, void* v) {
         // Inserting at the front moves all elements up each time, and twenty inserts outgrow the
         // four-element buffer. The same object ends up in the array twenty times, with twenty
         // references to release.
         for (int i = 0; i < 20; i++) ObjectSlots::Insert(a, 0, o(v));
       }},
      {"Remove", true, false, [&](RuntimeArrayObject* a, void*) { StringSlots::Remove(a, 0); }},
      {"Remove", true, true, [&](RuntimeArrayObject* a, void*) { ObjectSlots::Remove(a, 3); }},
      {"Redim down", true, false, [&](RuntimeArrayObject* a, void*) { StringSlots::Redim(a, 0); }},
      {"Redim up", true, true, [&](RuntimeArrayObject* a, void*) { ObjectSlots::Redim(a, 9); }},
      {"Sort", true, false, [&](RuntimeArrayObject* a, void*) { StringSlots::Sort(a); }},
      {"IndexOf", true, false, [&](RuntimeArrayObject* a, void* v) { StringSlots::IndexOf(a, s(v), 0); }},
      {"IndexOf", true, true, [&](RuntimeArrayObject* a, void* v) { ObjectSlots::IndexOf(a, o(v), 1); }},
      {"Shuffle", true, true, [&](RuntimeArrayObject* a, void*) { ObjectSlots::Shuffle(a); }},
      {"grid Set", false, false, [&](RuntimeArrayObject* a, void* v) { StringSlots::Set(a, s(v), 1, 1); }},
      {"grid Get", false, true, [&](RuntimeArrayObject* a, void*) { RuntimeUnlockObject(ObjectSlots::Get(a, 1, 0)); }},
      {"grid Redim", false, false, [&](RuntimeArrayObject* a, void*) { StringSlots::Redim(a, 0, 3); }},
      {"grid Redim", false, true, [&](RuntimeArrayObject* a, void*) { ObjectSlots::Redim(a, 2, 0); }},
      {"grid Shuffle", false, false, [&](RuntimeArrayObject* a, void*) { StringSlots::Shuffle(a); }},
  };
  RuntimeClass* c = records.Make(nullptr);
  for (Case const& k : cases) {
    SCOPED_TRACE(testing::Message() << k.what << (k.objects ? " of objects" : " of strings"));
    StringPool pool;
    std::vector<RuntimeObject*> objects;
    int32_t const code = k.objects ? 4 : 3;
    // Bound 3 and bounds 1 and 1 both give four elements, so the filling loop below serves either
    // shape.
    RuntimeArrayObject* a = k.linear ? CreateArray(1, code, 3) : CreateArray(2, code, 1, 1);
    ASSERT_NE(a, nullptr);
    // Four elements held by the array and the test, and a spare value held by the test.
    if (k.objects)
      for (int i = 0; i < 5; i++) objects.push_back(RuntimeNewObject(c));
    stringStorage* spare = nullptr;
    for (int i = 0; i < 4; i++) {
      void* element;
      if (k.objects) {
        // The elements are written straight into the buffer, so the reference that Set would take
        // is taken by hand. This keeps the other rows independent of Set, and the array's release
        // gives the reference back.
        RuntimeLockObject(objects[i]);
        element = objects[i];
      } else {
        spare = pool.Make(std::string(1, char('a' + i)).c_str());
        RuntimeLockString(spare);
        element = spare;
      }
      static_cast<void**>(a->buffer)[i] = element;
    }
    // The loop leaves spare pointing at the last string stored in the array. A new one replaces it
    // so that the operation gets a value the array does not hold yet.
    if (!k.objects) spare = pool.Make("spare");
    // Taken while the test holds all five objects. None of the operations creates an object, and
    // the test's references keep the five alive, so the number must be the same after the array
    // has gone.
    int32_t const objectsBefore = CountAllocatedObjects();
    k.operation(a, k.objects ? static_cast<void*>(objects[4]) : static_cast<void*>(spare));
    // Released before the counts are checked: references that the operation left in the array are
    // legitimate until its destructor has run.
    RuntimeUnlockArray(a);
    EXPECT_EQ(pool.CountHeld(), pool.Size());
    EXPECT_EQ(CountAllocatedObjects(), objectsBefore);
    for (RuntimeObject* x : objects) {
      // A higher count means a missed release. The test then drops its own reference, while the
      // strings go with the pool at the end of the iteration.
      EXPECT_EQ(x->referenceCount, 1);
      RuntimeUnlockObject(x);
    }
  }
}

}  // namespace
