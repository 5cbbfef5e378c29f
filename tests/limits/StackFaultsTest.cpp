// Unbounded recursion through a VqScript run: every overflow is a StackOverflowException the
// script may catch or the host hears through RuntimeError, as often as it happens, and the process
// and the engine stay whole for the next run. The runs happen on a thread with a small stack, so a
// thousand overflows stay quick.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "foundation/TextEncodingUtil.h"
#include "host/Host.h"
#include "tests/engine/EngineFixture.h"

namespace {

struct Heard {
  std::vector<std::string> printed;
  std::vector<std::string> runtimeClasses;
  int compileErrors = 0;
};
Heard gHeard;

void OnPrint(QUAVobjectStruct*, QUAVstringStruct* msg) {
  gHeard.printed.push_back(std::string(QUAVstringStruct::CString(msg), QUAVstringStruct::Length(msg)));
}
void OnCompilerError(QUAVobjectStruct*, long, long, QUAVstringStruct*) { ++gHeard.compileErrors; }
void OnRuntimeError(QUAVobjectStruct*, long, QUAVobjectStruct* error) {
  vqhost::HostClass* cls = error ? vqhost::ClassOf(error) : nullptr;
  gHeard.runtimeClasses.push_back(cls ? cls->name.CString() : "nil");
}

constexpr size_t kThreadStack = 512 * 1024;
constexpr int kOverflows = 1000;

const char kRecursion[] = "Sub Down(n As Integer)\n  Down(n + 1)\nEnd Sub\n";

// Each call's frame holds 8000 Integers, 32000 bytes, near the largest frame the back end encodes:
// the prolog zeroes it all before the stack check runs, so the check must leave that much room.
std::string LargeFrameRecursion() {
  std::string text = "Sub Down(n As Integer)\n";
  for (int i = 0; i < 8000; ++i) text += "  Dim v" + std::to_string(i) + " As Integer\n";
  return text + "  v7999 = n\n  Down(v7999 + 1)\nEnd Sub\n";
}

class StackFaults : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gHeard = Heard();
    mScript = NewScript();
    vqhost::SetEventHandler(mScript, "Print", reinterpret_cast<void*>(&OnPrint));
    vqhost::SetEventHandler(mScript, "CompilerError", reinterpret_cast<void*>(&OnCompilerError));
    vqhost::SetEventHandler(mScript, "RuntimeError", reinterpret_cast<void*>(&OnRuntimeError));
  }

  void SetSource(const std::string& text) {
    string source(text.c_str());
    source.SetEncoding(kEncodingUTF8);
    ASSERT_TRUE(vqhost::SetString(mScript, "Source", source));
  }

  // Runs the script `times` times on one small-stack thread.
  void RunOnSmallStack(int times) {
    mTimes = times;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kThreadStack);
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, &attr, &StackFaults::Runs, this));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
  }

  static void* Runs(void* self) {
    StackFaults* test = static_cast<StackFaults*>(self);
    typedef void (*Method)(QUAVobjectStruct*);
    Method run = reinterpret_cast<Method>(vqhost::FindMethod(test->mScript, "Run"));
    for (int i = 0; i < test->mTimes; ++i) run(test->mScript);
    return nullptr;
  }

  QUAVobjectStruct* mScript = nullptr;
  int mTimes = 0;
};

using Lines = std::vector<std::string>;

TEST_F(StackFaults, AThousandCaughtOverflowsThenANormalRun) {
  SetSource(std::string(kRecursion) +
            "Try\n  Down(0)\nCatch e As StackOverflowException\n  Print \"deep\"\nEnd Try\n");
  RunOnSmallStack(kOverflows);
  ASSERT_EQ(0, gHeard.compileErrors);
  EXPECT_EQ(Lines(kOverflows, "deep"), gHeard.printed);
  EXPECT_TRUE(gHeard.runtimeClasses.empty());
  gHeard = Heard();
  SetSource("Print \"whole\"\n");
  RunOnSmallStack(1);
  EXPECT_EQ(Lines{"whole"}, gHeard.printed);
}

TEST_F(StackFaults, AThousandUncaughtOverflowsReachTheHostThenANormalRun) {
  SetSource(std::string(kRecursion) + "Down(0)\n");
  RunOnSmallStack(kOverflows);
  ASSERT_EQ(0, gHeard.compileErrors);
  EXPECT_EQ(Lines(kOverflows, "stackOverflowException"), gHeard.runtimeClasses);
  gHeard = Heard();
  SetSource("Print \"whole\"\n");
  RunOnSmallStack(1);
  EXPECT_EQ(Lines{"whole"}, gHeard.printed);
}

TEST_F(StackFaults, RecursionWithLargeFramesOverflowsCleanly) {
  SetSource(LargeFrameRecursion() +
            "Try\n  Down(0)\nCatch e As StackOverflowException\n  Print \"deep\"\nEnd Try\n");
  RunOnSmallStack(100);
  ASSERT_EQ(0, gHeard.compileErrors);
  EXPECT_EQ(Lines(100, "deep"), gHeard.printed);
  gHeard = Heard();
  SetSource(LargeFrameRecursion() + "Down(0)\n");
  RunOnSmallStack(100);
  EXPECT_EQ(Lines(100, "stackOverflowException"), gHeard.runtimeClasses);
}

}  // namespace
