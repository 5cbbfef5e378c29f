#include "runtime/RuntimeArrayFoundation.h"

#include <stdarg.h>
#include <string.h>

#include <new>

#include "foundation/string.h"
#include "runtime/MathRuntime.h"
#include "runtime/RuntimeArrayFoundation_p.h"
#include "runtime/RuntimeExceptionFoundation.h"
#include "runtime/RuntimeLiveCounts.h"
#include "runtime/RuntimeObjectFoundation.h"
#include "runtime/RuntimeStringFoundation.h"

// Every routine that can raise returns normally afterwards: a handler found by the walk takes
// over when the routine returns into generated code. So each one leaves the array as it was
// before it raises, and every allocation comes before the first change.
//
// Releasing an element can run a script destructor that reaches this same array. Every routine
// that drops elements therefore puts the array into its new state first and releases last.

static ArrayDestructionMonitor sArrayDestructionMonitor;
static int32_t sFailingAllocation;
static int32_t sLiveArrays;

constexpr int64_t kMaxArrayBlock = 0x7FFFFFFF;   // buffer sizes live in int32 fields
constexpr int32_t kInlineDimensions = 8;          // deeper Redims take their bound lists from the heap

void FailArrayAllocation(int32_t n) { sFailingAllocation = n; }

// Where an array is on its way out. The word follows the upper bounds in the record, where
// generated code never looks.
enum ArrayPhase : int32_t {
  kArrayAlive = 0,   // a count that comes to 0 disposes it
  kArrayDisposing,   // its elements are being released, count 0 on entry: a lock counts (an
                     // element's destructor may take the array back), a drop back to 0 starts
                     // no second disposal; the one under way decides when the array goes
};

static int32_t& PhaseOf(RuntimeArrayObject* a) { return ArrayUpperBounds(a)[a->dimensionCount]; }

static char* NewArrayBlock(int64_t size) {
  if (sFailingAllocation > 0 && --sFailingAllocation == 0) return nullptr;
  if (size < 0 || size > kMaxArrayBlock) return nullptr;
  return new (std::nothrow) char[static_cast<size_t>(size)];
}

static void FreeArrayBlock(void* block) { delete[] static_cast<char*>(block); }

// The element count of the bounds, or -1 when a bound is below -1 or the buffer would pass
// kMaxArrayBlock bytes. An empty dimension empties the array whatever the others hold.
static int64_t CountElements(int32_t const* bounds, int32_t dimensions, int32_t elementSize) {
  bool empty = false;
  for (int32_t d = 0; d < dimensions; d++) {
    if (bounds[d] < -1) return -1;
    if (bounds[d] == -1) empty = true;
  }
  if (empty) return 0;
  int64_t count = 1;
  for (int32_t d = 0; d < dimensions; d++) {
    count *= int64_t(bounds[d]) + 1;   // each factor is at most 2^31: no int64 overflow
    if (count * elementSize > kMaxArrayBlock) return -1;
  }
  return count;
}

// The element routines raise through this: the exported raiser is reached through the GOT, whose
// address would otherwise be computed on every element access, not only on the failing one. It
// gives the failing routine's result, so its call is that routine's last act before the epilogue
// that ends the handler walk's scan; for the same reason it is neither cold nor noreturn.
template <class Result>
__attribute__((noinline)) static Result RaiseElementOutOfBounds() {
  RaiseOutOfBoundsException();
  return Result();
}

// One unsigned test covers i < 0 and i > ub, and an empty array (ub = -1, so ub + 1 wraps to 0)
// fails every index.
static bool OutsideLinearBounds(int32_t i, int32_t ub) { return uint32_t(i) >= uint32_t(ub) + 1u; }

static int32_t ArrayUbound(RuntimeArrayObject* a, int32_t dimension) {
  if (dimension == -1) return a->dimensionCount;
  if (dimension >= 1 && dimension <= a->dimensionCount) return ArrayUpperBounds(a)[dimension - 1];
  RaiseOutOfBoundsException();
  return -1;
}

