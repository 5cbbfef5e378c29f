// Scripts compiled and run inside the host: VqScript loaded through our host, its events heard
// by handlers, a context object whose members the scripts call, and the few host built-ins the
// scripts use registered by the test.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "foundation/TextEncodingUtil.h"
#include "host/Host.h"

namespace {

// Host strings are string storages; the host program reads them as such.
std::string Text(QUAVstringStruct* s) {
  stringStorage* storage = reinterpret_cast<stringStorage*>(s);
  return storage ? std::string(storage->CString(), storage->length) : std::string();
}

// --- Host built-ins the scripts use

stringStorage* HostStr(double value) {
  char text[64];
  snprintf(text, sizeof text, "%.15g", value);
  string s(text);
  s.SetEncoding(kEncodingUTF8);
  return s.ExtractStringStorage();  // one reference: the script releases it
}

// --- The context class

struct ContextData {
  long count;
};
std::vector<std::string> gNotes;

int Twice(QUAVobjectStruct*, int x) { return 2 * x; }
void Note(QUAVobjectStruct*, stringStorage* text) { gNotes.push_back(string(text).CString()); }

const vqhost::HostMethodSpec kContextMethods[] = {
    {reinterpret_cast<void*>(&Twice), "Function Twice(self As Integer, x As Integer) As Integer"},
    {reinterpret_cast<void*>(&Note), "Sub Note(self As Integer, text As String)"},
};
const vqhost::HostPropertySpec kContextProperties[] = {
    {"Count As Integer", QUAV_HOST_ACCESSOR, QUAV_HOST_ACCESSOR, 0},
};

// --- What the events carried

struct Heard {
  std::vector<std::string> printed;
  std::vector<long> compileLines;
  std::vector<long> compileCodes;
  std::vector<std::string> runtimeClasses;
  std::vector<long> statesSeenInPrint;
};
Heard gHeard;
QUAVobjectStruct* gScript;

long StateOf(QUAVobjectStruct* script) {
  long state = -1;
  vqhost::GetInteger(script, "State", &state);
  return state;
}

void OnPrint(QUAVobjectStruct* script, QUAVstringStruct* msg) {
  gHeard.printed.push_back(Text(msg));
  gHeard.statesSeenInPrint.push_back(StateOf(script));
}

void OnCompilerError(QUAVobjectStruct*, long line, long code, QUAVstringStruct*) {
  gHeard.compileLines.push_back(line);
  gHeard.compileCodes.push_back(code);
}

void OnRuntimeError(QUAVobjectStruct*, long, QUAVobjectStruct* error) {
  vqhost::HostClass* cls = error ? vqhost::ClassOf(error) : nullptr;
  gHeard.runtimeClasses.push_back(cls ? cls->name.CString() : "nil");
}

class ScriptRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    string error;
    ASSERT_NE(vqhost::LoadPlugin(SCRIPT_ENGINE_PATH, &error), nullptr) << error.CString();
    vqhost::HostClassSpec spec{"RunContext", nullptr, sizeof(ContextData), nullptr, nullptr,
                               kContextMethods, 2, kContextProperties, 1, nullptr, 0};
    ASSERT_NE(vqhost::DefineClass(spec, &error), nullptr) << error.CString();
  }

  void SetUp() override {
    vqhost::SetService("StringStr", reinterpret_cast<void*>(&HostStr));
    gHeard = Heard();
    gNotes.clear();
    mLiveBefore = vqhost::LiveObjectCount();
    gScript = mScript = NewScript();
  }

  void TearDown() override {
    if (HasFailure()) {
      std::string codes;
      for (unsigned i = 0; i < gHeard.compileCodes.size(); i++)
        codes += " " + std::to_string(gHeard.compileCodes[i]) + "@" + std::to_string(gHeard.compileLines[i]);
      std::string printed;
      for (auto& p : gHeard.printed) printed += " [" + p + "]";
      ADD_FAILURE() << "compile errors:" << codes << "; printed:" << printed;
    }
    for (QUAVobjectStruct* o : mHeld) vqhost::UnlockObject(o);
    EXPECT_FALSE(vqhost::ExceptionPending());
    EXPECT_EQ(vqhost::LiveObjectCount(), mLiveBefore) << "an object was left locked";
    vqhost::RestoreServices();
  }

  QUAVobjectStruct* NewScript() {
    QUAVobjectStruct* s = vqhost::NewInstance("VqScript");
    EXPECT_NE(s, nullptr);
    mHeld.push_back(s);
    vqhost::SetEventHandler(s, "Print", reinterpret_cast<void*>(&OnPrint));
    vqhost::SetEventHandler(s, "CompilerError", reinterpret_cast<void*>(&OnCompilerError));
    vqhost::SetEventHandler(s, "RuntimeError", reinterpret_cast<void*>(&OnRuntimeError));
    return s;
  }

  static void Call(QUAVobjectStruct* script, const char* method) {
    typedef void (*Method)(QUAVobjectStruct*);
    reinterpret_cast<Method>(vqhost::FindMethod(script, method))(script);
  }

  // Sets the text and runs it; the State it ended in.
  long Run(const char* text, QUAVobjectStruct* script = nullptr) {
    if (!script) script = mScript;
    string source(text);
    source.SetEncoding(kEncodingUTF8);
    EXPECT_TRUE(vqhost::SetString(script, "Source", source));
    Call(script, "Run");
    return StateOf(script);
  }

  std::vector<std::string> Printed() const { return gHeard.printed; }

  QUAVobjectStruct* mScript = nullptr;
  std::vector<QUAVobjectStruct*> mHeld;
  long mLiveBefore = 0;
};

