// The address-book plug-in as our host sees it: loaded through QUAVPluginMain, one class with its
// record, 117 methods that answer neutral values, and a constructor that refuses every instance.
#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "host/Host.h"
#include "tests/host/HostTestSupport.h"
#include "tests/kontakto/AddressBookFacts.h"
#include "tests/kontakto/CallThrough.h"
#include "tests/kontakto/Signature.h"

using namespace vqhost;
using namespace kontakto_facts;

namespace {

// Spelled out and not taken from the table, so that adding or losing a declaration stops the
// build.
constexpr size_t kMethodCount = 117;
static_assert(sizeof(kDeclarations) / sizeof(kDeclarations[0]) == kMethodCount,
              "one declaration per method of the class");

// The plug-in is loaded once and shared by the tests of this suite, so a test must leave the class
// record, the pending exception and the object counts as it found them.
class AddressBook : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Cleared before the load, so the trace begins with the plug-in's own registration calls.
    ClearTrace();
    string error;
    sPlugin = LoadPlugin(KONTAKTO_PLUGIN, &error);
    ASSERT_NE(sPlugin, nullptr) << error.CString();
    sClass = FindClass("_ABFClass");
  }

  // Checked before each test, so that a failed load is reported as a failed assertion and not as a
  // crash on a null pointer.
  void SetUp() override {
    ASSERT_NE(sPlugin, nullptr);
    ASSERT_NE(sClass, nullptr);
    ASSERT_NE(sClass->record, nullptr);
  }

  static Plugin* sPlugin;
  static HostClass* sClass;
};

Plugin* AddressBook::sPlugin = nullptr;
HostClass* AddressBook::sClass = nullptr;

TEST_F(AddressBook, StartsOnceAndRegistersOneClass) {
  EXPECT_EQ(sPlugin->versionAnnouncements, 1);
  EXPECT_EQ(sPlugin->sdkVersion, 6);
  EXPECT_EQ(sPlugin->errors.size(), 0u);
  ASSERT_EQ(sPlugin->classes.size(), 1u);
  EXPECT_EQ(sPlugin->classes[0], sClass);
  // The trace is compared whole, so nothing that adds to it may run between the load and this
  // check.
  const std::vector<std::string> expected{"RegisterPluginVersion 6", "PluginRegisterClass _ABFClass"};
  EXPECT_EQ(TraceLines(), expected) << "no version question, no second class";
}

TEST_F(AddressBook, ClassRecordSaysWhatTheClassIs) {
  const QUAVclassDefinition* r = sClass->record;
  EXPECT_EQ(r->version, 6);
  EXPECT_STREQ(r->className, "_ABFClass");
  EXPECT_EQ(r->superclassName, nullptr) << "no superclass is a null word, not \"\"";
  EXPECT_EQ(sClass->superclass, nullptr);
  EXPECT_EQ(r->instanceDataSize, 1);
  // The host stores this offset in the plug-in's own record during registration, so the record has
  // to be writable and must stay in memory as long as the class is used.
  EXPECT_EQ(r->hostDataOffset, sClass->dataOffset) << "the host's own word, as it wrote it";
  EXPECT_GE(r->hostDataOffset, 8) << "the host wrote it at registration";
  EXPECT_NE(r->constructor, nullptr);
  EXPECT_NE(r->destructor, nullptr);
  EXPECT_NE(r->constructor, r->destructor);
  EXPECT_EQ(r->properties, nullptr);
  EXPECT_EQ(r->propertyCount, 0);
  EXPECT_NE(r->methods, nullptr);
  EXPECT_EQ(r->methodCount, 117);
  EXPECT_EQ(r->events, nullptr);
  EXPECT_EQ(r->eventCount, 0);
  // The fields checked above fill words 0 to 12, so these seven are words 13 to 19.
  for (int i = 0; i < 7; i++) EXPECT_EQ(r->reserved[i], 0) << "trailing word " << 13 + i;
}

TEST_F(AddressBook, MethodRecordsCarryTheDeclarationsInOrder) {
  const QUAVclassDefinition* r = sClass->record;
  ASSERT_EQ(r->methodCount, 117);
  for (size_t i = 0; i < kMethodCount; i++) {
    SCOPED_TRACE("method " + std::to_string(i + 1));
    // Compared character by character, including case and spacing, and by position: a declaration
    // that moves fails as surely as one that changes.
    EXPECT_STREQ(r->methods[i].declaration, kDeclarations[i]);
    EXPECT_EQ(r->methods[i].reserved, 0);
  }
}

