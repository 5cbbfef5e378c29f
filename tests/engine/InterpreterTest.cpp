// The interpreter behind a VqScript object: the source copy, the host callbacks it holds (the
// built-ins and the context's members), and the host events its reports become.
#include <string.h>

#include <string>
#include <vector>

#include "engine/VQScript.h"
#include "engine/VQScriptInterface.h"
#include "foundation/TextEncodingUtil.h"
#include "tests/engine/EngineFixture.h"

namespace {

using enginetest::EngineTest;

// --- Host entries and members for the tests

int UpperEntry() { return 1; }
// The three stubs return different values, so their bodies differ and a linker that folds
// identical functions cannot give two of them one address. The binding test compares nothing but
// addresses, so it depends on that.
int Mid3Entry() { return 2; }
int MidB3Entry() { return 3; }
int Twice(QUAVobjectStruct*, int x) { return 2 * x; }
int Hidden(QUAVobjectStruct*) { return 0; }
long CountGetter(QUAVobjectStruct*, long) { return 7; }

// The private row must drop out when a context's members are collected, so this table adds one
// method to a script, not two. The property table below is built the same way.
const vqhost::HostMethodSpec kContextMethods[] = {
    {reinterpret_cast<void*>(&Twice), "Function Twice(self As Integer, x As Integer) As Integer"},
    {reinterpret_cast<void*>(&Hidden), "private Function Hidden(self As Integer) As Integer"},
};
// Both rows share one getter because the tests compare its address and do not read a value through
// it. The nullptr after it is the setter, which the context test expects to find unchanged on the
// registered property.
const vqhost::HostPropertySpec kContextProperties[] = {
    {"Count As Integer", reinterpret_cast<void*>(&CountGetter), nullptr, 0},
    {"Private Secret As String", reinterpret_cast<void*>(&CountGetter), nullptr, 0},
};

// Defines the class once per process, however many tests ask for it. The flag is set before the
// attempt, so a failure is reported by the first call alone. ASSERT_NE needs a void function and
// leaves just this helper, not the test that called it.
void DefineContextClass() {
  static bool sDefined = false;
  if (sDefined) return;
  sDefined = true;
  // The two counts of 2 are written by hand and must follow the lengths of kContextMethods and
  // kContextProperties.
  vqhost::HostClassSpec spec{"EngineTestContext", nullptr, 0, nullptr, nullptr,
                             kContextMethods, 2, kContextProperties, 2, nullptr, 0};
  string error;
  ASSERT_NE(vqhost::DefineClass(spec, &error), nullptr) << error.CString();
}

// --- Event handlers: what the owner's events carried

struct Heard {
  std::vector<std::string> printed;
  // Runs parallel to printed: entry i is the encoding the host string of printed[i] carried.
  std::vector<unsigned long> printedEncodings;
  std::vector<std::string> prompts;
  // What OnInput hands back. Empty makes the handler return a null string instead of an empty one.
  std::string answer;
  struct CompileReport {
    long line, code;
    std::string message;
  };
  std::vector<CompileReport> compileErrors;
  std::vector<long> runtimeLines;
  std::vector<std::string> runtimeClasses;
};
// Event handlers are plain function pointers with no argument for test data, so they record into
// this global. SetUp replaces it before each test of the fixture.
Heard gHeard;

void OnPrint(QUAVobjectStruct*, QUAVstringStruct* msg) {
  // Built from pointer and length, so text with a NUL inside would be recorded whole.
  gHeard.printed.push_back(std::string(QUAVstringStruct::CString(msg), QUAVstringStruct::Length(msg)));
  gHeard.printedEncodings.push_back(reinterpret_cast<stringStorage*>(msg)->encoding);
}

QUAVstringStruct* OnInput(QUAVobjectStruct*, QUAVstringStruct* prompt) {
  gHeard.prompts.push_back(QUAVstringStruct::CString(prompt));
  if (gHeard.answer.empty()) return nullptr;
  string s;
  s.ConstructFromBuffer(gHeard.answer.data(), static_cast<int>(gHeard.answer.size()));
  s.SetEncoding(kEncodingUTF8);
  // s dies at the end of this function, so its storage is taken out of it and handed to the caller
  // as the returned host string.
  return reinterpret_cast<QUAVstringStruct*>(s.ExtractStringStorage());
}

void OnCompilerError(QUAVobjectStruct*, long line, long code, QUAVstringStruct* msg) {
  gHeard.compileErrors.push_back({line, code, QUAVstringStruct::CString(msg)});
}

// Records the class name of the exception object, or "nil" when there is no object or no class for
// it, so a missing exception shows up as a mismatch in the test and not as a crash here.
void OnRuntimeError(QUAVobjectStruct*, long line, QUAVobjectStruct* error) {
  gHeard.runtimeLines.push_back(line);
  vqhost::HostClass* cls = error ? vqhost::ClassOf(error) : nullptr;
  gHeard.runtimeClasses.push_back(cls ? cls->name.CString() : "nil");
}

class Interpreter : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gHeard = Heard();
  }
};

