// The host driving the test plug-in: start-up, registration, instances, properties, methods,
// events, raised exceptions, introspection, strings both ways, and load failures.
#include <gtest/gtest.h>

#include <string.h>

#include "host/Host.h"
#include "sdk/HostExports.h"
#include "tests/host/HostTestSupport.h"

using namespace vqhost;

namespace {

// Holds the trace of the one plug-in load, filled inside Loaded(). SetUp clears the live trace
// before each test body, so without this copy the start-up lines would be gone by the time a test
// compares them.
std::vector<std::string> sStartupTrace;

// The static's initializer runs on the first call only, so the plug-in is loaded once per process
// whichever test comes first. A failed load is remembered as well: later calls return the same
// null and each SetUp stops at its assertion instead of loading again.
Plugin* Loaded() {
  static Plugin* plugin = [] {
    // Must come before LoadPlugin, because the expected start-up trace already contains a note
    // line written while the plug-in is being loaded.
    SetService("TestNote", reinterpret_cast<void*>(&TestNote));
    ClearTrace();
    string error;
    Plugin* p = LoadPlugin(VQ_TEST_PLUGIN, &error);
    EXPECT_NE(p, nullptr) << error.CString();
    sStartupTrace = TraceLines();
    return p;
  }();
  return plugin;
}

// Brackets each test with a leak check. A test has to unlock every object reference it was given
// and take any exception it provoked, or TearDown fails it. A test that stops early at an ASSERT
// skips its own unlocks, so a live-count failure beside another failure is often just its
// consequence.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Loaded(), nullptr);
    ClearTrace();
    // Counted after Loaded(), so objects that might come to life during the load are part of the
    // baseline and not charged to the first test.
    liveBefore = LiveObjectCount();
  }
  void TearDown() override {
    EXPECT_FALSE(ExceptionPending());
    EXPECT_EQ(LiveObjectCount(), liveBefore) << "every object made in a test is released";
  }
  long liveBefore = 0;
};

// Copies by length and not up to the first NUL, so a comparison covers the whole string, embedded
// NULs included.
std::string Text(const string& s) { return std::string(s.CString(), s.Length()); }

// Takes over the reference that a plug-in function's result carries, without adding one; the local
// string gives it back on return, after the text has been copied. Pass only results the caller
// owns: a borrowed storage would be released once too often here.
std::string Adopt(QUAVstringStruct* s) {
  string owned;
  owned.AdoptReference(reinterpret_cast<stringStorage*>(s));
  return Text(owned);
}

// --- Start-up and registration

TEST_F(HostTest, StartUpAnnouncesVersionThenRegistersInOrder) {
  const std::vector<std::string> expected{
      "RegisterPluginVersion 6",
      "note PluginEntry",
      "PluginRegisterClass TestWidget",
      "PluginRegisterClass TestGadget",
      "PluginRegisterClass TestRaiser",
      "PluginRegisterClass TestError",
      "PluginRegisterClass TestOrphan refused: class TestOrphan names superclass NoSuchClass, "
      "which is not registered",
  };
  // Compares the whole sequence, so an extra line, a missing one or a swapped pair fails. The
  // refusal of TestOrphan is a line of the trace like the successes.
  EXPECT_EQ(sStartupTrace, expected);
  Plugin* p = Loaded();
  EXPECT_EQ(p->versionAnnouncements, 1);
  EXPECT_EQ(p->sdkVersion, 6);
  // Five registrations were attempted; the refused one leaves no class behind, only the single
  // entry in errors checked below.
  ASSERT_EQ(p->classes.size(), 4u);
  EXPECT_EQ(Text(p->classes[0]->name), "TestWidget");
  EXPECT_EQ(Text(p->classes[3]->name), "TestError");
  ASSERT_EQ(p->errors.size(), 1u);
  EXPECT_EQ(FindClass("TestOrphan"), nullptr);
}

// The second load must hand back the same Plugin. SetUp has just emptied the trace, so an entry
// point run again or a class registered again would show up as a line.
TEST_F(HostTest, LoadingTheSamePluginAgainDoesNotStartItTwice) {
  string error;
  EXPECT_EQ(LoadPlugin(VQ_TEST_PLUGIN, &error), Loaded());
  EXPECT_TRUE(TraceLines().empty());
}

TEST_F(HostTest, RegistrationWritesOffsetsAndEventWords) {
  HostClass* widget = FindClass("TestWidget");
  HostClass* gadget = FindClass("TestGadget");
  ASSERT_NE(widget, nullptr);
  ASSERT_NE(gadget, nullptr);
  EXPECT_EQ(FindClass("testwidget"), nullptr) << "class names match exactly";

  QUAVclassDefinition* w = widget->record;
  QUAVclassDefinition* g = gadget->record;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->version, 6);
  EXPECT_STREQ(w->className, "TestWidget");
  EXPECT_EQ(w->propertyCount, 7);
  EXPECT_EQ(w->methodCount, 8);
  EXPECT_EQ(w->eventCount, 2);
  EXPECT_STREQ(w->methods[0].declaration, "Twice(x As Integer) As Integer");
  EXPECT_STREQ(w->events[1].declaration, "Question(prompt As String) As String");

  // Word 1 of an object is its class, so instance data starts at 8 or later.
  EXPECT_GE(w->hostDataOffset, 8);
  // Registration writes the offset into the plug-in's own record as well as into the host's class,
  // and the two must agree: the plug-in finds its data through the one, the host's accessors
  // through the other.
  EXPECT_EQ(w->hostDataOffset, widget->dataOffset);
  EXPECT_EQ(g->hostDataOffset, gadget->dataOffset);
  // If, say, the widget's data began at 8 and took 40 bytes, the gadget's could begin at 48 at the
  // earliest; anything lower would let the two classes overwrite each other's fields in one
  // object.
  EXPECT_GE(g->hostDataOffset, w->hostDataOffset + w->instanceDataSize)
      << "a subclass's data follows its superclass's";

  // GetEventInstance is given just an object and one of these numbers. A gadget carries the
  // widget's events too, so the numbers must differ across the two classes and not merely within
  // one. Zero is kept out because it names no event.
  const long words[] = {w->events[0].hostEvent, w->events[1].hostEvent, g->events[0].hostEvent};
  for (long a : words) EXPECT_NE(a, 0);
  EXPECT_NE(words[0], words[1]);
  EXPECT_NE(words[0], words[2]);
  EXPECT_NE(words[1], words[2]);

  // The subclass sees its superclass's members first, then its own.
  ASSERT_EQ(gadget->properties.size(), 8u);
  // The seven inherited properties take indexes 0 to 6, which puts the gadget's own at 7.
  EXPECT_EQ(Text(gadget->properties[7]->name), "Extra");
  // Two inherited events at indexes 0 and 1, then the gadget's own at 2.
  ASSERT_EQ(gadget->events.size(), 3u);
  EXPECT_EQ(Text(gadget->events[2]->name), "Pinged");
}

