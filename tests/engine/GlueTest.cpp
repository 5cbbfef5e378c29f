// The runtime glue as generated code reaches it, with a recording correspondent in place of the
// interpreter: text in and out, string comparison, yields, the run bracket and its nesting, the
// built-in class records of a run, the uncaught-exception hook and the stack check.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/VQScriptInterface.h"
#include "engine/VQScriptIntrinsics.h"
#include "foundation/TextEncodingUtil.h"

namespace {

// Stands in for the interpreter and writes down what the runtime glue sends it, so the tests can
// compare printed text, prompts, error codes and yields. The Glue fixture opens a run with a
// Recorder as correspondent and closes it afterwards, using one saved state for both calls. The
// correspondent, class records, exception hook, frame mark and stack limit belong to the current
// run, and much of what follows checks that they return after a nested run or a yield. A test that
// starts an inner run must end it before the fixture ends the outer one. Tests of the installed
// classes or of raising call RuntimeInit first.
struct Recorder : VqScriptCorrespondent {
  std::vector<std::string> printed;
  std::vector<std::string> prompts;
  std::vector<RuntimeErrorCode> errors;
  std::vector<unsigned long> errorLines;
  // Null means that there is no answer at all. The length is kept apart from the text so that an
  // answer can contain a zero byte.
  const char* answer = nullptr;
  unsigned long answerLength = 0;
  int yields = 0;
  std::function<void()> onYield;

  void ScriptError(RuntimeErrorCode code, unsigned long line) override {
    errors.push_back(code);
    errorLines.push_back(line);
  }
  void Print(char const* text, unsigned long length) override { printed.emplace_back(text, length); }
  char* Input(char const* prompt, unsigned long length, unsigned long* resultLength) override {
    prompts.emplace_back(prompt, length);
    if (!answer) return nullptr;
    // The Recorder keeps no pointer to this buffer, so ownership passes to the caller. The size is
    // never zero, even for an empty answer.
    char* buffer = new char[answerLength ? answerLength : 1];
    memcpy(buffer, answer, answerLength);
    *resultLength = answerLength;
    return buffer;
  }
  void ScriptYield() override {
    // Counted before the callback runs, so the yield in progress is already included when onYield
    // looks.
    yields++;
    if (onYield) onYield();
  }
};

string Utf8(const char* text) {
  string s(text);
  s.SetEncoding(kEncodingUTF8);
  return s;
}

// One run's bracket for the length of a test.
class Glue : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(BeginVqScriptRun(&mSaved, &mRecorder)); }
  void TearDown() override { EndVqScriptRun(&mSaved); }

  Recorder mRecorder;
  // Filled by BeginVqScriptRun and read by EndVqScriptRun, so it has to live as long as the run
  // does.
  VqScriptRunState mSaved;
};

TEST_F(Glue, PrintPassesTheTextAndNilAsEmpty) {
  string s = Utf8("hello");
  Print(s.Storage());
  Print(nullptr);
  EXPECT_EQ(mRecorder.printed, (std::vector<std::string>{"hello", ""}));
  EXPECT_EQ(s.Storage()->refCount, 1u);  // borrowed
}

TEST_F(Glue, InputReturnsTheAnswerMarkedUTF8OrNil) {
  // The zero byte would end a C string after one character; the explicit length of 3 is what
  // carries the b through.
  mRecorder.answer = "a\0b";
  mRecorder.answerLength = 3;
  string prompt = Utf8("name?");
  stringStorage* r = Input(prompt.Storage());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->length, 3u);
  EXPECT_EQ(std::string(r->CString(), 3), std::string("a\0b", 3));
  EXPECT_EQ(r->encoding, kEncodingUTF8);
  EXPECT_EQ(r->refCount, 1u);
  stringStorage::Release(r);

  // An answer of length zero comes back as nil, just as a missing answer does. The nil prompt of
  // this call is recorded as an empty string.
  mRecorder.answerLength = 0;
  EXPECT_EQ(Input(nullptr), nullptr);
  mRecorder.answer = nullptr;
  EXPECT_EQ(Input(prompt.Storage()), nullptr);
  EXPECT_EQ(mRecorder.prompts, (std::vector<std::string>{"name?", "", "name?"}));
}

