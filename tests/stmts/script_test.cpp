// Scripts compiled by the engine and run inside our host: what the loops, Select Case, jumps and
// handlers do at run time, read back through Print and the RuntimeError event.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "foundation/TextEncodingUtil.h"
#include "host/Host.h"
#include "tests/engine/EngineFixture.h"
#include "tests/parser/missing_routines.h"

namespace {

stringStorage* HostStr(double value) {
  char text[64];
  snprintf(text, sizeof text, "%.15g", value);
  string s(text);
  s.SetEncoding(kEncodingUTF8);
  return s.ExtractStringStorage();  // one reference: the script releases it
}

std::vector<std::string> gPrinted;
std::vector<long> gCompileCodes;
std::vector<std::string> gRuntimeErrors;

void OnPrint(QUAVobjectStruct*, QUAVstringStruct* msg) {
  gPrinted.push_back(std::string(QUAVstringStruct::CString(msg), QUAVstringStruct::Length(msg)));
}
void OnCompilerError(QUAVobjectStruct*, long line, long code, QUAVstringStruct*) {
  gCompileCodes.push_back(code * 1000 + line);
}
void OnRuntimeError(QUAVobjectStruct*, long, QUAVobjectStruct* error) {
  vqhost::HostClass* cls = error ? vqhost::ClassOf(error) : nullptr;
  gRuntimeErrors.push_back(cls ? cls->name.CString() : "nil");
}

using Lines = std::vector<std::string>;

struct Script {
  const char* what;
  const char* text;
  Lines printed;
  const char* runtimeError;  // the class the RuntimeError event carries, or null for none
};

class StatementScript : public ::testing::TestWithParam<Script> {
 protected:
  void SetUp() override {
    enginetest::StartEngine();
    vqhost::SetService("StringStr", reinterpret_cast<void*>(&HostStr));
    gPrinted.clear();
    gCompileCodes.clear();
    gRuntimeErrors.clear();
    MissingRoutineTrace().clear();
    liveBefore = vqhost::LiveObjectCount();
    script = vqhost::NewInstance("VqScript");
    ASSERT_NE(script, nullptr);
    vqhost::SetEventHandler(script, "Print", reinterpret_cast<void*>(&OnPrint));
    vqhost::SetEventHandler(script, "CompilerError", reinterpret_cast<void*>(&OnCompilerError));
    vqhost::SetEventHandler(script, "RuntimeError", reinterpret_cast<void*>(&OnRuntimeError));
  }
  void TearDown() override {
    vqhost::UnlockObject(script);
    EXPECT_FALSE(vqhost::ExceptionPending());
    EXPECT_EQ(vqhost::LiveObjectCount(), liveBefore) << "an object was left locked";
    vqhost::RestoreServices();
  }
  long Run(const char* text) {
    string source(text);
    source.SetEncoding(kEncodingUTF8);
    EXPECT_TRUE(vqhost::SetString(script, "Source", source));
    reinterpret_cast<void (*)(QUAVobjectStruct*)>(vqhost::FindMethod(script, "Run"))(script);
    long state = -1;
    vqhost::GetInteger(script, "State", &state);
    return state;
  }

