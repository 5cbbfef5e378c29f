// VqScript as a host program sees it, through our host and the loaded ScriptEngine library: the
// class's members, State through Run, PartialRun and Reset, the refusals while State is 1, and
// the references the object holds on its Source, EncodingFont and Context.
#include <gtest/gtest.h>
#include <sys/timeb.h>

#include <string>
#include <vector>

#include "foundation/TextEncodingUtil.h"
#include "host/Host.h"

namespace {

using vqhost::GetInteger;

// Drives a VqScript object the way a host program does: members are found by name in the loaded
// library, and results are read back through State, Source, reference counts and the pending
// exception. The library is loaded once for the suite, before any instance is made. Each test gets
// a fresh object in mScript, and the live object count taken before its creation must be reached
// again once it is released. A test therefore has to unlock what it creates and consume each
// exception it provokes, or TearDown fails it.
class ScriptClass : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    string error;
    ASSERT_NE(vqhost::LoadPlugin(SCRIPT_ENGINE_PATH, &error), nullptr) << error.CString();
  }

  void SetUp() override {
    // Counted before the script exists, so the script itself has to be gone again at the end.
    mLiveBefore = vqhost::LiveObjectCount();
    mScript = vqhost::NewInstance("VqScript");
    ASSERT_NE(mScript, nullptr);
  }

  void TearDown() override {
    // Released before the count is compared, so that whatever the finalizer lets go of is
    // included.
    vqhost::UnlockObject(mScript);
    EXPECT_FALSE(vqhost::ExceptionPending());
    EXPECT_EQ(vqhost::LiveObjectCount(), mLiveBefore) << "an object was left locked";
  }

  long State() {
    // Starts at -1, a value no test expects, so a failed read cannot pass for the idle State 0.
    long state = -1;
    EXPECT_TRUE(GetInteger(mScript, "State", &state));
    return state;
  }

  // For methods that take nothing but the object. The assertion leaves only this helper: after a
  // failed lookup the test is marked failed but carries on.
  void Call(const char* method) {
    typedef void (*Method)(QUAVobjectStruct*);
    Method m = reinterpret_cast<Method>(vqhost::FindMethod(mScript, method));
    ASSERT_NE(m, nullptr) << method;
    m(mScript);
  }

  // Separate from Call because the function pointer must have the method's exact signature, here
  // with the extra long.
  void PartialRun(long millisec) {
    typedef void (*Method)(QUAVobjectStruct*, long);
    Method m = reinterpret_cast<Method>(vqhost::FindMethod(mScript, "PartialRun"));
    ASSERT_NE(m, nullptr);
    m(mScript, millisec);
  }

  // The pending exception was a VqScriptAlreadyRunningException; consumed.
  bool RefusedAsRunning() {
    // Taking the exception clears it and leaves its lock with the caller, so the class is asked
    // before the unlock. With nothing pending, or another class, the answer is false.
    QUAVobjectStruct* e = vqhost::TakePendingException();
    if (!e) return false;
    bool running = vqhost::IsA(e, "VqScriptAlreadyRunningException");
    vqhost::UnlockObject(e);
    return running;
  }

  std::string Source() {
    string s;
    EXPECT_TRUE(vqhost::GetString(mScript, "Source", &s));
    return s.CString();
  }

  QUAVobjectStruct* mScript = nullptr;
  long mLiveBefore = 0;
};

TEST_F(ScriptClass, MembersAsRegistered) {
  vqhost::HostClass* cls = vqhost::FindClass("VqScript");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->superclass, nullptr);
  struct Property {
    const char* name;
    const char* type;
    bool writable;
  };
  // Writable means the setter pointer is not null; CurrentLineNumber is the one property without a
  // setter.
  const Property kProperties[] = {{"State", "Integer", true},   {"CurrentLineNumber", "Integer", false},
                                  {"Source", "String", true},   {"EncodingFont", "String", true},
                                  {"Context", "Object", true}};
  ASSERT_EQ(cls->properties.size(), 5u);
  for (unsigned i = 0; i < 5; i++) {
    SCOPED_TRACE(kProperties[i].name);
    EXPECT_STREQ(cls->properties[i]->name.CString(), kProperties[i].name);
    EXPECT_STREQ(cls->properties[i]->type.CString(), kProperties[i].type);
    EXPECT_EQ(cls->properties[i]->setter != nullptr, kProperties[i].writable);
  }
  // Compared by position and as whole text, so the order, the spacing and the parameter names of
  // the declarations all count.
  const char* const kMethods[] = {"Run()", "PartialRun(millisec As Integer)", "Reset()", "Precompile()"};
  ASSERT_EQ(cls->methods.size(), 4u);
  for (unsigned i = 0; i < 4; i++) EXPECT_STREQ(cls->methods[i]->declaration.CString(), kMethods[i]);
  const char* const kEvents[] = {"Input(prompt As String) As String", "Print(msg As String)",
                                 "CompilerError(line As Integer, errorNumber As Integer, errorMsg As String)",
                                 "RuntimeError(line As Integer, error As RuntimeException)"};
  ASSERT_EQ(cls->events.size(), 4u);
  for (unsigned i = 0; i < 4; i++) EXPECT_STREQ(cls->events[i]->declaration.CString(), kEvents[i]);
}

