// Class records, objects, reference counts and the destruction order, type tests and casts.

#include <string.h>

#include "tests/runtime/RuntimeTestSupport.h"

Observed gObserved;

namespace {

using Objects = RuntimeFixture;

char* Bytes(void* p) { return static_cast<char*>(p); }

TEST_F(Objects, EmptyRootRecordIsSixtyEightZeroedBytesWithTablesBehind) {
  RuntimeClass* before = GetClassListHead();
  RuntimeClass* c = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(GetClassListHead(), c);
  EXPECT_EQ(c->nextClass, before);
  char* tables = Bytes(c) + 68;
  EXPECT_EQ(Bytes(c->methods), tables);
  EXPECT_EQ(Bytes(c->events), tables);
  EXPECT_EQ(Bytes(c->staticSlots), tables);
  EXPECT_EQ(Bytes(c->properties), tables);
  // Every other word is zero: the link at +8 and the table addresses at +36, +44, +52, +60 aside.
  for (int offset = 0; offset < 68; offset += 4) {
    if (offset == 8 || offset == 36 || offset == 44 || offset == 52 || offset == 60) continue;
    uint32_t word;
    memcpy(&word, Bytes(c) + offset, 4);
    EXPECT_EQ(word, 0u) << "offset " << offset;
  }
  RuntimeUnlinkClass(c);
  EXPECT_EQ(GetClassListHead(), before);
  delete[] Bytes(c);
}

// The owner of freed records takes them off the chain: whatever the order, the chain keeps the
// others in theirs, and a record not on it is left alone.
TEST_F(Objects, UnlinkedRecordsLeaveTheChainInAnyOrder) {
  RuntimeClass* before = GetClassListHead();
  RuntimeClass* a = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
  RuntimeClass* b = RuntimeNewClass(a, 0, 0, 0, 0, 0);
  RuntimeClass* c = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
  ASSERT_TRUE(a && b && c);
  RuntimeUnlinkClass(b);   // from the middle
  EXPECT_EQ(GetClassListHead(), c);
  EXPECT_EQ(c->nextClass, a);
  EXPECT_EQ(a->nextClass, before);
  RuntimeUnlinkClass(b);   // no longer on it
  RuntimeUnlinkClass(nullptr);
  EXPECT_EQ(c->nextClass, a);
  RuntimeUnlinkClass(c);   // the head
  EXPECT_EQ(GetClassListHead(), a);
  RuntimeUnlinkClass(a);
  EXPECT_EQ(GetClassListHead(), before);
  for (RuntimeClass* r : {a, b, c}) delete[] Bytes(r);
}

TEST_F(Objects, TablesFollowTheInterfaceEntriesInOrder) {
  // methods 3, interfaces 2, events 1, static slots 2, properties 1
  RuntimeClass* c = records.Make(nullptr, 3, 2, 1, 2, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Bytes(c->methods), Bytes(c) + 68 + 24);
  EXPECT_EQ(Bytes(c->events), Bytes(c) + 68 + 24 + 24);
  EXPECT_EQ(Bytes(c->staticSlots), Bytes(c) + 68 + 24 + 24 + 8);
  EXPECT_EQ(Bytes(c->properties), Bytes(c) + 68 + 24 + 24 + 8 + 16);
  EXPECT_EQ(c->methodCount, 3);
  EXPECT_EQ(c->interfaceCount, 2);
  EXPECT_EQ(c->eventCount, 1);
  EXPECT_EQ(c->staticSlotCount, 2);
  EXPECT_EQ(c->propertyCount, 1);
  // The whole 68 + 24 + 24 + 8 + 16 + 16 bytes are there and zeroed behind the fixed part.
  for (int i = 68; i < 156; i++) EXPECT_EQ(Bytes(c)[i], 0) << "byte " << i;
}

TEST_F(Objects, SubclassStartsWithCopiesOfItsSuperclassTables) {
  RuntimeClass* base = records.Make(nullptr, 2, 1, 1, 1, 1);
  ASSERT_NE(base, nullptr);
  RuntimeClass* interface = records.MakeInterface();
  int f1, f2, e1;
  base->methods[0].function = &f1;
  base->methods[1].function = &f2;
  base->events[0].function = &e1;
  RuntimeClassInterfaces(base)[0] = InterfaceEntry{interface, 4, base->methods};
  base->staticSlots[0].words[0] = 0xAAAA;
  base->properties[0].storageOffset = 28;

  RuntimeClass* sub = records.Make(base, 3, 1, 2, 1, 2);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->superclass, base);
  EXPECT_EQ(sub->methods[0].function, &f1);
  EXPECT_EQ(sub->methods[1].function, &f2);
  EXPECT_EQ(sub->methods[2].function, nullptr);
  EXPECT_EQ(sub->events[0].function, &e1);
  EXPECT_EQ(sub->events[1].function, nullptr);
  EXPECT_EQ(RuntimeClassInterfaces(sub)[0].interfaceClass, interface);
  EXPECT_EQ(RuntimeClassInterfaces(sub)[0].slotCount, 4);
  EXPECT_EQ(sub->staticSlots[0].words[0], 0xAAAAu);
  EXPECT_EQ(sub->properties[0].storageOffset, 28);
  EXPECT_EQ(sub->properties[1].storageOffset, 0);
  EXPECT_EQ(GetClassListHead(), sub);
  EXPECT_EQ(sub->nextClass, interface);
}