using Lines = std::vector<std::string>;

TEST_F(ScriptRun, PrintsAndFinishesInStateTwo) {
  EXPECT_EQ(Run("Print \"hello\"\nPrint \"world\""), 2);
  EXPECT_EQ(Printed(), (Lines{"hello", "world"}));
  EXPECT_EQ(gHeard.statesSeenInPrint, (std::vector<long>{1, 1}));
}

TEST_F(ScriptRun, CompileErrorReportsItsLineFromZeroAndStateThree) {
  EXPECT_EQ(Run("Print \"a\"\nPrint \"b\"\nPrint (\n"), 3);
  ASSERT_FALSE(gHeard.compileLines.empty());
  EXPECT_EQ(gHeard.compileLines[0], 2);
  EXPECT_TRUE(Printed().empty());
}

// A compile runs one at a time: from a CompilerError handler the object takes no change.
void RefusingCompilerError(QUAVobjectStruct* script, long line, long code, QUAVstringStruct* msg) {
  OnCompilerError(script, line, code, msg);
  vqhost::SetString(script, "Source", string("Print 1"));
  QUAVobjectStruct* e = vqhost::TakePendingException();
  if (e && vqhost::IsA(e, "VqScriptAlreadyRunningException")) gHeard.printed.push_back("refused Source");
  if (e) vqhost::UnlockObject(e);
  reinterpret_cast<void (*)(QUAVobjectStruct*)>(vqhost::FindMethod(script, "Run"))(script);
  e = vqhost::TakePendingException();
  if (e && vqhost::IsA(e, "VqScriptAlreadyRunningException")) gHeard.printed.push_back("refused Run");
  if (e) vqhost::UnlockObject(e);
}

TEST_F(ScriptRun, PrecompileRefusesChangesFromItsErrorHandler) {
  vqhost::SetEventHandler(mScript, "CompilerError", reinterpret_cast<void*>(&RefusingCompilerError));
  ASSERT_TRUE(vqhost::SetString(mScript, "Source", string("Print (\n")));
  Call(mScript, "Precompile");
  EXPECT_EQ(gHeard.compileLines, (std::vector<long>{0}));
  EXPECT_EQ(Printed(), (Lines{"refused Source", "refused Run"}));
  EXPECT_EQ(StateOf(mScript), 3);
}

TEST_F(ScriptRun, EveryCompileErrorIsOneEvent) {
  EXPECT_EQ(Run("Sub Body()\n  Dim x As Integer\n  x = \"a\"\n  x = \"b\"\n  x = \"c\"\nEnd Sub\nBody"), 3);
  EXPECT_EQ(gHeard.compileLines, (std::vector<long>{2, 3, 4}));
  // A failed compile leaves no code: the next Run compiles and reports again.
  Call(mScript, "Run");
  EXPECT_EQ(gHeard.compileLines, (std::vector<long>{2, 3, 4, 2, 3, 4}));
  EXPECT_EQ(StateOf(mScript), 3);
}