// A cast in place, so the tables stay constants that the loader fills, with no start-up code.
#define SLOT(function) reinterpret_cast<void const*>(function)

// ---- Element kinds: width, comparisons and references ------------------------------------------

template <class T>
struct NumericElements {
  typedef T Element;
  static constexpr bool kCounted = false;
  static constexpr bool kSortable = true;
  // NaN: "not greater" holds and "less" fails, so a NaN stays with the pivot's group.
  static bool Greater(T a, T b) { return a > b; }
  static bool Less(T a, T b) { return a < b; }
  static bool Equal(T a, T b) { return a == b; }
  static void Lock(T) {}
  static void Unlock(T) {}
  static constexpr void (*kLockSlot)(T) = nullptr;
  static constexpr void (*kUnlockSlot)(T) = nullptr;
};

typedef NumericElements<int32_t> IntegerElements;
typedef NumericElements<float> SingleElements;
typedef NumericElements<double> DoubleElements;

struct StringElements {
  typedef stringStorage* Element;
  static constexpr bool kCounted = true;
  static constexpr bool kSortable = true;
  // The string ordering ignores case after bringing both sides to one encoding.
  static bool Greater(Element a, Element b) { return string(a) > string(b); }
  static bool Less(Element a, Element b) { return string(a) < string(b); }
  static bool Equal(Element a, Element b) { return a == b || string(a) == string(b); }
  // What RuntimeLockString and RuntimeUnlockString do, inline: an element access then makes no
  // call through the GOT but the rare one that frees the last reference.
  static void Lock(Element s) {
    if (s) s->AddReference();
  }
  static void Unlock(Element s) { stringStorage::Release(s); }
  static constexpr void (*kLockSlot)(Element) = RuntimeLockString;
  static constexpr void (*kUnlockSlot)(Element) = RuntimeUnlockString;
};

struct ObjectElements {
  typedef RuntimeObject* Element;
  static constexpr bool kCounted = true;
  static constexpr bool kSortable = false;   // objects have no order; the compiler refuses Sort
  static bool Equal(Element a, Element b) { return a == b; }
  static void Lock(Element o) { RuntimeLockObject(o); }
  static void Unlock(Element o) { RuntimeUnlockObject(o); }
  static constexpr void (*kLockSlot)(Element) = RuntimeLockObject;
  static constexpr void (*kUnlockSlot)(Element) = RuntimeUnlockObject;
};

// ---- The routines of one element kind ----------------------------------------------------------

template <class Kind>
struct ArrayOf {
  typedef typename Kind::Element Element;
  static constexpr int32_t kSize = int32_t(sizeof(Element));

  static ArrayMethodTable const LinearMethods;
  static ArrayMethodTable const Methods;

  static Element* Elements(RuntimeArrayObject* a) { return static_cast<Element*>(a->buffer); }
  static int32_t& Ubound(RuntimeArrayObject* a) { return ArrayUpperBounds(a)[0]; }

  // Elements move as bytes: no reference changes, and a Single's bits never pass the FPU.
  static void SwapElements(Element* x, Element* y) {
    unsigned char t[kSize];
    memcpy(t, x, kSize);
    memcpy(x, y, kSize);
    memcpy(y, t, kSize);
  }
  static void CopyElements(Element* to, Element const* from, int64_t count) {
    if (count > 0) memcpy(to, from, size_t(count) * kSize);
  }

  // Lock the new value first: old and new may be the same storage. The old one goes last, when
  // the array already holds the new one.
  static void Store(Element* slot, Element v) {
    Kind::Lock(v);
    Element old = *slot;
    *slot = v;
    Kind::Unlock(old);
  }
  static Element Fetch(Element const* slot) {
    Element e = *slot;
    Kind::Lock(e);   // the caller owns the element it gets
    return e;
  }

  // Generated code pushes a value in its own width: a Single is 4 bytes, not a promoted double.
  static Element TakeValue(va_list& args) {
    Element v;
    if constexpr (kSize == 8) {
      double word = va_arg(args, double);
      memcpy(&v, &word, kSize);
    } else {
      uint32_t word = va_arg(args, uint32_t);
      memcpy(&v, &word, kSize);
    }
    return v;
  }