// Each row breaks a pattern that a tidy-minded edit would "fix".
TEST_F(AddressBook, IrregularDeclarationsStayAsPublished) {
  // Numbers count from 1, as in the messages, so row 117 reads methods[116].
  struct Row {
    int number;
    const char* text;
  };
  // These texts are written out a second time, apart from the table of facts, so an edit made to
  // both the plug-in and that table still fails here. Row 70, for instance, has two spaces before
  // a misspelt argument name, and row 74 a lower-case "integer".
  const Row rows[] = {
      {1, "StringToCFString(s as String) as Integer"},
      {2, "CFStringToString(cfstring as Integer) as String"},
      {64, "ABGetSharedAddressBook() As Integer"},
      {70, "ABAddPropertiesAndTypes(addressBook as Integer, recordType as Integer,  "
           "propertiesAnTypes as Integer) As Integer"},
      {74, "ABCopyRecordForUniqueId(addressBook as integer, uniqueId as integer) As Integer"},
      {83, "ABRecordCopyUniqueId(record as integer) As Integer"},
      {90, "ABGroupCopyArrayOfAllMembers(group As Integer) As Integer"},
      {91, "ABGroupAddMember(group as integer, personToAdd as Integer) As Boolean"},
      {108, "ABMultiValueAdd(multiValue as Integer, value as Integer, label as Integer, "
            "Byref outIdentifier as Integer) As Boolean"},
      {109, "ABMultiValueInsert(multiValue as Integer, value as Integer, label as Integer, "
            "index as Integer, Byref outIdentifier as Integer) As Boolean"},
      {117, "ABPersonCopyImageData(person as Integer) As Integer"},
  };
  for (const Row& row : rows)
    EXPECT_STREQ(sClass->record->methods[row.number - 1].declaration, row.text) << "method " << row.number;
}

TEST_F(AddressBook, EveryMethodHasARoutineOfItsOwn) {
  const QUAVclassDefinition* r = sClass->record;
  // A set keeps one copy of equal addresses, so two records that share a routine make it smaller
  // than 117. The routines do much the same thing, and a linker that folds identical functions
  // into one would be caught here too.
  std::set<void*> routines;
  for (long i = 0; i < r->methodCount; i++) {
    EXPECT_NE(r->methods[i].function, nullptr) << "method " << i + 1;
    routines.insert(r->methods[i].function);
  }
  EXPECT_EQ(routines.size(), kMethodCount);
  EXPECT_EQ(routines.count(reinterpret_cast<void*>(r->constructor)), 0u);
  EXPECT_EQ(routines.count(reinterpret_cast<void*>(r->destructor)), 0u);
}

TEST_F(AddressBook, ResultTypesCountedFromTheRegisteredTexts) {
  int integers = 0, booleans = 0, strings = 0;
  for (long i = 0; i < sClass->record->methodCount; i++) {
    Signature sig = ParseDeclaration(sClass->record->methods[i].declaration);
    EXPECT_TRUE(sig.wellFormed) << sClass->record->methods[i].declaration;
    // Each comparison adds 1 or 0. The three totals, 97, 19 and 1, make up 117, so no method is
    // left with an unknown result type.
    integers += sig.result == ResultKind::Integer;
    booleans += sig.result == ResultKind::Boolean;
    strings += sig.result == ResultKind::String;
  }
  EXPECT_EQ(integers, 97);
  EXPECT_EQ(booleans, 19);
  EXPECT_EQ(strings, 1);
  EXPECT_EQ(ParseDeclaration(sClass->record->methods[1].declaration).result, ResultKind::String)
      << "CFStringToString is the one String result";
}

// What a script compiler sees when it asks the host about the class.
TEST_F(AddressBook, HostListsTheMethodsAndNoPropertyOrEvent) {
  // The services are looked up by name, so these types have to agree with the host's functions;
  // the compiler cannot check them.
  typedef unsigned long (*CountMembers)(QUAVclassRefStruct*);
  typedef unsigned char (*GetMethod)(QUAVclassRefStruct*, unsigned long, void**, string*);
  auto countMethods = Service<CountMembers>("QUAVCountClassMethods");
  auto countProperties = Service<CountMembers>("QUAVCountClassProperties");
  auto getMethod = Service<GetMethod>("QUAVGetClassMethod");
  ASSERT_TRUE(countMethods && countProperties && getMethod);
  // The host's class reference is the address of its class object under another type.
  QUAVclassRefStruct* ref = reinterpret_cast<QUAVclassRefStruct*>(sClass);

  ASSERT_EQ(countMethods(ref), kMethodCount);
  EXPECT_EQ(countProperties(ref), 0u);
  EXPECT_EQ(sClass->events.size(), 0u);
  for (unsigned long i = 0; i < kMethodCount; i++) {
    void* function = nullptr;
    string declaration;
    ASSERT_TRUE(getMethod(ref, i, &function, &declaration));
    EXPECT_STREQ(declaration.CString(), kDeclarations[i]) << "method " << i + 1;
    EXPECT_EQ(function, sClass->record->methods[i].function) << "method " << i + 1;
  }
  // Index 117 is one past the last method and must be refused. No output pointers are given, since
  // there is nothing to write.
  EXPECT_FALSE(getMethod(ref, kMethodCount, nullptr, nullptr));
}