// IsA accepts an object's own class as well as its ancestors, as the first name in the loop shows,
// but not a sibling under the same superclass. Asking for an unknown or null class name gives null
// and raises nothing, or TearDown would find the exception pending.
TEST_F(HostTest, HostClassesAreThere) {
  for (const char* name : {"RuntimeException", "OutOfBoundsException", "stackOverflowException"}) {
    QUAVobjectStruct* e = NewInstance(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_TRUE(IsA(e, "RuntimeException"));
    UnlockObject(e);
  }
  QUAVobjectStruct* e = NewInstance("OutOfBoundsException");
  EXPECT_FALSE(IsA(e, "stackOverflowException"));
  UnlockObject(e);
  EXPECT_EQ(NewInstance("NoSuchClass"), nullptr);
  EXPECT_EQ(NewInstance(nullptr), nullptr);
}

TEST_F(HostTest, ProgramRegistrationsAreRefusedWithAReason) {
  struct Case {
    QUAVclassDefinition record;
    const char* reason;
  };
  // Each record breaks one rule: a name that is taken, another record version, a member count of 3
  // beside a null array, an empty name, a negative size. The first case relies on SetUp having
  // loaded the plug-in, which registered TestWidget.
  Case cases[] = {
      {{6, "TestWidget", nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, {}},
       "class TestWidget is already registered"},
      {{5, "OldRecord", nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, {}},
       "class OldRecord has record version 5; this host reads version 6"},
      {{6, "Hollow", nullptr, 0, 0, nullptr, nullptr, nullptr, 3, nullptr, 0, nullptr, 0, {}},
       "class Hollow lists members it does not give"},
      {{6, "", nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, {}},
       "a class needs a name"},
      {{6, "Negative", nullptr, -4, 0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, {}},
       "class Negative has a negative instance data size"},
  };
  for (Case& c : cases) {
    // A fresh string for each case, so a refusal that set no message can't pass on the text of the
    // case before.
    string error;
    EXPECT_EQ(RegisterClassRecord(&c.record, nullptr, &error), nullptr);
    EXPECT_EQ(Text(error), c.reason);
    EXPECT_EQ(c.record.hostDataOffset, 0) << "a refused record is not written";
  }
  string error;
  EXPECT_EQ(RegisterClassRecord(nullptr, nullptr, &error), nullptr);
  EXPECT_EQ(Text(error), "a nil class record");
}

// --- Instances and properties

TEST_F(HostTest, InstanceDataLiesAtTheRecordsOffset) {
  QUAVobjectStruct* o = NewInstance("TestWidget");
  ASSERT_NE(o, nullptr);
  HostClass* widget = FindClass("TestWidget");
  // A new object starts with one reference, which belongs to the caller, and its first class word
  // is the HostClass pointer itself under another type.
  EXPECT_EQ(ClassOf(o), widget);
  EXPECT_EQ(reinterpret_cast<HostClass*>(o->classRef), widget) << "word 1 is the class";
  EXPECT_EQ(ReferenceCount(o), 1u);
  char* data = reinterpret_cast<char*>(o) + widget->record->hostDataOffset;
  EXPECT_EQ(ClassData(o, widget), data);

  long count = 0;
  ASSERT_TRUE(GetInteger(o, "Count", &count));
  EXPECT_EQ(count, 1) << "the constructor ran";
  // Property names match whatever their case, unlike class names, where "testwidget" finds
  // nothing.
  ASSERT_TRUE(SetInteger(o, "count", 41));
  // Count is the first field of the widget's data, so it lies at the data pointer itself. The test
  // writes it through the accessor and reads memory, then writes memory and reads through the
  // accessor, so a value cached anywhere in between would be caught.
  EXPECT_EQ(*reinterpret_cast<long*>(data), 41) << "the host accessor writes the field at param";
  *reinterpret_cast<long*>(data) = 42;
  ASSERT_TRUE(GetInteger(o, "Count", &count));
  EXPECT_EQ(count, 42);
  UnlockObject(o);
}

TEST_F(HostTest, PropertiesThroughTheirRecords) {
  QUAVobjectStruct* o = NewInstance("TestWidget");
  ASSERT_NE(o, nullptr);

  long serial = 0;
  EXPECT_TRUE(GetInteger(o, "Serial", &serial));
  EXPECT_GT(serial, 0);
  // A refused write has to leave the value alone, which is why Serial is read again and compared
  // with the first reading.
  EXPECT_FALSE(SetInteger(o, "Serial", 99)) << "setter 0: read-only";
  long again = 0;
  GetInteger(o, "Serial", &again);
  EXPECT_EQ(again, serial);

  // Starts as the opposite of the expected value, so a getter that reports success without writing
  // its result fails the test. The ratio below starts at 1 for the same reason.
  bool flag = true;
  ASSERT_TRUE(GetBoolean(o, "Flag", &flag));
  EXPECT_FALSE(flag);
  ASSERT_TRUE(SetBoolean(o, "Flag", true));
  ASSERT_TRUE(GetBoolean(o, "Flag", &flag));
  EXPECT_TRUE(flag);

  double ratio = 1;
  // 0.375 is 3/8 and exact in binary, so plain equality is enough after the round trip.
  ASSERT_TRUE(SetDouble(o, "Ratio", 0.375));
  ASSERT_TRUE(GetDouble(o, "Ratio", &ratio));
  EXPECT_EQ(ratio, 0.375);

  // An accessor refuses when the property's type is not the one asked for or when no such property
  // exists. It returns false in both cases and raises nothing.
  long wrongKind = 0;
  EXPECT_FALSE(GetInteger(o, "Label", &wrongKind));
  EXPECT_FALSE(GetInteger(o, "Missing", &wrongKind));
  EXPECT_FALSE(SetString(o, "Count", string("x")));
  UnlockObject(o);
}

// The count of first runs 1 on creation, 2 once the widget holds it, 3 with the getter's result, 2
// when read is emptied and 1 when the second label replaces it. A reference lost or kept at any
// step shifts the later numbers.
TEST_F(HostTest, StringPropertyThroughPluginFunctionsCountsReferences) {
  QUAVobjectStruct* o = NewInstance("TestWidget");
  string first("first label");
  string second("second label");
  ASSERT_TRUE(SetString(o, "Label", first));
  EXPECT_EQ(first.Storage()->refCount, 2u) << "the plug-in's setter keeps a reference";
  string read;
  ASSERT_TRUE(GetString(o, "Label", &read));
  EXPECT_EQ(read.Storage(), first.Storage());
  EXPECT_EQ(first.Storage()->refCount, 3u) << "the getter's result is the caller's";
  // Gives up the getter's reference now; otherwise first would still stand at 2 after the label is
  // replaced.
  read = string();
  ASSERT_TRUE(SetString(o, "Label", second));
  EXPECT_EQ(first.Storage()->refCount, 1u);
  UnlockObject(o);
  EXPECT_EQ(second.Storage()->refCount, 1u) << "the destructor let go of the label";
}

TEST_F(HostTest, HostAccessorStringWriteLocksNewAndReleasesOld) {
  QUAVobjectStruct* e = NewInstance("RuntimeException");
  string first("disk full");
  string second("disk fuller");
  ASSERT_TRUE(SetString(e, "Message", first));
  EXPECT_EQ(first.Storage()->refCount, 2u);
  // Writing the value already held must take one reference and drop one. Taking without dropping
  // would give 3; dropping without taking would give 1 and leave the object with a storage it no
  // longer holds.
  ASSERT_TRUE(SetString(e, "Message", first));
  EXPECT_EQ(first.Storage()->refCount, 2u) << "the same value again keeps one reference";
  ASSERT_TRUE(SetString(e, "Message", second));
  EXPECT_EQ(first.Storage()->refCount, 1u);
  EXPECT_EQ(second.Storage()->refCount, 2u);
  string read;
  ASSERT_TRUE(GetString(e, "Message", &read));
  EXPECT_EQ(Text(read), "disk fuller");
  // Emptied before the object goes, so the final count of 1 shows that the object's own reference
  // was released.
  read = string();
  UnlockObject(e);
  EXPECT_EQ(second.Storage()->refCount, 1u);
}

// The count of b goes from 1 to 2 when a holds it and to 3 with the getter's result, then back to
// 2 and to 1 as the result is unlocked and the property is set to null. The last round leaves the
// release to a's destructor.
TEST_F(HostTest, ObjectPropertyWriteLocksNewAndReleasesOld) {
  QUAVobjectStruct* a = NewInstance("TestWidget");
  QUAVobjectStruct* b = NewInstance("TestWidget");
  QUAVobjectStruct* read = nullptr;
  ASSERT_TRUE(GetObject(a, "Partner", &read));
  EXPECT_EQ(read, nullptr);
  ASSERT_TRUE(SetObject(a, "Partner", b));
  EXPECT_EQ(ReferenceCount(b), 2u);
  ASSERT_TRUE(GetObject(a, "Partner", &read));
  EXPECT_EQ(read, b);
  EXPECT_EQ(ReferenceCount(b), 3u) << "the result is the caller's reference";
  UnlockObject(read);
  // Null is a legal value for an object property: the write succeeds and releases the partner held
  // so far.
  ASSERT_TRUE(SetObject(a, "Partner", nullptr));
  EXPECT_EQ(ReferenceCount(b), 1u);
  ASSERT_TRUE(SetObject(a, "Partner", b));
  UnlockObject(a);
  EXPECT_EQ(ReferenceCount(b), 1u) << "the destructor let go of the partner";
  UnlockObject(b);
}

TEST_F(HostTest, AccessorThatRaisesReportsFailureAndLeavesTheExceptionPending) {
  QUAVobjectStruct* o = NewInstance("TestWidget");
  EXPECT_FALSE(SetInteger(o, "Guarded", 5));
  // Taking the exception clears the pending state and makes its reference the caller's, so it has
  // to be unlocked here.
  QUAVobjectStruct* e = TakePendingException();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(IsA(e, "OutOfBoundsException"));
  UnlockObject(e);
  // Starts at -1 so that the 0 read back must come from the object: the rejected 5 never reached
  // the field.
  long guarded = -1;
  ASSERT_TRUE(GetInteger(o, "Guarded", &guarded));
  EXPECT_EQ(guarded, 0);
  UnlockObject(o);
}

TEST_F(HostTest, DestructorRunsWhenTheLastReferenceGoes) {
  QUAVobjectStruct* o = NewInstance("TestWidget");
  LockObject(o);
  EXPECT_EQ(ReferenceCount(o), 2u);
  // Drops the constructor's note, so the trace shows just what the two unlocks cause: nothing
  // while a reference remains, the destructor's note once the last one is gone.
  ClearTrace();
  UnlockObject(o);
  EXPECT_TRUE(TraceLines().empty());
  UnlockObject(o);
  EXPECT_EQ(TraceLines(), std::vector<std::string>{"note Widget destructor"});
}

TEST_F(HostTest, SubclassConstructsBaseFirstAndDestroysItLast) {
  QUAVobjectStruct* o = NewInstance("TestGadget");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(TraceLines(), (std::vector<std::string>{"note Widget constructor", "note Gadget constructor"}));
  long extra = 0, count = 0;
  ASSERT_TRUE(GetInteger(o, "Extra", &extra));
  EXPECT_EQ(extra, 7);
  // ClassData returns the part of the object that belongs to the class asked for, here the
  // gadget's own block behind the widget's, whose first field is Extra.
  EXPECT_EQ(*static_cast<long*>(ClassData(o, FindClass("TestGadget"))), 7);
  ASSERT_TRUE(GetInteger(o, "Count", &count));
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(IsA(o, "TestWidget"));
  // FindMethod returns a bare address, so the caller must supply the right signature: the object
  // comes first, then the declared parameters. A wrong cast would not be noticed by the compiler.
  auto describe = reinterpret_cast<QUAVstringStruct* (*)(QUAVobjectStruct*)>(FindMethod(o, "Describe"));
  EXPECT_EQ(Adopt(describe(o)), "Gadget") << "its own method before the inherited one";
  EXPECT_NE(FindMethod(o, "Twice"), nullptr) << "inherited";
  ClearTrace();
  UnlockObject(o);
  EXPECT_EQ(TraceLines(), (std::vector<std::string>{"note Gadget destructor", "note Widget destructor"}));
}

// --- Methods and events

TEST_F(HostTest, MethodsAreCalledThroughTheirRecords) {
  QUAVobjectStruct* o = NewInstance("TestWidget");
  // Method names are looked up without regard to case; the declaration spells it Twice.
  auto twice = reinterpret_cast<long (*)(QUAVobjectStruct*, long)>(FindMethod(o, "twice"));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice(o, 21), 42);

  SetInteger(o, "Count", 3);
  long serial = 0;
  GetInteger(o, "Serial", &serial);
  auto describe = reinterpret_cast<QUAVstringStruct* (*)(QUAVobjectStruct*)>(FindMethod(o, "Describe"));
  ASSERT_NE(describe, nullptr);
  EXPECT_EQ(Adopt(describe(o)), "Widget " + std::to_string(serial) + " of 3");

  auto encode = reinterpret_cast<QUAVstringStruct* (*)(QUAVobjectStruct*, long)>(FindMethod(o, "Encode"));
  // U+20AC needs three bytes: its bits split as 0010, 000010 and 101100, which give E2, 82 and AC.
  EXPECT_EQ(Adopt(encode(o, 0x20AC)), "\xE2\x82\xAC") << "the executable's UTF8Encode bound at load";

  EXPECT_EQ(FindMethod(o, "NoSuchMethod"), nullptr);
  EXPECT_EQ(FindMethod(nullptr, "Twice"), nullptr);
  UnlockObject(o);
}