  // The position of the indices in args; -1 at the first index outside its dimension, for the
  // caller to raise OutOfBoundsException as its last act.
  // An empty array (no buffer) has an empty dimension, whose index fails the test; the bounds
  // before it may be huge, so they never enter the arithmetic. In any other array valid indices
  // land inside the buffer, which fits an int32. Apart, so that the copies of the loop the
  // optimizer makes cannot place a raise away from its caller's epilogue.
  __attribute__((noinline)) static int32_t CheckedPosition(RuntimeArrayObject* a, va_list& args) {
    int32_t const* bounds = ArrayUpperBounds(a);
    bool const empty = !a->buffer;
    int64_t position = 0, stride = 1;
    for (int32_t d = 0; d < a->dimensionCount; d++) {
      int32_t i = va_arg(args, int32_t);
      if (__builtin_expect(OutsideLinearBounds(i, bounds[d]), 0)) return -1;
      if (!empty) {
        position += i * stride;
        stride *= int64_t(bounds[d]) + 1;
      }
    }
    return int32_t(position);
  }
  static int32_t Position(RuntimeArrayObject* a, va_list& args) {
    int32_t const* bounds = ArrayUpperBounds(a);
    int64_t position = 0, stride = 1;
    for (int32_t d = 0; d < a->dimensionCount; d++) {
      position += va_arg(args, int32_t) * stride;
      stride *= int64_t(bounds[d]) + 1;
    }
    return int32_t(position);
  }

  // One dimension.

  static Element GetLinear(RuntimeArrayObject* a, int32_t i) {
    if (__builtin_expect(OutsideLinearBounds(i, Ubound(a)), 0))
      return RaiseElementOutOfBounds<Element>();
    return Fetch(Elements(a) + i);
  }
  static Element GetFastLinear(RuntimeArrayObject* a, int32_t i) { return Fetch(Elements(a) + i); }
  static void SetLinear(RuntimeArrayObject* a, Element v, int32_t i) {
    if (__builtin_expect(OutsideLinearBounds(i, Ubound(a)), 0))
      return RaiseElementOutOfBounds<void>();
    Store(Elements(a) + i, v);
  }
  static void SetFastLinear(RuntimeArrayObject* a, Element v, int32_t i) { Store(Elements(a) + i, v); }

  static void RedimLinear(RuntimeArrayObject* a, int32_t u) {
    int32_t const ub = Ubound(a);
    if (u == ub) return;   // the growth step stays as well
    int64_t const size = (int64_t(u) + 1) * kSize;
    if (u < -1 || size > kMaxArrayBlock) {
      RaiseOutOfBoundsException();
      return;
    }
    Element* fresh = reinterpret_cast<Element*>(NewArrayBlock(size));   // also for size 0
    if (!fresh) {
      RaiseOutOfMemoryException();
      return;
    }
    Element* old = Elements(a);
    CopyElements(fresh, old, int64_t(u < ub ? u : ub) + 1);
    if (u > ub) memset(fresh + ub + 1, 0, size_t(u - ub) * kSize);
    a->buffer = fresh;
    a->bufferSize = int32_t(size);
    a->growthStep = kArrayInitialGrowthStep;
    Ubound(a) = u;
    if constexpr (Kind::kCounted)
      for (int32_t i = u + 1; i <= ub; i++) Kind::Unlock(old[i]);
    FreeArrayBlock(old);
  }