TEST_F(ScriptClass, FreshObjectIsIdleWithLineZeroAndNoSource) {
  EXPECT_EQ(State(), 0);
  long line = -1;
  EXPECT_TRUE(GetInteger(mScript, "CurrentLineNumber", &line));
  EXPECT_EQ(line, 0);
  EXPECT_FALSE(vqhost::SetInteger(mScript, "CurrentLineNumber", 5));  // read-only
  EXPECT_EQ(Source(), "");
}

// With no Source there is nothing to compile or report: State goes from 0 to 2, and a second Run
// starting at 2 ends at 2 again.
TEST_F(ScriptClass, RunWithoutSourceFinishes) {
  Call("Run");
  EXPECT_EQ(State(), 2);
  Call("Run");
  EXPECT_EQ(State(), 2);
}

TEST_F(ScriptClass, RunFromErrorStateResetsAndFinishes) {
  // The host writes 3 straight into the field, so the error state is reached without any script
  // failing.
  EXPECT_TRUE(vqhost::SetInteger(mScript, "State", 3));
  EXPECT_EQ(State(), 3);
  Call("Run");
  EXPECT_EQ(State(), 2);
  Call("Reset");
  EXPECT_EQ(State(), 0);
}

TEST_F(ScriptClass, PartialRunLeavesRunningAndRefusesSourceAndContextUntilReset) {
  ASSERT_TRUE(vqhost::SetString(mScript, "Source", string("Print \"a\"")));
  PartialRun(10);
  EXPECT_EQ(State(), 1);

  // The host reports a setter that raised as a failed write.
  EXPECT_FALSE(vqhost::SetString(mScript, "Source", string("Print \"b\"")));
  EXPECT_TRUE(RefusedAsRunning());
  EXPECT_EQ(Source(), "Print \"a\"");
  QUAVobjectStruct* context = vqhost::NewInstance("RuntimeException");
  ASSERT_NE(context, nullptr);
  EXPECT_FALSE(vqhost::SetObject(mScript, "Context", context));
  EXPECT_TRUE(RefusedAsRunning());
  // Only the test's own lock is left: the refused setter kept no reference to the context.
  EXPECT_EQ(vqhost::ReferenceCount(context), 1u);

  // Reset takes State from 1 to 0, after which the same Source write that was refused above
  // succeeds.
  Call("Reset");
  EXPECT_EQ(State(), 0);
  EXPECT_TRUE(vqhost::SetString(mScript, "Source", string("Print \"b\"")));
  EXPECT_FALSE(vqhost::ExceptionPending());
  EXPECT_EQ(Source(), "Print \"b\"");
  vqhost::UnlockObject(context);
}

TEST_F(ScriptClass, PartialRunFromFinishedGoesStraightToRunning) {
  Call("Run");
  ASSERT_EQ(State(), 2);
  // Even a time of 0 moves State from 2 to 1, with no Reset in between.
  PartialRun(0);
  EXPECT_EQ(State(), 1);
  // A host write of State is one way out after PartialRun.
  EXPECT_TRUE(vqhost::SetInteger(mScript, "State", 0));
  EXPECT_FALSE(vqhost::ExceptionPending());
  EXPECT_EQ(State(), 0);
}

TEST_F(ScriptClass, SourceIsKeptAsUTF8) {
  string latin1;
  // Four Latin-1 bytes, the last one E9. In UTF-8 that character takes two bytes, C3 A9, so the
  // text read back is five bytes long.
  latin1.ConstructFromBuffer("caf\xE9", 4);
  latin1.SetEncoding(kEncodingWindowsLatin1);
  ASSERT_TRUE(vqhost::SetString(mScript, "Source", latin1));
  string source;
  ASSERT_TRUE(vqhost::GetString(mScript, "Source", &source));
  EXPECT_EQ(source.Encoding(), kEncodingUTF8);
  EXPECT_EQ(std::string(source.CString(), source.Length()), "caf\xC3\xA9");
}

