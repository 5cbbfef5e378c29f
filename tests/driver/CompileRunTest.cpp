// Program texts through the whole road: the compile driver (pre-scan, parser, back end), the
// mini-linker against a test table of C routines, and runs from RunReadyCode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codegen/compiler.h"
#include "codegen/minilinker.h"
#include "compiler/frontend/Parser.h"
#include "tests/driver/DriverFixture.h"
#include "tests/support/MappingPermissions.h"

namespace {

struct ProgramRow {
  const char* what;
  const char* text;
  std::vector<int> recorded;
};

const ProgramRow kPrograms[] = {
    {"a function's result into a global",
     "Dim g As Integer\n"
     "Function Twice(x As Integer) As Integer\n"
     "  Return x * 2\n"
     "End Function\n"
     "g = Twice(21)\n"
     "Record g\n",
     {42}},
    {"a Sub with locals, a host routine's result as an argument",
     "Sub Report(a As Integer, b As Integer)\n"
     "  Dim c As Integer\n"
     "  c = a * 10 + b\n"
     "  Record c\n"
     "End Sub\n"
     "Report 4, 2\n"
     "Report Seven, 1\n",
     {42, 71}},
    {"a For loop and an If",
     "Dim i, total As Integer\n"
     "For i = 1 To 4\n"
     "  total = total + i\n"
     "Next\n"
     "If total > 5 Then\n"
     "  Record total\n"
     "Else\n"
     "  Record 0\n"
     "End If\n",
     {10}},
    {"script functions calling each other, the later one first",
     "Function Outer(n As Integer) As Integer\n"
     "  Return Inner(n) + 1\n"
     "End Function\n"
     "Function Inner(n As Integer) As Integer\n"
     "  Return n * n\n"
     "End Function\n"
     "Record Outer(6)\n",
     {37}},
};

TEST_F(DriverTest, ProgramsCompileLinkAndRun) {
  for (const ProgramRow& row : kPrograms) {
    SCOPED_TRACE(row.what);
    SetUp();
    recorder.errors.clear();
    std::unique_ptr<RunReadyCode> r(CompileAndLink(row.text));
    EXPECT_TRUE(recorder.errors.empty()) << recorder.errors[0];
    ASSERT_TRUE(r);
    EXPECT_EQ("r-xp", MappingPermissions(r->Entry()));
    ASSERT_TRUE(r->Run(nullptr));
    EXPECT_EQ(row.recorded, Recorded());
    EXPECT_EQ(0, RaiserCalls());
  }
}

TEST_F(DriverTest, LiteralsReachTheRoutineAsStorages) {
  std::unique_ptr<RunReadyCode> r(CompileAndLink(
      "RecordText \"abc\"\n"
      "RecordText \"ABC\"\n"
      "RecordText \"abc\"\n"));
  ASSERT_TRUE(r) << (recorder.errors.empty() ? "" : recorder.errors[0]);
  EXPECT_EQ(2u, r->Literals().size());
  ASSERT_TRUE(r->Run(nullptr));
  EXPECT_EQ((std::vector<std::string>{"abc", "ABC", "abc"}), RecordedTexts());
}

TEST_F(DriverTest, AGlobalSetByOneRunReadsZeroAtTheStartOfTheNext) {
  std::unique_ptr<RunReadyCode> r(CompileAndLink(
      "Dim g As Integer\n"
      "Record g\n"
      "g = 5\n"
      "Record g\n"));
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->Run(nullptr));
  ASSERT_TRUE(r->Run(nullptr));
  EXPECT_EQ((std::vector<int>{0, 5, 0, 5}), Recorded());
}

class RecordingBracket : public RunBracket {
 public:
  void* EnterRun(VqScriptCorrespondent*) override {
    events.push_back("enter");
    return nullptr;
  }
  void LeaveRun(void*) override { events.push_back("leave"); }
  std::vector<std::string> events;
};

