// A VqScript compile whose heap refuses one request, or two in a row, in a process of its own: the
// heap calls are wrapped (-Wl,--wrap) so that the Nth request of a Precompile fails. Each compile either reports
// CompilerError 93 once, at a line of the program, and leaves nothing to run, or compiles; either
// way the script compiles and runs again once the heap gives.
#include <stddef.h>

#include <new>
#include <string>
#include <vector>

#include "foundation/TextEncodingUtil.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/RefusingHeap.h"

namespace {

using enginetest::EngineTest;

std::vector<std::string> gPrinted;
std::vector<long> gCodes;
std::vector<long> gLines;
void OnPrint(QUAVobjectStruct*, QUAVstringStruct* msg) {
  gPrinted.push_back(std::string(QUAVstringStruct::CString(msg), QUAVstringStruct::Length(msg)));
}
void OnCompilerError(QUAVobjectStruct*, long line, long code, QUAVstringStruct*) {
  gCodes.push_back(code);
  gLines.push_back(line);
}

const char kProgram[] =
    "Function Twice(x As Integer) As Integer\n"
    "  Return x * 2\n"
    "End Function\n"
    "Dim s As String\n"
    "Dim i As Integer\n"
    "For i = 1 To 3\n"
    "  s = s + Str(Twice(i))\n"
    "Next\n"
    "Print s\n";
constexpr long kProgramLines = 9;

class CompileMemory : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    mScript = NewScript();
    vqhost::SetEventHandler(mScript, "Print", reinterpret_cast<void*>(&OnPrint));
    vqhost::SetEventHandler(mScript, "CompilerError", reinterpret_cast<void*>(&OnCompilerError));
    gPrinted.clear();
    gCodes.clear();
    gLines.clear();
  }

  // A fresh source (setting it drops any compiled code), then a Precompile with request failAt
  // refused, and the run - 1 after it (0: none, and gRequestsSeen counts them).
  void PrecompileRefusing(long failAt, long run = 1) {
    string source(kProgram);
    source.SetEncoding(kEncodingUTF8);
    ASSERT_TRUE(vqhost::SetString(mScript, "Source", source));
    void (*precompile)(QUAVobjectStruct*) =
        reinterpret_cast<void (*)(QUAVobjectStruct*)>(vqhost::FindMethod(mScript, "Precompile"));
    ASSERT_NE(precompile, nullptr);
    RefusingDuring(failAt, run, [&] { precompile(mScript); });
  }

  void Run() { reinterpret_cast<void (*)(QUAVobjectStruct*)>(vqhost::FindMethod(mScript, "Run"))(mScript); }

  QUAVobjectStruct* mScript = nullptr;
};

TEST_F(CompileMemory, ARefusedRequestIsCompilerError93OrNothingAndTheScriptRunsAfterwards) {
  PrecompileRefusing(0);
  ASSERT_TRUE(gCodes.empty());
  ASSERT_TRUE(InterpreterOf(mScript)->HasCompiledCode());
  const long requests = gRequestsSeen;
  ASSERT_GT(requests, 1000);

  // Every request would take minutes under the sanitizers (a run follows each compile): every
  // fifth, and each of the last ones (the back end and the link) in full.
  const long tail = requests - 400;
  long failed = 0, checked = 0;
  for (long k = 1; k <= 2 * requests; k += (k - 1) % requests + 1 < tail ? 5 : 1) {
    const long n = (k - 1) % requests + 1, run = k <= requests ? 1 : 2;
    SCOPED_TRACE("request " + std::to_string(n) + " of " + std::to_string(requests) + " refused, " +
                 std::to_string(run) + " in a row");
    gCodes.clear();
    gLines.clear();
    PrecompileRefusing(n, run);
    if (InterpreterOf(mScript)->HasCompiledCode()) {
      EXPECT_TRUE(gCodes.empty());
    } else {
      ++failed;
      EXPECT_EQ(gCodes.size(), 1u);
      if (!gCodes.empty()) {
        EXPECT_EQ(gCodes[0], 93);
        EXPECT_GE(gLines[0], 0);
        EXPECT_LT(gLines[0], kProgramLines);
      }
    }
    // The host goes on: with its memory the same script compiles and runs.
    if (++checked % 16 != 0 && n != requests) continue;
    gPrinted.clear();
    gCodes.clear();
    PrecompileRefusing(0);
    Run();
    EXPECT_TRUE(gCodes.empty());
    EXPECT_EQ(gPrinted, (std::vector<std::string>{"246"}));
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