// SetSource takes an explicit length and the copy is that many bytes, then a line feed, then a
// NUL. "Print 1" with length 7 gives 9 bytes: the text, "\n" and "\0".
TEST_F(Interpreter, SourceCopyEndsWithLineFeedAndNul) {
  QUAVobjectStruct* script = NewScript();
  VQInterpreter* in = InterpreterOf(script);
  ASSERT_NE(in, nullptr);
  struct Row {
    const char* text;
    unsigned long length;
    const char* expected;  // length + 2 bytes
  };
  const Row kRows[] = {
      {"", 0, "\n"},
      {"Print 1", 7, "Print 1\n"},
      {"ab\0cd", 5, "ab\0\0\0\n"},  // after a NUL the rest reads as NULs
  };
  for (const Row& r : kRows) {
    in->SetSource(r.text, r.length);
    ASSERT_NE(in->SourceText(), nullptr);
    // Both strings are built with explicit lengths because a row may hold NULs. For "ab\0cd" with
    // length 5, seven bytes are compared: a, b, three NULs, the line feed and the closing NUL. The
    // first six come from the row and the last is appended.
    EXPECT_EQ(std::string(in->SourceText(), r.length + 2), std::string(r.expected, r.length + 1) + '\0');
  }
}

TEST_F(Interpreter, NilOrEmptySourceGivesOneLineFeed) {
  QUAVobjectStruct* script = NewScript();
  ASSERT_TRUE(vqhost::SetString(script, "Source", string()));
  // The comparison runs up to the first NUL, so it also proves that the line feed is followed
  // directly by the terminator.
  EXPECT_STREQ(InterpreterOf(script)->SourceText(), "\n");
}

// The services are set and withheld before NewScript, so they are in place by the time the
// script's list of built-ins is read. Several declarations may share one host entry: all four
// spellings of upper case lead to StringUCase.
TEST_F(Interpreter, RegistersTheBuiltinsInOrderBoundByName) {
  vqhost::SetService("StringUCase", reinterpret_cast<void*>(&UpperEntry));
  vqhost::SetService("StringDBCSMid3", reinterpret_cast<void*>(&Mid3Entry));
  // Mid and MidB take their entries crosswise to what the names suggest: Mid uses StringDBCSMid3
  // and MidB uses StringMid3. Separate stubs make a swap of the two visible.
  vqhost::SetService("StringMid3", reinterpret_cast<void*>(&MidB3Entry));
  vqhost::WithholdService("RuntimeTicks");
  QUAVobjectStruct* script = NewScript();
  const SimpleVector<HostMethod>& methods = InterpreterOf(script)->HostMethods();
  ASSERT_EQ(methods.size(), 94u);
  EXPECT_STREQ(methods[0].declaration.CString(), "Function Abs(val As Double) As Double");
  EXPECT_STREQ(methods[93].declaration.CString(), "Function Val(Extends text As String) As Double");
  // Built-ins are called without a leading self argument, unlike the context's methods, for which
  // passSelf is true.
  for (unsigned long i = 0; i < methods.size(); i++) EXPECT_FALSE(methods[i].passSelf) << i;

  // Finds the address bound to an exact declaration. An unknown declaration fails the test as well
  // as giving nullptr, so the check for Ticks below cannot pass merely because its row is absent.
  auto entryOf = [&](const char* declaration) -> void* {
    for (unsigned long i = 0; i < methods.size(); i++)
      if (strcmp(methods[i].declaration.CString(), declaration) == 0) return methods[i].function;
    ADD_FAILURE() << "not registered: " << declaration;
    return nullptr;
  };
  void* upper = reinterpret_cast<void*>(&UpperEntry);
  EXPECT_EQ(entryOf("Function Ucase(text As String) As String"), upper);
  EXPECT_EQ(entryOf("Function Ucase(Extends text As String) As String"), upper);
  EXPECT_EQ(entryOf("Function Uppercase(text As String) As String"), upper);
  EXPECT_EQ(entryOf("Function Uppercase(Extends text As String) As String"), upper);
  void* mid3 = reinterpret_cast<void*>(&Mid3Entry);
  void* midB3 = reinterpret_cast<void*>(&MidB3Entry);
  EXPECT_EQ(entryOf("Function Mid(text As String, start As Integer, len As Integer) As String"), mid3);
  EXPECT_EQ(entryOf("Function Mid(Extends text As String, start As Integer, len As Integer) As String"), mid3);
  EXPECT_EQ(entryOf("Function MidB(text As String, start As Integer, len As Integer) As String"), midB3);
  EXPECT_EQ(entryOf("Function MidB(Extends text As String, start As Integer, len As Integer) As String"),
            midB3);
  // An entry the host lacks (withheld above) is registered with a nil address.
  EXPECT_EQ(entryOf("Function Ticks() As Integer"), nullptr);
}

