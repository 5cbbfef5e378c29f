#ifndef RUNTIME_RUNTIMEOBJECTFOUNDATION_H
#define RUNTIME_RUNTIMEOBJECTFOUNDATION_H

// Script objects and class records. Generated machine code reads and writes both records by fixed
// byte offsets, so every layout below is checked against those offsets at compile time.

#include <stddef.h>
#include <stdint.h>

#include "runtime/RuntimeExport.h"

struct stringStorage;
struct RuntimeObject;
struct RuntimeClass;

// Initializers, destructors, finalizers and the monitors all take the object.
typedef void (*RuntimeObjectFunction)(RuntimeObject*);

// One slot of a method, event or interface method table.
struct VtableEntry {
  void* function;        // 0: no function (an event call is skipped)
  stringStorage* name;   // the method's mangled link name
};

struct InterfaceEntry {
  RuntimeClass* interfaceClass;
  int32_t slotCount;
  VtableEntry* methods;   // from RuntimeNewVtable
};

// Zeroed and copied only; nothing in the system reads these slots.
struct StaticSlotEntry {
  uint32_t words[2];
};

// Written by the class-support code; the runtime never reads property entries.
struct PropertyTableEntry {
  stringStorage* name;
  int32_t storageOffset;   // the field's offset from the object's start (storage offset + 24)
  int32_t flags[2];        // both set to 1 by their maker
};

struct RuntimeObject {
  VtableEntry* methodTable;   // virtual call: entry at dispatch id x 8
  RuntimeClass* objectClass;
  VtableEntry* eventTable;    // the class's table unless the object was given one of its own
  int32_t referenceCount;     // 0 while the object is being destroyed, unless a destructor took it
  RuntimeObject* previousObject;
  RuntimeObject* nextObject;
  // the instance fields follow
};

constexpr int32_t kRuntimeObjectHeaderSize = 24;   // self + 24 is the first field

struct RuntimeClass {
  RuntimeClass* superclass;
  stringStorage* name;   // one reference owned by the record, written by its maker
  RuntimeClass* nextClass;   // the record made before this one
  int32_t instanceSize;      // header included
  int32_t isInterface;
  RuntimeObjectFunction initializer;
  RuntimeObjectFunction destructor;
  RuntimeObjectFunction finalizer;
  int32_t methodCount;
  VtableEntry* methods;
  int32_t eventCount;
  VtableEntry* events;
  int32_t staticSlotCount;
  StaticSlotEntry* staticSlots;
  int32_t propertyCount;
  PropertyTableEntry* properties;
  int32_t interfaceCount;
  // interfaceCount InterfaceEntry records follow inline, then the four tables
};

constexpr int32_t kRuntimeClassFixedSize = 68;

static_assert(sizeof(void*) == 4, "the records are IA-32 layouts");
static_assert(sizeof(VtableEntry) == 8 && sizeof(InterfaceEntry) == 12, "table entry sizes");
static_assert(sizeof(StaticSlotEntry) == 8 && sizeof(PropertyTableEntry) == 16, "table entry sizes");
static_assert(sizeof(RuntimeObject) == kRuntimeObjectHeaderSize, "object header size");
static_assert(offsetof(RuntimeObject, eventTable) == 8 && offsetof(RuntimeObject, referenceCount) == 12,
              "object header offsets");
static_assert(offsetof(RuntimeObject, nextObject) == 20, "object header offsets");
static_assert(sizeof(RuntimeClass) == kRuntimeClassFixedSize, "class record fixed part");
static_assert(offsetof(RuntimeClass, instanceSize) == 12 && offsetof(RuntimeClass, initializer) == 20,
              "class record offsets");
static_assert(offsetof(RuntimeClass, methodCount) == 32 && offsetof(RuntimeClass, events) == 44,
              "class record offsets");
static_assert(offsetof(RuntimeClass, properties) == 60 && offsetof(RuntimeClass, interfaceCount) == 64,
              "class record offsets");

// The interface entries that follow the fixed part of a record.
inline InterfaceEntry* RuntimeClassInterfaces(RuntimeClass* c) {
  return reinterpret_cast<InterfaceEntry*>(reinterpret_cast<char*>(c) + kRuntimeClassFixedSize);
}