// What a handler saw last, and how often it ran. Handlers are plain functions without state of
// their own, so they write to the globals below, which outlive a test; a test has to reset them
// before it counts.
struct Seen {
  QUAVobjectStruct* object;
  long value;
  int calls;
};
Seen sChanged;
Seen sPinged;

// The old count is read while the new record is being built, before the assignment replaces it, so
// calls keeps adding up as object and value change.
void OnChanged(QUAVobjectStruct* object, long value) { sChanged = {object, value, sChanged.calls + 1}; }
void OnPinged(QUAVobjectStruct* object) { sPinged = {object, 0, sPinged.calls + 1}; }

// The prompt is borrowed; the answer carries one reference for the plug-in.
QUAVstringStruct* OnQuestion(QUAVobjectStruct*, QUAVstringStruct* prompt) {
  string answer = string("answer to ") + string(reinterpret_cast<stringStorage*>(prompt));
  // Moves the reference out of the local string, so the string's destructor does not release it
  // and the storage outlives this function. The test's Adopt gives it back in the end.
  return reinterpret_cast<QUAVstringStruct*>(answer.ExtractStringStorage());
}

TEST_F(HostTest, EventsReachTheObjectsHandlersWithArguments) {
  QUAVobjectStruct* a = NewInstance("TestWidget");
  QUAVobjectStruct* b = NewInstance("TestWidget");
  auto fire = reinterpret_cast<void (*)(QUAVobjectStruct*, long)>(FindMethod(a, "Fire"));
  sChanged = {};
  fire(a, 5);
  EXPECT_EQ(sChanged.calls, 0) << "no handler, no call";

  ASSERT_TRUE(SetEventHandler(a, "Changed", reinterpret_cast<void*>(&OnChanged)));
  fire(a, 9);
  EXPECT_EQ(sChanged.calls, 1);
  EXPECT_EQ(sChanged.object, a);
  EXPECT_EQ(sChanged.value, 9);
  fire(b, 10);
  EXPECT_EQ(sChanged.calls, 1) << "handlers belong to one object";

  // A null handler takes the present one away, and the next event goes nowhere.
  ASSERT_TRUE(SetEventHandler(a, "Changed", nullptr));
  fire(a, 11);
  EXPECT_EQ(sChanged.calls, 1);
  // Pinged is declared by the gadget, so a plain widget refuses a handler for it. The null object
  // in the next call is refused in the same way.
  EXPECT_FALSE(SetEventHandler(a, "Pinged", reinterpret_cast<void*>(&OnPinged)));
  EXPECT_FALSE(SetEventHandler(nullptr, "Changed", reinterpret_cast<void*>(&OnChanged)));

  ASSERT_TRUE(SetEventHandler(b, "question", reinterpret_cast<void*>(&OnQuestion)));
  auto ask = reinterpret_cast<QUAVstringStruct* (*)(QUAVobjectStruct*, QUAVstringStruct*)>(FindMethod(b, "Ask"));
  string prompt("why");
  EXPECT_EQ(Adopt(ask(b, reinterpret_cast<QUAVstringStruct*>(prompt.Storage()))), "answer to why");
  // The prompt was only lent: a count of 2 here would mean that the plug-in or the handler had
  // kept a reference.
  EXPECT_EQ(prompt.Storage()->refCount, 1u);
  // Only b was given a Question handler. For a the event has no one to answer it, and the
  // plug-in's method returns null.
  EXPECT_EQ(ask(a, reinterpret_cast<QUAVstringStruct*>(prompt.Storage())), nullptr);
  UnlockObject(a);
  UnlockObject(b);
}

