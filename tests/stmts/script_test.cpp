// Scripts compiled by the engine and run inside our host: what the loops, Select Case, jumps and
// handlers do at run time, read back through Print and the RuntimeError event.
#include "tests/support/ScriptHarness.h"

namespace {

using namespace scripttest;

// One row: a script and what it must leave behind. A row that leaves out runtimeError gets null
// there, as a braced list value-initialises the members it omits, and so expects a run without the
// event.
struct Script {
  const char* what;
  const char* text;
  Lines printed;
  const char* runtimeError;  // the class the RuntimeError event carries, or null for none
};

// SetUp gives every row a new script object and empty event lists, so no row sees another's
// output.
class StatementScript : public ScriptTest, public ::testing::WithParamInterface<Script> {};

// A row is judged by compile errors first, then the missing-routine trace, the printed text and
// how the run ended. The checks are EXPECTs rather than ASSERTs, so a failing row shows all its
// mismatches at once.
TEST_P(StatementScript, PrintsWhatTheStatementsDo) {
  Script const& s = GetParam();
  long state = Run(s.text);
  EXPECT_TRUE(gCompileCodes.empty()) << s.what << ": first error " << (gCompileCodes.empty() ? 0 : gCompileCodes[0]);
  // The message is evaluated only when the check fails, which is when the trace has an entry, so
  // [0] never indexes an empty one.
  EXPECT_TRUE(MissingRoutineTrace().empty()) << s.what << ": reaches " << MissingRoutineTrace()[0];
  // The whole list is compared, order and length included, so a Print "never" that is reached
  // shows up as an extra entry.
  EXPECT_EQ(gPrinted, s.printed) << s.what;
  if (s.runtimeError) {
    // Run presets its result to -1, which matches neither 3 here nor 2 below, so a State that was
    // not filled in fails the row.
    EXPECT_EQ(state, 3) << s.what;
    EXPECT_EQ(gRuntimeErrors, Lines{s.runtimeError}) << s.what;
  } else {
    EXPECT_EQ(state, 2) << s.what;
    EXPECT_TRUE(gRuntimeErrors.empty()) << s.what;
  }
}

// Loop rows print the variable after Next because its end value shows how the loop stopped: 1 To 3
// goes on to 4, 3 DownTo 1 to 0, and 1 To 0 makes no pass and leaves 1. Functions that print
// record when they are evaluated: Limit() returns 2 and prints three times for two passes, the
// last time to turn 3 away.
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
    {"the step is computed at each increment, the limit before every pass and once more",
     "Function Stepping() As Integer\nPrint \"step\"\nReturn 2\nEnd Function\n"
     "Function Limit() As Integer\nPrint \"limit\"\nReturn 2\nEnd Function\n"
     "Dim i As Integer\n"
     "For i = 1 To 5 Step Stepping()\nPrint Str(i)\nNext\n"
     "For i = 1 To Limit()\nPrint Str(i)\nNext\n",
     {"1", "step", "3", "step", "5", "step", "limit", "1", "limit", "2", "limit"}},
    {"For Each over three elements and over none",
     "Dim a(2) As Integer\nDim z() As Integer\nDim x As Integer\n"
     "a(0) = 7\na(1) = 8\na(2) = 9\n"
     "For Each x In a\nPrint Str(x)\nNext\n"
     "For Each x In z\nPrint \"never\"\nNext\nPrint \"done\"\n",
     {"7", "8", "9", "done"}},
    {"For Each reads the upper bound before each pass: an element the body appends is visited",
     "Dim a(1) As Integer\nDim x As Integer\na(0) = 1\na(1) = 2\n"
     "For Each x In a\nPrint Str(x)\nIf x = 1 Then a.Append(3)\nNext\n",
     {"1", "2", "3"}},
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
    {"a jump out of a Try skips its Finally",
     "Dim i As Integer\nFor i = 1 To 2\nTry\nExit\nFinally\nPrint \"never\"\nEnd Try\nNext\nPrint \"out \" + Str(i)\n",
     {"out 1"}},
    {"an uncaught exception ends the run: nothing after the raise runs",
     "Sub Boom()\nRaise New NilObjectException\nEnd Sub\nPrint \"before\"\nBoom\nPrint \"never\"\n",
     // The host hears of it as its own RuntimeException: the class goes by the error code.
     {"before"}, "RuntimeException"},
};

// ValuesIn makes one test of each row, numbered from 0 in table order. A row added in the middle
// shifts the numbers after it, which matters to a test filter.
INSTANTIATE_TEST_SUITE_P(Scripts, StatementScript, ::testing::ValuesIn(kScripts));

// A chain of method calls long enough to take the main program past its import limit: the limit
// falls in the chain's own code or in the release of its temporaries, which the closing code at the
// program's end repeats; either way error 93 names the chain's line, never a later one.
TEST_F(ScriptTest, ImportLimitNamesTheLineOfTheStatementWhoseCodeMeetsIt) {
  // Again returns Me, so a longer chain adds code without changing what o refers to.
  const char* const kHead =
      "Class Node\nFunction Again() As Node\nReturn Me\nEnd Function\nEnd Class\n"
      "Dim o As Node = New Node\nDim k As Integer\n";
  const long kChainLine = 7;  // counted from 0, as the event gives it
  // Only the longest length has to fail; for the others either outcome is accepted. A change in
  // the code made per call therefore keeps the test valid as long as 4000 calls are still too
  // many.
  const int kLengths[] = {1000, 2000, 2300, 2600, 2950, 4000};
  for (int calls : kLengths) {
    std::string text = kHead + std::string("o = o");
    // Two calls give o = o.Again.Again, all on one line, so the whole chain shares a single line
    // number.
    for (int i = 0; i < calls; ++i) text += ".Again";
    text += "\nk = 1\nPrint Str(k)\n";
    // One script object serves all the lengths and SetUp clears the lists only once, so the
    // previous length's events must go before the next Run.
    gPrinted.clear();
    gCompileCodes.clear();
    Run(text.c_str());
    if (gCompileCodes.empty()) {
      EXPECT_EQ(gPrinted, Lines{"1"}) << calls << " calls";
    } else {
      // Exactly one entry, 93 * 1000 + 7 = 93007: the same error reported twice would fail here as
      // well.
      EXPECT_EQ(gCompileCodes, std::vector<long>{93 * 1000 + kChainLine}) << calls << " calls";
      EXPECT_TRUE(gPrinted.empty()) << calls << " calls";
    }
    // The longest chain meets the limit, so the error's road is taken.
    if (calls == kLengths[sizeof kLengths / sizeof kLengths[0] - 1]) EXPECT_FALSE(gCompileCodes.empty());
  }
}

}  // namespace
