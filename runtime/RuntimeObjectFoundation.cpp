#include "runtime/RuntimeObjectFoundation.h"

#include <string.h>

#include <new>

#include "foundation/Refusal.h"
#include "foundation/utility.h"
#include "runtime/RuntimeExceptionFoundation.h"

// Process-wide and without locks: runs happen on the host's thread, one at a time.
static RuntimeObject* sActiveObjectList;
static int32_t sCurrentObjectCount;
static RuntimeClass* sActiveClassList;
static RuntimeObjectFunction sObjectDestructionMonitor;
// The condemned objects that wait for the destruction under way, newest last.
static RuntimeObject** sCondemned;
static uint32_t sCondemnedCount;
static uint32_t sCondemnedCapacity;
static bool sDestroyerBusy;
static uint32_t sKeptObjectsFinalized;
static RuntimeObjectEra* sInnermostEra;
// The objects whose era closed, linked as the live list is: off the exported list, still reachable
// (the leak checkers see them as what they are, left alive, not lost).
static RuntimeObject* sLeftObjects;

// Array new of a size that does not fit a 32-bit int would throw even in its nothrow form.
constexpr int64_t kMaxBlockSize = 0x7FFFFFFF;

static char* NewBlock(int64_t size) {
  if (size < 0 || size > kMaxBlockSize) return nullptr;
  return new (std::nothrow) char[static_cast<size_t>(size)];
}

RuntimeClass* RuntimeMakeClass(RuntimeClass* superclass, int32_t methodCount, int32_t interfaceCount,
                               int32_t eventCount, int32_t staticSlotCount, int32_t propertyCount) {
  int64_t size = -1;
  if (methodCount >= 0 && interfaceCount >= 0 && eventCount >= 0 && staticSlotCount >= 0 &&
      propertyCount >= 0) {
    size = kRuntimeClassFixedSize + int64_t(sizeof(InterfaceEntry)) * interfaceCount +
           int64_t(sizeof(VtableEntry)) * (int64_t(methodCount) + eventCount) +
           int64_t(sizeof(StaticSlotEntry)) * staticSlotCount +
           int64_t(sizeof(PropertyTableEntry)) * propertyCount;
  }
  char* block = NewBlock(size);
  // Tested before anything is linked: a failed record must not join the class chain.
  if (!block) return nullptr;
  memset(block, 0, static_cast<size_t>(size));

  RuntimeClass* c = reinterpret_cast<RuntimeClass*>(block);
  c->interfaceCount = interfaceCount;
  c->methodCount = methodCount;
  c->eventCount = eventCount;
  c->staticSlotCount = staticSlotCount;
  c->propertyCount = propertyCount;
  c->methods = reinterpret_cast<VtableEntry*>(RuntimeClassInterfaces(c) + interfaceCount);
  c->events = c->methods + methodCount;
  c->staticSlots = reinterpret_cast<StaticSlotEntry*>(c->events + eventCount);
  c->properties = reinterpret_cast<PropertyTableEntry*>(c->staticSlots + staticSlotCount);

  if (superclass) {
    // Each table from the superclass's own table address: its interface count moves them. A
    // subclass that claims fewer entries than its superclass gets only what fits.
    auto fit = [](int32_t inherited, int32_t room) { return inherited < room ? inherited : room; };
    memcpy(c->methods, superclass->methods,
           sizeof(VtableEntry) * fit(superclass->methodCount, methodCount));
    memcpy(RuntimeClassInterfaces(c), RuntimeClassInterfaces(superclass),
           sizeof(InterfaceEntry) * fit(superclass->interfaceCount, interfaceCount));
    memcpy(c->events, superclass->events,
           sizeof(VtableEntry) * fit(superclass->eventCount, eventCount));
    memcpy(c->staticSlots, superclass->staticSlots,
           sizeof(StaticSlotEntry) * fit(superclass->staticSlotCount, staticSlotCount));
    memcpy(c->properties, superclass->properties,
           sizeof(PropertyTableEntry) * fit(superclass->propertyCount, propertyCount));
  }
  c->superclass = superclass;
  c->nextClass = sActiveClassList;
  sActiveClassList = c;
  return c;
}

RuntimeClass* RuntimeNewClass(RuntimeClass* superclass, int32_t methodCount, int32_t interfaceCount,
                              int32_t eventCount, int32_t staticSlotCount, int32_t propertyCount) {
  RuntimeClass* c = RuntimeMakeClass(superclass, methodCount, interfaceCount, eventCount, staticSlotCount,
                                     propertyCount);
  if (!c) RaiseNilObjectException();
  return c;
}