// One object takes handlers for an event of its own class and for an inherited one, and each
// firing must reach its own handler. The records are reset first because an earlier test may have
// left calls in them.
TEST_F(HostTest, SubclassEventsAndInheritedEvents) {
  QUAVobjectStruct* g = NewInstance("TestGadget");
  ASSERT_TRUE(SetEventHandler(g, "Pinged", reinterpret_cast<void*>(&OnPinged)));
  ASSERT_TRUE(SetEventHandler(g, "Changed", reinterpret_cast<void*>(&OnChanged)));
  sPinged = {};
  sChanged = {};
  reinterpret_cast<void (*)(QUAVobjectStruct*)>(FindMethod(g, "Ping"))(g);
  reinterpret_cast<void (*)(QUAVobjectStruct*, long)>(FindMethod(g, "Fire"))(g, 3);
  EXPECT_EQ(sPinged.calls, 1);
  EXPECT_EQ(sPinged.object, g);
  EXPECT_EQ(sChanged.calls, 1);
  EXPECT_EQ(sChanged.value, 3);
  UnlockObject(g);
}

// --- Raised exceptions

TEST_F(HostTest, RaisingConstructorYieldsNoObject) {
  // The destructor still runs after the constructor has raised, and the caller gets null, so there
  // is nothing to unlock. The live count in TearDown shows that the half-built object was freed.
  EXPECT_EQ(NewInstance("TestRaiser"), nullptr);
  EXPECT_EQ(TraceLines(), (std::vector<std::string>{"note Raiser constructor", "note Raiser destructor"}));
  ASSERT_TRUE(ExceptionPending());
  QUAVobjectStruct* e = TakePendingException();
  EXPECT_TRUE(IsA(e, "RuntimeException"));
  EXPECT_EQ(ReferenceCount(e), 1u) << "the plug-in let go of its own reference after raising";
  EXPECT_FALSE(ExceptionPending());
  UnlockObject(e);
}