  static void Insert(RuntimeArrayObject* a, int32_t i, Element v) {
    if (!a) {
      RaiseNilObjectException();
      return;
    }
    int32_t const ub = Ubound(a);
    if (i < 0 || i > ub + 1) {
      RaiseOutOfBoundsException();
      return;
    }
    Element* e = Elements(a);
    if ((int64_t(ub) + 2) * kSize > a->bufferSize) {
      int64_t const size = int64_t(a->bufferSize) + int64_t(a->growthStep) * kSize;
      if (size > kMaxArrayBlock) {
        RaiseOutOfBoundsException();
        return;
      }
      Element* fresh = reinterpret_cast<Element*>(NewArrayBlock(size));
      if (!fresh) {
        RaiseOutOfMemoryException();
        return;
      }
      CopyElements(fresh, e, i);
      CopyElements(fresh + i + 1, e + i, ub - i + 1);
      FreeArrayBlock(e);
      e = fresh;
      a->buffer = fresh;
      a->bufferSize = int32_t(size);
      if (a->growthStep < kArrayMaxGrowthStep) a->growthStep *= 2;
    } else if (ub - i + 1 > 0) {
      memmove(e + i + 1, e + i, size_t(ub - i + 1) * kSize);
    }
    Ubound(a) = ub + 1;
    e[i] = v;
    Kind::Lock(v);
  }

  static void Remove(RuntimeArrayObject* a, int32_t i) {
    if (!a || i < 0 || i > Ubound(a)) {
      RaiseOutOfBoundsException();
      return;
    }
    int32_t const ub = Ubound(a);
    int64_t const size = int64_t(ub) * kSize;   // exactly the remaining elements; 0 is a block too
    Element* fresh = reinterpret_cast<Element*>(NewArrayBlock(size));
    if (!fresh) {
      RaiseOutOfMemoryException();
      return;
    }
    Element* old = Elements(a);
    Element removed = old[i];
    CopyElements(fresh, old, i);
    CopyElements(fresh + i, old + i + 1, ub - i);
    a->buffer = fresh;
    a->bufferSize = int32_t(size);
    a->growthStep = kArrayInitialGrowthStep;
    Ubound(a) = ub - 1;
    FreeArrayBlock(old);
    Kind::Unlock(removed);
  }

  // Three-way partition around a copy of the middle element: less in lo .. k - 1, equal in
  // k .. j, greater in j + 1 .. hi. The smaller side recurses and the larger one loops, so
  // crafted input cannot make the recursion n deep.
  static void QuickSort(Element* e, int32_t lo, int32_t hi) {
    while (lo < hi) {
      Element const pivot = e[(lo + hi) / 2];
      int32_t i = lo, k = lo, j = hi;
      while (i <= j) {
        if (!Kind::Greater(e[j], pivot)) {
          SwapElements(e + i, e + j);
          if (Kind::Less(e[i], pivot)) {
            SwapElements(e + k, e + i);
            k++;
          }
          i++;
        } else {
          j--;
        }
      }
      if (k - lo < hi - j) {
        QuickSort(e, lo, k - 1);
        lo = j + 1;
      } else {
        QuickSort(e, j + 1, hi);
        hi = k - 1;
      }
    }
  }
  static void Sort(RuntimeArrayObject* a) {
    if (!a || !a->buffer || Ubound(a) < 0) return;
    QuickSort(Elements(a), 0, Ubound(a));
  }

  static int32_t IndexOf(RuntimeArrayObject* a, Element v, int32_t start) {
    if (!a || !a->buffer || Ubound(a) < 0) return -1;
    int32_t const ub = Ubound(a);
    if (start < 0 || start > ub) {
      RaiseOutOfBoundsException();
      return -1;
    }
    Element const* e = Elements(a);
    for (int32_t i = start; i <= ub; i++)
      if (Kind::Equal(e[i], v)) return i;
    return -1;
  }

  // Several dimensions: indices and bounds come as one int32 each.