TEST(GlueWithoutRun, NoCorrespondentMeansNoTextAndNoReport) {
  // This test opens its own bracket because the fixture would install a Recorder. With a null
  // correspondent each call has to return quietly, and Input has nothing to give but nil.
  VqScriptRunState saved;
  BeginVqScriptRun(&saved, nullptr);
  string s = Utf8("x");
  Print(s.Storage());
  EXPECT_EQ(Input(s.Storage()), nullptr);
  RuntimeYield();
  UnhandledException(nullptr);
  EndVqScriptRun(&saved);
}

TEST(Compare, CaseIgnoredForAsciiLettersOnlyInUTF8) {
  struct Row {
    const char* a;
    const char* b;
    int sign;
  };
  const Row kRows[] = {
      {"abc", "ABC", 0},
      {"abc", "abd", -1},
      {"b", "A", 1},
      {"ab", "abc", -1},
      {"", "", 0},
      {"\xC3\x8A", "\xC3\x80", 1},  // "Ê" and "À" are different letters
      {"\xC3\xA9", "\xC3\x89", 1},  // "é" and "É": only ASCII letters fold
      {"z\xC3\xA9", "Z\xC3\xA9", 0},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(std::string(r.a) + " / " + r.b);
    string a = Utf8(r.a), b = Utf8(r.b);
    int result = CompareStringsInternal(a.Storage(), b.Storage());
    // Only the sign is compared, since the size of the result is not promised: 7 becomes 1 - 0 = 1
    // and -3 becomes 0 - 1 = -1.
    EXPECT_EQ((result > 0) - (result < 0), r.sign);
  }
  EXPECT_EQ(CompareStringsInternal(nullptr, nullptr), 0);
  string x = Utf8("x");
  // Nil equals nil and sorts before any text that has characters.
  EXPECT_LT(CompareStringsInternal(nullptr, x.Storage()), 0);
}

TEST(Compare, OtherEncodingsFoldAsTheStringsDo) {
  // Built without Utf8(), so these strings keep their default encoding and take the comparison for
  // strings not marked UTF-8.
  string a("abc"), b("ABC");  // ASCII
  EXPECT_EQ(CompareStringsInternal(a.Storage(), b.Storage()), 0);
}

TEST_F(Glue, ExceptionClassesAreOnePerRunWithRuntimeExceptionAbove) {
  // The subclass is asked for before the base, so its superclass link cannot depend on the test
  // having looked up RuntimeException first.
  RuntimeClass* mismatch = TypeMismatchExceptionLookup();
  ASSERT_NE(mismatch, nullptr);
  RuntimeClass* base = RuntimeExceptionLookup();
  EXPECT_EQ(mismatch->superclass, base);
  EXPECT_EQ(TypeMismatchExceptionLookup(), mismatch);
  struct Row {
    RuntimeClass* (*lookup)();
    const char* name;
  };
  const Row kRows[] = {{&RuntimeExceptionLookup, "RuntimeException"},
                       {&OutOfMemoryExceptionLookup, "OutOfMemoryException"},
                       {&NilObjectExceptionLookup, "NilObjectException"},
                       {&IllegalCastExceptionLookup, "IllegalCastException"},
                       {&TypeMismatchExceptionLookup, "TypeMismatchException"},
                       {&OutOfBoundsExceptionLookup, "OutOfBoundsException"},
                       {&StackOverflowExceptionLookup, "StackOverflowException"}};
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    RuntimeClass* c = r.lookup();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name->CString(), r.name);
    EXPECT_EQ(c->instanceSize, 24);
    // The hierarchy is one level deep: the base has no superclass and the other six point straight
    // at it.
    EXPECT_EQ(c->superclass, c == base ? nullptr : base);
    EXPECT_EQ(c->initializer, &InitializeException);
    EXPECT_EQ(c->finalizer, &UninitializeException);
    EXPECT_EQ(c->destructor, nullptr);
    EXPECT_EQ(FindNamedClass(string(r.name)), c);
  }
  // Class names are found whatever their case, and a name without a record gives null.
  EXPECT_EQ(FindNamedClass(string("nilobjectexception")), NilObjectExceptionLookup());
  EXPECT_EQ(FindNamedClass(string("Variant")), nullptr);
}

