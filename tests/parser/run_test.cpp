// Programs of plain methods compiled by the driver, linked against the runtime and run: the values
// they compute, and an exception that no script handler takes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codegen/compiler.h"
#include "codegen/minilinker.h"
#include "compiler/model/Intrinsics.h"
#include "runtime/RuntimeExceptionFoundation.h"
#include "runtime/RuntimeObjectFoundation.h"
#include "runtime/RuntimeStringFoundation.h"

namespace {

std::vector<int> sRecorded;
std::vector<std::string> sTexts;
int sHookCalls = 0;
int sExitCalls = 0;
int sUnbound = 0;

void Record(int v) { sRecorded.push_back(v); }
void RecordText(stringStorage* s) { sTexts.push_back(string(s).CString()); }
void Nothing() {}
void Unbound() { ++sUnbound; }
void Exit() { ++sExitCalls; }
void Hook(RuntimeObject*) { ++sHookCalls; }

// The program's first call marks its frame, so the handler search stops at the main program.
__attribute__((noinline)) void Init() { SetEntryFrameMark(*static_cast<void**>(__builtin_frame_address(0))); }

// A host routine that raises: an object of a record of its own, as a built-in routine would.
void Throw() {
  static RuntimeClass* sClass = nullptr;
  if (!sClass) {
    sClass = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    sClass->instanceSize = kRuntimeObjectHeaderSize;
  }
  RaiseExceptionClass(sClass);
}

struct Row {
  const char* name;
  void* entry;
};

const Row kTable[] = {
    {"Record", reinterpret_cast<void*>(&Record)},
    {"RecordText", reinterpret_cast<void*>(&RecordText)},
    {"Throw", reinterpret_cast<void*>(&Throw)},
    {"RuntimeInit", reinterpret_cast<void*>(&Init)},
    {"RuntimeExit", reinterpret_cast<void*>(&Exit)},
    {"RuntimeCheckStack", reinterpret_cast<void*>(&Nothing)},
    {"QUAVYieldToVQ", reinterpret_cast<void*>(&Nothing)},
    {"RuntimeUnhandledException", reinterpret_cast<void*>(&Hook)},
    {"RuntimeReraiseException", reinterpret_cast<void*>(&RuntimeReraiseException)},
    {"RuntimeRaiseException", reinterpret_cast<void*>(&RuntimeRaiseException)},
    {"RuntimeLockObject", reinterpret_cast<void*>(&RuntimeLockObject)},
    {"RuntimeUnlockObject", reinterpret_cast<void*>(&RuntimeUnlockObject)},
    {"RuntimeLockUnlockObjects", reinterpret_cast<void*>(&RuntimeLockUnlockObjects)},
    {"RuntimeLockString", reinterpret_cast<void*>(&RuntimeLockString)},
    {"RuntimeUnlockString", reinterpret_cast<void*>(&RuntimeUnlockString)},
    {"RuntimeLockUnlockStrings", reinterpret_cast<void*>(&RuntimeLockUnlockStrings)},
    {"RuntimeAddString", reinterpret_cast<void*>(&RuntimeAddString)},
    {kUnboundRoutineKey, reinterpret_cast<void*>(&Unbound)},
};

class Recorder : public CompilerDelegate {
 public:
  bool CompilerError(CompileError error) override {
    errors.push_back(std::to_string(error.Type()) + "@" + std::to_string(error.Location().startLine));
    return false;
  }
  std::vector<std::string> errors;
};

FunctionDeclaration* Declare(ModuleDeclaration* module, const char* name, IRDataType parameter) {
  FunctionDeclaration* f = FunctionDeclaration::New();
  f->SetName(string(name));
  f->SetBaseName(string(name));
  if (!parameter.Null()) {
    ParameterDeclaration* p = ParameterDeclaration::New();
    p->SetName(string("v"));
    p->SetType(parameter);
    f->AddParameter(p);
  }
  module->AddMethod(f);
  return f;
}

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sRecorded.clear();
    sTexts.clear();
    sHookCalls = sExitCalls = sUnbound = 0;
    for (const Row& row : kTable) EXPECT_TRUE(table.AddEntry(string(row.name), row.entry));
    compiler.linkNames = IntrinsicFunctionNames();
    compiler.target = kTargetIA32;
    compiler.SetDelegate(&recorder);
  }
  void TearDown() override { delete compiler.Prefix(); }

  // Compiles, links and runs; false when any of them fails.
  bool Run(const std::string& text) {
    delete compiler.Prefix();
    ModuleDeclaration* prefix = ModuleDeclaration::New();
    Declare(prefix, "Record", IRDataType(IntegerType));
    Declare(prefix, "RecordText", IRDataType(StringType));
    Declare(prefix, "Throw", IRDataType());
    compiler.SetPrefix(prefix);
    Ref<CodeModule> module = compiler.Compile(text.c_str());
    if (!module) return false;
    std::unique_ptr<RunReadyCode> code(MiniLink(module, &table));
    return code && code->Run(nullptr);
  }

  Compiler compiler;
  Recorder recorder;
  RuntimeFunctionTable table;
};