  static Element Get(RuntimeArrayObject* a, ...) {
    va_list args;
    va_start(args, a);
    int32_t const p = CheckedPosition(a, args);
    va_end(args);
    if (__builtin_expect(p < 0, 0)) return RaiseElementOutOfBounds<Element>();
    return Fetch(Elements(a) + p);
  }
  static Element GetFast(RuntimeArrayObject* a, ...) {
    va_list args;
    va_start(args, a);
    int32_t const p = Position(a, args);
    va_end(args);
    return Fetch(Elements(a) + p);
  }
  static void Set(RuntimeArrayObject* a, ...) {
    va_list args;
    va_start(args, a);
    Element const v = TakeValue(args);
    int32_t const p = CheckedPosition(a, args);
    va_end(args);
    if (__builtin_expect(p < 0, 0)) return RaiseElementOutOfBounds<void>();
    Store(Elements(a) + p, v);
  }
  static void SetFast(RuntimeArrayObject* a, ...) {
    va_list args;
    va_start(args, a);
    Element const v = TakeValue(args);
    int32_t const p = Position(a, args);
    va_end(args);
    Store(Elements(a) + p, v);
  }

  static void Redim(RuntimeArrayObject* a, ...) {
    int32_t const dimensions = a->dimensionCount;
    int32_t inlineWords[2 * kInlineDimensions] = {};
    int32_t* words = inlineWords;
    if (dimensions > kInlineDimensions) {
      words = reinterpret_cast<int32_t*>(NewArrayBlock(int64_t(dimensions) * 2 * 4));
      if (!words) {
        RaiseOutOfMemoryException();
        return;
      }
    }
    va_list args;
    va_start(args, a);
    for (int32_t d = 0; d < dimensions; d++) words[d] = va_arg(args, int32_t);
    va_end(args);
    RedimTo(a, words, words + dimensions);
    if (words != inlineWords) FreeArrayBlock(words);
  }

  // Keeps every element whose indices all fit the new bounds at those same indices.
  static void RedimTo(RuntimeArrayObject* a, int32_t const* newBounds, int32_t* index) {
    int32_t const dimensions = a->dimensionCount;
    int64_t const count = CountElements(newBounds, dimensions, kSize);
    if (count < 0) {
      RaiseOutOfBoundsException();
      return;
    }
    Element* fresh = nullptr;
    if (count > 0) {
      fresh = reinterpret_cast<Element*>(NewArrayBlock(count * kSize));
      if (!fresh) {
        RaiseOutOfMemoryException();
        return;
      }
      memset(fresh, 0, size_t(count) * kSize);
    }
    Element* old = Elements(a);
    int32_t* oldBounds = ArrayUpperBounds(a);
    int64_t const oldCount = old ? CountElements(oldBounds, dimensions, kSize) : 0;
    for (int32_t d = 0; d < dimensions; d++) index[d] = 0;
    for (int64_t p = 0; p < oldCount; p++) {
      bool kept = true;
      int64_t q = 0, stride = 1;
      for (int32_t d = 0; d < dimensions && kept; d++) {
        kept = index[d] <= newBounds[d];
        q += index[d] * stride;
        stride *= int64_t(newBounds[d]) + 1;
      }
      if (kept) {
        fresh[q] = old[p];
        old[p] = Element();   // moved: the old buffer no longer holds its reference
      }
      for (int32_t d = 0; d < dimensions; d++) {
        if (++index[d] <= oldBounds[d]) break;
        index[d] = 0;
      }
    }
    a->buffer = fresh;
    a->bufferSize = int32_t(count * kSize);
    a->growthStep = kArrayInitialGrowthStep;
    for (int32_t d = 0; d < dimensions; d++) oldBounds[d] = newBounds[d];
    if constexpr (Kind::kCounted)
      for (int64_t p = 0; p < oldCount; p++) Kind::Unlock(old[p]);
    FreeArrayBlock(old);
  }

  // Every table.

  static void Shuffle(RuntimeArrayObject* a) {
    if (!a || !a->buffer || Ubound(a) < 1) return;
    int64_t const n = CountElements(ArrayUpperBounds(a), a->dimensionCount, kSize);
    Element* e = Elements(a);
    for (int64_t i = n - 1; i >= 1; i--) {
      int64_t const j = int64_t(rnd() * double(i + 1));
      SwapElements(e + i, e + j);
    }
  }