TEST_F(Glue, ExitFreesTheRunsRecordsAndTheNextRunMakesNewOnes) {
  RuntimeClass* first = OutOfBoundsExceptionLookup();
  ASSERT_NE(GetRunClassList(), nullptr);
  ExitVqScriptRuntime();
  EXPECT_EQ(GetRunClassList(), nullptr);
  EXPECT_EQ(FindNamedClass(string("OutOfBoundsException")), nullptr);
  ExitVqScriptRuntime();  // twice in a row: nothing left to do
  // The fixture will still end a run in TearDown, so the test opens a new one by hand and gives it
  // the correspondent again.
  InitVqScriptRuntime();
  SetRuntimeCorrespondent(&mRecorder);
  // The new pointer is not compared with the first: that record has been freed, and the allocator
  // may hand out the same address again.
  RuntimeClass* second = OutOfBoundsExceptionLookup();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(FindNamedClass(string("OutOfBoundsException")), second);
  (void)first;
}

TEST_F(Glue, RuntimeInitInstallsTheRunsClassesAndHook) {
  RuntimeInit();
  EXPECT_EQ(GetNilObjectExceptionClass(), NilObjectExceptionLookup());
  EXPECT_EQ(GetIllegalCastExceptionClass(), IllegalCastExceptionLookup());
  EXPECT_EQ(GetOutOfBoundsExceptionClass(), OutOfBoundsExceptionLookup());
  EXPECT_EQ(GetStackOverflowExceptionClass(), StackOverflowExceptionLookup());
  EXPECT_EQ(GetOutOfMemoryExceptionClass(), OutOfMemoryExceptionLookup());
  EXPECT_EQ(GetUnhandledExceptionHook(), &UnhandledException);
  // The mark is the frame of the function that calls RuntimeInit, so the call has to stand
  // directly in the test body; from a helper it would record the helper's frame.
  EXPECT_EQ(GetEntryFrameMark(), __builtin_frame_address(0));
}

// The run's exception records and one exception of each exist before its code starts, so the
// program's first call, which runs before main's frame is ready for a raise, makes nothing.
TEST_F(Glue, TheRunStartsWithItsExceptionRecordsAndOneExceptionOfEach) {
  const char* const kNames[] = {"RuntimeException", "OutOfMemoryException", "NilObjectException",
                                "IllegalCastException", "TypeMismatchException", "OutOfBoundsException",
                                "StackOverflowException"};
  // FindNamedClass only searches, so a hit here proves that the start of the run made the record.
  // A lookup function would not prove that.
  RuntimeClass* base = FindNamedClass(string("RuntimeException"));
  ASSERT_NE(base, nullptr);
  std::vector<RuntimeClass*> records;
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    RuntimeClass* c = FindNamedClass(string(name));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->superclass, c == base ? nullptr : base);
    records.push_back(c);
  }
  // One live object of each record, on the list the host can walk.
  std::vector<int> objects(records.size(), 0);
  // The walk counts live objects per record. The expected result is seven ones, so both a missing
  // exception and a second one of the same class fail.
  for (RuntimeObject* o = GetActiveObjectListHead(); o; o = o->nextObject)
    for (size_t k = 0; k < records.size(); ++k)
      if (o->objectClass == records[k]) objects[k]++;
  EXPECT_EQ(objects, std::vector<int>(records.size(), 1));

  // Taken before RuntimeInit: an unchanged list head and object count afterwards show that it
  // found the existing records and made nothing.
  RuntimeClass* const head = GetRunClassList();
  int32_t const allocated = CountAllocatedObjects();
  RuntimeInit();
  EXPECT_EQ(GetRunClassList(), head);
  EXPECT_EQ(CountAllocatedObjects(), allocated);
  EXPECT_EQ(GetNilObjectExceptionClass(), FindNamedClass(string("NilObjectException")));
  EXPECT_EQ(GetOutOfMemoryExceptionClass(), FindNamedClass(string("OutOfMemoryException")));
  EXPECT_EQ(RuntimeExceptionLookup(), base);
  EXPECT_EQ(TypeMismatchExceptionLookup(), FindNamedClass(string("TypeMismatchException")));
  EXPECT_EQ(GetRunClassList(), head) << "the lookups find what the start made";

  // The reserve goes with the records: nothing the start made outlives the run.
  ExitVqScriptRuntime();
  // The count was saved before the exit and has to drop by exactly seven, one exception for each
  // record.
  EXPECT_EQ(CountAllocatedObjects(), allocated - int32_t(records.size()));
}

