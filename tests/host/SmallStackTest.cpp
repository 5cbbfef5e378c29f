// Compiles on threads with little stack, through the ScriptEngine a host loads: short of the need the
// compile names, it is error 93 at the first line and nothing else; with the need left, the deepest
// programs the parser's nesting limits allow compile without a fault.
#include <alloca.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "codegen/compiler.h"
#include "foundation/TextEncodingUtil.h"
#include "host/Host.h"

namespace {

using Error = std::pair<long, long>;  // line (from 0), number
using Errors = std::vector<Error>;

struct Heard {
  Errors errors;
  std::vector<std::string> printed;
  int runtimeErrors = 0;
};
Heard gHeard;

void OnCompilerError(QUAVobjectStruct*, long line, long number, QUAVstringStruct*) {
  gHeard.errors.push_back({line, number});
}
void OnPrint(QUAVobjectStruct*, QUAVstringStruct* msg) {
  string text(reinterpret_cast<stringStorage*>(msg));
  gHeard.printed.push_back(std::string(text.CString(), static_cast<size_t>(text.Length())));
}
void OnRuntimeError(QUAVobjectStruct*, long, QUAVobjectStruct*) { ++gHeard.runtimeErrors; }

typedef void (*Method)(QUAVobjectStruct*);

// The frames between the caller of a VqScript method and the compile's check (the method's entry,
// the interpreter, the compile's own entry) take far less than this.
constexpr uintptr_t kDispatchAllowance = 4 * 1024;

struct Job {
  QUAVobjectStruct* script;
  Method method;
  uintptr_t left;  // the stack left below the method's caller; 0: what the thread has
};

__attribute__((noinline)) void Call(Job* job) { job->method(job->script); }

void* RunJob(void* p) {
  Job* job = static_cast<Job*>(p);
  if (job->left) {
    pthread_attr_t attr;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return p;
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    uintptr_t have = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - reinterpret_cast<uintptr_t>(low);
    if (have > job->left) {
      volatile char* pad = static_cast<char*>(alloca(have - job->left));
      pad[0] = 0;
    }
    Call(job);
    return nullptr;
  }
  Call(job);
  return nullptr;
}

class SmallStack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    string error;
    ASSERT_TRUE(vqhost::LoadPlugin(VQ_SCRIPT_ENGINE, &error)) << error.CString();
  }

  void SetUp() override {
    gHeard = Heard();
    mScript = vqhost::NewInstance("VqScript");
    ASSERT_NE(mScript, nullptr);
    vqhost::SetEventHandler(mScript, "CompilerError", reinterpret_cast<void*>(&OnCompilerError));
    vqhost::SetEventHandler(mScript, "Print", reinterpret_cast<void*>(&OnPrint));
    vqhost::SetEventHandler(mScript, "RuntimeError", reinterpret_cast<void*>(&OnRuntimeError));
  }
  void TearDown() override { vqhost::UnlockObject(mScript); }

  void SetSource(const std::string& text) {
    string source(text.c_str());
    source.SetEncoding(kEncodingUTF8);
    ASSERT_TRUE(vqhost::SetString(mScript, "Source", source));
  }

  Method Find(const char* name) {
    Method m = reinterpret_cast<Method>(vqhost::FindMethod(mScript, name));
    EXPECT_NE(m, nullptr) << name;
    return m;
  }

  // The compile's errors on the calling (main) thread.
  Errors CompileHere(const std::string& text) {
    SetSource(text);
    gHeard = Heard();
    Find("Precompile")(mScript);
    return gHeard.errors;
  }

  // The method on a thread of `threadStack` bytes, with `left` bytes below the caller (0: all).
  void OnThread(const char* method, size_t threadStack, uintptr_t left) {
    gHeard = Heard();
    Job job = {mScript, Find(method), left};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(0, pthread_attr_setstacksize(&attr, threadStack));
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, &attr, &RunJob, &job));
    void* failed = nullptr;
    pthread_join(thread, &failed);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(failed, nullptr) << "the thread's stack bounds are unknown";
  }

  QUAVobjectStruct* mScript = nullptr;
};