TEST_F(Objects, SubclassClaimingFewerEntriesGetsOnlyWhatFits) {
  RuntimeClass* base = records.Make(nullptr, 2, 0, 2, 0, 2);
  int f1, f2;
  base->methods[0].function = &f1;
  base->methods[1].function = &f2;
  // One slot of each where the superclass has two: nothing is written past the record.
  RuntimeClass* sub = records.Make(base, 1, 0, 1, 0, 1);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->methods[0].function, &f1);
  EXPECT_EQ(Bytes(sub->properties + 1), Bytes(sub) + 68 + 8 + 8 + 16);
}

TEST_F(Objects, RecordThatCannotBeMadeRaisesAndLinksNothing) {
  MARK_TEST_FRAME();
  struct Case {
    int32_t methods, interfaces, events, statics, properties;
  } const cases[] = {
      {0x7FFFFFFF, 0, 0, 0, 0},   // more bytes than a block can have
      {0, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0},
      {-1, 0, 0, 0, 0},           // a negative count makes no block size
      {0, 0, 0, 0, -3},
  };
  for (Case const& k : cases) {
    RuntimeClass* head = GetClassListHead();
    gObserved = Observed();
    EXPECT_EQ(RuntimeNewClass(nullptr, k.methods, k.interfaces, k.events, k.statics, k.properties),
              nullptr);
    EXPECT_EQ(GetClassListHead(), head);
    ASSERT_EQ(gObserved.unhandledClasses.size(), 1u);
    EXPECT_EQ(gObserved.unhandledClasses[0], mNilObject);
  }
}

TEST_F(Objects, NewVtableGivesSlotsOrRaises) {
  MARK_TEST_FRAME();
  VtableEntry* table = RuntimeNewVtable(3);
  ASSERT_NE(table, nullptr);
  table[2] = VtableEntry{nullptr, nullptr};   // three writable slots
  delete[] table;
  EXPECT_EQ(gObserved.unhandled.size(), 0u);
  EXPECT_EQ(RuntimeNewVtable(-1), nullptr);
  EXPECT_EQ(RuntimeNewVtable(0x7FFFFFFF), nullptr);
  ASSERT_EQ(gObserved.unhandledClasses.size(), 2u);
  EXPECT_EQ(gObserved.unhandledClasses[1], mNilObject);
}

std::vector<std::string> gSteps;
void InitRoot(RuntimeObject*) { gSteps.push_back("init root"); }
void InitMiddle(RuntimeObject*) { gSteps.push_back("init middle"); }
void InitLeaf(RuntimeObject* o) {
  gSteps.push_back("init leaf");
  // Fields are zero when the initializers run.
  int32_t field;
  memcpy(&field, Bytes(o) + 24, 4);
  EXPECT_EQ(field, 0);
}
void DestructRoot(RuntimeObject*) { gSteps.push_back("destruct root"); }
void DestructLeaf(RuntimeObject*) { gSteps.push_back("destruct leaf"); }
void FinalizeRoot(RuntimeObject*) { gSteps.push_back("finalize root"); }
void FinalizeLeaf(RuntimeObject*) { gSteps.push_back("finalize leaf"); }
void MonitorStep(RuntimeObject*) { gSteps.push_back("monitor"); }