void RuntimeUnlinkClass(RuntimeClass* c) {
  // Records leave newest first as a rule, so the walk is short: it passes only records made later.
  for (RuntimeClass** link = &sActiveClassList; c && *link; link = &(*link)->nextClass) {
    if (*link == c) {
      *link = c->nextClass;
      c->nextClass = nullptr;
      return;
    }
  }
}

VtableEntry* RuntimeNewVtable(int32_t slotCount) {
  VtableEntry* table = nullptr;
  if (slotCount >= 0 && int64_t(slotCount) * int64_t(sizeof(VtableEntry)) <= kMaxBlockSize)
    table = new (std::nothrow) VtableEntry[static_cast<size_t>(slotCount)];
  if (!table) RaiseNilObjectException();
  return table;
}

static void AddObjectToList(RuntimeObject* o) {
  o->previousObject = nullptr;
  o->nextObject = sActiveObjectList;
  if (sActiveObjectList) sActiveObjectList->previousObject = o;
  sActiveObjectList = o;
}

static void RemoveObjectFromList(RuntimeObject* o) {
  // The boundary of an open era moves to the next older object: the era's own objects stay the
  // ones before it. (An object its era left behind is no boundary.)
  for (RuntimeObjectEra* era = sInnermostEra; era; era = era->outer)
    if (era->boundary == o) era->boundary = o->nextObject;
  if (o->previousObject)
    o->previousObject->nextObject = o->nextObject;
  else if (sActiveObjectList == o)
    sActiveObjectList = o->nextObject;
  else if (sLeftObjects == o)
    sLeftObjects = o->nextObject;
  if (o->nextObject) o->nextObject->previousObject = o->previousObject;
  o->previousObject = o->nextObject = nullptr;
}

void RuntimeOpenObjectEra(RuntimeObjectEra* era) {
  era->boundary = sActiveObjectList;
  era->outer = sInnermostEra;
  sInnermostEra = era;
}

void RuntimeCloseObjectEra(RuntimeObjectEra* era) {
  if (!era || era != sInnermostEra) return;
  sInnermostEra = era->outer;
  RuntimeObject* first = sActiveObjectList;
  if (first == era->boundary) return;
  // The era's objects are the head of the list: they move to the left objects in one cut.
  RuntimeObject* last = first;
  while (last->nextObject != era->boundary) last = last->nextObject;
  sActiveObjectList = era->boundary;
  if (era->boundary) era->boundary->previousObject = nullptr;
  last->nextObject = sLeftObjects;
  if (sLeftObjects) sLeftObjects->previousObject = last;
  sLeftObjects = first;
}

// Where an object is on its way out. The word sits behind the instance fields, in the object's own
// block, so every test of it is a load and not a search; generated code never sees it.
enum ObjectPhase : int32_t {
  kObjectAlive = 0,
  kObjectInDestructors,   // count 0 on entry; locks count (a destructor may keep the object)
  kObjectDestructed,      // its destructors ran and took it back: at 0 again it is only finalized
  kObjectCondemned,       // queued or being finalized: locks and unlocks change nothing
};

// In 32 bits: an instance size is at most INT32_MAX, so neither sum wraps, and a block whose size
// passes kMaxBlockSize is never made.
static uint32_t PhaseOffset(RuntimeClass const* c) { return (uint32_t(c->instanceSize) + 3u) & ~3u; }
static uint32_t BlockSize(RuntimeClass const* c) { return PhaseOffset(c) + uint32_t(sizeof(int32_t)); }
static int32_t& PhaseOf(RuntimeObject* o) {
  return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(o) + PhaseOffset(o->objectClass));
}

// Root class first, the object's own class last.
static void InitNewObject(RuntimeClass* c, RuntimeObject* o) {
  if (!c) return;
  InitNewObject(c->superclass, o);
  if (c->initializer) c->initializer(o);
}

static bool HasInitializer(RuntimeClass const* c) {
  for (; c; c = c->superclass)
    if (c->initializer) return true;
  return false;
}

// Objects hold a few fields as a rule: word stores cost less than the call for those.
constexpr uint32_t kInlineZeroBytes = 64;

static void ZeroWords(char* p, uint32_t bytes) {
  if (bytes > kInlineZeroBytes) {
    memset(p, 0, bytes);
    return;
  }
  uint32_t* word = reinterpret_cast<uint32_t*>(p);
  // Kept a loop of stores: a distributed loop would be the call again.
  for (uint32_t i = 0; i < bytes / 4; ++i) {
    word[i] = 0;
    __asm__ volatile("" ::"r"(word) : "memory");
  }
}