TEST_F(RunTest, MethodsWithLocalsParametersAndReturnRunRight) {
  ASSERT_TRUE(Run("Function Half(d As Double) As Double\n"
                  "  Return d / 2\n"
                  "End Function\n"
                  "Sub Bump(ByRef n As Integer, Optional by As Integer = 5)\n"
                  "  n = n + by\n"
                  "End Sub\n"
                  "Function Pick(b As Boolean, s As String) As String\n"
                  "  If b Then\n"
                  "    Return s\n"
                  "  End If\n"
                  "  Return \"no\"\n"
                  "End Function\n"
                  "Function Sum(a As Integer, b As Integer) As Integer\n"
                  "  Dim total As Integer = a + b\n"
                  "  Dim unused As String\n"
                  "  Return total\n"
                  "End Function\n"
                  "Function Never() As Integer\n"
                  "End Function\n"
                  "Dim k As Integer = 1\n"
                  "Dim d As Double = Half(13)\n"
                  "Bump k\n"
                  "Record k\n"
                  "Bump k, 10\n"
                  "Record k\n"
                  "Record d * 2\n"
                  "Record Sum(40, 2)\n"
                  "Record Never()\n"
                  "RecordText Pick(True, \"yes\")\n"
                  "RecordText Pick(False, \"yes\")\n"));
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_EQ((std::vector<int>{6, 16, 13, 42, 0}), sRecorded);
  EXPECT_EQ((std::vector<std::string>{"yes", "no"}), sTexts);
  EXPECT_EQ(1, sExitCalls);
  EXPECT_EQ(0, sUnbound);
  EXPECT_EQ(0, CountAllocatedObjects());
}

// Writes through ByRef parameters of each kind reach the caller's variables.
TEST_F(RunTest, ByRefParametersWriteBack) {
  ASSERT_TRUE(Run("Sub Twice(ByRef s As String, ByRef d As Double, ByRef f As Boolean)\n"
                  "  s = s + s\n"
                  "  d = d * 2\n"
                  "  f = Not f\n"
                  "End Sub\n"
                  "Dim t As String = \"ab\"\n"
                  "Dim x As Double = 1.5\n"
                  "Dim flag As Boolean\n"
                  "Twice t, x, flag\n"
                  "RecordText t\n"
                  "Record x * 2\n"
                  "If flag Then Record 1\n"));
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_EQ((std::vector<std::string>{"abab"}), sTexts);
  EXPECT_EQ((std::vector<int>{6, 1}), sRecorded);
}

// No script handler: the method's cleanup runs and passes the exception on, main's handler reports
// it to the hook once, nothing after the raise runs, and the run still ends through RuntimeExit.
TEST_F(RunTest, AnUncaughtExceptionEndsTheRun) {
  ASSERT_TRUE(Run("Sub Inner()\n"
                  "  Record 1\n"
                  "  Throw\n"
                  "  Record 2\n"
                  "End Sub\n"
                  "Sub Outer()\n"
                  "  Inner\n"
                  "  Record 3\n"
                  "End Sub\n"
                  "Record 0\n"
                  "Outer\n"
                  "Record 4\n"));
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_EQ((std::vector<int>{0, 1}), sRecorded);
  EXPECT_EQ(1, sHookCalls);
  EXPECT_EQ(1, sExitCalls);
  EXPECT_EQ(0, CountAllocatedObjects());
}

// A method's Finally runs also when no handler takes the exception, which then goes on.
TEST_F(RunTest, AMethodsFinallyRunsOnTheWayOut) {
  ASSERT_TRUE(Run("Sub Work()\n"
                  "  Throw\n"
                  "  Record 1\n"
                  "Finally\n"
                  "  Record 9\n"
                  "End Sub\n"
                  "Work\n"
                  "Record 2\n"));
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_EQ((std::vector<int>{9}), sRecorded);
  EXPECT_EQ(1, sHookCalls);
  EXPECT_EQ(0, CountAllocatedObjects());
}

TEST_F(RunTest, AMethodLevelCatchTakesTheException) {
  ASSERT_TRUE(Run("Sub Work()\n"
                  "  Throw\n"
                  "  Record 1\n"
                  "Catch\n"
                  "  Record 2\n"
                  "Finally\n"
                  "  Record 9\n"
                  "End Sub\n"
                  "Work\n"
                  "Record 3\n"));
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_EQ((std::vector<int>{2, 9, 3}), sRecorded);
  EXPECT_EQ(0, sHookCalls);
  EXPECT_EQ(0, CountAllocatedObjects());
}

// A global still holding an object when the run ends lets go of it.
TEST_F(RunTest, GlobalsReleaseWhatTheyHoldAtTheEnd) {
  ASSERT_TRUE(Run("Dim kept As Object\n"
                  "Sub Keep()\n"
                  "  Throw\n"
                  "Catch e\n"
                  "  kept = e\n"
                  "End Sub\n"
                  "Keep\n"
                  "Record 1\n"));
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_EQ((std::vector<int>{1}), sRecorded);
  EXPECT_EQ(0, sHookCalls);
  EXPECT_EQ(0, CountAllocatedObjects());
}

TEST_F(RunTest, AReturnInTheMainProgramStillEndsThroughItsCleanup) {
  ASSERT_TRUE(Run("Record 1\nReturn\nRecord 2\n"));
  EXPECT_EQ((std::vector<int>{1}), sRecorded);
  EXPECT_EQ(1, sExitCalls);
  EXPECT_EQ(0, sHookCalls);
}

}  // namespace
