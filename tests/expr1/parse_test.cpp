// Expressions through the real grammar and pre-scan: what the rule actions hand the expression
// compiler, and what comes out in the program's code.
#include <string>

#include "tests/parser/parser_fixture.h"

namespace {

// Compiles whole programs and checks the delegate's records or the text of the generated code.
class ExpressionParseTest : public ParserTest {
 protected:
  // The recorder is replaced first, so the count covers this compilation alone.
  int ProgressCalls(const std::string& text) {
    recorder = Recorder();
    Compile(text);
    return recorder.progressCalls;
  }
};

// Both programs share the same declarations and assignment, so subtracting cancels their calls:
// five operands and operators minus one leaves 4.
TEST_F(ExpressionParseTest, EachOperandAndOperatorAsksTheDelegateOnce) {
  const char* head = "Dim a, b, c, x As Integer\n";
  int one = ProgressCalls(std::string(head) + "x = a\n");
  // The fixture is rebuilt so that the second program's Dim line starts from a new state.
  TearDown();
  SetUp();
  int five = ProgressCalls(std::string(head) + "x = a + b * c\n");
  EXPECT_EQ(five - one, 4);  // three operands and two operators against one operand
}

TEST_F(ExpressionParseTest, FoldedConstantsReachTheStore) {
  EXPECT_EQ(0, Compile("Dim x As Integer\nx = 7 \\ 2 * 2\nx = -2 ^ 2 + 10 - 4 - 3\nx = 2147483647 + 1\n"));
  EXPECT_TRUE(Errors().empty());
  std::string program = Program();
  EXPECT_NE(program.find("Store 6, -, "), std::string::npos) << program;
  EXPECT_NE(program.find("Store -2147483648, -, "), std::string::npos) << program;
  // -(2 ^ 2) + 10 - 4 - 3 is the Double -1, truncated into x.
  EXPECT_NE(program.find("Store -1, -, "), std::string::npos) << program;
  // The wrap-around fold leaves no arithmetic behind.
  EXPECT_EQ(program.find("AddI"), std::string::npos) << program;
}

// Errors read as code@line with lines counted from 0, so 11@1 is the unknown z on the second line.
// The exact comparison also rules out follow-up errors.
TEST_F(ExpressionParseTest, UnknownNamesAndUnterminatedStrings) {
  Compile("Dim y As Integer\ny = z + 1\n");
  EXPECT_EQ(Errors(), std::vector<std::string>{"11@1"});
  TearDown();
  SetUp();
  recorder = Recorder();
  Compile("Dim s As String\ns = \"open\n");
  EXPECT_EQ(Errors(), std::vector<std::string>{"68@1"});
}

TEST_F(ExpressionParseTest, CallsWithDefaultsAndParamArrays) {
  EXPECT_EQ(0, Compile("Sub M(a As Integer, Optional b As Integer = 5, Optional c As Double = 7)\nEnd Sub\n"
                       "Sub P(a As Integer, ParamArray r As Integer)\nEnd Sub\n"
                       "M 1\nM(1, 2)\nP 1, 2, 3\n"));
  EXPECT_TRUE(Errors().empty());
  std::string program = Program();
  // Omitted arguments are filled in at the call site: M 1 pushes 1, then the defaults 5 and 7. The
  // name carries the parameter types, and the part for the result is empty for a Sub.
  EXPECT_NE(program.find("PutP 1\nPutP 5\nPutP 7\nCall \"M%%iid\""), std::string::npos) << program;
  EXPECT_NE(program.find("PutP 1\nPutP 2\nPutP 7\nCall \"M%%iid\""), std::string::npos) << program;
  // The arguments 2 and 3 of P are gathered into an array created at run time.
  EXPECT_NE(program.find("Intrn RuntimeCreateArray"), std::string::npos) << program;
}

TEST_F(ExpressionParseTest, OverloadsAndByRef) {
  EXPECT_EQ(0, Compile("Function F(x As Integer) As Integer\nReturn 1\nEnd Function\n"
                       "Function F(x As Double) As Integer\nReturn 2\nEnd Function\n"
                       "Sub Bump(ByRef n As Integer)\nn = n + 1\nEnd Sub\n"
                       "Dim i As Integer\nDim d As Double\ni = F(i) + F(d)\nBump i\n"));
  EXPECT_TRUE(Errors().empty());
  std::string program = Program();
  EXPECT_NE(program.find("Call \"F%i%i\""), std::string::npos) << program;
  EXPECT_NE(program.find("Call \"F%i%d\""), std::string::npos) << program;
  // The leading newline ties the match to the start of an instruction.
  EXPECT_NE(program.find("\nRef g_i, -, "), std::string::npos) << program;  // Varptr of i
  // The right operand is evaluated first: F(d) before F(i).
  EXPECT_LT(program.find("Call \"F%i%d\""), program.find("Call \"F%i%i\""));
  TearDown();
  SetUp();
  recorder = Recorder();
  Compile("Sub Bump(ByRef n As Integer)\nEnd Sub\nBump 3\n");
  // The literal 3 is refused for a ByRef parameter.
  EXPECT_EQ(Errors(), std::vector<std::string>{"21@2"});
}

}  // namespace