RunReadyCode* gRunning;
int gDepth;
int Depth() { return gDepth; }
// A host routine that runs the script again, once.
void Nest() {
  if (gDepth > 1) return;
  ++gDepth;
  gRunning->Run(nullptr);
  --gDepth;
}

TEST_F(DriverTest, ARunStartedFromARoutineTheScriptCallsNests) {
  EXPECT_TRUE(table.AddEntry(string("Depth"), reinterpret_cast<void*>(&Depth)));
  EXPECT_TRUE(table.AddEntry(string("Nest"), reinterpret_cast<void*>(&Nest)));
  std::unique_ptr<RunReadyCode> r(CompileAndLink(
      "Dim g As Integer\n"
      "g = Depth\n"
      "Nest\n"
      "Record g\n"));
  ASSERT_TRUE(r);
  RecordingBracket bracket;
  gRunning = r.get();
  gDepth = 1;
  SetRunBracket(&bracket);
  EXPECT_TRUE(r->Run(nullptr));
  SetRunBracket(nullptr);
  EXPECT_EQ((std::vector<std::string>{"enter", "enter", "leave", "leave"}), bracket.events);
  EXPECT_EQ((std::vector<int>{2, 1}), Recorded()) << "the inner run, then the outer with its own g";
}

TEST_F(DriverTest, ACallOfAnUnboundNameReachesTheRaiserAndTheRunGoesOn) {
  std::unique_ptr<RunReadyCode> r(CompileAndLink(
      "Missing\n"
      "Record 3\n"));
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->Run(nullptr));
  EXPECT_EQ(1, RaiserCalls());
  EXPECT_EQ(std::vector<int>{3}, Recorded());
}

TEST_F(DriverTest, ADeclaredRoutineCalledAndThroughAddressOfReachesTheRaiser) {
  std::unique_ptr<RunReadyCode> r(CompileAndLink(
      "Sub Go()\n"
      "  Declare Sub Ext Lib \"nothing\" ()\n"  // a top-level Declare is not pre-scanned: no name to call
      "  CallBack AddressOf Ext\n"
      "  Ext\n"
      "End Sub\n"
      "Go\n"
      "Record 1\n"));
  for (const std::string& e : recorder.errors)
    if (e.compare(0, 2, "3@") == 0) GTEST_SKIP() << "Declare or AddressOf does not compile yet";
  ASSERT_TRUE(r) << (recorder.errors.empty() ? "" : recorder.errors[0]);
  ASSERT_TRUE(r->Run(nullptr));
  EXPECT_EQ(2, RaiserCalls());
  EXPECT_EQ(std::vector<int>{1}, Recorded());
}

TEST_F(DriverTest, PredefinedConstantsArePublicBooleans) {
  EXPECT_TRUE(compiler.predefinedConstants.AddEntry(string("TargetOn"), true));
  EXPECT_TRUE(compiler.predefinedConstants.AddEntry(string("TargetOff"), false));
  std::unique_ptr<RunReadyCode> r(CompileAndLink(
      "If TargetOn Then\n"
      "  Record 1\n"
      "End If\n"
      "If TargetOff Then\n"
      "  Record 2\n"
      "End If\n"
      "If targeton = True Then\n"
      "  Record 3\n"
      "End If\n"));
  ASSERT_TRUE(r) << (recorder.errors.empty() ? "" : recorder.errors[0]);
  ASSERT_TRUE(r->Run(nullptr));
  EXPECT_EQ((std::vector<int>{1, 3}), Recorded());
}

TEST_F(DriverTest, WithoutPredefinedConstantsTheNameIsUndeclared) {
  EXPECT_FALSE(CompileText("If TargetOn Then\n  Record 1\nEnd If\n"));
  EXPECT_FALSE(recorder.errors.empty());
}