// Loops yield at the end of every pass by default; the yield gives the host no control.
TEST_F(ScriptRun, LoopsRunThroughTheirYields) {
  int yieldsBefore = vqhost::YieldCount();
  EXPECT_EQ(Run("Sub Body()\n  Dim i, total As Integer\n  For i = 1 To 4\n    total = total + i\n  Next\n"
                "  Print Str(total)\nEnd Sub\nBody"),
            2);
  EXPECT_EQ(Printed(), (Lines{"10"}));
  EXPECT_EQ(vqhost::YieldCount(), yieldsBefore);
}

TEST_F(ScriptRun, ScriptsCallContextMethodsGettersAndSetters) {
  QUAVobjectStruct* context = vqhost::NewInstance("RunContext");
  ASSERT_NE(context, nullptr);
  mHeld.push_back(context);
  ASSERT_TRUE(vqhost::SetInteger(context, "Count", 4));
  ASSERT_TRUE(vqhost::SetObject(mScript, "Context", context));
  EXPECT_EQ(Run("Print Str(Twice(21))\nNote \"from the script\"\nCount = Count + 1\nPrint Str(Count)"), 2);
  EXPECT_EQ(Printed(), (Lines{"42", "5"}));
  EXPECT_EQ(gNotes, (Lines{"from the script"}));
  long count = 0;
  ASSERT_TRUE(vqhost::GetInteger(context, "Count", &count));
  EXPECT_EQ(count, 5);
}

TEST_F(ScriptRun, TwoRunsRunFromTheSameGlobals) {
  const char* text = "Dim n As Integer\nn = n + 1\nPrint Str(n)";
  EXPECT_EQ(Run(text), 2);
  Call(mScript, "Run");
  EXPECT_EQ(StateOf(mScript), 2);
  EXPECT_EQ(Printed(), (Lines{"1", "1"}));
}

// What a Print handler does to its own running object. A new Source or Context would free the
// running code and a second Run would restore the data area under this one: those are refused.
// State, EncodingFont, Reset and PartialRun go through; the run goes on either way.
typedef void (*Attempt)(QUAVobjectStruct*);
Attempt gAttempt;
std::vector<bool> gRefusedInPrint;

void CallMethod(QUAVobjectStruct* s, const char* name) {
  reinterpret_cast<void (*)(QUAVobjectStruct*)>(vqhost::FindMethod(s, name))(s);
}

void AttemptingPrint(QUAVobjectStruct* script, QUAVstringStruct* msg) {
  OnPrint(script, msg);
  gAttempt(script);
  QUAVobjectStruct* e = vqhost::TakePendingException();
  gRefusedInPrint.push_back(e && vqhost::IsA(e, "VqScriptAlreadyRunningException"));
  if (e) vqhost::UnlockObject(e);
}