  static void ArrayDestructor(RuntimeArrayObject* a) {
    if (!a->buffer) return;
    Element* old = Elements(a);
    int32_t* bounds = ArrayUpperBounds(a);
    int64_t const count = CountElements(bounds, a->dimensionCount, kSize);
    a->buffer = nullptr;
    a->bufferSize = 0;
    for (int32_t d = 0; d < a->dimensionCount; d++) bounds[d] = -1;
    if constexpr (Kind::kCounted)
      for (int64_t p = 0; p < count; p++) Kind::Unlock(old[p]);
    FreeArrayBlock(old);
  }

  typedef void (*SortFunction)(RuntimeArrayObject*);
  static constexpr SortFunction SortSlot() {
    if constexpr (Kind::kSortable)
      return Sort;
    else
      return nullptr;
  }
};

// The compiler calls no member but Shuffle (and Ubound) of a multi-dimensional array, so those
// tables leave the one-dimensional operations nil.
template <class Kind>
ArrayMethodTable const ArrayOf<Kind>::LinearMethods = {{
    SLOT(GetLinear), SLOT(SetLinear), SLOT(GetFastLinear), SLOT(SetFastLinear), SLOT(RedimLinear),
    SLOT(Insert), SLOT(Remove), SLOT(SortSlot()), SLOT(IndexOf), SLOT(Shuffle), SLOT(ArrayUbound),
    SLOT(Kind::kLockSlot), SLOT(Kind::kUnlockSlot), SLOT(ArrayDestructor),
}};

template <class Kind>
ArrayMethodTable const ArrayOf<Kind>::Methods = {{
    SLOT(Get), SLOT(Set), SLOT(GetFast), SLOT(SetFast), SLOT(Redim),
    nullptr, nullptr, nullptr, nullptr, SLOT(Shuffle), SLOT(ArrayUbound),
    SLOT(Kind::kLockSlot), SLOT(Kind::kUnlockSlot), SLOT(ArrayDestructor),
}};

#define ARRAY_ELEMENT_KIND(name, code, type) typedef ArrayOf<name##Elements> ArrayOf##name;
#include "runtime/ArrayElementKinds.def"
#undef ARRAY_ELEMENT_KIND

// ---- Entry points -------------------------------------------------------------------------------

ArrayMethodTable const* ChooseMethodTable(int32_t dimensions, int32_t elementCode) {
  switch (elementCode) {
#define ARRAY_ELEMENT_KIND(name, code, type) \
  case code:                                 \
    return dimensions == 1 ? &ArrayOf##name::LinearMethods : &ArrayOf##name::Methods;
#include "runtime/ArrayElementKinds.def"
#undef ARRAY_ELEMENT_KIND
  }
  return nullptr;
}

int32_t ElementSize(int32_t elementCode) {
  switch (elementCode) {
#define ARRAY_ELEMENT_KIND(name, code, type) \
  case code:                                 \
    return int32_t(sizeof(type));
#include "runtime/ArrayElementKinds.def"
#undef ARRAY_ELEMENT_KIND
  }
  return 4;
}

RuntimeArrayObject* CreateArray(int32_t dimensions, int32_t elementCode, ...) {
  ArrayMethodTable const* table = ChooseMethodTable(dimensions, elementCode);
  int64_t const recordSize = kRuntimeArrayHeaderSize + 4 * int64_t(dimensions) + 4;   // bounds, phase
  // Without a table every later slot call would read near address 0; without a dimension the
  // first bound lies outside the record.
  if (!table || dimensions < 1 || recordSize > kMaxArrayBlock) {
    RaiseOutOfBoundsException();
    return nullptr;
  }
  RuntimeArrayObject* a = reinterpret_cast<RuntimeArrayObject*>(NewArrayBlock(recordSize));
  if (!a) {
    RaiseOutOfMemoryException();
    return nullptr;
  }
  a->referenceCount = 1;
  a->methods = table;
  a->buffer = nullptr;
  a->dimensionCount = dimensions;
  a->bufferSize = 0;
  a->growthStep = kArrayInitialGrowthStep;
  int32_t* bounds = ArrayUpperBounds(a);
  va_list args;
  va_start(args, elementCode);
  for (int32_t d = 0; d < dimensions; d++) bounds[d] = va_arg(args, int32_t);
  va_end(args);
  PhaseOf(a) = kArrayAlive;
  int32_t const size = ElementSize(elementCode);
  int64_t const count = CountElements(bounds, dimensions, size);
  if (count < 0) {
    FreeArrayBlock(a);
    RaiseOutOfBoundsException();
    return nullptr;
  }
  if (count > 0) {
    char* buffer = NewArrayBlock(count * size);
    if (!buffer) {
      FreeArrayBlock(a);
      RaiseOutOfMemoryException();
      return nullptr;
    }
    memset(buffer, 0, size_t(count * size));
    a->buffer = buffer;
    a->bufferSize = int32_t(count * size);
  }
  sLiveArrays++;
  return a;
}