  QUAVobjectStruct* script = nullptr;
  long liveBefore = 0;
};

TEST_P(StatementScript, PrintsWhatTheStatementsDo) {
  Script const& s = GetParam();
  long state = Run(s.text);
  EXPECT_TRUE(gCompileCodes.empty()) << s.what << ": first error " << (gCompileCodes.empty() ? 0 : gCompileCodes[0]);
  EXPECT_TRUE(MissingRoutineTrace().empty()) << s.what << ": reaches " << MissingRoutineTrace()[0];
  EXPECT_EQ(gPrinted, s.printed) << s.what;
  if (s.runtimeError) {
    EXPECT_EQ(state, 3) << s.what;
    EXPECT_EQ(gRuntimeErrors, Lines{s.runtimeError}) << s.what;
  } else {
    EXPECT_EQ(state, 2) << s.what;
    EXPECT_TRUE(gRuntimeErrors.empty()) << s.what;
  }
}

const Script kScripts[] = {
    {"For To and DownTo: the passes, then the value the variable is left with",
     "Dim i As Integer\n"
     "For i = 1 To 3\nPrint Str(i)\nNext\nPrint \"after \" + Str(i)\n"
     "For i = 3 DownTo 1\nPrint Str(i)\nNext\nPrint \"after \" + Str(i)\n"
     "For i = 1 To 0\nPrint \"never\"\nNext\nPrint \"after \" + Str(i)\n",
     {"1", "2", "3", "after 4", "3", "2", "1", "after 0", "after 1"}},
    {"Step: added in To, subtracted in DownTo; a negative step makes no pass",
     "Dim i As Integer\n"
     "For i = 10 DownTo 1 Step 2\nPrint Str(i)\nNext\n"
     "For i = 10 To 1 Step -1\nPrint \"never\"\nNext\nPrint \"after \" + Str(i)\n"
     "For i = 1 To 10 Step -1\nPrint \"never\"\nNext\nPrint \"after \" + Str(i)\n"
     "For i = 1 DownTo 10 Step -1\nPrint \"never\"\nNext\nPrint \"after \" + Str(i)\n",
     {"10", "8", "6", "4", "2", "after 10", "after 1", "after 1"}},
    {"the step is computed once, the limit before every pass and once more",
     "Function Stepping() As Integer\nPrint \"step\"\nReturn 2\nEnd Function\n"
     "Function Limit() As Integer\nPrint \"limit\"\nReturn 2\nEnd Function\n"
     "Dim i As Integer\n"
     "For i = 1 To 5 Step Stepping()\nPrint Str(i)\nNext\n"
     "For i = 1 To Limit()\nPrint Str(i)\nNext\n",
     {"step", "1", "3", "5", "limit", "1", "limit", "2", "limit"}},
    {"For Each over three elements and over none",
     "Dim a(2) As Integer\nDim z() As Integer\nDim x As Integer\n"
     "a(0) = 7\na(1) = 8\na(2) = 9\n"
     "For Each x In a\nPrint Str(x)\nNext\n"
     "For Each x In z\nPrint \"never\"\nNext\nPrint \"done\"\n",
     {"7", "8", "9", "done"}},
    {"For Each over a nil array raises NilObjectException",
     "Function NoArray() As Integer()\nEnd Function\nDim x As Integer\n"
     "Try\nFor Each x In NoArray()\nPrint \"never\"\nNext\nPrint \"never\"\n"
     "Catch e As NilObjectException\nPrint \"nil array\"\nEnd Try\n",
     {"nil array"}},
    {"Exit leaves the innermost loop; after its Next, the outer one",
     "Dim i, j As Integer\n"
     "For i = 1 To 3\nFor j = 1 To 3\nIf j = 2 Then Exit\nPrint Str(i) + Str(j)\nNext\n"
     "If i = 2 Then Exit\nNext\nPrint \"after \" + Str(i)\n",
     {"11", "21", "after 2"}},
    {"While, Do Until at the top and at the bottom",
     "Dim i As Integer\n"
     "While i < 2\ni = i + 1\nPrint \"while \" + Str(i)\nWend\n"
     "Do Until True\nPrint \"never\"\nLoop\n"
     "Do\nPrint \"once\"\nLoop Until True\n"
     "Do\ni = i + 1\nIf i = 4 Then Exit\nLoop\nPrint Str(i)\n",
     {"while 1", "while 2", "once", "4"}},
    {"Select Case: ranges, lists, Is, Case Else; no clause falls into the next",
     "Sub Pick(x As Integer)\n"
     "Select Case x\nCase 1 To 5\nPrint \"range\"\nCase 7, 9, Is > 20\nPrint \"list\"\n"
     "Case 6\nCase Else\nPrint \"else\"\nEnd Select\nEnd Sub\n"
     "Pick 0\nPick 1\nPick 5\nPick 6\nPick 7\nPick 9\nPick 10\nPick 21\n",
     {"else", "range", "range", "list", "list", "else", "list"}},
    {"Select Case: the selector is computed once; a nested Select keeps its own",
     "Function Which() As Integer\nPrint \"which\"\nReturn 2\nEnd Function\n"
     "Dim y As Integer = 3\n"
     "Select Case Which()\nCase 1\nPrint \"one\"\n"
     "Case 2\nSelect Case y\nCase 3\nPrint \"inner three\"\nEnd Select\n"
     "Case 3\nPrint \"outer three\"\n"
     "Else\nPrint \"else\"\nEnd Select\n",
     {"which", "inner three"}},
    {"GoTo forward and back",
     "Dim i As Integer\nGoTo Start\nPrint \"never\"\nStart:\ni = i + 1\nIf i < 3 Then GoTo start\nPrint Str(i)\n",
     {"3"}},
    {"exceptions caught by type across calls",
     "Class MyError\nInherits RuntimeException\nEnd Class\n"
     "Sub Boom()\nRaise New MyError\nPrint \"never\"\nEnd Sub\n"
     "Sub Middle()\nBoom\nPrint \"never\"\nEnd Sub\n"
     "Try\nMiddle\nCatch e As NilObjectException\nPrint \"wrong\"\nCatch m As MyError\nPrint \"mine\"\nEnd Try\n",
     {"mine"}},
    {"a typed clause that does not match passes the exception on with its variable nil",
     "Class MyError\nInherits RuntimeException\nEnd Class\n"
     "Sub Run()\nDim x As Integer\n"
     "Try\nTry\nRaise New RuntimeException\n"
     "Catch m As MyError\nPrint \"wrong\"\nEnd Try\n"
     "Catch other\nPrint \"outer\"\nIf m Is Nil Then Print \"m is nil\"\nEnd Try\nEnd Sub\nRun\n",
     {"outer", "m is nil"}},
    {"a clause raising again reaches the outer handler",
     "Sub Run()\nTry\nTry\nRaise New RuntimeException\nCatch inner\nPrint \"inner\"\nRaise inner\nEnd Try\n"
     "Print \"never\"\nCatch outer\nPrint \"outer\"\nEnd Try\nEnd Sub\nRun\n",
     {"inner", "outer"}},
    {"Finally on each road: normal end, after a clause, before an exception goes on",
     "Sub Guarded(fail As Boolean)\n"
     "Try\nIf fail Then Raise New RuntimeException\nPrint \"body\"\n"
     "Catch e\nPrint \"caught\"\nFinally\nPrint \"finally\"\nEnd Try\nEnd Sub\n"
     "Sub Unguarded()\nTry\nRaise New RuntimeException\nFinally\nPrint \"finally on the way out\"\nEnd Try\n"
     "Print \"never\"\nEnd Sub\n"
     "Guarded False\nGuarded True\n"
     "Try\nUnguarded\nCatch e\nPrint \"caller caught\"\nEnd Try\n",
     {"body", "finally", "caught", "finally", "finally on the way out", "caller caught"}},
    {"an uncaught exception ends the run: nothing after the raise runs",
     "Sub Boom()\nRaise New NilObjectException\nEnd Sub\nPrint \"before\"\nBoom\nPrint \"never\"\n",
     // The host hears of it as its own RuntimeException: the class goes by the error code.
     {"before"}, "RuntimeException"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, StatementScript, ::testing::ValuesIn(kScripts));

}  // namespace