TEST_F(ScriptRun, FromInsideTheRunOnlySourceContextAndRunAreRefused) {
  struct Case {
    const char* what;
    Attempt attempt;
    bool refused;
    long stateAfter;
  };
  const Case kCases[] = {
      {"Source", [](QUAVobjectStruct* s) { vqhost::SetString(s, "Source", string("Print 1")); }, true, 2},
      {"Context", [](QUAVobjectStruct* s) { vqhost::SetObject(s, "Context", nullptr); }, true, 2},
      {"Run", [](QUAVobjectStruct* s) { CallMethod(s, "Run"); }, true, 2},
      // The host writes the field; the end of Run finds State no longer 1 and keeps it.
      {"State = 3", [](QUAVobjectStruct* s) { vqhost::SetInteger(s, "State", 3); }, false, 3},
      {"State = 0", [](QUAVobjectStruct* s) { vqhost::SetInteger(s, "State", 0); }, false, 0},
      {"Reset", [](QUAVobjectStruct* s) { CallMethod(s, "Reset"); }, false, 0},
      // Runs nothing; State stays 1, so Run ends in 2.
      {"PartialRun",
       [](QUAVobjectStruct* s) {
         reinterpret_cast<void (*)(QUAVobjectStruct*, long)>(vqhost::FindMethod(s, "PartialRun"))(s, 1);
       },
       false, 2},
      {"Reset then PartialRun",
       [](QUAVobjectStruct* s) {
         CallMethod(s, "Reset");
         reinterpret_cast<void (*)(QUAVobjectStruct*, long)>(vqhost::FindMethod(s, "PartialRun"))(s, 1);
       },
       false, 2},
      {"EncodingFont", [](QUAVobjectStruct* s) { vqhost::SetString(s, "EncodingFont", string("Mono")); }, false, 2},
  };
  const char* text = "Print \"one\"\nPrint \"two\"";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    QUAVobjectStruct* script = NewScript();
    vqhost::SetEventHandler(script, "Print", reinterpret_cast<void*>(&AttemptingPrint));
    gAttempt = c.attempt;
    gRefusedInPrint.clear();
    gHeard.printed.clear();
    gHeard.statesSeenInPrint.clear();
    EXPECT_EQ(Run(text, script), c.stateAfter);
    EXPECT_EQ(Printed(), (Lines{"one", "two"}));
    EXPECT_EQ(gRefusedInPrint, (std::vector<bool>{c.refused, c.refused}));
    string source;
    ASSERT_TRUE(vqhost::GetString(script, "Source", &source));
    EXPECT_STREQ(source.CString(), text);
    // The run's code stays: the next Run needs no compile.
    EXPECT_TRUE(vqhost::SetInteger(script, "State", 0));
    vqhost::SetEventHandler(script, "Print", reinterpret_cast<void*>(&OnPrint));
    Call(script, "Run");
    EXPECT_EQ(StateOf(script), 2);
  }
  QUAVobjectStruct* fontScript = mHeld.back();  // the EncodingFont case
  string font;
  ASSERT_TRUE(vqhost::GetString(fontScript, "EncodingFont", &font));
  EXPECT_STREQ(font.CString(), "Mono");
}

// The error events set State 3 after their handler, whatever the handler wrote.
void ResettingCompilerError(QUAVobjectStruct* script, long line, long code, QUAVstringStruct* msg) {
  OnCompilerError(script, line, code, msg);
  vqhost::SetInteger(script, "State", 0);
}
void ResettingRuntimeError(QUAVobjectStruct* script, long line, QUAVobjectStruct* error) {
  OnRuntimeError(script, line, error);
  CallMethod(script, "Reset");
}

TEST_F(ScriptRun, ErrorEventsSetStateThreeAfterTheirHandler) {
  vqhost::SetEventHandler(mScript, "CompilerError", reinterpret_cast<void*>(&ResettingCompilerError));
  vqhost::SetEventHandler(mScript, "RuntimeError", reinterpret_cast<void*>(&ResettingRuntimeError));
  EXPECT_EQ(Run("Print (\n"), 3);
  EXPECT_EQ(gHeard.compileLines, (std::vector<long>{0}));
  EXPECT_EQ(Run("Dim a(2) As Integer\nDim i As Integer\ni = 5\na(i) = 1"), 3);
  EXPECT_EQ(gHeard.runtimeClasses, (Lines{"OutOfBoundsException"}));
}

// Another VqScript object runs inside the outer run's Print handler.
QUAVobjectStruct* gInner;
void NestingPrint(QUAVobjectStruct* script, QUAVstringStruct* msg) {
  OnPrint(script, msg);
  if (gHeard.printed.size() == 1) reinterpret_cast<void (*)(QUAVobjectStruct*)>(vqhost::FindMethod(gInner, "Run"))(gInner);
}

TEST_F(ScriptRun, AnotherScriptRunsNestedAndTheOuterRunGoesOn) {
  gInner = NewScript();
  ASSERT_TRUE(vqhost::SetString(gInner, "Source", string("Print \"inner\"")));
  vqhost::SetEventHandler(mScript, "Print", reinterpret_cast<void*>(&NestingPrint));
  EXPECT_EQ(Run("Sub Body()\n"
                "  Dim a(2) As Integer\n"
                "  Print \"outer\"\n"
                "  Try\n"
                "    a(5) = 1\n"
                "  Catch e\n"
                "    Print \"caught\"\n"
                "  End Try\n"
                "  Print \"end\"\n"
                "End Sub\n"
                "Body"),
            2);
  EXPECT_EQ(Printed(), (Lines{"outer", "inner", "caught", "end"}));
  EXPECT_EQ(StateOf(gInner), 2);
}