TEST_F(AddressBook, CreatingAnInstanceRaisesRuntimeException) {
  // Taken before the first attempt, so that an object left behind by either attempt shows up.
  long live = LiveObjectCount();
  // The second attempt shows that the refusal does not depend on something the first one used up
  // or left pending.
  for (int attempt = 0; attempt < 2; attempt++) {
    SCOPED_TRACE(attempt == 0 ? "first" : "again");
    EXPECT_EQ(NewInstance("_ABFClass"), nullptr) << "a raising constructor yields no object";
    ASSERT_TRUE(ExceptionPending());
    QUAVobjectStruct* e = TakePendingException();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(ClassOf(e)->name.CString(), "RuntimeException");
    EXPECT_EQ(ReferenceCount(e), 1u) << "the plug-in let go of the object it had made";
    // The exception now belongs to the test and is itself a live object, so it has to be released
    // before the count can return to its start.
    UnlockObject(e);
    EXPECT_EQ(LiveObjectCount(), live);
  }
}

// No instance can be created, so the destructor is called directly on a block of memory with a
// known pattern. A write to any of its 64 bytes would break the pattern.
TEST_F(AddressBook, FinalizerTouchesNothing) {
  unsigned char object[64];
  memset(object, 0xA5, sizeof object);
  sClass->record->destructor(reinterpret_cast<QUAVobjectStruct*>(object));
  for (unsigned char byte : object) ASSERT_EQ(byte, 0xA5);
  EXPECT_FALSE(ExceptionPending());
}

// Guards on both sides of each Byref word show a write that strays.
struct ByrefSlot {
  uint32_t before = 0x11111111;
  uint32_t value = 0;
  uint32_t after = 0x22222222;
};

// One set supplies the arguments for all 117 calls. The Byref value differs between sets, so a
// routine that stored a fixed answer, 0 for example, would be caught by a set that starts with
// something else.
struct ArgumentSet {
  const char* label;
  uint32_t integer;      // every Integer argument
  const char* text;      // the String argument
  uint32_t byrefValue;   // what the caller left in each Byref argument
};