// Kept objects finalized since the last question, as the run's end asks before each further pass.
struct KeptFinalizer {
  RuntimeClass* record;
  KeptFinalizer() {
    record = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    // The objects have no fields of their own, so an instance is just the header. The size has to
    // be set before RuntimeNewObject uses the record.
    record->instanceSize = kRuntimeObjectHeaderSize;
    record->destructor = &Keep;
  }
  ~KeptFinalizer() {
    // Unlinked before it is deleted, or the run's class list would still point at freed memory
    // when the fixture ends the run. The local goes out of scope before TearDown, so the order
    // holds.
    RuntimeUnlinkClass(record);
    delete[] reinterpret_cast<char*>(record);
  }
  // Run as the destructor, this takes a new reference while the last one is being given up, so the
  // object survives with a count of 1.
  static void Keep(RuntimeObject* o) { RuntimeLockObject(o); }
  // An object whose destructors keep it, released once more: finalized as a kept one.
  void FinalizeOne() {
    RuntimeObject* o = RuntimeNewObject(record);
    // The count goes from 1 to 0, Keep raises it to 1 again, and the second unlock below ends the
    // object for good. A failed assertion between them leaves only this method, not the calling
    // test.
    RuntimeUnlockObject(o);
    ASSERT_EQ(o->referenceCount, 1);
    RuntimeUnlockObject(o);
  }
};

TEST_F(Glue, TheGlobalsAreReleasedAgainOnlyWhileAPassEndsAKeptObject) {
  KeptFinalizer kept;
  kept.FinalizeOne();  // before the end's first pass: not the end's
  EXPECT_EQ(RuntimeReleaseGlobalsAgain(), 1) << "the second pass";
  EXPECT_EQ(RuntimeReleaseGlobalsAgain(), 0) << "the second pass ended no kept object";
  kept.FinalizeOne();
  EXPECT_EQ(RuntimeReleaseGlobalsAgain(), 1);
  // Two kept objects ended between two questions still earn one pass: the next answer is 1 and the
  // one after it 0.
  kept.FinalizeOne();
  kept.FinalizeOne();
  EXPECT_EQ(RuntimeReleaseGlobalsAgain(), 1);
  EXPECT_EQ(RuntimeReleaseGlobalsAgain(), 0);
}

TEST_F(Glue, TheGlobalsAreReleasedAFixedNumberOfTimesAtMost) {
  KeptFinalizer kept;
  // Starts at 1 because the first pass is made without asking. With a limit of N the loop
  // therefore gets N - 1 answers of 1 before the 0 that stops it.
  int passes = 1;
  // The bound lies far above the limit, so the test ends with a wrong count, not an endless loop,
  // if the limit is not kept.
  for (int i = 0; i < 10 * kMaxGlobalReleasePasses; ++i) {
    kept.FinalizeOne();
    if (!RuntimeReleaseGlobalsAgain()) break;
    ++passes;
  }
  EXPECT_EQ(passes, kMaxGlobalReleasePasses);
  kept.FinalizeOne();
  EXPECT_EQ(RuntimeReleaseGlobalsAgain(), 0) << "and none after the last";
}

