// A VqScript run whose heap refuses requests, in a process of its own: the heap calls are wrapped
// (-Wl,--wrap) so that the Nth request of a Run fails, or every request from the Nth on. The
// run's exception records and its reserved exceptions are made before any generated code runs:
// a run that cannot have them does not start, and the host hears one RuntimeError, whatever
// request was refused; any other refusal is the script's to hear. The engine keeps nothing of a
// run either way.
#include <stddef.h>

#include <new>
#include <string>
#include <vector>

#include "foundation/TextEncodingUtil.h"
#include "runtime/RuntimeObjectFoundation.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/RefusingHeap.h"

namespace {

using enginetest::EngineTest;

std::vector<std::string> gPrinted;
int gRuntimeErrors = 0;
void OnPrint(QUAVobjectStruct*, QUAVstringStruct* msg) {
  gPrinted.push_back(std::string(QUAVstringStruct::CString(msg), QUAVstringStruct::Length(msg)));
}
void OnRuntimeError(QUAVobjectStruct*, long, QUAVobjectStruct*) { ++gRuntimeErrors; }

// Raises and catches on the way, so that a run that starts meets every record it made.
const char kProgram[] =
    "Class Node\n"
    "  Dim link As Node\n"
    "End Class\n"
    "Dim n As Node\n"
    "Dim caught As Integer\n"
    "Try\n"
    "  n.link = Nil\n"
    "Catch e As NilObjectException\n"
    "  caught = caught + 1\n"
    "End Try\n"
    "If caught = 1 Then Print \"ran\"\n";

class RunMemory : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    mScript = NewScript();
    vqhost::SetEventHandler(mScript, "Print", reinterpret_cast<void*>(&OnPrint));
    vqhost::SetEventHandler(mScript, "RuntimeError", reinterpret_cast<void*>(&OnRuntimeError));
    string source(kProgram);
    source.SetEncoding(kEncodingUTF8);
    ASSERT_TRUE(vqhost::SetString(mScript, "Source", source));
    reinterpret_cast<void (*)(QUAVobjectStruct*)>(vqhost::FindMethod(mScript, "Precompile"))(mScript);
    ASSERT_TRUE(InterpreterOf(mScript)->HasCompiledCode());
  }

  // A Run with requests failAt to failAt + run - 1 refused (0: none, and gRequestsSeen counts
  // them).
  void RunRefusing(long failAt, long refused = 1) {
    gPrinted.clear();
    gRuntimeErrors = 0;
    // Looked up first: only the run's own requests are counted and refused.
    auto run = reinterpret_cast<void (*)(QUAVobjectStruct*)>(vqhost::FindMethod(mScript, "Run"));
    ASSERT_NE(run, nullptr);
    RefusingDuring(failAt, refused, [&] { run(mScript); });
  }

  QUAVobjectStruct* mScript = nullptr;
};

TEST_F(RunMemory, ARunThatCannotStartIsOneRuntimeErrorAndLeavesNothing) {
  int32_t const objects = CountAllocatedObjects();
  RunRefusing(0);
  ASSERT_EQ(gPrinted, (std::vector<std::string>{"ran"}));
  ASSERT_EQ(gRuntimeErrors, 0);
  EXPECT_EQ(CountAllocatedObjects(), objects);
  const long requests = gRequestsSeen;
  ASSERT_GT(requests, 10);

  long refusedStarts = 0;
  for (long n = 1; n <= requests; ++n) {
    SCOPED_TRACE("request " + std::to_string(n) + " of " + std::to_string(requests) + " refused");
    RunRefusing(n);
    if (gPrinted.empty()) {
      // The start refused (nothing ran), or the script heard an exception it did not catch.
      EXPECT_EQ(gRuntimeErrors, 1);
      ++refusedStarts;
    } else {
      EXPECT_EQ(gPrinted, (std::vector<std::string>{"ran"}));
      EXPECT_EQ(gRuntimeErrors, 0);
    }
    EXPECT_EQ(CountAllocatedObjects(), objects) << "a run left objects alive";
  }
  EXPECT_GT(refusedStarts, 0);

  // A heap that refuses everything from the run's first request on: still one event.
  for (long n = 1; n <= 8; ++n) {
    SCOPED_TRACE("every request from " + std::to_string(n) + " on refused");
    RunRefusing(n, 1L << 30);
    EXPECT_TRUE(gPrinted.empty());
    EXPECT_EQ(gRuntimeErrors, 1);
    EXPECT_EQ(CountAllocatedObjects(), objects);
  }

  // And with its memory the same script runs as before.
  RunRefusing(0);
  EXPECT_EQ(gPrinted, (std::vector<std::string>{"ran"}));
  EXPECT_EQ(gRuntimeErrors, 0);
}

}  // namespace