// The inner run frees its own class records; the outer run's hook must still know its own
// OutOfBoundsException by identity.
TEST_F(ScriptRun, AfterANestedRunTheOuterRunsExceptionClassesStillMatch) {
  gInner = NewScript();
  ASSERT_TRUE(vqhost::SetString(gInner, "Source", string("Sub Inner()\n  Dim b(1) As Integer\n  Print \"inner\"\nEnd Sub\nInner")));
  vqhost::SetEventHandler(mScript, "Print", reinterpret_cast<void*>(&NestingPrint));
  EXPECT_EQ(Run("Sub Body()\n  Dim a(2) As Integer\n  Print \"outer\"\n  a(5) = 1\n  Print \"not reached\"\nEnd Sub\nBody"), 3);
  EXPECT_EQ(Printed(), (Lines{"outer", "inner"}));
  EXPECT_EQ(gHeard.runtimeClasses, (Lines{"OutOfBoundsException"}));
  EXPECT_EQ(StateOf(gInner), 2);
}

// Bombs whose destructors print, then raise; a release of two goes on after the first raised.
const char* const kBombs = R"(Class Tagged
  Inherits RuntimeException
  Dim tag As Integer
End Class
Class Bomb
  Dim tag As Integer
  Sub Destructor()
    Dim t As Tagged
    Print "gone " + Str(tag)
    t = New Tagged
    t.tag = tag
    Raise t
  End Sub
End Class
Function Pair(first As Integer) As Bomb()
  Dim r(1) As Bomb
  r(0) = New Bomb
  r(0).tag = first
  r(1) = New Bomb
  r(1).tag = first + 1
  Return r
End Function
Sub ReleasePair(first As Integer)
  Dim xs(-1) As Bomb
  Dim none(-1) As Bomb
  xs = Pair(first)
  Try
    xs = none
  Catch e As Tagged
    Print "caught " + Str(e.tag)
  End Try
End Sub
)";

// The inner run starts while the outer run's first exception is on its way to its Try (the second
// destructor's Print): the inner run's raises, from many frames and with their own on their way,
// must leave the outer frame still going back to its handler.
void NestingPrintWhileOnItsWay(QUAVobjectStruct* script, QUAVstringStruct* msg) {
  OnPrint(script, msg);
  if (gHeard.printed.back() == "gone 2")
    reinterpret_cast<void (*)(QUAVobjectStruct*)>(vqhost::FindMethod(gInner, "Run"))(gInner);
}

TEST_F(ScriptRun, ARunNestedWhileExceptionsAreOnTheirWayLeavesThemTheirHandler) {
  gInner = NewScript();
  std::string inner = std::string(kBombs) +
                      "Sub Down(n As Integer)\n"
                      "  Try\n"
                      "    Raise New RuntimeException\n"
                      "  Catch\n"
                      "  End Try\n"
                      "  If n > 0 Then Down(n - 1)\n"
                      "End Sub\n"
                      "Down 64\n"
                      "ReleasePair 10\n"
                      "Print \"inner end\"\n";
  ASSERT_TRUE(vqhost::SetString(gInner, "Source", string(inner.c_str())));
  vqhost::SetEventHandler(mScript, "Print", reinterpret_cast<void*>(&NestingPrintWhileOnItsWay));
  std::string outer = std::string(kBombs) + "ReleasePair 1\nPrint \"end\"\n";
  EXPECT_EQ(Run(outer.c_str()), 2);
  EXPECT_EQ(Printed(), (Lines{"gone 1", "gone 2", "gone 10", "gone 11", "caught 11", "inner end",
                              "caught 2", "end"}));
  EXPECT_TRUE(gHeard.runtimeClasses.empty());
  EXPECT_EQ(StateOf(gInner), 2);
}

TEST_F(ScriptRun, PowerOperatorReachesRuntimePow) {
  EXPECT_EQ(Run("Dim x As Double = 2\nPrint Str(x ^ 10)"), 2);
  EXPECT_EQ(Printed(), (Lines{"1024"}));
}