TEST_F(Glue, UncaughtExceptionsReportTheirCodeByClass) {
  RuntimeInit();
  struct Row {
    RuntimeClass* cls;
    RuntimeErrorCode code;
  };
  // Two classes have codes of their own, 6 and 9. The base, the other subclasses listed here and a
  // null exception all report 2.
  const Row kRows[] = {{StackOverflowExceptionLookup(), 6}, {OutOfBoundsExceptionLookup(), 9},
                       {RuntimeExceptionLookup(), 2},       {NilObjectExceptionLookup(), 2},
                       {TypeMismatchExceptionLookup(), 2}};
  std::vector<RuntimeErrorCode> expected;
  for (const Row& r : kRows) {
    RuntimeObject* e = RuntimeNewObject(r.cls);
    ASSERT_NE(e, nullptr);
    UnhandledException(e);
    EXPECT_EQ(e->referenceCount, 1);  // neither read for more nor released
    RuntimeUnlockObject(e);
    expected.push_back(r.code);
  }
  UnhandledException(nullptr);
  expected.push_back(2);
  EXPECT_EQ(mRecorder.errors, expected);
  for (unsigned long line : mRecorder.errorLines) EXPECT_EQ(line, 0u);
}

TEST_F(Glue, YieldHandsTheRunItsOwnStateBack) {
  RuntimeClass* outer = RuntimeExceptionLookup();
  Recorder other;
  // The callback plays a second run that starts and ends during the yield without saving anything
  // itself. Restoring the outer correspondent and records is thus left to RuntimeYield.
  mRecorder.onYield = [&] {
    InitVqScriptRuntime();
    SetRuntimeCorrespondent(&other);
    ASSERT_NE(NilObjectExceptionLookup(), nullptr);  // records of its own, freed again
    ExitVqScriptRuntime();
  };
  RuntimeYield();
  EXPECT_EQ(mRecorder.yields, 1);
  EXPECT_EQ(GetRuntimeCorrespondent(), &mRecorder);
  EXPECT_EQ(FindNamedClass(string("RuntimeException")), outer);
  EXPECT_EQ(RuntimeExceptionLookup(), outer);
  // The same callback runs again, which shows that the state handed back by the first yield is
  // good enough for another.
  RuntimeYield();
  EXPECT_EQ(mRecorder.yields, 2);
}

// The interpreter's own classes hear nothing from a yield; any class that overrides it does.
TEST(Yield, OnlyTheEmptyYieldsAreSkipped) {
  // The override is empty too, so the answer must depend on the method being overridden and not on
  // what it does.
  struct Overriding : VQScriptInterface {
    void ScriptYield() override {}
  };
  Recorder recorder;
  VQScriptInterface plain;
  VQInterpreter interpreter(nullptr);
  Overriding overriding;
  EXPECT_TRUE(YieldIsSilent(nullptr));
  EXPECT_TRUE(YieldIsSilent(&plain));
  EXPECT_TRUE(YieldIsSilent(&interpreter));
  EXPECT_FALSE(YieldIsSilent(&recorder));
  EXPECT_FALSE(YieldIsSilent(&overriding));
}

TEST_F(Glue, ARunInsideGivesTheOuterCorrespondentItsYieldsBack) {
  VQScriptInterface silent;
  VqScriptRunState saved;
  BeginVqScriptRun(&saved, &silent);
  // The inner correspondent's yields are skipped, and that choice must not outlast the inner run:
  // the Recorder counts 0 here and 1 after its own yield below.
  RuntimeYield();
  EndVqScriptRun(&saved);
  EXPECT_EQ(mRecorder.yields, 0);
  RuntimeYield();
  EXPECT_EQ(mRecorder.yields, 1);
}