TEST_F(Objects, NewObjectFillsTheHeaderAndRunsInitializersRootFirst) {
  RuntimeClass* root = records.Make(nullptr, 1, 0, 1);
  RuntimeClass* gap = records.Make(root, 1, 0, 1);   // no initializer of its own
  RuntimeClass* middle = records.Make(gap, 1, 0, 1);
  RuntimeClass* leaf = records.Make(middle, 2, 0, 1);
  root->initializer = InitRoot;
  middle->initializer = InitMiddle;
  leaf->initializer = InitLeaf;
  leaf->instanceSize = 32;
  gSteps.clear();
  int32_t before = CountAllocatedObjects();
  RuntimeObject* o = RuntimeNewObject(leaf);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(gSteps, (std::vector<std::string>{"init root", "init middle", "init leaf"}));
  EXPECT_EQ(o->objectClass, leaf);
  EXPECT_EQ(o->methodTable, leaf->methods);
  EXPECT_EQ(o->eventTable, leaf->events);
  EXPECT_EQ(o->referenceCount, 1);
  EXPECT_EQ(CountAllocatedObjects(), before + 1);
  EXPECT_EQ(GetActiveObjectListHead(), o);
  EXPECT_EQ(o->previousObject, nullptr);
  RuntimeUnlockObject(o);
  EXPECT_EQ(CountAllocatedObjects(), before);
}

TEST_F(Objects, LiveListStaysLinkedWhenAMiddleObjectGoes) {
  RuntimeClass* c = records.Make(nullptr);
  RuntimeObject* a = RuntimeNewObject(c);
  RuntimeObject* b = RuntimeNewObject(c);
  RuntimeObject* d = RuntimeNewObject(c);
  EXPECT_EQ(GetActiveObjectListHead(), d);
  EXPECT_EQ(d->nextObject, b);
  EXPECT_EQ(b->previousObject, d);
  RuntimeUnlockObject(b);
  EXPECT_EQ(d->nextObject, a);
  EXPECT_EQ(a->previousObject, d);
  RuntimeUnlockObject(d);
  EXPECT_EQ(GetActiveObjectListHead(), a);
  EXPECT_EQ(a->previousObject, nullptr);
  RuntimeUnlockObject(a);
}

bool OnTheList(RuntimeObject* o) {
  for (RuntimeObject* p = GetActiveObjectListHead(); p; p = p->nextObject)
    if (p == o) return true;
  return false;
}

// A run's end frees its class records: the objects the run made and left alive leave the list
// first. Those older than the era stay, even when the era's boundary object went meanwhile.
TEST_F(Objects, AClosedEraTakesTheObjectsMadeInItOffTheList) {
  RuntimeClass* c = records.Make(nullptr);
  RuntimeObject* older = RuntimeNewObject(c);
  RuntimeObject* newest = RuntimeNewObject(c);
  int32_t const before = CountAllocatedObjects();
  RuntimeObjectEra outer, inner;
  RuntimeOpenObjectEra(&outer);
  RuntimeUnlockObject(newest);   // the object the era began behind
  RuntimeObject* a = RuntimeNewObject(c);
  RuntimeOpenObjectEra(&inner);
  RuntimeObject* b = RuntimeNewObject(c);
  RuntimeObject* gone = RuntimeNewObject(c);
  RuntimeUnlockObject(gone);
  RuntimeCloseObjectEra(&outer);   // not the innermost: nothing happens
  EXPECT_TRUE(OnTheList(b));
  RuntimeCloseObjectEra(&inner);
  EXPECT_FALSE(OnTheList(b));
  EXPECT_EQ(GetActiveObjectListHead(), a);
  EXPECT_TRUE(OnTheList(older));
  RuntimeCloseObjectEra(&outer);
  EXPECT_FALSE(OnTheList(a));
  EXPECT_EQ(GetActiveObjectListHead(), older);
  EXPECT_EQ(older->previousObject, nullptr);
  EXPECT_EQ(CountAllocatedObjects(), before + 1) << "off the list, still counted";

  // Left objects freed after all (their record lived on here), in any order, leave the live list
  // as it was.
  RuntimeObject* c1 = RuntimeNewObject(c);
  RuntimeObjectEra third;
  RuntimeOpenObjectEra(&third);
  RuntimeObject* d = RuntimeNewObject(c);
  RuntimeObject* e = RuntimeNewObject(c);
  RuntimeCloseObjectEra(&third);
  for (RuntimeObject* o : {a, e, b, d}) {
    RuntimeUnlockObject(o);
    EXPECT_EQ(GetActiveObjectListHead(), c1);
    EXPECT_EQ(c1->nextObject, older);
    EXPECT_EQ(older->previousObject, c1);
  }
  EXPECT_EQ(CountAllocatedObjects(), before);
  RuntimeUnlockObject(c1);
  RuntimeUnlockObject(older);
  EXPECT_FALSE(OnTheList(older));
}