TEST_F(ScriptRun, ColorMembersReachTheColorReaders) {
  long state = Run("Dim c As Color = &cFF8040\nPrint Str(c.Red)\nPrint Str(c.Blue)");
  EXPECT_EQ(state, 2);
  EXPECT_EQ(Printed(), (Lines{"255", "64"}));
}

TEST_F(ScriptRun, TypedCatchTakesARuntimeRaisedOutOfBounds) {
  long state = Run("Sub Body()\n"
                   "  Dim a(2) As Integer\n"
                   "  Try\n"
                   "    a(5) = 1\n"
                   "    Print \"not here\"\n"
                   "  Catch e As OutOfBoundsException\n"
                   "    Print \"caught\"\n"
                   "  End Try\n"
                   "End Sub\n"
                   "Body");
  EXPECT_EQ(state, 2);
  EXPECT_EQ(Printed(), (Lines{"caught"}));
}

TEST_F(ScriptRun, InterfaceCallReachesTheImplementation) {
  long state = Run("Interface Greeter\n"
                "  Function Hello() As Integer\n"
                "End Interface\n"
                "Class Friendly\n"
                "  Implements Greeter\n"
                "  Function Hello() As Integer\n"
                "    Return 7\n"
                "  End Function\n"
                "End Class\n"
                "Sub Body()\n"
                "  Dim g As Greeter = New Friendly\n"
                "  Print Str(g.Hello)\n"
                "End Sub\n"
                "Body");
  EXPECT_EQ(state, 2);
  EXPECT_EQ(Printed(), (Lines{"7"}));
}

TEST_F(ScriptRun, UboundOfAnArray) {
  EXPECT_EQ(Run("Sub Body()\n  Dim a(4) As Integer\n  Print Str(Ubound(a))\nEnd Sub\nBody"), 2);
  EXPECT_EQ(Printed(), (Lines{"4"}));
}

TEST_F(ScriptRun, ArrayCastHandsOverTheSameArray) {
  long state = Run("Class Animal\nEnd Class\n"
                   "Class Dog\n  Inherits Animal\nEnd Class\n"
                   "Sub Body()\n"
                   "  Dim dogs(3) As Dog\n"
                   "  Dim animals() As Animal = dogs\n"
                   "  Print Str(Ubound(animals))\n"
                   "End Sub\n"
                   "Body");
  EXPECT_EQ(state, 2);
  EXPECT_EQ(Printed(), (Lines{"3"}));
}

// The answer is a string the host made, released by the script; the printed text one the script
// made, released by the host.
QUAVstringStruct* AnswerInput(QUAVobjectStruct*, QUAVstringStruct* prompt) {
  gHeard.printed.push_back("asked " + Text(prompt));
  string s("Ann");
  s.SetEncoding(kEncodingUTF8);
  return reinterpret_cast<QUAVstringStruct*>(s.ExtractStringStorage());
}

TEST_F(ScriptRun, InputAnswerAndPrintedTextCrossBothWays) {
  vqhost::SetEventHandler(mScript, "Input", reinterpret_cast<void*>(&AnswerInput));
  EXPECT_EQ(Run("Sub Body()\n  Dim name As String\n  name = Input(\"name?\")\n  Print \"hi \" + name\n  Print name\nEnd Sub\nBody"), 2);
  EXPECT_EQ(Printed(), (Lines{"asked name?", "hi Ann", "Ann"}));
}


TEST_F(ScriptRun, UncaughtOutOfBoundsEndsTheRunAndTheNextRunWorks) {
  const char* text = "Sub Body()\n  Dim a(2) As Integer\n  Print \"before\"\n  a(5) = 1\n  Print \"after\"\nEnd Sub\nBody";
  EXPECT_EQ(Run(text), 3);
  EXPECT_EQ(Printed(), (Lines{"before"}));
  EXPECT_EQ(gHeard.runtimeClasses, (Lines{"OutOfBoundsException"}));
  Call(mScript, "Run");
  EXPECT_EQ(StateOf(mScript), 3);
  EXPECT_EQ(Printed(), (Lines{"before", "before"}));
}

const char kRecursion[] = "Sub Down(n As Integer)\n  Down(n + 1)\nEnd Sub\n";