// Over all 117 records: the declared argument types, read from the published texts, with values that
// a routine reading them could not mistake for its answer.
TEST_F(AddressBook, EveryMethodAnswersItsNeutralValueWhateverItIsGiven) {
  // The integers cover zero, one, and the largest and smallest signed 32-bit values. In three of
  // the sets neither the integer nor the Byref value is 0, so an argument handed back as the
  // answer would not pass for the neutral value.
  const ArgumentSet sets[] = {
      {"zeros", 0, "", 0},
      {"ones", 1, "x", 1},
      {"large", 0x7FFFFFFF, "Alice Appleseed", 0xFFFFFFFF},
      {"negative", 0x80000000, "\xC3\xA9t\xC3\xA9", 0x5A5A5A5A},
  };
  typedef QUAVstringStruct* (*BuildString)(const char*, int);
  typedef void (*UnlockString)(QUAVstringStruct*);
  auto build = Service<BuildString>("QUAVBuildString");
  auto unlock = Service<UnlockString>("QUAVUnlockString");
  ASSERT_TRUE(build && unlock);

  // A routine is called on an instance; none can be made, so a host object stands in.
  QUAVobjectStruct* self = NewInstance("RuntimeException");
  ASSERT_NE(self, nullptr);
  long live = LiveObjectCount();

  for (const ArgumentSet& set : sets) {
    QUAVstringStruct* text = build(set.text, static_cast<int>(strlen(set.text)));
    // the host's strings are its string storages
    stringStorage* storage = reinterpret_cast<stringStorage*>(text);
    // The count is read through the storage, so it is taken only when there is one; a null string
    // has nothing to count.
    uint32_t textRefs = storage ? storage->refCount : 0;
    for (size_t i = 0; i < kMethodCount; i++) {
      SCOPED_TRACE(std::string(set.label) + ": " + kDeclarations[i]);
      Signature sig = ParseDeclaration(kDeclarations[i]);
      ASSERT_TRUE(sig.wellFormed);
      // The slots array below has kMaxArguments entries indexed by argument number, so a longer
      // declaration must stop the test here.
      ASSERT_LE(sig.args.size(), kMaxArguments);

      // New for each method, so a stray write is blamed on the routine that made it.
      ByrefSlot slots[kMaxArguments];
      // Each argument is passed as one 32-bit word in declared order. Strings and Byref arguments
      // go in as addresses, so this works only where a pointer fits in 32 bits.
      std::vector<uint32_t> words;
      for (size_t a = 0; a < sig.args.size(); a++) {
        switch (sig.args[a]) {
          case ArgKind::Integer: words.push_back(set.integer); break;
          case ArgKind::String: words.push_back(reinterpret_cast<uintptr_t>(text)); break;
          case ArgKind::ByrefInteger:
            // The routine gets the address of the middle word. A write that misses it by one word
            // lands in a guard.
            slots[a].value = set.byrefValue;
            words.push_back(reinterpret_cast<uintptr_t>(&slots[a].value));
            break;
        }
      }

      uint32_t answer = CallThroughRecord(sClass->record->methods[i].function, self, words);

      switch (sig.result) {
        case ResultKind::Integer: EXPECT_EQ(answer, 0u); break;
        // A Boolean result is one byte, so the upper 24 bits of the word may hold anything and are
        // masked off.
        case ResultKind::Boolean: EXPECT_EQ(answer & 0xFF, 0u) << "False is the low byte 0"; break;
        case ResultKind::String: EXPECT_EQ(answer, 0u) << "nil, the empty string"; break;
        case ResultKind::Unknown: ADD_FAILURE(); break;
      }
      for (size_t a = 0; a < sig.args.size(); a++) {
        if (sig.args[a] != ArgKind::ByrefInteger) continue;
        // The value must be the one the caller left there: these routines do not even clear their
        // Byref arguments.
        EXPECT_EQ(slots[a].value, set.byrefValue) << "argument " << a + 1 << " is the caller's";
        EXPECT_EQ(slots[a].before, 0x11111111u);
        EXPECT_EQ(slots[a].after, 0x22222222u);
      }
      if (storage) {
        // The caller keeps ownership of the string, so a routine that locked or unlocked it would
        // change this count and leave a leak or a string freed too early.
        EXPECT_EQ(storage->refCount, textRefs) << "a borrowed string";
      }
    }
    // Released after the last method of the set, since all 117 calls share this one string.
    unlock(text);
  }
  // The same instance was passed to every call, so a single unbalanced lock or unlock in the whole
  // run shows here.
  EXPECT_EQ(ReferenceCount(self), 1u);
  EXPECT_EQ(LiveObjectCount(), live);
  EXPECT_FALSE(ExceptionPending());
  UnlockObject(self);
}

TEST(AddressBookFacts, ByrefArgumentsAreWhereThePublishedTextsPutThem) {
  // The call table above leans on the parse of the facts; two rows pin it.
  Signature add = ParseDeclaration(kDeclarations[107]);
  // Indexes count from 0, so 107 and 108 are methods 108 and 109. The second has one more Integer,
  // the index, which moves its Byref argument from fourth to fifth place.
  Signature insert = ParseDeclaration(kDeclarations[108]);
  const std::vector<ArgKind> addArgs{ArgKind::Integer, ArgKind::Integer, ArgKind::Integer,
                                     ArgKind::ByrefInteger};
  const std::vector<ArgKind> insertArgs{ArgKind::Integer, ArgKind::Integer, ArgKind::Integer,
                                        ArgKind::Integer, ArgKind::ByrefInteger};
  EXPECT_EQ(add.args, addArgs);
  EXPECT_EQ(insert.args, insertArgs);
  EXPECT_EQ(ParseDeclaration(kDeclarations[0]).args, std::vector<ArgKind>{ArgKind::String});
  EXPECT_TRUE(ParseDeclaration(kDeclarations[2]).args.empty());
  int byrefs = 0;
  for (const char* d : kDeclarations)
    for (ArgKind k : ParseDeclaration(d).args) byrefs += k == ArgKind::ByrefInteger;
  // One each in methods 108 and 109. If the parser took a Byref argument for a plain Integer, the
  // call table would pass a number where the routine expects an address.
  EXPECT_EQ(byrefs, 2);
}

}  // namespace