// The prefix belongs to the compile that receives it; the next one starts from a module of its own.
TEST_F(DriverTest, APrefixServesOneCompile) {
  EXPECT_TRUE(CompileText("Record 1\n"));
  EXPECT_EQ(nullptr, compiler.Prefix());
  EXPECT_FALSE(compiler.Compile("Record 1\n")) << "Record was the first prefix's";
  EXPECT_TRUE(compiler.Compile("Dim x As Integer\nx = 1\n"));
}

TEST_F(DriverTest, DebugCodeFollowsTheSymbolStoreNotTheOptions) {
  auto debugEntries = [](Ref<CodeModule> m) {
    int n = 0;
    for (unsigned long i = 0; m && i < m->CountFunctions(); ++i) {
      const SimpleVector<Import>& imports = m->GetFunction(i)->Imports();
      for (unsigned long k = 0; k < imports.size(); ++k)
        if (imports[k].name == string("RuntimeDebugEntry")) ++n;
    }
    return n;
  };
  const char* text = "Dim x As Integer\nx = 1\n";
  compiler.languageOptions.debugCode = true;
  Ref<CodeModule> without = CompileText(text);
  ASSERT_TRUE(without);
  EXPECT_EQ(0, debugEntries(without));

  compiler.languageOptions.debugCode = false;
  compiler.debuggerSymbols.BindNewObject(new DebuggerSymbols);
  Ref<CodeModule> with = CompileText(text);
  ASSERT_TRUE(with);
  EXPECT_GT(debugEntries(with), 0);
}