static int32_t CallArrayUbound(RuntimeArrayObject* a, int32_t dimension) {
  typedef int32_t (*UboundSlot)(RuntimeArrayObject*, int32_t);
  return reinterpret_cast<UboundSlot>(const_cast<void*>(a->methods->slots[kArraySlotArrayUbound]))(a, dimension);
}

int32_t RuntimeUBound(RuntimeArrayObject* a) {
  if (!a) {
    RaiseNilObjectException();
    return 0;
  }
  return CallArrayUbound(a, 1);
}

int32_t RuntimeUBound2Param(RuntimeArrayObject* a, int32_t dimension) {
  if (!a) {
    RaiseNilObjectException();
    return -1;
  }
  return CallArrayUbound(a, dimension);
}

// A count of 0 is only ever seen while the array is being disposed: a lock then is an element's
// destructor taking the array back, which keeps it.
void RuntimeLockArray(RuntimeArrayObject* a) {
  if (a) a->referenceCount++;
}

void RuntimeUnlockArray(RuntimeArrayObject* a) {
  if (a && a->referenceCount > 0 && --a->referenceCount == 0) DisposeArray(a);
}

void RuntimeLockUnlockArrays(RuntimeArrayObject* newValue, RuntimeArrayObject* oldValue) {
  if (newValue == oldValue) return;
  RuntimeLockArray(newValue);
  RuntimeUnlockArray(oldValue);
}

void DisposeArray(RuntimeArrayObject* a) {
  // Back at 0 while its own elements go: the disposal under way decides when they are gone.
  if (!a || PhaseOf(a) == kArrayDisposing) return;
  typedef void (*DestructorSlot)(RuntimeArrayObject*);
  void const* destructor = a->methods->slots[kArraySlotArrayDestructor];
  if (destructor) {
    PhaseOf(a) = kArrayDisposing;
    // Disposing: release the elements; again while elements stored during the release (by a
    // destructor that took and let go of the array) would go with the record.
    do reinterpret_cast<DestructorSlot>(const_cast<void*>(destructor))(a);
    while (a->buffer && a->referenceCount == 0);
    // Alive again, empty (the destructor left every dimension at -1). Kept by an element's
    // destructor: it lives on and goes when its count comes to 0 again. Not kept: freed below.
    PhaseOf(a) = kArrayAlive;
    if (a->referenceCount > 0) return;
  }
  // The monitor hears of the record after it is freed, so it is told a number, not a record.
  ArrayDestructionMonitor const monitor = sArrayDestructionMonitor;
  sLiveArrays--;
  if (!monitor) {
    FreeArrayBlock(a);
    return;
  }
  uintptr_t const address = reinterpret_cast<uintptr_t>(a);
  FreeArrayBlock(reinterpret_cast<void*>(address));
  monitor(address);
}

void SetArrayDestructionMonitor(ArrayDestructionMonitor monitor) { sArrayDestructionMonitor = monitor; }
ArrayDestructionMonitor GetArrayDestructionMonitor() { return sArrayDestructionMonitor; }
int32_t CountLiveArrays() { return sLiveArrays; }