// A record is one array-new block of char; whoever frees one (the engine, at the end of a run)
// takes it off the chain first (RuntimeUnlinkClass) and uses delete[] on the char pointer. Nil
// (after a NilObjectException) when memory or the counts make no block; counts include the
// inherited entries.
VQ_RUNTIME_EXPORT RuntimeClass* RuntimeNewClass(RuntimeClass* superclass, int32_t methodCount,
                                                int32_t interfaceCount, int32_t eventCount,
                                                int32_t staticSlotCount, int32_t propertyCount);
// RuntimeNewClass without the raise: nil is the only report.
VQ_RUNTIME_EXPORT RuntimeClass* RuntimeMakeClass(RuntimeClass* superclass, int32_t methodCount,
                                                 int32_t interfaceCount, int32_t eventCount,
                                                 int32_t staticSlotCount, int32_t propertyCount);
// Takes the record off the chain of class records (GetClassListHead), as its owner does before it
// frees the record, so that a walk of the chain never reads freed memory. A record not on the
// chain is left as it is.
VQ_RUNTIME_EXPORT void RuntimeUnlinkClass(RuntimeClass* c);
// n uninitialised slots, freed with delete[] on the VtableEntry pointer; nil on failure.
VQ_RUNTIME_EXPORT VtableEntry* RuntimeNewVtable(int32_t slotCount);
// One reference for the caller; nil (after a NilObjectException) on failure.
VQ_RUNTIME_EXPORT RuntimeObject* RuntimeNewObject(RuntimeClass* c);
// RuntimeNewObject without the raise, for the makers of exceptions: a raise from inside the making
// of an exception would ask for another one.
VQ_RUNTIME_EXPORT RuntimeObject* RuntimeMakeObject(RuntimeClass* c);
// The unlock that brings the count to 0 runs the destructors, most-derived first. An object that
// they made reachable again (a lock of the object while they run) lives on; it is finalized and
// freed only when its count is 0 after its destructors, and those never run a second time.
VQ_RUNTIME_EXPORT void RuntimeLockObject(RuntimeObject* o);
VQ_RUNTIME_EXPORT void RuntimeUnlockObject(RuntimeObject* o);
VQ_RUNTIME_EXPORT void RuntimeLockUnlockObjects(RuntimeObject* newValue, RuntimeObject* oldValue);
VQ_RUNTIME_EXPORT int32_t RuntimeObjectIsa(RuntimeObject* o, RuntimeClass* c);
// The object with one reference added for the caller, or nil.
VQ_RUNTIME_EXPORT RuntimeObject* RuntimeCheckCast(RuntimeObject* o, RuntimeClass* c);
VQ_RUNTIME_EXPORT VtableEntry* RuntimeLookupInterfaceVtable(RuntimeObject* o, RuntimeClass* i);
VQ_RUNTIME_EXPORT RuntimeClass* RuntimeClassOf(RuntimeObject* o);

// How many objects that their destructors had kept were finalized since the process started: an
// owner releasing everything again after a destructor stored into what it had released learns
// from it whether the last pass ended such an object (whose fields' destructors may have kept
// more), or only ran the destructors of objects that are new.
VQ_RUNTIME_EXPORT uint32_t CountKeptObjectsFinalized();

// The objects made while an era is open come before every older object on the live list (a new
// object goes to its head), so the era knows them without a search: they lie between the head
// and the newest object older than the era. An owner that frees class records at its era's end
// (the engine, at the end of a run) closes the era first: the objects made in it that are still
// alive (reference cycles, objects kept by destructors) then leave the live list, so a host
// walking it (GetActiveObjectListHead) never reaches an object whose class record is gone. They
// stay counted (CountAllocatedObjects) and linked on a list of their own, which nothing exports.
// Eras nest; the innermost closes first.
struct RuntimeObjectEra {
  RuntimeObject* boundary;   // the newest object older than the era; nil: the list's end
  RuntimeObjectEra* outer;
};
VQ_RUNTIME_EXPORT void RuntimeOpenObjectEra(RuntimeObjectEra* era);
VQ_RUNTIME_EXPORT void RuntimeCloseObjectEra(RuntimeObjectEra* era);

VQ_RUNTIME_EXPORT void SetObjectDestructionMonitor(RuntimeObjectFunction monitor);
VQ_RUNTIME_EXPORT RuntimeObjectFunction GetObjectDestructionMonitor();
VQ_RUNTIME_EXPORT int32_t CountAllocatedObjects();
VQ_RUNTIME_EXPORT RuntimeObject* GetActiveObjectListHead();
VQ_RUNTIME_EXPORT RuntimeClass* GetClassListHead();

#endif