static void DestroyUnmadeObject(RuntimeObject* o);

// The object with its header set and every field zero, before any initializer; nil when the heap
// refuses.
__attribute__((always_inline)) static inline RuntimeObject* AllocateObject(RuntimeClass* c) {
  // A record whose instance size cannot hold the header would have it written past its block.
  // Objects come and go with every New, so they come from the small-block pools, which hand a
  // freed block back without the heap's bookkeeping; the destruction gives the same size back.
  uint32_t const size = c && c->instanceSize >= kRuntimeObjectHeaderSize ? BlockSize(c) : 0;
  char* block = size != 0 && size <= kMaxBlockSize ? OSalloclen(static_cast<int>(size), kMemFullDefault)
                                                   : nullptr;
  if (!block) return nullptr;
  sCurrentObjectCount++;
  // The fields and the phase word (alive) start at zero; every header word is written below.
  ZeroWords(block + kRuntimeObjectHeaderSize, size - kRuntimeObjectHeaderSize);
  RuntimeObject* o = reinterpret_cast<RuntimeObject*>(block);
  AddObjectToList(o);
  o->objectClass = c;
  o->methodTable = c->methods;
  o->eventTable = c->events;
  o->referenceCount = 1;
  return o;
}

RuntimeObject* RuntimeMakeObject(RuntimeClass* c) {
  RuntimeObject* o = AllocateObject(c);
  if (o) InitNewObject(c, o);
  return o;
}

// Generated code's New. Reads its own return address before and after the initializers, as the
// frame walk may replace it.
__attribute__((no_sanitize("address"))) RuntimeObject* RuntimeNewObject(RuntimeClass* c) {
  RuntimeObject* o = AllocateObject(c);
  if (!o) {
    RaiseNilObjectException();
    return nullptr;
  }
  // Without an initializer nothing can raise before the object is handed over.
  if (!HasInitializer(c)) return o;
  // A raise out of an initializer (a field array that cannot be made) goes to a handler of the
  // code that asked for the object: by the time the initializers return, the walk has made this
  // call return to that handler's resume point, and the caller never receives the object.
  uintptr_t const volatile* returnSlot =
      reinterpret_cast<uintptr_t const volatile*>(__builtin_frame_address(0)) + 1;
  uintptr_t const returnAddress = *returnSlot;
  InitNewObject(c, o);
  if (*returnSlot != returnAddress) {
    DestroyUnmadeObject(o);
    return nullptr;
  }
  return o;
}

__attribute__((always_inline)) static inline void Destroy1Instance(RuntimeObject* o) {
  for (RuntimeClass* c = o->objectClass; c; c = c->superclass)
    if (c->finalizer) c->finalizer(o);
  if (sObjectDestructionMonitor) sObjectDestructionMonitor(o);
  if (o->eventTable && o->eventTable != o->objectClass->events) delete[] o->eventTable;
  RemoveObjectFromList(o);
  OSfreelen(reinterpret_cast<char*>(o), static_cast<int>(BlockSize(o->objectClass)));
  sCurrentObjectCount--;
}

// Out of line, so that the growth stays out of the destruction's own frame. False when the heap
// refused the larger queue (the queue stays as it was).
__attribute__((noinline)) static bool GrowCondemned() {
  constexpr uint32_t kFirstCapacity = 64;
  uint32_t const capacity = sCondemnedCapacity ? sCondemnedCapacity * 2 : kFirstCapacity;
  if (capacity <= sCondemnedCapacity || capacity > UINT32_MAX / sizeof(RuntimeObject*)) return false;
  RuntimeObject** grown = NewNotedArray<RuntimeObject*>(capacity);
  if (!grown) return false;
  if (sCondemnedCount) memcpy(grown, sCondemned, sCondemnedCount * sizeof(RuntimeObject*));
  delete[] sCondemned;
  sCondemned = grown;
  sCondemnedCapacity = capacity;
  return true;
}

// Finalizes and frees a condemned object, and every object its finalizers condemn in turn.
// Inline in the destruction, whose every object but the first only joins the queue.
__attribute__((always_inline)) static inline void FinalizeCondemned(RuntimeObject* o) {
  if (sDestroyerBusy) {
    // Started from inside another destruction (a finalizer released the last reference to a
    // field's object): finalizing it now would run inside a half-finalized object. Refused a
    // place in the queue, it stays as a cycle would: alive, condemned, counted by the leak check.
    if (sCondemnedCount < sCondemnedCapacity || GrowCondemned()) sCondemned[sCondemnedCount++] = o;
    return;
  }
  sDestroyerBusy = true;
  for (;;) {
    Destroy1Instance(o);
    if (sCondemnedCount == 0) break;
    o = sCondemned[--sCondemnedCount];
  }
  sDestroyerBusy = false;
}