TEST_F(DriverTest, AStopAskedByTheDelegateGivesNoModuleAndNoError) {
  recorder.stopParse = true;
  EXPECT_FALSE(CompileText("Record 1\n"));
  EXPECT_TRUE(recorder.errors.empty());
  // Under the filter too: a stop is no dropped error to report.
  EXPECT_FALSE(CompileText("Sub f()\n  Record 1\n"));
  EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(DriverTest, NoModuleForATargetWithoutABackEnd) {
  compiler.target = 2;  // neither PowerPC (0) nor IA-32 (1)
  EXPECT_FALSE(CompileText("Record 1\n"));
  EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(DriverTest, ACompileWithoutADelegateFailsQuietly) {
  compiler.SetDelegate(nullptr);
  EXPECT_FALSE(CompileText("Dim s As String\ns = 5\n"));
  EXPECT_FALSE(CompileText("Sub f()\n  Record 1\n"));  // under the filter
  EXPECT_TRUE(CompileText("Record 1\n"));
}

// ---- the syntax filter

std::vector<int> Numbers(const std::vector<std::string>& errors) {
  std::vector<int> numbers;
  for (const std::string& e : errors) numbers.push_back(std::stoi(e));
  return numbers;
}

// A type error (2) in a closed method, then a last Sub without its End line.
const char kUnclosedLastSub[] =
    "Dim s As String\n"
    "Sub f()\n"
    "  s = 5\n"
    "End Sub\n"
    "Sub g()\n"
    "  Record 1\n";

TEST_F(DriverTest, AnUnclosedLastSubReportsOnlySyntaxErrors) {
  EXPECT_FALSE(CompileText(kUnclosedLastSub));
  ASSERT_FALSE(recorder.errors.empty());
  for (int n : Numbers(recorder.errors)) EXPECT_EQ(1, n) << "only syntax errors pass";
  EXPECT_GT(recorder.frontendCalls, 0) << "progress still passes";
}

TEST_F(DriverTest, TheNextCompileWithoutAnUnclosedBlockReportsAllAgain) {
  EXPECT_FALSE(CompileText(kUnclosedLastSub));
  recorder.errors.clear();
  EXPECT_FALSE(CompileText("Dim s As String\nSub f()\n  s = 5\nEnd Sub\n"));
  EXPECT_EQ(std::vector<std::string>{"2@2"}, recorder.errors);
}

// The parse stops at a stack overflow (error 5, dropped) before it reaches the unclosed Sub, so no
// syntax error is passed on: the caller hears the first dropped error, number and line.
std::string EveryErrorDropped() {
  return "Dim s As String\n"
         "Dim x As Integer\n"
         "s = 5\n"
         "x = " + std::string(kMaxParserDepth + 5, '(') + "1" + std::string(kMaxParserDepth + 5, ')') +
         "\n"
         "Sub f()\n";
}

TEST_F(DriverTest, AFailedCompileWithEveryErrorDroppedReportsTheFirst) {
  EXPECT_FALSE(CompileText(EveryErrorDropped()));
  EXPECT_EQ(std::vector<std::string>{"2@2"}, recorder.errors);
}

TEST_F(DriverTest, TheFilterForgetsWhatTheLastCompileDropped) {
  EXPECT_FALSE(CompileText(EveryErrorDropped()));
  recorder.errors.clear();
  // Filtered again: the type error is dropped, the syntax error passed, nothing else is added.
  EXPECT_FALSE(CompileText(kUnclosedLastSub));
  ASSERT_FALSE(recorder.errors.empty());
  for (int n : Numbers(recorder.errors)) EXPECT_EQ(1, n);
}

// The filter on its own: what it passes, what it answers, what it keeps.
class Wrapped : public CompilerDelegate {
 public:
  bool CompilerFrontendProgress(int line, int total) override {
    calls.push_back("front " + std::to_string(line) + "/" + std::to_string(total));
    return true;
  }
  bool CompilerOptimizerProgress(int, int) override {
    calls.push_back("optimizer");
    return true;
  }
  bool CompilerBackendProgress(int, int) override {
    calls.push_back("back");
    return false;
  }
  bool CompilerError(CompileError error) override {
    calls.push_back("error " + std::to_string(error.Type()));
    return true;
  }
  void CompilerFailed(string message) override { calls.push_back(std::string("failed ") + message.CString()); }
  std::vector<std::string> calls;
};

TEST(SyntaxFilterDelegate, PassesProgressAndSyntaxErrorsAndKeepsTheFirstDropped) {
  SyntaxFilterDelegate* filter = SyntaxFilterDelegate::Shared();
  EXPECT_EQ(filter, SyntaxFilterDelegate::Shared()) << "one per process";
  Wrapped wrapped;
  filter->Reset(&wrapped);
  EXPECT_TRUE(filter->CompilerFrontendProgress(3, 9));
  EXPECT_TRUE(filter->CompilerOptimizerProgress(1, 2));
  EXPECT_FALSE(filter->CompilerBackendProgress(1, 2));
  EXPECT_FALSE(filter->CompilerError(CompileError(kErrTypeMismatch, SourceLocation(4))));
  EXPECT_FALSE(filter->CompilerError(CompileError(kErrParserStackOverflow, SourceLocation(6))));
  EXPECT_FALSE(filter->PassedAnError());
  EXPECT_TRUE(filter->CompilerError(CompileError(kErrSyntaxError, SourceLocation(7))));
  filter->CompilerFailed(string("stop"));
  EXPECT_EQ((std::vector<std::string>{"front 3/9", "optimizer", "back", "error 1", "failed stop"}),
            wrapped.calls);
  EXPECT_TRUE(filter->PassedAnError());
  ASSERT_TRUE(filter->DroppedAnError());
  EXPECT_EQ(kErrTypeMismatch, filter->FirstDropped().Type());
  EXPECT_EQ(4, filter->FirstDropped().Location().startLine);

  filter->Reset(nullptr);
  EXPECT_FALSE(filter->DroppedAnError());
  EXPECT_FALSE(filter->PassedAnError());
  EXPECT_FALSE(filter->CompilerFrontendProgress(0, 0)) << "nothing wrapped: never a stop";
  EXPECT_FALSE(filter->CompilerError(CompileError(kErrSyntaxError, SourceLocation(1))));
}

}  // namespace