// index counts from 1 while kBuiltinFunctions counts from 0, so row 12 is read from element 11.
TEST_F(Interpreter, BuiltinDeclarationsAsTheLanguageSpellsThem) {
  // Rows whose spelling is easy to "correct" by mistake.
  struct Row {
    int index;
    const char* declaration;
    const char* entry;
  };
  // The odd details are part of what is checked: the lower-case "string" in row 29, the defaults
  // in rows 30 and 79 that end right after the equals sign, and Len bound to StringDBCSLen while
  // LenB takes StringLen.
  const Row kRows[] = {
      {12, "Function CDbl(text As String) As Double", "runCDbl"},
      {29, "Function InStrB(Extends haystack As string, start As Integer=0, needle As String) As Integer",
       "StringExtendsInStrB"},
      {30, "Function Join(fields() As String, delimiter As String=) As String", "StringJoin"},
      {36, "Function Len(text As String) As Integer", "StringDBCSLen"},
      {38, "Function LenB(text As String) As Integer", "StringLen"},
      {73, "Function Rnd() As Double", "rnd"},
      {75, "Function RTrim(text As String) As String", "runRTrim"},
      {76, "Function Sign(val As Double) As Double", "RuntimeSign"},
      {79, "Function Split(Extends source As String, delimiter As String=) As String()", "StringSplit"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.index);
    EXPECT_STREQ(kBuiltinFunctions[r.index - 1].declaration, r.declaration);
    EXPECT_STREQ(kBuiltinFunctions[r.index - 1].hostEntry, r.entry);
  }
}

TEST_F(Interpreter, ContextMembersJoinTheBuiltinsOnceAndPrivateOnesStayOut) {
  DefineContextClass();
  QUAVobjectStruct* script = NewScript();
  QUAVobjectStruct* context = Hold(vqhost::NewInstance("EngineTestContext"));
  VQInterpreter* in = InterpreterOf(script);
  // The second round sets the same context again. Members must be replaced, not appended: 94
  // built-ins plus Twice is 95 each time, where appending would give 96 in round 1.
  for (int round = 0; round < 2; round++) {
    ASSERT_TRUE(vqhost::SetObject(script, "Context", context));
    ASSERT_EQ(in->HostMethods().size(), 95u) << "round " << round;
    // The built-ins fill 0 to 93, so index 94 is the first context method.
    const HostMethod& twice = in->HostMethods()[94];
    EXPECT_EQ(twice.function, reinterpret_cast<void*>(&Twice));
    EXPECT_TRUE(twice.passSelf);
    EXPECT_STREQ(twice.declaration.CString(), "Function Twice(self As Integer, x As Integer) As Integer");
    ASSERT_EQ(in->HostProperties().size(), 1u);
    EXPECT_STREQ(in->HostProperties()[0].declaration.CString(), "Count As Integer");
    EXPECT_EQ(in->HostProperties()[0].getter, reinterpret_cast<void*>(&CountGetter));
    EXPECT_EQ(in->HostProperties()[0].setter, nullptr);
  }
  // Taking the context away removes its members and leaves the built-ins as they were.
  ASSERT_TRUE(vqhost::SetObject(script, "Context", nullptr));
  EXPECT_EQ(in->HostMethods().size(), 94u);
  EXPECT_EQ(in->HostProperties().size(), 0u);
}