// Out of line, so the count changes that generated code makes on every object reference stay leaf
// routines.
__attribute__((noinline)) static void DestroyInstance(RuntimeObject* o) {
  int32_t& phase = PhaseOf(o);
  // Back at 0 inside its own destructors: the destruction under way decides when they return.
  if (phase == kObjectInDestructors) return;
  if (phase != kObjectDestructed) {
    // Destructors run at once, even when the rest of the destruction waits in the queue.
    phase = kObjectInDestructors;
    for (RuntimeClass* c = o->objectClass; c; c = c->superclass)
      if (c->destructor) c->destructor(o);
    if (o->referenceCount > 0) {
      // A destructor made it reachable again: it lives on, and its destructors have had their turn.
      phase = kObjectDestructed;
      return;
    }
  } else {
    sKeptObjectsFinalized++;
  }
  phase = kObjectCondemned;
  FinalizeCondemned(o);
}

// An object whose initializers raised: finalized before the exception reaches its handler, so
// the fields already made are released; no constructor ran, so no destructor runs.
static void DestroyUnmadeObject(RuntimeObject* o) {
  o->referenceCount = 0;
  PhaseOf(o) = kObjectCondemned;
  FinalizeCondemned(o);
}

// The exported entry points are built on these, which the compiler can inline into each other.
static inline void LockObject(RuntimeObject* o) {
  // A count of 0 marks an object being destroyed: only its destructors may take it back.
  if (o && (o->referenceCount != 0 || PhaseOf(o) == kObjectInDestructors)) o->referenceCount++;
}

static inline void UnlockObject(RuntimeObject* o) {
  if (o && o->referenceCount > 0 && --o->referenceCount == 0) DestroyInstance(o);
}

void RuntimeLockObject(RuntimeObject* o) { LockObject(o); }
void RuntimeUnlockObject(RuntimeObject* o) { UnlockObject(o); }

void RuntimeLockUnlockObjects(RuntimeObject* newValue, RuntimeObject* oldValue) {
  if (newValue == oldValue) return;
  LockObject(newValue);
  UnlockObject(oldValue);
}

int32_t RuntimeObjectIsa(RuntimeObject* o, RuntimeClass* c) {
  if (!o) return 0;
  if (!c) return 1;
  RuntimeClass* own = o->objectClass;
  if (c->isInterface) {
    // The record holds copies of its superclass's entries, so its own list is the whole answer.
    InterfaceEntry* entries = RuntimeClassInterfaces(own);
    for (int32_t i = 0; i < own->interfaceCount; i++)
      if (entries[i].interfaceClass == c) return 1;
    return 0;
  }
  for (RuntimeClass* k = own; k; k = k->superclass)
    if (k == c) return 1;
  return 0;
}

RuntimeObject* RuntimeCheckCast(RuntimeObject* o, RuntimeClass* c) {
  if (!o) return nullptr;
  // The caller unlocks its result later, so a cast to no class in particular adds the reference
  // as well.
  if (!c || RuntimeObjectIsa(o, c)) {
    LockObject(o);
    return o;
  }
  RaiseIllegalCastException();
  return nullptr;
}

VtableEntry* RuntimeLookupInterfaceVtable(RuntimeObject* o, RuntimeClass* i) {
  if (!o || !i) {
    RaiseNilObjectException();
    return nullptr;
  }
  if (i->isInterface) {
    RuntimeClass* own = o->objectClass;
    InterfaceEntry* entries = RuntimeClassInterfaces(own);
    for (int32_t k = 0; k < own->interfaceCount; k++)
      if (entries[k].interfaceClass == i) return entries[k].methods;
  }
  RaiseIllegalCastException();
  return nullptr;
}

RuntimeClass* RuntimeClassOf(RuntimeObject* o) { return o ? o->objectClass : nullptr; }

void SetObjectDestructionMonitor(RuntimeObjectFunction monitor) { sObjectDestructionMonitor = monitor; }
RuntimeObjectFunction GetObjectDestructionMonitor() { return sObjectDestructionMonitor; }
int32_t CountAllocatedObjects() { return sCurrentObjectCount; }
uint32_t CountKeptObjectsFinalized() { return sKeptObjectsFinalized; }
RuntimeObject* GetActiveObjectListHead() { return sActiveObjectList; }
RuntimeClass* GetClassListHead() { return sActiveClassList; }
