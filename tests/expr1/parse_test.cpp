// Expressions through the real grammar and pre-scan: what the rule actions hand the expression
// compiler, and what comes out in the program's code.
#include <string>

#include "tests/parser/parser_fixture.h"

namespace {

class ExpressionParseTest : public ParserTest {
 protected:
  int ProgressCalls(const std::string& text) {
    recorder = Recorder();
    Compile(text);
    return recorder.progressCalls;
  }
};

TEST_F(ExpressionParseTest, EachOperandAndOperatorAsksTheDelegateOnce) {
  const char* head = "Dim a, b, c, x As Integer\n";
  int one = ProgressCalls(std::string(head) + "x = a\n");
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

TEST_F(ExpressionParseTest, UnknownNamesAndUnterminatedStrings) {
  Compile("Dim y As Integer\ny = z + 1\n");
  EXPECT_EQ(Errors(), std::vector<std::string>{"11@1"});
  TearDown();
  SetUp();
  recorder = Recorder();
  Compile("Dim s As String\ns = \"open\n");
  EXPECT_EQ(Errors(), std::vector<std::string>{"68@1"});
}

}  // namespace