TEST_F(Glue, NestedRunGivesTheOuterRunEverythingBack) {
  // Installs the outer run's classes, hook and frame mark first, so that there is something to
  // lose and get back.
  RuntimeInit();
  RuntimeClass* outerNil = GetNilObjectExceptionClass();
  void* outerMark = GetEntryFrameMark();
  uintptr_t outerLimit = CurrentStackLimit();
  EXPECT_NE(outerLimit, 0u);

  Recorder inner;
  VqScriptRunState saved;
  ASSERT_TRUE(BeginVqScriptRun(&saved, &inner));
  EXPECT_EQ(GetRuntimeCorrespondent(), &inner);
  // Both runs' records are alive at the same time, so different pointers really mean different
  // records.
  EXPECT_NE(FindNamedClass(string("NilObjectException")), outerNil);
  RuntimeInit();
  EXPECT_NE(GetNilObjectExceptionClass(), outerNil);
  EndVqScriptRun(&saved);

  EXPECT_EQ(GetRuntimeCorrespondent(), &mRecorder);
  EXPECT_EQ(GetNilObjectExceptionClass(), outerNil);
  EXPECT_EQ(FindNamedClass(string("NilObjectException")), outerNil);
  EXPECT_EQ(NilObjectExceptionLookup(), outerNil);
  // Reading the name through the old pointer checks that the inner run's end freed its own records
  // and left the outer ones alone.
  EXPECT_STREQ(outerNil->name->CString(), "NilObjectException");
  EXPECT_EQ(GetEntryFrameMark(), outerMark);
  EXPECT_EQ(GetUnhandledExceptionHook(), &UnhandledException);
  EXPECT_EQ(CurrentStackLimit(), outerLimit);
}

TEST_F(Glue, UnboundCallRaisesRuntimeException) {
  RuntimeInit();
  // With the mark at this frame the raise finds no handler and goes to the hook, which reports 2.
  // RaiseUnboundCall then returns, so the expectation below is reached.
  SetEntryFrameMark(__builtin_frame_address(0));
  RaiseUnboundCall();
  EXPECT_EQ(mRecorder.errors, (std::vector<RuntimeErrorCode>{2}));
}

// Recurses until the check raises; the raise finds no handler among these frames, so the hook
// reports it and the check returns, which ends the descent.
__attribute__((noinline)) int Descend(Recorder* r, int depth) {
  // The volatile array makes every level use at least 256 bytes of stack. Together with noinline
  // and the addition after the recursive call, it keeps the recursion from being turned into a
  // loop.
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  RuntimeStackCheck();
  if (!r->errors.empty()) return depth;
  // The added term is zero, so the depth at which the check raised comes back unchanged through
  // all levels.
  return Descend(r, depth + 1) + frame[0] * 0;
}

TEST_F(Glue, StackCheckRaisesStackOverflowBeforeTheStackEnds) {
  RuntimeInit();
  SetEntryFrameMark(__builtin_frame_address(0));
  int depth = Descend(&mRecorder, 0);
  EXPECT_EQ(mRecorder.errors, (std::vector<RuntimeErrorCode>{6}));
  // Guards against a check that raises too early: 100 levels take at least 100 * 256 = 25,600
  // bytes.
  EXPECT_GT(depth, 100);
  char here;
  EXPECT_GE(reinterpret_cast<uintptr_t>(&here), CurrentStackLimit());
}

TEST(StringArguments, PointIntoTheStorageOrAConstantEmpty) {
  string s("ab");
  // Equal pointers show that no copy is made, so the result is usable only while the storage
  // lives; the count of 1 further down shows that no reference is taken either.
  EXPECT_EQ(StringToCString(s.Storage()), s.Storage()->CString());
  EXPECT_STREQ(StringToCString(s.Storage()), "ab");
  unsigned char* p = StringToPString(s.Storage());
  // The first byte is the length and the text follows it, so nil gives a single zero byte.
  EXPECT_EQ(p[0], 2);
  EXPECT_EQ(p[1], 'a');
  EXPECT_STREQ(StringToCString(nullptr), "");
  EXPECT_EQ(StringToPString(nullptr)[0], 0);
  EXPECT_EQ(s.Storage()->refCount, 1u);
  const uint8_t ab[4] = {'a', 'b', ' ', ' '};
  // The code is always four bytes, padded with spaces or cut: "ab" gives "ab" and two spaces,
  // "abcdef" gives "abcd", nil gives four spaces. Comparing memory instead of a number keeps the
  // test independent of byte order.
  uint32_t code = StringToOSType(s.Storage());
  EXPECT_EQ(memcmp(&code, ab, 4), 0);
  string long6("abcdef");
  code = StringToOSType(long6.Storage());
  EXPECT_EQ(memcmp(&code, "abcd", 4), 0);
  code = StringToOSType(nullptr);
  EXPECT_EQ(memcmp(&code, "    ", 4), 0);
}

}  // namespace