TEST_F(HostTest, MethodRaisesAnExceptionOfThePluginsClass) {
  QUAVobjectStruct* o = NewInstance("TestWidget");
  auto fail = reinterpret_cast<void (*)(QUAVobjectStruct*, QUAVstringStruct*)>(FindMethod(o, "Fail"));
  string detail("out of widgets");
  fail(o, reinterpret_cast<QUAVstringStruct*>(detail.Storage()));
  QUAVobjectStruct* e = TakePendingException();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Text(ClassOf(e)->name), "TestError");
  EXPECT_TRUE(IsA(e, "RuntimeException"));
  string read;
  ASSERT_TRUE(GetString(e, "Detail", &read));
  // The same storage and not an equal text: the exception holds the detail string itself, which is
  // why the count is checked again after the exception is gone.
  EXPECT_EQ(read.Storage(), detail.Storage());
  read = string();
  ASSERT_TRUE(GetString(e, "Message", &read)) << "the host class's members are inherited";
  EXPECT_EQ(read.Length(), 0);
  UnlockObject(e);
  EXPECT_EQ(detail.Storage()->refCount, 1u);
  UnlockObject(o);
}

// With its creator's reference, first stands at 2 while pending; raising it again must not add a
// third. Raising second releases the pending hold on first, back to 1, and raising nil changes
// nothing.
TEST_F(HostTest, RaisingTwiceKeepsTheLastException) {
  auto raise = Service<void (*)(QUAVobjectStruct*)>("RuntimeRaiseException");
  QUAVobjectStruct* first = NewInstance("RuntimeException");
  QUAVobjectStruct* second = NewInstance("OutOfBoundsException");
  raise(first);
  raise(first);
  EXPECT_EQ(ReferenceCount(first), 2u);
  raise(second);
  EXPECT_EQ(ReferenceCount(first), 1u);
  raise(nullptr);
  EXPECT_EQ(TakePendingException(), second);
  // Two references to give back: the one from NewInstance and the one that TakePendingException
  // handed over.
  UnlockObject(second);
  UnlockObject(second);
  UnlockObject(first);
}

// --- Introspection

long Twice(long self, long x) { return self != 0 ? 2 * x : 0; }
long Hidden(long) { return 0; }
// Instance data of the Counter class, reached by the host through the field offsets in its
// property list. The secret is a bare storage pointer that nothing releases by itself, so
// CounterDestructor has to.
struct CounterData {
  long total;
  stringStorage* secret;
};
void CounterDestructor(QUAVobjectStruct* object) {
  auto* data = static_cast<CounterData*>(ClassData(object, FindClass("Counter")));
  stringStorage::Release(data->secret);
}

// Defines the class on the first call and returns the same one afterwards, so the tests that use
// it can run alone or in any order. The member tables are static so that the pointers in the spec
// stay valid after the lambda returns.
HostClass* CounterClass() {
  static HostClass* cls = [] {
    static const HostMethodSpec methods[] = {
        {reinterpret_cast<void*>(&Twice), "Function Twice(self As Integer, x As Integer) As Integer"},
        {reinterpret_cast<void*>(&Hidden), "Private Function Hidden(self As Integer) As Integer"},
    };
    // The offsets count from the start of CounterData, not of the object; the host adds the place
    // of the class's data. A null setter makes Secret read-only.
    static const HostPropertySpec properties[] = {
        {"Total As Integer", QUAV_HOST_ACCESSOR, QUAV_HOST_ACCESSOR, offsetof(CounterData, total)},
        {"Private Secret As String", QUAV_HOST_ACCESSOR, nullptr, offsetof(CounterData, secret)},
    };
    static const char* const events[] = {"Overflow(limit As Integer)"};
    // The 2, 2 and 1 are the lengths of the three arrays, written by hand: adding a member above
    // means changing its count here.
    HostClassSpec spec = {"Counter", nullptr, sizeof(CounterData), nullptr, &CounterDestructor,
                          methods, 2, properties, 2, events, 1};
    string error;
    HostClass* c = DefineClass(spec, &error);
    EXPECT_NE(c, nullptr) << error.CString();
    return c;
  }();
  return cls;
}