// Program shapes nested `depth` deep, each as deep as the parser's stack lets it go.
struct Shape {
  const char* name;
  std::string (*text)(int depth);
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const Shape kShapes[] = {
    {"parentheses", [](int d) { return "Dim x As Integer\nx = " + Repeat("(", d) + "1" + Repeat(")", d) + "\n"; }},
    {"negations", [](int d) { return "Dim x As Integer\nx = " + Repeat("- ", d) + "1\n"; }},
    {"powers", [](int d) { return "Dim x As Double\nx = " + Repeat("2 ^ ", d) + "1\n"; }},
    {"calls", [](int d) {
       return "Function F(a As Integer) As Integer\n  Return a\nEnd Function\nDim x As Integer\nx = " +
              Repeat("F(", d) + "1" + Repeat(")", d) + "\n";
     }},
    {"If blocks", [](int d) { return "Dim x As Integer\n" + Repeat("If x = 0 Then\n", d) + "x = 1\n" + Repeat("End If\n", d); }},
    {"For loops", [](int d) { return "Dim x As Integer\n" + Repeat("For x = 1 To 0\n", d) + "x = 1\n" + Repeat("Next\n", d); }},
    {"Try blocks", [](int d) {
       return "Dim x As Integer\n" + Repeat("Try\n", d) + "x = 1\n" + Repeat("Catch e As RuntimeException\nEnd Try\n", d);
     }},
    {"Select blocks", [](int d) {
       return "Dim x As Integer\n" + Repeat("Select Case x\nCase 0\n", d) + "x = 1\n" + Repeat("End Select\n", d);
     }},
    {"calls in nested blocks of a class method", [](int d) {
       return "Class K\nFunction F(a As Integer) As Integer\nReturn a\nEnd Function\nSub M()\nDim x As Integer\n" +
              Repeat("While x = 0\n", d / 4) + "x = " + Repeat("F(", d) + "1" + Repeat(")", d) + "\n" +
              Repeat("Wend\n", d / 4) + "End Sub\nEnd Class\n";
     }},
};

bool CompilesCleanly(const Errors& errors) { return errors.empty(); }

TEST_F(SmallStack, AThreadShortOfTheNeedHearsError93AtTheFirstLine) {
  SetSource("Print \"hi\"\n");
  OnThread("Run", 96 * 1024, 0);
  EXPECT_EQ(gHeard.errors, (Errors{{0, 93}}));
  EXPECT_TRUE(gHeard.printed.empty());
  EXPECT_EQ(gHeard.runtimeErrors, 0);
  // Nothing of the refused compile stays: on a thread with the stack, the same object runs.
  gHeard = Heard();
  Find("Run")(mScript);
  EXPECT_EQ(gHeard.errors, Errors());
  EXPECT_EQ(gHeard.printed, std::vector<std::string>{"hi"});
}

TEST_F(SmallStack, TheCheckRefusesJustBelowTheNeed) {
  SetSource("Print \"hi\"\n");
  OnThread("Precompile", kCompileStackNeed + 64 * 1024, kCompileStackNeed - kDispatchAllowance);
  EXPECT_EQ(gHeard.errors, (Errors{{0, 93}}));
}

TEST_F(SmallStack, TheDeepestProgramsCompileWithTheNeedLeft) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    ASSERT_TRUE(CompilesCleanly(CompileHere(shape.text(1))));
    // The deepest that compiles: the next depth is the parser's stack limit, error 5.
    int good = 1, bad = 2;
    while (CompilesCleanly(CompileHere(shape.text(bad)))) {
      good = bad;
      bad *= 2;
      ASSERT_LT(bad, 1 << 20) << "no nesting limit met";
    }
    while (bad - good > 1) {
      int mid = good + (bad - good) / 2;
      (CompilesCleanly(CompileHere(shape.text(mid))) ? good : bad) = mid;
    }
    Errors beyond = CompileHere(shape.text(bad));
    ASSERT_EQ(beyond.size(), 1u);
    EXPECT_EQ(beyond[0].second, 5) << "depth " << bad;

    SetSource(shape.text(good));
    OnThread("Precompile", kCompileStackNeed + 64 * 1024, kCompileStackNeed + kDispatchAllowance);
    EXPECT_EQ(gHeard.errors, Errors()) << "depth " << good;
  }
}

}  // namespace