TEST_F(ScriptClass, SettingSourceResetsAFinishedState) {
  Call("Run");
  ASSERT_EQ(State(), 2);
  // Any write of Source resets, even one with empty text: State goes from 2 to 0.
  ASSERT_TRUE(vqhost::SetString(mScript, "Source", string("")));
  EXPECT_EQ(State(), 0);
}

// The count of 1 is the test's own lock and 2 adds the script's. Setting the same object again
// must stay at 2, and setting nil must go back to 1.
TEST_F(ScriptClass, ContextHoldsOneLockWhateverTimesItIsSet) {
  QUAVobjectStruct* context = vqhost::NewInstance("RuntimeException");
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(vqhost::SetObject(mScript, "Context", context));
  EXPECT_EQ(vqhost::ReferenceCount(context), 2u);
  ASSERT_TRUE(vqhost::SetObject(mScript, "Context", context));
  EXPECT_EQ(vqhost::ReferenceCount(context), 2u);
  QUAVobjectStruct* read = nullptr;
  ASSERT_TRUE(vqhost::GetObject(mScript, "Context", &read));
  EXPECT_EQ(read, context);
  // Reading the property hands out a lock of its own, which would spoil the count checked below.
  vqhost::UnlockObject(read);
  ASSERT_TRUE(vqhost::SetObject(mScript, "Context", nullptr));
  EXPECT_EQ(vqhost::ReferenceCount(context), 1u);
  // The finalizer releases a context still set.
  ASSERT_TRUE(vqhost::SetObject(mScript, "Context", context));
  // Drops the test's lock while the script still holds its own; the live count in TearDown then
  // shows whether the finalizer released it.
  vqhost::UnlockObject(context);
}

TEST_F(ScriptClass, EncodingFontStoresAndTheObjectReleasesIt) {
  string font("Helvetica");
  ASSERT_TRUE(vqhost::SetString(mScript, "EncodingFont", font));
  // One reference is the local variable, the other the object's field.
  EXPECT_EQ(font.Storage()->refCount, 2);
  string read;
  ASSERT_TRUE(vqhost::GetString(mScript, "EncodingFont", &read));
  EXPECT_STREQ(read.CString(), "Helvetica");
  // Lets go of the copy just read, which would otherwise add a third reference to the count below.
  read = string();
  ASSERT_TRUE(vqhost::SetString(mScript, "EncodingFont", font));  // the same string again
  EXPECT_EQ(font.Storage()->refCount, 2);
  vqhost::UnlockObject(mScript);
  // TearDown unlocks mScript, so a new object takes the place of the released one. The font is
  // then down to the local variable's single reference.
  mScript = vqhost::NewInstance("VqScript");
  EXPECT_EQ(font.Storage()->refCount, 1);
}

// Precompile leaves State at 0 for an empty Source, where Run would end in 2.
TEST_F(ScriptClass, PrecompileLeavesStateAlone) {
  ASSERT_TRUE(vqhost::SetString(mScript, "Source", string("")));
  Call("Precompile");
  EXPECT_EQ(State(), 0);
}

// The loaded library offers its profiling globals by plain name, as they are at load.
TEST_F(ScriptClass, TheLibraryExportsItsProfilingGlobals) {
  // The lookup returns bare addresses, so the types given here have to match the library's own
  // definitions.
  const unsigned char* history = static_cast<const unsigned char*>(vqhost::FindPluginSymbol("g_history"));
  const int32_t* runs = static_cast<const int32_t*>(vqhost::FindPluginSymbol("gQtyRuns"));
  const float* lastTick = static_cast<const float*>(vqhost::FindPluginSymbol("g_TimeLastTick"));
  const struct timeb* start = static_cast<const struct timeb*>(vqhost::FindPluginSymbol("g_StartTimeb"));
  ASSERT_NE(history, nullptr);
  ASSERT_NE(runs, nullptr);
  ASSERT_NE(lastTick, nullptr);
  ASSERT_NE(start, nullptr);
  // 100 entries of a used byte, an identifier and three floats.
  constexpr unsigned kHistoryBytes = 100 * 20;
  // Covers 2000 bytes: each entry is the used byte padded to 4, 4 for the identifier and 12 for
  // the floats. The assertion stops at the first byte that is not zero.
  for (unsigned i = 0; i < kHistoryBytes; i++) ASSERT_EQ(history[i], 0) << "byte " << i;
  EXPECT_EQ(*runs, 0);
  // The one global here that does not start at zero; -1 is exact in a float, so plain equality is
  // enough.
  EXPECT_EQ(*lastTick, -1.0f);
  EXPECT_EQ(start->time, 0);
  EXPECT_EQ(start->millitm, 0);
}

}  // namespace