// A service is found by its name, which says nothing about its signature, so these types must
// agree with the host's functions. The two Get types answer true or false and write through their
// pointers.
typedef unsigned long (*CountMembers)(QUAVclassRefStruct*);
typedef unsigned char (*GetMethod)(QUAVclassRefStruct*, unsigned long, void**, string*);
typedef unsigned char (*GetProperty)(QUAVclassRefStruct*, unsigned long, void**, void**, long*, string*);

QUAVclassRefStruct* Ref(HostClass* cls) { return reinterpret_cast<QUAVclassRefStruct*>(cls); }

TEST_F(HostTest, IntrospectionAnswersCountsAndTexts) {
  ASSERT_NE(CounterClass(), nullptr);
  QUAVobjectStruct* o = NewInstance("Counter");
  auto countMethods = Service<CountMembers>("QUAVCountClassMethods");
  auto getMethod = Service<GetMethod>("QUAVGetClassMethod");
  // Private members are counted and listed like the rest, with the word Private left in the
  // declaration.
  ASSERT_EQ(countMethods(o->classRef), 2u);
  void* function = nullptr;
  string declaration;
  ASSERT_TRUE(getMethod(o->classRef, 0, &function, &declaration));
  EXPECT_EQ(function, reinterpret_cast<void*>(&Twice));
  EXPECT_EQ(Text(declaration), "Function Twice(self As Integer, x As Integer) As Integer");
  ASSERT_TRUE(getMethod(o->classRef, 1, &function, &declaration));
  EXPECT_EQ(Text(declaration), "Private Function Hidden(self As Integer) As Integer");
  // Cleared so that a write by the failing call would show; index 2 is the first one past the two
  // methods.
  function = nullptr;
  EXPECT_FALSE(getMethod(o->classRef, 2, &function, &declaration));
  EXPECT_EQ(function, nullptr) << "nothing written past the end";

  auto countProperties = Service<CountMembers>("QUAVCountClassProperties");
  auto getProperty = Service<GetProperty>("QUAVGetClassProperty");
  ASSERT_EQ(countProperties(o->classRef), 2u);
  void* getter = nullptr;
  void* setter = nullptr;
  long param = -1;
  ASSERT_TRUE(getProperty(o->classRef, 0, &getter, &setter, &param, &declaration));
  EXPECT_EQ(Text(declaration), "Total As Integer");
  // Host accessors come back as functions of the host that a script can call by address.
  ASSERT_NE(getter, nullptr);
  ASSERT_NE(setter, nullptr);
  // The param from introspection goes back unchanged as the second argument. It tells the host's
  // shared accessor which field of the object to use.
  reinterpret_cast<void (*)(QUAVobjectStruct*, long, long)>(setter)(o, param, 77);
  long total = 0;
  ASSERT_TRUE(GetInteger(o, "Total", &total));
  EXPECT_EQ(total, 77);
  EXPECT_EQ(reinterpret_cast<long (*)(QUAVobjectStruct*, long)>(getter)(o, param), 77);

  ASSERT_TRUE(getProperty(o->classRef, 1, &getter, &setter, &param, &declaration));
  EXPECT_EQ(Text(declaration), "Private Secret As String");
  EXPECT_EQ(setter, nullptr) << "read-only stays read-only";
  EXPECT_FALSE(getProperty(o->classRef, 2, &getter, &setter, &param, &declaration));
  UnlockObject(o);
}

TEST_F(HostTest, IntrospectionOfAPluginClassKeepsItsAccessorsAndParam) {
  QUAVobjectStruct* o = NewInstance("TestWidget");
  auto getProperty = Service<GetProperty>("QUAVGetClassProperty");
  HostClass* widget = FindClass("TestWidget");
  void* getter = nullptr;
  void* setter = nullptr;
  long param = -1;
  string declaration;
  ASSERT_TRUE(getProperty(o->classRef, 1, &getter, &setter, &param, &declaration));
  EXPECT_EQ(Text(declaration), "Label As String");
  // Label has functions of the plug-in's own on both sides, so introspection passes on the getter,
  // the setter and the param just as the record gives them.
  EXPECT_EQ(getter, widget->record->properties[1].getter);
  EXPECT_EQ(setter, widget->record->properties[1].setter);
  EXPECT_EQ(param, widget->record->properties[1].param);

  ASSERT_TRUE(getProperty(o->classRef, 0, &getter, &setter, &param, &declaration));
  EXPECT_EQ(Text(declaration), "Count As Integer");
  // For a host accessor the param is counted from the start of the object: the class's data offset
  // plus the field's offset, which is 0 for Count.
  EXPECT_EQ(param, widget->dataOffset + 0);
  EXPECT_EQ(reinterpret_cast<long (*)(QUAVobjectStruct*, long)>(getter)(o, param), 1);

  // A host getter beside the plug-in's setter: one param serves both, the field's place in the object.
  ASSERT_TRUE(getProperty(o->classRef, 5, &getter, &setter, &param, &declaration));
  EXPECT_EQ(Text(declaration), "Guarded As Integer");
  EXPECT_EQ(setter, widget->record->properties[5].setter);
  EXPECT_EQ(param, widget->dataOffset + widget->record->properties[5].param);
  // Writes the field directly, so the getter is tried without going through the plug-in's setter,
  // which may raise.
  char* data = static_cast<char*>(ClassData(o, widget));
  *reinterpret_cast<long*>(data + widget->record->properties[5].param) = 31;
  EXPECT_EQ(reinterpret_cast<long (*)(QUAVobjectStruct*, long)>(getter)(o, param), 31);

  auto countMethods = Service<CountMembers>("QUAVCountClassMethods");
  // The widget's eight methods plus two more.
  EXPECT_EQ(countMethods(Ref(FindClass("TestGadget"))), 10u) << "inherited methods count too";
  EXPECT_EQ(countMethods(nullptr), 0u);
  UnlockObject(o);
}

// --- Strings made on one side and freed by the other