TEST_F(ScriptRun, EndlessRecursionIsCaughtAsAStackOverflow) {
  long state = Run((std::string(kRecursion) +
                    "Try\n  Down(0)\nCatch e As StackOverflowException\n  Print \"deep\"\nEnd Try\nPrint \"on\"")
                       .c_str());
  EXPECT_EQ(state, 2);
  EXPECT_EQ(Printed(), (Lines{"deep", "on"}));
}

TEST_F(ScriptRun, UncaughtEndlessRecursionEndsTheRun) {
  EXPECT_EQ(Run((std::string(kRecursion) + "Print \"in\"\nDown(0)\nPrint \"not reached\"").c_str()), 3);
  EXPECT_EQ(Printed(), (Lines{"in"}));
  EXPECT_EQ(gHeard.runtimeClasses, (Lines{"stackOverflowException"}));
  // The stack is whole again: the next run goes the same way.
  Call(mScript, "Run");
  EXPECT_EQ(Printed(), (Lines{"in", "in"}));
}

// A method long enough that its temporaries fill far more than the 32 KB a handler block can reach
// below EBP: its catch-all, its own Catch variable and its Finally must still work.
std::string LongWork(const char* tail) {
  std::string text = "Sub Work()\n  Dim b As Integer\n  Dim held As String = \"held\"\n";
  for (int i = 0; i < 4000; ++i)
    text += "  If b > " + std::to_string(i) + " Then\n    b = b - 1\n  End If\n  b = b + 2\n";
  return text + "  Print Str(b)\n" + tail + "End Sub\nWork\nPrint \"on\"\n";
}

TEST_F(ScriptRun, ALongMethodKeepsItsHandlersInReach) {
  struct Row {
    const char* tail;
    long state;
    Lines printed;
    Lines uncaught;
  } rows[] = {
      {"", 2, {"4001", "on"}, {}},
      // The catch-all takes the raise, releases the locals and passes it on: the run ends there.
      {"  Raise New RuntimeException\n", 3, {"4001"}, {"RuntimeException"}},
      {"  Raise New RuntimeException\nCatch e\n  If e IsA RuntimeException Then Print \"caught\"\n", 2,
       {"4001", "caught", "on"}, {}},
      {"  Raise New RuntimeException\nFinally\n  Print \"finally\"\n", 3, {"4001", "finally"},
       {"RuntimeException"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tail);
    gHeard = Heard();
    EXPECT_EQ(Run(LongWork(row.tail).c_str()), row.state);
    EXPECT_TRUE(gHeard.compileCodes.empty());
    EXPECT_EQ(Printed(), row.printed);
    EXPECT_EQ(gHeard.runtimeClasses, row.uncaught);
  }
}

// Through variables, so the comparison runs rather than being folded by the compiler.
TEST_F(ScriptRun, StringEqualityFoldsOnlyAsciiLetters) {
  EXPECT_EQ(Run("Sub Body()\n"
                "  Dim a As String = \"\xC3\x8A\"\n  Dim b As String = \"\xC3\x80\"\n"
                "  Dim c As String = \"abc\"\n  Dim d As String = \"ABC\"\n"
                "  If a = b Then\n    Print \"same\"\n  Else\n    Print \"differ\"\n  End If\n"
                "  If c = d Then\n    Print \"equal\"\n  End If\n"
                "End Sub\n"
                "Body"),
            2);
  EXPECT_EQ(Printed(), (Lines{"differ", "equal"}));
}

TEST_F(ScriptRun, ABuiltinTheHostLacksIsACompileError) {
  vqhost::WithholdService("StringStr");
  // The built-ins are looked up again when they are registered again.
  ASSERT_TRUE(vqhost::SetObject(mScript, "Context", nullptr));
  EXPECT_EQ(Run("Print Str(1)"), 3);
  EXPECT_FALSE(gHeard.compileLines.empty());
}

TEST_F(ScriptRun, ACompileTheFilterSilencesStillReportsOneError) {
  EXPECT_EQ(Run("Sub Open()\n  Dim x As Integer\n  x = \"text\"\n"), 3);
  EXPECT_EQ(gHeard.compileLines.size(), 1u);
}

}  // namespace
