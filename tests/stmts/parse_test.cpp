// Statements as the grammar hands them over, with the real expression compiler: error tables
// and the layouts of whole methods.
#include <algorithm>
#include <string>
#include <vector>

#include "compiler/model/ParserError.h"
#include "tests/parser/parser_fixture.h"
#include "tests/stmts/stmts_fixture.h"

namespace {

using StatementParseTest = ParserTest;

int Count(std::string const& text, std::string const& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct ErrorCase {
  char const* text;
  int result;                       // of the parse
  std::vector<std::string> errors;  // "code@line", in order
};

class StatementErrorTest : public ParserTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(StatementErrorTest, ReportsTheCodeAtItsLine) {
  ErrorCase const& c = GetParam();
  EXPECT_EQ(c.result, Compile(c.text)) << c.text;
  EXPECT_EQ(c.errors, recorder.errors) << c.text;
}

const ErrorCase kErrorCases[] = {
    // Missing Then: once, at the If line; the block is compiled all the same.
    {"Dim b As Boolean\nDim y As Integer\nIf b\ny = 1\nEnd If\n", 0, {"86@2"}},
    {"Dim b As Boolean\nIf b Then\nEnd If\n", 0, {}},
    // A condition without a value.
    {"If () Then\nEnd If\n", 0, {"72@0"}},
    // A Case after Case Else compares against nothing (90, then the operator's own 2); a second
    // Case Else reports at its line.
    {"Dim y As Integer\nSelect Case y\nCase Else\nCase 3\nEnd Select\n", 0, {"90@3", "2@3"}},
    {"Dim y As Integer\nSelect Case y\nCase Else\nCase Else\nEnd Select\n", 0, {"90@3"}},
    {"Dim y As Integer\nSelect Case y\nCase 1\nElse\nEnd Select\n", 0, {}},
    // Next names another variable: reported at the Next line, the loop still compiled.
    {"Dim i, j As Integer\nFor i = 1 To 3\nNext j\n", 0, {"47@2"}},
    {"Dim i As Integer\nFor i = 1 To 3\nNext I\n", 0, {}},
    // For Each over a value that is not an array.
    {"Dim x, y As Integer\nFor Each x In y\nNext\n", 0, {"16@1"}},
    {"Dim x As Integer\nDim s As String\nFor Each x In s\nNext\n", 0, {"16@2"}},
    // An unknown loop variable: the lookup reports it at each of its four uses.
    {"For q = 1 To 2\nNext\n", 0, {"11@0", "11@0", "11@0", "11@0"}},
    // Redim refuses a value that is no array, and bounds other in number than the dimensions:
    // once each, at the array.
    {"Dim x As Integer\nRedim x(3)\n", 0, {"16@1"}},
    {"Dim a(2, 2) As Integer\nRedim a(3)\n", 0, {"17@1"}},
    {"Dim a(2) As Integer\nRedim a(3, 3)\n", 0, {"18@1"}},
    {"Dim a(2) As Integer\nDim n As Integer\nRedim a(n)\nRedim a(n + 1)\n", 0, {}},
    // A declared array's bounds are Integer constants: 14 for another type, 48 for a computed
    // bound, both for a computed Double, at the bound.
    {"Dim a(1.5) As Integer\n", 0, {"14@0"}},
    {"Dim n As Integer\nDim a(n, 2) As Integer\n", 0, {"48@1"}},
    {"Dim d As Double\nDim b(2, d) As String\n", 0, {"14@1", "48@1"}},
    {"Dim a(2, -1) As Integer\n", 0, {}},
    // Raise of a value that is no RuntimeException.
    {"Raise 1\n", 0, {"2@0"}},
    // The grammar's own refusals end the parse at once.
    // (Outside a class Self and Me are first refused as values, 32 and 33.)
    {"Self = 1\n", 1, {"32@0", "1@0"}},
    {"Me = 1\n", 1, {"33@0", "1@0"}},
    {"Super = 1\n", 1, {"41@0", "1@0"}},
    {"While True\nExit For\nWend\n", 1, {"1@1"}},
    {"Exit Sub\n", 1, {"1@0"}},
    {"Dim c As Boolean\nDo While c\nLoop\n", 1, {"1@1"}},
    {"Dim c As Boolean\nDo\nLoop While c\n", 1, {"1@2"}},
    {"Dim c As Boolean\nWhile c\nEnd While\n", 1, {"1@2"}},
    {"Dim i, j As Integer\nFor i = 1 To 2\nNext i, j\n", 1, {"1@2"}},
    {"Dim b As Boolean\nIf b Then\nElse\nElse\nEnd If\n", 1, {"1@3"}},
};

INSTANTIATE_TEST_SUITE_P(Statements, StatementErrorTest, ::testing::ValuesIn(kErrorCases));

// Errors that come with others from the parts not linked yet: only their own count here.
TEST_F(StatementParseTest, ForEachOverTwoDimensionsAndANonExceptionCatchType) {
  Compile("Dim x As Integer\nDim a(2, 2) As Integer\nFor Each x In a\nNext\n");
  EXPECT_EQ(Count(" " + [&] {
              std::string all;
              for (auto& e : recorder.errors) all += e + " ";
              return all;
            }(), " 18@2 "), 1);
  recorder.errors.clear();
  Compile("Try\nCatch e As String\nEnd Try\n");
  int bad = 0;
  for (auto& e : recorder.errors) bad += e == "35@1";
  EXPECT_EQ(bad, 1);
}

TEST_F(StatementParseTest, MethodKeepsNoPlaceholderJumpAndEachJumpHasItsLabel) {
  Declare("f", "f");
  const char* text =
      "Sub f()\n"
      "Dim i, k As Integer\n"
      "For i = 1 To 3\n"
      "If i = 2 Then\n"
      "Exit\n"
      "ElseIf i = 3 Then\n"
      "k = 1\n"
      "End If\n"
      "Select Case i\n"
      "Case 1\n"
      "Case 2 To 4\n"
      "Case Is > 5, 9\n"
      "Exit\n"
      "Case Else\n"
      "End Select\n"
      "Next\n"
      "Exit\n"
      "End Sub\n";
  EXPECT_EQ(0, Parse(text));
  EXPECT_TRUE(recorder.errors.empty());
  std::string method = Function("f");
  ASSERT_FALSE(method.empty());
  EXPECT_EQ(Count(method, "L-1"), 0) << method;
  EXPECT_EQ(Count(method, "L-2"), 0) << method;
  for (std::string const& line : Lines(method)) {
    size_t at = line.rfind(" L");
    if (line.compare(0, 2, "If") != 0 && line.compare(0, 4, "Jump") != 0) continue;
    std::string label = line.substr(at + 1);
    EXPECT_EQ(Count(method, "Label " + label + "\n"), 1) << line << "\n" << method;
  }
}

TEST_F(StatementParseTest, ExitLeavesTheInnerLoopThenTheOuterThenTheMethod) {
  Declare("f", "f");
  const char* text =
      "Sub f()\n"
      "Dim c As Boolean\n"
      "While c\n"      // outer
      "Do\n"           // inner
      "Exit\n"
      "Loop\n"
      "Exit\n"
      "Wend\n"
      "Exit\n"
      "End Sub\n";
  EXPECT_EQ(0, Parse(text));
  std::vector<std::string> lines = Lines(Function("f"));
  std::vector<std::string> exits;
  std::vector<std::string> labels;
  for (std::string const& line : lines) {
    if (line.compare(0, 10, "Jump -, -,") == 0) exits.push_back(line.substr(11));
    if (line.compare(0, 6, "Label ") == 0) labels.push_back(line.substr(6));
  }
  // Jumps in order: inner Exit, inner loop back, outer Exit, outer loop back, method Exit.
  ASSERT_EQ(exits.size(), 5u) << Function("f");
  auto position = [&](std::string const& label) {
    for (size_t i = 0; i < labels.size(); ++i) if (labels[i] == label) return int(i);
    return -1;
  };
  int innerExit = position(exits[0]), outerExit = position(exits[2]), methodExit = position(exits[4]);
  EXPECT_GE(innerExit, 0);
  EXPECT_LT(innerExit, outerExit);
  EXPECT_LT(outerExit, methodExit);
}

TEST_F(StatementParseTest, NegativeStepMakesNoPassAfterTheStartAssignment) {
  Compile("Dim i As Integer\nFor i = 1 To 10 Step -1\nNext\n");
  EXPECT_TRUE(recorder.errors.empty());
  std::string code = ShapeText(Program());
  EXPECT_NE(code.find("Store 1, -, g_i\nJump -, -, L1\nLabel L2\n"), std::string::npos) << code;
}

// A refused Redim emits nothing of the call; an accepted one calls the array's Redim once.
struct RedimCase {
  char const* text;
  int calls;
};

class RedimCallTest : public ParserTest, public ::testing::WithParamInterface<RedimCase> {};

TEST_P(RedimCallTest, RefusedRedimEmitsNoCall) {
  RedimCase const& c = GetParam();
  Compile(c.text);
  std::string code = ShapeText(Program());
  EXPECT_EQ(Count(code, "CllVA"), c.calls) << c.text << code;
}

const RedimCase kRedimCases[] = {
    {"Dim x As Integer\nRedim x(3)\n", 0},
    {"Dim a(2, 2) As Integer\nRedim a(3)\n", 0},
    {"Dim a(2) As Integer\nRedim a(3, 3)\n", 0},
    {"Dim a(2) As Integer\nRedim a(3)\n", 1},
};

INSTANTIATE_TEST_SUITE_P(Redim, RedimCallTest, ::testing::ValuesIn(kRedimCases));

TEST_F(StatementParseTest, GotoNamesOneLabelInEveryMethod) {
  Declare("f", "f");
  Declare("g", "g");
  EXPECT_EQ(0, Parse("Sub f()\nGoTo Done\nDone:\nEnd Sub\nSub g()\ndone:\nGoTo DONE\nEnd Sub\n"));
  EXPECT_TRUE(recorder.errors.empty());
  std::string f = Function("f"), g = Function("g");
  size_t at = f.find("Jump -, -, ");
  ASSERT_NE(at, std::string::npos) << f;
  std::string label = f.substr(at + 11, f.find('\n', at) - at - 11);
  EXPECT_NE(f.find("Label " + label + "\n"), std::string::npos) << f;
  EXPECT_NE(g.find("Label " + label + "\n"), std::string::npos) << g;
  EXPECT_NE(g.find("Jump -, -, " + label + "\n"), std::string::npos) << g;
}

TEST_F(StatementParseTest, SelectorCallRunsOnceAndANestedSelectKeepsTheOuterSelector) {
  EXPECT_EQ(0, Compile("Function Pick() As Integer\nReturn 2\nEnd Function\n"
                       "Dim k, j As Integer\n"
                       "Select Case Pick()\n"
                       "Case 1\n"
                       "Select Case j\n"
                       "Case 5\n"
                       "End Select\n"
                       "Case 7\n"
                       "End Select\n"));
  EXPECT_TRUE(recorder.errors.empty());
  std::string main = Normalized(Program());
  main = main.substr(0, main.find("Label \"Pick"));
  EXPECT_EQ(Count(main, "Call \"Pick"), 1) << main;
  // The inner Case compares j, the outer Case after the inner Select compares the call's result.
  size_t call = main.find("Call \"Pick");
  std::string result = main.substr(main.rfind(", ", main.find('\n', call)) + 2);
  result = result.substr(0, result.find('\n'));
  EXPECT_NE(main.find("EQi g_j, 5, "), std::string::npos) << main;
  EXPECT_NE(main.find("EQi " + result + ", 7, "), std::string::npos) << main;
  EXPECT_NE(main.find("EQi " + result + ", 1, "), std::string::npos) << main;
}

// Only the first '=' of a statement assigns: x = y = z stores the comparison.
TEST_F(StatementParseTest, SecondEqualsSignIsAComparison) {
  EXPECT_EQ(0, Compile("Dim x As Boolean\nDim y, z As Integer\nx = y = z\n"));
  EXPECT_TRUE(recorder.errors.empty());
  std::string code = Normalized(Program());
  EXPECT_NE(code.find("EQi g_y, g_z, T"), std::string::npos) << code;
  size_t compare = code.find("EQi g_y, g_z, ");
  std::string result = code.substr(compare + 14, code.find('\n', compare) - compare - 14);
  EXPECT_NE(code.find("Store " + result + ", -, g_x\n"), std::string::npos) << code;
}

// The If condition's temporaries go right after its test; an ElseIf condition's stay with the
// method's locals until its end.
TEST_F(StatementParseTest, IfConditionReleasesItsTemporariesElseIfKeepsThem) {
  EXPECT_EQ(0, Compile("Function F() As String\nReturn \"a\"\nEnd Function\n"
                       "Sub G()\nDim k As Integer\n"
                       "If F() = \"a\" Then\nk = 1\nElseIf F() = \"b\" Then\nk = 2\nEnd If\n"
                       "End Sub\n"));
  EXPECT_TRUE(recorder.errors.empty());
  std::vector<std::string> lines = Lines(Normalized(Function("G")));
  std::vector<std::string> results;  // of the two calls of F, in order
  for (std::string const& line : lines) {
    if (line.compare(0, 10, "Call \"F%s%") == 0) results.push_back(line.substr(line.rfind(' ') + 1));
  }
  ASSERT_EQ(results.size(), 2u) << Function("G");
  auto index = [&](std::string const& text) {
    for (size_t i = 0; i < lines.size(); ++i) if (lines[i] == text) return int(i);
    return -1;
  };
  auto firstTest = std::find_if(lines.begin(), lines.end(), [](std::string const& l) { return l.compare(0, 6, "IfEQi ") == 0; });
  int test = int(firstTest - lines.begin());
  int released = -1;
  for (size_t i = 0; i < lines.size(); ++i) if (lines[i] == "Unlck " + results[0] && int(i) > index("Call \"F%s%\", -, " + results[0])) { released = int(i); break; }
  EXPECT_GT(released, 0) << Function("G");
  EXPECT_LT(released, test) << Function("G");
  // The ElseIf's result is released only by the method's clean-up, after its return label.
  int second = index("Call \"F%s%\", -, " + results[1]);
  int nextRelease = -1;
  for (size_t i = second + 1; i < lines.size(); ++i) if (lines[i] == "Unlck " + results[1]) { nextRelease = int(i); break; }
  int elseIfTest = -1;
  for (size_t i = second + 1; i < lines.size(); ++i) if (lines[i].compare(0, 6, "IfEQi ") == 0) { elseIfTest = int(i); break; }
  EXPECT_GT(nextRelease, elseIfTest) << Function("G");
}

TEST_F(StatementParseTest, LoopsYieldOnlyWhileBackgroundTasksAreOn) {
  Declare("f", "f");
  Declare("g", "g");
  EXPECT_EQ(0, Parse("Sub f()\nDim c As Boolean\nWhile c\nWend\nDo\nLoop Until c\nEnd Sub\n"
                     "Sub g()\n#pragma BackgroundTasks False\nDim c As Boolean\nWhile c\nWend\nEnd Sub\n"));
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_EQ(Count(Function("f"), "Intrn QUAVYieldToVQ"), 2) << Function("f");
  EXPECT_EQ(Count(Function("g"), "Intrn QUAVYieldToVQ"), 0) << Function("g");
}

// Try, its clause and its Finally in the order the runtime's forward scan relies on; the Finally
// statements sit in the catch-all shape inside the Try, so they also run before an exception that
// no clause took goes on.
TEST_F(StatementParseTest, TryLaysOutBodyClauseAndFinallyBeforeItsEnd) {
  Declare("f", "f");
  EXPECT_EQ(0, Parse("Sub f()\nDim k As Integer\nTry\nRaise Nil\nCatch e\nk = 1\nFinally\nk = 2\nEnd Try\nEnd Sub\n"));
  EXPECT_TRUE(recorder.errors.empty());
  std::string method = Function("f");
  size_t begin = method.find("Try\n");
  ASSERT_NE(begin, std::string::npos) << method;
  std::string code = ShapeText(method.substr(begin, method.find("UnTry\n") + 6 - begin));
  EXPECT_EQ(code,
            "Try\n"
            "PutP \n"  // the Nil object constant dumps as empty text
            "Intrn RuntimeRaiseException\n"
            "Catch l_e, -, L1\n"
            "Store 1, -, l_k\n"
            "Label L1\n"
            "Unlck t1\n"
            "Catch t1\n"
            "Store 2, -, l_k\n"
            "IfEQi t1, 0, L2\n"
            "PutP t1\n"
            "Intrn RuntimeReraiseException\n"
            "Unlck t1\n"
            "Label L2\n"
            "UnTry\n")
      << method;
}

// A statement whose temporaries may run a destructor when released guards their release: a
// raise in the statement or in a release resumes at the block behind the releases, whose handler
// runs them again (a released one is nil), the spare's earlier exception first, behind a block of
// their own, before the exception goes on from the spare, the holder nil again. Normal flow
// passes the releases with the first block's jump alone. A statement with String temporaries
// alone releases them plainly.
TEST_F(StatementParseTest, ReleaseOfTemporariesThatMayRaiseIsGuarded) {
  EXPECT_EQ(0, Compile("Class T\nEnd Class\n"
                       "Function F(a As T, b As T) As Integer\nReturn 1\nEnd Function\n"
                       "Function G(s As String) As Integer\nReturn 1\nEnd Function\n"
                       "Sub M()\nDim k As Integer\nDim s As String\nk = G(s + s)\nk = F(New T, New T)\nEnd Sub\n"));
  EXPECT_TRUE(recorder.errors.empty());
  std::string method = Function("M");
  size_t strings = method.find("Call \"G%i%s\", -, ");
  size_t objects = method.find("Call \"F%i%o<T>o<T>\", -, ");
  ASSERT_NE(strings, std::string::npos) << method;
  ASSERT_NE(objects, std::string::npos) << method;
  EXPECT_EQ(method.substr(strings, objects - strings).find("Catch"), std::string::npos) << method;
  std::string tail = method.substr(objects);
  tail = ShapeText(tail.substr(tail.find('\n') + 1, tail.find("Retrn")));
  tail = tail.substr(0, tail.find("Label L1\n", tail.find("RuntimeReraiseException")) + 9);
  EXPECT_EQ(tail,
            "Store t1, -, l_k\n"
            "Unlck t2\n"
            "Unlck t3\n"
            "Catch t4, -, L1\n"
            "Label L2\n"
            "Unlck t5\n"  // the spare: what an earlier pass passed on
            "Unlck t2\n"
            "Unlck t3\n"
            "Catch t4, -, L3\n"
            "Jump -, -, L2\n"
            "Label L3\n"
            "Store t4, -, t5\n"
            "Store 0, -, t4\n"
            "PutP t5\n"
            "Intrn RuntimeReraiseException\n"
            "Unlck t5\n"
            "Label L1\n")
      << method;
}

// The frame walk stores a caught exception at a frame offset: in the main program the Finally's
// holder is a local of main's handler table, not one of main's global temporaries.
TEST_F(StatementParseTest, MainProgramFinallyHoldsTheExceptionInAFrameSlot) {
  EXPECT_EQ(0, Compile("Dim k As Integer\nTry\nk = 1\nFinally\nk = 2\nEnd Try\n"));
  EXPECT_TRUE(recorder.errors.empty());
  std::string raw = Program();
  EXPECT_NE(raw.find("\nCatch l_"), std::string::npos) << raw;
  size_t begin = raw.find("Try\n");
  ASSERT_NE(begin, std::string::npos) << raw;
  std::string tail = raw.substr(begin);
  tail = ShapeText(tail.substr(0, tail.find("UnTry\n") + 6));
  EXPECT_EQ(tail,
            "Try\n"
            "Store 1, -, g_k\n"
            "Unlck t1\n"
            "Catch t1\n"
            "Store 2, -, g_k\n"
            "IfEQi t1, 0, L1\n"
            "PutP t1\n"
            "Intrn RuntimeReraiseException\n"
            "Unlck t1\n"
            "Label L1\n"
            "UnTry\n")
      << raw;
}

}  // namespace
