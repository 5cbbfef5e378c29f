#ifndef RUNTIME_RUNTIMEARRAYFOUNDATION_H
#define RUNTIME_RUNTIMEARRAYFOUNDATION_H

// Script arrays: a counted record with its bounds and one element buffer in column-major order
// (the first index varies fastest). Generated code makes an array through CreateArray and then
// reaches every operation through the record's method table, one of ten fixed tables chosen by
// element kind and by whether the array has one dimension (tables whose routines take exactly one
// index) or several (variadic indices).

#include <stddef.h>
#include <stdint.h>

#include "runtime/RuntimeExport.h"

struct stringStorage;
struct RuntimeObject;

enum ArrayElementCode : int32_t {
#define ARRAY_ELEMENT_KIND(name, code, type) kArrayOf##name = code,
#include "runtime/ArrayElementKinds.def"
#undef ARRAY_ELEMENT_KIND
};

enum ArrayMethodSlot : int32_t {
#define ARRAY_METHOD_SLOT(name, arguments, result) kArraySlot##name,
#include "runtime/ArrayMethodSlots.def"
#undef ARRAY_METHOD_SLOT
  kArrayMethodSlotCount
};

// Slots that the compiler never calls for the table's kind and shape are nil.
struct ArrayMethodTable {
  void const* slots[kArrayMethodSlotCount];
};

struct RuntimeArrayObject {
  int32_t referenceCount;            // 1 at creation
  ArrayMethodTable const* methods;   // generated code reads this word at +4
  void* buffer;                      // nil when the array holds no storage
  int32_t dimensionCount;
  int32_t bufferSize;                // bytes; a one-dimensional buffer may hold spare room
  int32_t growthStep;                // elements added by the next growing Insert
  // dimensionCount upper bounds follow, first dimension first; -1 is an empty dimension; then one
  // word of the runtime's own
};

constexpr int32_t kRuntimeArrayHeaderSize = 24;
constexpr int32_t kArrayInitialGrowthStep = 16;
constexpr int32_t kArrayMaxGrowthStep = 0x20000;   // the step doubles only while below this

static_assert(sizeof(RuntimeArrayObject) == kRuntimeArrayHeaderSize, "array header size");
static_assert(offsetof(RuntimeArrayObject, methods) == 4 && offsetof(RuntimeArrayObject, buffer) == 8,
              "array header offsets");
static_assert(offsetof(RuntimeArrayObject, bufferSize) == 16 &&
                  offsetof(RuntimeArrayObject, growthStep) == 20,
              "array header offsets");
static_assert(sizeof(ArrayMethodTable) == 14 * 4, "fourteen slots");

inline int32_t* ArrayUpperBounds(RuntimeArrayObject* a) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(a) + kRuntimeArrayHeaderSize);
}

// Told after the record is freed, so it gets the address as a number, never a record to read.
typedef void (*ArrayDestructionMonitor)(uintptr_t freedArray);

// CreateArray(dimensions, element code, one upper bound per dimension): link name
// "RuntimeCreateArray". A new array with count 1 and every element 0, 0.0 or nil. Nil after an
// exception: OutOfMemoryException when memory runs out, OutOfBoundsException for a bound below
// -1, a buffer beyond 2^31 - 1 bytes, a negative dimension count or an unknown element code.
VQ_RUNTIME_EXPORT RuntimeArrayObject* CreateArray(int32_t dimensions, int32_t elementCode, ...);
// Nil for a code outside 0-4; one dimension picks the kind's one-index table.
VQ_RUNTIME_EXPORT ArrayMethodTable const* ChooseMethodTable(int32_t dimensions, int32_t elementCode);
VQ_RUNTIME_EXPORT int32_t ElementSize(int32_t elementCode);

// "RuntimeUbound": dimension 1; a nil array raises NilObjectException and gives 0.
VQ_RUNTIME_EXPORT int32_t RuntimeUBound(RuntimeArrayObject* a);
// "RuntimeUbound2Param": as slot ArrayUbound; a nil array raises NilObjectException and gives -1.
VQ_RUNTIME_EXPORT int32_t RuntimeUBound2Param(RuntimeArrayObject* a, int32_t dimension);

VQ_RUNTIME_EXPORT void RuntimeLockArray(RuntimeArrayObject* a);
VQ_RUNTIME_EXPORT void RuntimeUnlockArray(RuntimeArrayObject* a);   // disposes at count 0
VQ_RUNTIME_EXPORT void RuntimeLockUnlockArrays(RuntimeArrayObject* newValue,
                                               RuntimeArrayObject* oldValue);

// Releases the elements, the buffer and the record, then tells the monitor the freed address. An
// element's destructor that locks the array keeps it: it is left empty and freed when its count
// comes to 0 again; a release back to 0 while the elements go starts no second disposal.
VQ_RUNTIME_EXPORT void DisposeArray(RuntimeArrayObject* a);
VQ_RUNTIME_EXPORT void SetArrayDestructionMonitor(ArrayDestructionMonitor monitor);
VQ_RUNTIME_EXPORT ArrayDestructionMonitor GetArrayDestructionMonitor();

#endif