// The makers for exceptions report a refusal by nil alone.
TEST_F(Objects, MakeObjectAndMakeClassRaiseNothing) {
  RuntimeClass* tooSmall = records.Make(nullptr);
  tooSmall->instanceSize = 20;
  EXPECT_EQ(RuntimeMakeObject(tooSmall), nullptr);
  EXPECT_EQ(RuntimeMakeObject(nullptr), nullptr);
  RuntimeClass* head = GetClassListHead();
  EXPECT_EQ(RuntimeMakeClass(nullptr, -1, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(GetClassListHead(), head);
  EXPECT_TRUE(gObserved.unhandled.empty());
  EXPECT_TRUE(gObserved.monitored.empty());
}

TEST_F(Objects, NewObjectThatCannotBeMadeRaisesNilObject) {
  MARK_TEST_FRAME();
  RuntimeClass* negative = records.Make(nullptr);
  negative->instanceSize = -8;
  RuntimeClass* tooSmall = records.Make(nullptr);
  tooSmall->instanceSize = 20;       // cannot hold the header
  int32_t before = CountAllocatedObjects();
  RuntimeObject* head = GetActiveObjectListHead();
  for (RuntimeClass* c : {static_cast<RuntimeClass*>(nullptr), negative, tooSmall}) {
    gObserved = Observed();
    EXPECT_EQ(RuntimeNewObject(c), nullptr);
    ASSERT_EQ(gObserved.unhandledClasses.size(), 1u);
    EXPECT_EQ(gObserved.unhandledClasses[0], mNilObject);
  }
  EXPECT_EQ(CountAllocatedObjects(), before);
  EXPECT_EQ(GetActiveObjectListHead(), head);
}

TEST_F(Objects, UnlockToZeroDestructsThenFinalizesMostDerivedFirst) {
  RuntimeClass* root = records.Make(nullptr, 0, 0, 1);
  RuntimeClass* leaf = records.Make(root, 0, 0, 1);
  root->destructor = DestructRoot;
  root->finalizer = FinalizeRoot;
  leaf->destructor = DestructLeaf;
  leaf->finalizer = FinalizeLeaf;
  SetObjectDestructionMonitor(MonitorStep);
  RuntimeObject* o = RuntimeNewObject(leaf);
  // A table of its own is freed with the object (the sanitizer build reports it otherwise).
  o->eventTable = RuntimeNewVtable(1);
  int32_t before = CountAllocatedObjects();
  RuntimeLockObject(o);
  RuntimeUnlockObject(o);
  EXPECT_EQ(o->referenceCount, 1);
  gSteps.clear();
  RuntimeUnlockObject(o);
  EXPECT_EQ(gSteps, (std::vector<std::string>{"destruct leaf", "destruct root", "finalize leaf",
                                              "finalize root", "monitor"}));
  EXPECT_EQ(CountAllocatedObjects(), before - 1);
}

// A holds B and C in its first two fields; its finalizer releases B, then C.
struct Holder {
  static RuntimeObject* Field(RuntimeObject* o, int i) {
    RuntimeObject* f;
    memcpy(&f, Bytes(o) + 24 + 4 * i, 4);
    return f;
  }
  static void Set(RuntimeObject* o, int i, RuntimeObject* f) { memcpy(Bytes(o) + 24 + 4 * i, &f, 4); }
};
RuntimeObject* gA;
RuntimeObject* gB;
RuntimeObject* gC;
std::string Name(RuntimeObject* o) { return o == gA ? "A" : o == gB ? "B" : o == gC ? "C" : "?"; }
void DestructNamed(RuntimeObject* o) { gSteps.push_back("destruct " + Name(o)); }
void FinalizeNamed(RuntimeObject* o) {
  gSteps.push_back("finalize " + Name(o));
  if (o == gA) {
    RuntimeUnlockObject(Holder::Field(o, 0));
    RuntimeUnlockObject(Holder::Field(o, 1));
    gSteps.push_back("finalize A done");
  }
}
void MonitorNamed(RuntimeObject* o) { gSteps.push_back("free " + Name(o)); }

TEST_F(Objects, ObjectsReleasedDuringADestructionWaitAndGoLastInFirstOut) {
  RuntimeClass* c = records.Make(nullptr);
  c->instanceSize = 32;
  c->destructor = DestructNamed;
  c->finalizer = FinalizeNamed;
  SetObjectDestructionMonitor(MonitorNamed);
  gA = RuntimeNewObject(c);
  gB = RuntimeNewObject(c);
  gC = RuntimeNewObject(c);
  Holder::Set(gA, 0, gB);
  Holder::Set(gA, 1, gC);
  gSteps.clear();
  RuntimeUnlockObject(gA);
  EXPECT_EQ(gSteps, (std::vector<std::string>{
                        "destruct A", "finalize A", "destruct B", "destruct C", "finalize A done",
                        "free A", "finalize C", "free C", "finalize B", "free B"}));
}

// A destructor may take the object it destroys (a script's `keep = Me`): the object survives, and
// it goes, without its destructors, when its count comes to 0 again.
RuntimeObject* gKept;
void KeepSelf(RuntimeObject* o) {
  gSteps.push_back("destruct " + Name(o));
  RuntimeLockUnlockObjects(o, gKept);   // gKept = o, as a store does it
  gKept = o;
}
// Locks and unlocks of itself in a destructor (a call taking `Me`) count, and coming back to 0
// starts no second destruction.
void UseSelf(RuntimeObject* o) {
  RuntimeLockObject(o);
  RuntimeLockObject(o);
  EXPECT_EQ(o->referenceCount, 2);
  RuntimeUnlockObject(o);
  RuntimeLockUnlockObjects(nullptr, o);
  EXPECT_EQ(o->referenceCount, 0);
  gSteps.push_back("destruct " + Name(o));
}
// A finalizer runs on an object that is going for good: its locks change nothing.
void RelockInFinalizer(RuntimeObject* o) {
  RuntimeLockObject(o);
  EXPECT_EQ(o->referenceCount, 0);
  RuntimeUnlockObject(o);
  RuntimeLockUnlockObjects(o, nullptr);
  EXPECT_EQ(o->referenceCount, 0);
  gSteps.push_back("finalize " + Name(o));
}

struct RevivalCase {
  RuntimeObjectFunction destructor;
  bool survives;
};

TEST_F(Objects, ObjectTakenByItsDestructorSurvivesAndItsDestructorsNeverRunTwice) {
  RevivalCase const cases[] = {{KeepSelf, true}, {UseSelf, false}};
  for (RevivalCase const& row : cases) {
    RuntimeClass* root = records.Make(nullptr);
    RuntimeClass* leaf = records.Make(root);
    root->destructor = row.destructor;
    leaf->destructor = row.destructor;
    leaf->finalizer = RelockInFinalizer;
    gA = RuntimeNewObject(leaf);
    gKept = nullptr;
    gSteps.clear();
    gObserved.destroyed.clear();
    RuntimeUnlockObject(gA);
    if (row.survives) {
      // Both levels' destructors ran (the root's too, though the leaf's already kept it).
      EXPECT_EQ(gSteps, (std::vector<std::string>{"destruct A", "destruct A"}));
      EXPECT_TRUE(gObserved.destroyed.empty());
      ASSERT_EQ(gKept, gA);
      EXPECT_EQ(gA->referenceCount, 1);
      EXPECT_EQ(GetActiveObjectListHead(), gA);
      RuntimeLockObject(gA);
      RuntimeUnlockObject(gA);
      EXPECT_TRUE(gObserved.destroyed.empty());
      gKept = nullptr;
      RuntimeUnlockObject(gA);
    }
    EXPECT_EQ(gSteps, (std::vector<std::string>{"destruct A", "destruct A", "finalize A"}));
    EXPECT_EQ(gObserved.destroyed, std::vector<RuntimeObject*>{gA});
  }
}

// The same on the queued path: B, released by A's finalizer, keeps itself in its destructor; it
// is neither finalized nor freed with the queue, and goes when it is released again.
void FinalizeAReleasingB(RuntimeObject* o) {
  gSteps.push_back("finalize " + Name(o));
  if (o == gA) RuntimeUnlockObject(Holder::Field(o, 0));
}

TEST_F(Objects, ObjectQueuedForFinalizingThatItsDestructorTookSurvives) {
  RuntimeClass* c = records.Make(nullptr);
  c->instanceSize = 28;
  c->destructor = KeepSelf;
  c->finalizer = FinalizeAReleasingB;
  SetObjectDestructionMonitor(MonitorNamed);
  gA = RuntimeNewObject(c);
  gB = RuntimeNewObject(c);
  Holder::Set(gA, 0, gB);
  gSteps.clear();
  RuntimeUnlockObject(gA);
  EXPECT_EQ(gSteps, (std::vector<std::string>{"destruct A"}));
  ASSERT_EQ(gKept, gA);
  gSteps.clear();
  gKept = nullptr;
  RuntimeUnlockObject(gA);   // A's destructors ran: now it is finalized and releases B
  EXPECT_EQ(gSteps, (std::vector<std::string>{"finalize A", "destruct B", "free A"}));
  ASSERT_EQ(gKept, gB);
  EXPECT_EQ(gB->referenceCount, 1);
  gSteps.clear();
  RuntimeUnlockObject(gB);
  EXPECT_EQ(gSteps, (std::vector<std::string>{"finalize B", "free B"}));
}

TEST_F(Objects, LockUnlockSwapsReferencesAndKeepsASelfAssignment) {
  RuntimeClass* c = records.Make(nullptr);
  RuntimeObject* x = RuntimeNewObject(c);
  RuntimeLockUnlockObjects(x, x);
  EXPECT_EQ(x->referenceCount, 1);
  EXPECT_EQ(gObserved.destroyed.size(), 0u);
  RuntimeObject* y = RuntimeNewObject(c);
  RuntimeLockUnlockObjects(y, x);   // y stored over x
  EXPECT_EQ(y->referenceCount, 2);
  EXPECT_EQ(gObserved.destroyed, std::vector<RuntimeObject*>{x});
  RuntimeLockUnlockObjects(nullptr, y);
  RuntimeUnlockObject(y);
  RuntimeLockObject(nullptr);
  RuntimeUnlockObject(nullptr);
}

struct Hierarchy {
  RuntimeClass* base;
  RuntimeClass* derived;
  RuntimeClass* unrelated;
  RuntimeClass* walker;      // an interface that base implements, so derived inherits it
  RuntimeClass* swimmer;     // an interface that only derived implements
  RuntimeClass* flyer;       // an interface that nobody implements
  VtableEntry walkerTable[1];
  VtableEntry swimmerTable[1];
};

void MakeHierarchy(ClassRecords& records, Hierarchy& h) {
  h.walker = records.MakeInterface();
  h.swimmer = records.MakeInterface();
  h.flyer = records.MakeInterface();
  h.base = records.Make(nullptr, 0, 1);
  RuntimeClassInterfaces(h.base)[0] = InterfaceEntry{h.walker, 1, h.walkerTable};
  h.derived = records.Make(h.base, 0, 2);
  RuntimeClassInterfaces(h.derived)[1] = InterfaceEntry{h.swimmer, 1, h.swimmerTable};
  h.unrelated = records.Make(nullptr);
}

TEST_F(Objects, IsaFollowsSuperclassesAndInterfaceEntries) {
  Hierarchy h;
  MakeHierarchy(records, h);
  RuntimeObject* b = RuntimeNewObject(h.base);
  RuntimeObject* d = RuntimeNewObject(h.derived);
  struct Case {
    RuntimeObject* object;
    RuntimeClass* c;
    int32_t isa;
  } const cases[] = {
      {nullptr, h.base, 0}, {d, nullptr, 1},     {d, h.derived, 1},   {d, h.base, 1},
      {b, h.derived, 0},    {b, h.unrelated, 0}, {d, h.walker, 1},    {b, h.walker, 1},
      {d, h.swimmer, 1},    {b, h.swimmer, 0},   {d, h.flyer, 0},
  };
  for (Case const& k : cases) EXPECT_EQ(RuntimeObjectIsa(k.object, k.c), k.isa) << &k - cases;
  EXPECT_EQ(RuntimeClassOf(d), h.derived);
  EXPECT_EQ(RuntimeClassOf(nullptr), nullptr);
  RuntimeUnlockObject(b);
  RuntimeUnlockObject(d);
}

TEST_F(Objects, CheckCastAddsTheCallersReferenceOrRaises) {
  MARK_TEST_FRAME();
  Hierarchy h;
  MakeHierarchy(records, h);
  RuntimeObject* b = RuntimeNewObject(h.base);
  EXPECT_EQ(RuntimeCheckCast(nullptr, h.base), nullptr);
  EXPECT_EQ(RuntimeCheckCast(b, h.base), b);
  EXPECT_EQ(b->referenceCount, 2);
  EXPECT_EQ(RuntimeCheckCast(b, h.walker), b);
  EXPECT_EQ(b->referenceCount, 3);
  // No class to test against: the object as it is, and still the caller's own reference.
  EXPECT_EQ(RuntimeCheckCast(b, nullptr), b);
  EXPECT_EQ(b->referenceCount, 4);
  EXPECT_EQ(gObserved.unhandled.size(), 0u);
  EXPECT_EQ(RuntimeCheckCast(b, h.derived), nullptr);
  EXPECT_EQ(b->referenceCount, 4);
  ASSERT_EQ(gObserved.unhandledClasses.size(), 1u);
  EXPECT_EQ(gObserved.unhandledClasses[0], mIllegalCast);
  for (int i = 0; i < 4; i++) RuntimeUnlockObject(b);
}

TEST_F(Objects, InterfaceTableLookup) {
  MARK_TEST_FRAME();
  Hierarchy h;
  MakeHierarchy(records, h);
  RuntimeObject* d = RuntimeNewObject(h.derived);
  EXPECT_EQ(RuntimeLookupInterfaceVtable(d, h.walker), h.walkerTable);
  EXPECT_EQ(RuntimeLookupInterfaceVtable(d, h.swimmer), h.swimmerTable);
  EXPECT_EQ(gObserved.unhandled.size(), 0u);
  struct Case {
    RuntimeObject* object;
    RuntimeClass* i;
    RuntimeClass* raised;
  } const cases[] = {
      {nullptr, h.walker, mNilObject},
      {d, nullptr, mNilObject},
      {d, h.flyer, mIllegalCast},
      {d, h.derived, mIllegalCast},   // the object's own class, but not an interface
  };
  for (Case const& k : cases) {
    gObserved = Observed();
    EXPECT_EQ(RuntimeLookupInterfaceVtable(k.object, k.i), nullptr);
    ASSERT_EQ(gObserved.unhandledClasses.size(), 1u);
    EXPECT_EQ(gObserved.unhandledClasses[0], k.raised) << &k - cases;
  }
  RuntimeUnlockObject(d);
}

}  // namespace