TEST_F(HostTest, StringsCrossBothWays) {
  QUAVobjectStruct* o = NewInstance("TestWidget");
  ASSERT_NE(CounterClass(), nullptr);
  QUAVobjectStruct* counter = NewInstance("Counter");
  // The plug-in's own string code holds the host's declaration and builds the answer, which the
  // host frees here.
  auto methodText = reinterpret_cast<QUAVstringStruct* (*)(QUAVobjectStruct*, QUAVobjectStruct*, long)>(
      FindMethod(o, "MethodText"));
  EXPECT_EQ(Adopt(methodText(o, counter, 0)),
            "Function Twice(self As Integer, x As Integer) As Integer (seen)");
  // Counter has two methods, so index 5 finds none and the answer is null instead of an empty
  // text.
  EXPECT_EQ(methodText(o, counter, 5), nullptr);

  // A string the host built, released by the plug-in's string code.
  auto build = Service<stringStorage* (*)(const char*, int)>("QUAVBuildString");
  stringStorage* built = build("handed over", 11);
  ASSERT_NE(built, nullptr);
  // Makes it two references, because Swallow uses up one on each call. The first leaves 1, which
  // can still be read; after the second the storage is gone and built must not be touched.
  built->AddReference();
  auto swallow = reinterpret_cast<void (*)(QUAVobjectStruct*, QUAVstringStruct*)>(FindMethod(o, "Swallow"));
  swallow(o, reinterpret_cast<QUAVstringStruct*>(built));
  EXPECT_EQ(built->refCount, 1u);
  swallow(o, reinterpret_cast<QUAVstringStruct*>(built));  // the last reference, freed over there
  UnlockObject(counter);
  UnlockObject(o);
}

// --- Services

TEST_F(HostTest, ServicesAnswerByExactName) {
  EXPECT_NE(Resolve("QUAVBuildString"), nullptr);
  EXPECT_EQ(Resolve("quavbuildstring"), nullptr);
  EXPECT_EQ(Resolve("NoSuchService"), nullptr);
  EXPECT_EQ(Resolve(nullptr), nullptr);
  const char* served[] = {
      "RegisterPluginVersion", "QUAVGetVQVersion", "PluginRegisterClass", "PluginNewInstance",
      "RuntimeRaiseException", "QUAVBuildString", "QUAVConvertString", "QUAVSetStringEncoding",
      "QUAVLockString", "QUAVUnlockString", "QUAVLockObject", "QUAVUnlockObject",
      "GetEventInstance", "QUAVCountClassMethods", "QUAVGetClassMethod",
      "QUAVCountClassProperties", "QUAVGetClassProperty", "QUAVGetStackLimit",
      "QUAVSetStackLimit", "QUAVInitStackChecker", "QUAVYieldToVQ"};
  for (const char* name : served) EXPECT_NE(Resolve(name), nullptr) << name;

  // Withholding changes the table for the whole process, so RestoreServices has to run before the
  // test ends, or later tests would find no QUAVLockObject.
  WithholdService("QUAVLockObject");
  EXPECT_EQ(Resolve("QUAVLockObject"), nullptr);
  RestoreServices();
  EXPECT_NE(Resolve("QUAVLockObject"), nullptr);
}

TEST_F(HostTest, SettingsServices) {
  auto version = Service<double (*)()>("QUAVGetVQVersion");
  EXPECT_EQ(version(), 4.5);
  // 4.49 has no exact binary form, but the same double goes in and comes out, so equality holds.
  // The version is shared by the whole process and is set back to the default below.
  SetHostVersion(4.49);
  EXPECT_EQ(version(), 4.49);
  SetHostVersion(kDefaultHostVersion);

  Service<void (*)(unsigned long)>("QUAVSetStackLimit")(65536);
  EXPECT_EQ(Service<unsigned long (*)()>("QUAVGetStackLimit")(), 65536u);
  Service<void (*)(unsigned long)>("QUAVInitStackChecker")(1234);
  EXPECT_EQ(StackCheckerBase(), 1234u);
  // Yields add up over the whole process, so the test compares with the count just before and not
  // with a fixed number.
  int yields = YieldCount();
  Service<void (*)()>("QUAVYieldToVQ")();
  EXPECT_EQ(YieldCount(), yields + 1);
}

// The run-time error path hands the host a nil exception to release, among others.
TEST_F(HostTest, EveryServiceTakesNil) {
  Service<void (*)(stringStorage*)>("QUAVLockString")(nullptr);
  Service<void (*)(stringStorage*)>("QUAVUnlockString")(nullptr);
  Service<void (*)(QUAVobjectStruct*)>("QUAVLockObject")(nullptr);
  Service<void (*)(QUAVobjectStruct*)>("QUAVUnlockObject")(nullptr);
  Service<void (*)(stringStorage*, unsigned long)>("QUAVSetStringEncoding")(nullptr, kEncodingUTF8);
  EXPECT_EQ(Service<stringStorage* (*)(stringStorage*, unsigned long)>("QUAVConvertString")(nullptr, kEncodingUTF8), nullptr);
  EXPECT_EQ(Service<stringStorage* (*)(const char*, int)>("QUAVBuildString")(nullptr, 4), nullptr);
  // A length of 0 gives null and not an empty storage, even though the text is there.
  EXPECT_EQ(Service<stringStorage* (*)(const char*, int)>("QUAVBuildString")("abc", 0), nullptr);
  EXPECT_EQ(Service<void* (*)(void*, long)>("GetEventInstance")(nullptr, 1), nullptr);
  EXPECT_EQ(Service<QUAVobjectStruct* (*)(const char*)>("PluginNewInstance")(nullptr), nullptr);
  Service<void (*)(QUAVobjectStruct*)>("RuntimeRaiseException")(nullptr);
  EXPECT_FALSE(ExceptionPending());
  Service<void (*)(QUAVclassDefinition*)>("PluginRegisterClass")(nullptr);
  EXPECT_EQ(Service<CountMembers>("QUAVCountClassProperties")(nullptr), 0u);
  void* function = reinterpret_cast<void*>(1);
  EXPECT_FALSE(Service<GetMethod>("QUAVGetClassMethod")(nullptr, 0, &function, nullptr));
  EXPECT_FALSE(Service<GetProperty>("QUAVGetClassProperty")(nullptr, 0, nullptr, nullptr, nullptr, nullptr));
  QUAVobjectStruct* o = NewInstance("TestWidget");
  // The object is valid this time, but neither number was given to an event; the lookup must
  // return null and not read beyond what it knows.
  EXPECT_EQ(Service<void* (*)(QUAVobjectStruct*, long)>("GetEventInstance")(o, 0), nullptr);
  EXPECT_EQ(Service<void* (*)(QUAVobjectStruct*, long)>("GetEventInstance")(o, 0x7FFFFFFF), nullptr);
  UnlockObject(o);
}