TEST_F(Interpreter, PrintReachesThePrintEventAsUTF8) {
  QUAVobjectStruct* script = NewScript();
  ASSERT_TRUE(vqhost::SetEventHandler(script, "Print", reinterpret_cast<void*>(&OnPrint)));
  // The length is in bytes: three letters plus the two bytes of the accented one make 5.
  InterpreterOf(script)->Print("caf\xC3\xA9", 5);
  ASSERT_EQ(gHeard.printed.size(), 1u);
  EXPECT_EQ(gHeard.printed[0], "caf\xC3\xA9");
  EXPECT_EQ(gHeard.printedEncodings[0], kEncodingUTF8);
}

TEST_F(Interpreter, InputAnswersTheHandlersTextOrNothing) {
  QUAVobjectStruct* script = NewScript();
  VQInterpreter* in = InterpreterOf(script);
  // A value no answer here could produce, so reading 0 afterwards proves that Input wrote the
  // length even though it returned nullptr.
  unsigned long length = 99;
  EXPECT_EQ(in->Input("name?", 5, &length), nullptr);  // no handler
  EXPECT_EQ(length, 0u);

  ASSERT_TRUE(vqhost::SetEventHandler(script, "Input", reinterpret_cast<void*>(&OnInput)));
  gHeard.answer = "Ann";
  length = 0;
  char* answer = in->Input("name?", 5, &length);
  ASSERT_NE(answer, nullptr);
  // The answer is read by its length, without relying on a terminator.
  EXPECT_EQ(std::string(answer, length), "Ann");
  // The answer is a new[] buffer that belongs to the caller.
  delete[] answer;
  ASSERT_EQ(gHeard.prompts.size(), 1u);
  EXPECT_EQ(gHeard.prompts[0], "name?");

  // With an empty answer the handler returns a null string, and Input must then give the same
  // result as with no handler at all: nullptr and length 0.
  gHeard.answer.clear();
  length = 99;
  EXPECT_EQ(in->Input("again?", 6, &length), nullptr);
  EXPECT_EQ(length, 0u);
}

TEST_F(Interpreter, CompileErrorsBecomeEventsWithLineFromZeroAndStateThree) {
  QUAVobjectStruct* script = NewScript();
  ASSERT_TRUE(vqhost::SetEventHandler(script, "CompilerError", reinterpret_cast<void*>(&OnCompilerError)));
  VQInterpreter* in = InterpreterOf(script);
  // Through the delegate, as the compiler reports them: the error's start line, as counted.
  EXPECT_TRUE(static_cast<CompilerDelegate*>(in)->CompilerError(
      CompileError(static_cast<CompileErrorCode>(14), SourceLocation(0, 3, 0, 9))));
  EXPECT_TRUE(static_cast<CompilerDelegate*>(in)->CompilerError(
      CompileError(static_cast<CompileErrorCode>(1), SourceLocation(4))));
  ASSERT_EQ(gHeard.compileErrors.size(), 2u);
  EXPECT_EQ(gHeard.compileErrors[0].line, 0);
  EXPECT_EQ(gHeard.compileErrors[0].code, 14);
  EXPECT_EQ(gHeard.compileErrors[0].message, "Error found while compiling");
  EXPECT_EQ(gHeard.compileErrors[1].line, 4);
  EXPECT_EQ(gHeard.compileErrors[1].code, 1);
  EXPECT_EQ(State(script), 3);
}

TEST_F(Interpreter, RuntimeErrorsCarryTheHostExceptionOfTheirCode) {
  QUAVobjectStruct* script = NewScript();
  ASSERT_TRUE(vqhost::SetEventHandler(script, "RuntimeError", reinterpret_cast<void*>(&OnRuntimeError)));
  VQInterpreter* in = InterpreterOf(script);
  // Expected names are in the host's own spelling, hence the lower-case s of
  // stackOverflowException, which differs from the script's class name. Codes 6 and 7 share that
  // class, while 2 and 10 both give the plain RuntimeException.
  const struct {
    RuntimeErrorCode code;
    const char* cls;
  } kRows[] = {{2, "RuntimeException"},           {6, "stackOverflowException"},
               {7, "stackOverflowException"},     {9, "OutOfBoundsException"},
               {10, "RuntimeException"}};
  for (auto& r : kRows) {
    // Put back before each report, as the previous row left the state at 3 and the check below
    // would otherwise pass without a change.
    VqScriptDataOf(script)->state = 1;
    static_cast<VqScriptCorrespondent*>(in)->ScriptError(r.code, 0);
    EXPECT_EQ(State(script), 3) << r.code;
  }
  ASSERT_EQ(gHeard.runtimeClasses.size(), 5u);
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(gHeard.runtimeClasses[i], kRows[i].cls) << kRows[i].code;
    EXPECT_EQ(gHeard.runtimeLines[i], 0);
  }
}