TEST_F(HostTest, StringServicesBuildConvertAndLabel) {
  auto build = Service<stringStorage* (*)(const char*, int)>("QUAVBuildString");
  auto convert = Service<stringStorage* (*)(stringStorage*, unsigned long)>("QUAVConvertString");
  auto label = Service<void (*)(stringStorage*, unsigned long)>("QUAVSetStringEncoding");
  auto unlock = Service<void (*)(stringStorage*)>("QUAVUnlockString");

  // The text has seven bytes, since the accented letter takes two; a length of 6 therefore drops
  // just the exclamation mark.
  stringStorage* s = build("h\xC3\xA9llo!", 6);  // the length counts, not the text
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->refCount, 1u);
  EXPECT_EQ(s->length, 6);
  // Read up to the NUL on purpose: the storage must end its six bytes with a terminator, although
  // the source went on.
  EXPECT_EQ(std::string(s->CString()), "h\xC3\xA9llo");
  EXPECT_EQ(s->encoding, kEncodingUTF8);

  stringStorage* same = convert(s, kEncodingUTF8);
  ASSERT_NE(same, nullptr);
  EXPECT_NE(same, s) << "a storage of its own";
  EXPECT_EQ(std::string(same->CString(), same->length), "h\xC3\xA9llo");
  unlock(same);

  // Labelling sets the encoding mark on this very storage, whereas converting returns another one
  // that the caller must unlock.
  label(s, kEncodingISOLatin1);
  EXPECT_EQ(s->encoding, kEncodingISOLatin1);
  unlock(s);

  string latin("\xE9t\xE9");
  latin.SetEncoding(kEncodingISOLatin1);
  // Three bytes become five: each E9 turns into C3 A9 and the t stays a single byte.
  stringStorage* utf8 = convert(latin.Storage(), kEncodingUTF8);
  ASSERT_NE(utf8, nullptr);
  EXPECT_EQ(std::string(utf8->CString(), utf8->length), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(utf8->encoding, kEncodingUTF8);
  unlock(utf8);
}

// --- Load failures

TEST(HostLoading, FailuresAreReportedClearly) {
  struct Case {
    const char* path;
    const char* says;
  };
  const Case cases[] = {
      {"/nonexistent/plugin.so", "no such file"},
      {VQ_TEST_NO_ENTRY, "no entry point QUAVPluginMain"},
      {VQ_TEST_MISSING_SYMBOL, "VqTestAbsentFunction"},
      {"", "no path given"},
  };
  for (const Case& c : cases) {
    string error;
    EXPECT_EQ(LoadPlugin(c.path, &error), nullptr) << c.path;
    EXPECT_NE(strstr(error.CString(), c.says), nullptr) << error.CString();
  }
  // The error pointer is optional: with no place for a message, a failed load still just returns
  // null.
  EXPECT_EQ(LoadPlugin(nullptr, nullptr), nullptr);
}

// --- The executable's exports

TEST(HostExports, UTF8EncodeWritesTheCodePointsBytes) {
  struct Case {
    unsigned long code;
    const char* bytes;
  };
  // Covers each encoded length from one to four bytes, with the last two-byte code, 7FF, and the
  // last valid code point, 10FFFF. One step further, 110000 is replaced by U+FFFD, whose bytes are
  // EF BF BD.
  const Case cases[] = {
      {0x41, "A"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x20AC, "\xE2\x82\xAC"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    char buffer[16];
    // Filled with a non-zero byte, so the string comparison succeeds only if the encoder writes a
    // terminating NUL itself. The returned length does not count that NUL.
    memset(buffer, 'x', sizeof buffer);
    int n = UTF8Encode(c.code, buffer);
    EXPECT_EQ(n, static_cast<int>(strlen(c.bytes))) << std::hex << c.code;
    EXPECT_STREQ(buffer, c.bytes) << std::hex << c.code;
  }
}

TEST(HostExports, AdvanceUTF8StepsWholeCharactersAndStopsAtEnd) {
  // The literal is split because a hex escape takes in every hex digit that follows, and b is one.
  // The characters start at offsets 0, 1, 3 and 6, and the text ends at 7.
  const char text[] = "a\xC3\xA9\xE2\x82\xAC" "b";
  const char* end = text + strlen(text);
  const char* p = text;
  AdvanceUTF8(&p, end, 1);
  EXPECT_EQ(p, text + 1);
  AdvanceUTF8(&p, end, 1);
  EXPECT_EQ(p, text + 3);
  AdvanceUTF8(&p, end, 2);
  EXPECT_EQ(p, text + 7);
  // Asking for more characters than are left stops at end instead of running past it.
  AdvanceUTF8(&p, end, 5);
  EXPECT_EQ(p, end);
  const char* cut = text + 3;
  // The three-byte character at 3 would finish at 6, but end is 5, so the pointer is held at 5.
  AdvanceUTF8(&cut, text + 5, 1);  // a character cut short by end
  EXPECT_EQ(cut, text + 5);
}

TEST(HostExports, AlertIsCounted) {
  // Compared with the count before the call, since alerts are counted for the whole process.
  int before = AlertCount();
  DisplayRuntimeErrorAlert(131, 4, "profiling", 144, "!\"Exceeded\"", nullptr);
  EXPECT_EQ(AlertCount(), before + 1);
}

}  // namespace