// The state change must not depend on an event being handled, so neither handler is set here. The
// state is put back to 1 between the two reports so that each has to set 3 itself.
TEST_F(Interpreter, ErrorEventsWithoutHandlersStillSetStateThree) {
  QUAVobjectStruct* script = NewScript();
  VQInterpreter* in = InterpreterOf(script);
  VqScriptDataOf(script)->state = 1;
  in->RuntimeError(2, 0);
  EXPECT_EQ(State(script), 3);
  VqScriptDataOf(script)->state = 1;
  in->CompilerError(static_cast<CompileErrorCode>(1), 0);
  EXPECT_EQ(State(script), 3);
}

TEST_F(Interpreter, TwoRunsCompileOnceAndAChangeCompilesAgain) {
  QUAVobjectStruct* script = NewScript();
  ASSERT_TRUE(vqhost::SetEventHandler(script, "Print", reinterpret_cast<void*>(&OnPrint)));
  VQInterpreter* in = InterpreterOf(script);
  ASSERT_TRUE(vqhost::SetString(script, "Source", string("Print \"a\"")));
  EXPECT_FALSE(in->HasCompiledCode());
  VqScriptRun(script);
  EXPECT_TRUE(in->HasCompiledCode());
  VqScriptRun(script);
  EXPECT_EQ(in->CompileCount(), 1);
  // Setting the context drops the compiled code even though this test never gave the script one.
  // The next run therefore compiles again and the count goes from 1 to 2.
  ASSERT_TRUE(vqhost::SetObject(script, "Context", nullptr));
  EXPECT_FALSE(in->HasCompiledCode());
  VqScriptRun(script);
  EXPECT_EQ(in->CompileCount(), 2);
  EXPECT_EQ(State(script), 2);
  // One "a" for each of the three runs: reusing compiled code must still execute it.
  EXPECT_EQ(gHeard.printed, (std::vector<std::string>{"a", "a", "a"}));
}

TEST_F(Interpreter, PrecompileCompilesOnceAndLeavesStateAlone) {
  QUAVobjectStruct* script = NewScript();
  VQInterpreter* in = InterpreterOf(script);
  VqScriptPrecompile(script);  // no source: nothing to compile
  EXPECT_EQ(in->CompileCount(), 0);
  ASSERT_TRUE(vqhost::SetString(script, "Source", string("Print \"a\"")));
  VqScriptPrecompile(script);
  VqScriptPrecompile(script);
  EXPECT_EQ(in->CompileCount(), 1);
  EXPECT_TRUE(in->HasCompiledCode());
  // Precompiling leaves the state at 0, whereas a completed run leaves it at 2.
  EXPECT_EQ(State(script), 0);
}

// The interpreter's own yield is skipped; a correspondent that overrides it hears every pass of
// every loop.
TEST_F(Interpreter, AnOverridingYieldHearsEveryLoopPass) {
  struct CountingRun : VQScriptInterface {
    void ScriptYield() override { ++yields; }
    void Print(char const* text, unsigned long length) override { printed.assign(text, length); }
    int yields = 0;
    std::string printed;
  };
  CountingRun run;
  const char kText[] =
      "Dim i, n As Integer\nFor i = 1 To 5\n  n = n + 1\nNext\nWhile n > 2\n  n = n - 1\nWend\n"
      "Print \"done\"\n";
  // The subtraction keeps the literal's closing NUL out of the source.
  run.SetSource(kText, sizeof kText - 1);
  run.Run();
  EXPECT_EQ(run.printed, "done");
  // The For loop makes 5 passes and leaves n at 5. The While loop then takes n through 4 and 3 to
  // 2, which is 3 passes, so 8 yields are expected.
  EXPECT_EQ(run.yields, 5 + 3);
}

TEST_F(Interpreter, PartialRunAnswersFalseAndChangesNothing) {
  QUAVobjectStruct* script = NewScript();
  VQInterpreter* in = InterpreterOf(script);
  EXPECT_FALSE(in->PartialRun(100));
  EXPECT_FALSE(in->IsRunning());
  EXPECT_EQ(in->CompileCount(), 0);
}

}  // namespace
