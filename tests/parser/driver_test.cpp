// The parser as a whole: what it accepts, where it stops, and what the delegate hears.
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/lexer.h"
#include "tests/parser/missing_routines.h"
#include "tests/parser/parser_fixture.h"

namespace {

// x is a global: the pre-scan declares it from the Dim.
std::string Nested(int pairs) {
  return "Dim x As Integer\nx = " + std::string(pairs, '(') + "1" + std::string(pairs, ')') + "\n";
}

}  // namespace

TEST_F(ParserTest, EmptyTextIsAcceptedAndStillMakesTheMainProgram) {
  for (const char* text : {"", "\n\n", "' a comment only\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(0, Parse(text));
    EXPECT_EQ(0, yynerrs);
    std::vector<std::string> lines = Lines(Program());
    ASSERT_FALSE(lines.empty());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ("Symbl 1", lines[0]);
    EXPECT_EQ("Intrn RuntimeInit", lines[1]);
    EXPECT_EQ("Stop", lines.back());
    EXPECT_TRUE(Errors().empty());
    context->programCode = SemCode::New(IRDataType(), nullptr);
  }
}

// Every token that no rule uses is a syntax error where it stands: one error 1, at its line.
TEST_F(ParserTest, TokensNoRuleUsesAreSyntaxErrors) {
  const char* const kTexts[] = {
      "Return\nOf\n", "Return\nShared\n", "Return\nNamespace\n", "Return\nStatic\n", "Return\n#bad\n",
      "Return\n...\n", "Return\n..\n",    "Return\nReturn _ y\n",     "Return\n;\n",      "Return\n#\n",
  };
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    recorder.errors.clear();
    EXPECT_EQ(1, Parse(text));
    EXPECT_EQ(1, yynerrs);
    // default reductions may reach an action before the token is found to fit nowhere
    EXPECT_EQ(std::vector<std::string>{"1@1"}, Errors());
  }
}

// Heads and parameters the grammar refuses: one error 1 at the line of the token that fits nowhere.
TEST_F(ParserTest, MalformedHeadsAreSyntaxErrors) {
  struct Case {
    const char* text;
    const char* error;
  } const kCases[] = {
      {"Sub f(x)\nEnd Sub\n", "1@0"},                         // a parameter without As
      {"Function f()\nEnd Function\n", "1@0"},                // a Function without its type
      {"Sub f()\nEnd Function\n", "1@1"},                     // closed by the wrong End
      {"Sub f(x As Integer = -y)\nEnd Sub\n", "1@0"},         // only a number may follow the minus
      {"Sub Catch()\nEnd Sub\n", "1@0"},                      // a method's own name is a plain name
      {"Return\nSub f()\nEnd Sub\n", "1@1"},                 // a declaration after the statements
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    recorder.errors.clear();
    Declare("f", "f");
    EXPECT_EQ(1, Parse(c.text));
    EXPECT_EQ(std::vector<std::string>{c.error}, Errors());
  }
}

TEST_F(ParserTest, NoActionRunsAfterASyntaxError) {
  EXPECT_EQ(1, Parse("Return\nReturn )\nExit\nFor i = 1 To 2\nNext\n"));
  EXPECT_EQ(std::vector<std::string>{"1@1"}, recorder.errors);
  EXPECT_TRUE(MissingRoutineTrace().empty());
  EXPECT_TRUE(context->programCode->Code()->IsEmpty());
  EXPECT_TRUE(context->failed);
}

TEST_F(ParserTest, DelegateAnsweringTrueStopsAtTheFirstCheck) {
  recorder.stopAtCall = 1;
  EXPECT_EQ(1, Parse("Return 5\nExit\n"));
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_EQ(std::vector<std::string>{"0/2"}, recorder.progress);
  EXPECT_TRUE(MissingRoutineTrace().empty());
  EXPECT_FALSE(context->failed);
}

// Line from 0, and the text's line feeds: one line without a final line feed counts 0.
TEST_F(ParserTest, ProgressGetsTheLineAndTheLineFeedCount) {
  Parse("Return 5");
  ASSERT_FALSE(recorder.progress.empty());
  EXPECT_EQ("0/0", recorder.progress.front());
}

// The Return's error 34 comes after the line's only check; the next check, at the end of the first
// statement, stops the parse before the program is assembled.
TEST_F(ParserTest, WithoutADelegateTheFirstErrorStopsAtTheNextCheck) {
  context->delegate = nullptr;
  EXPECT_EQ(1, Parse("Return 5\nReturn 5\n"));
  EXPECT_TRUE(context->failed);
  EXPECT_TRUE(context->programCode->Code()->IsEmpty());
}

// Default reductions complete the program before the Dim is found to fit nowhere.
TEST_F(ParserTest, DimAfterTheFirstStatementAssemblesTheProgramFirst) {
  EXPECT_EQ(1, Parse("Return\nDim x As Integer\n"));
  EXPECT_EQ(std::vector<std::string>{"1@1"}, recorder.errors);
  std::vector<std::string> lines = Lines(Program());
  ASSERT_FALSE(lines.empty());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("Symbl 1", lines[0]);
  EXPECT_EQ("Intrn RuntimeInit", lines[1]);
  EXPECT_EQ("Stop", lines.back());
}

TEST_F(ParserTest, NestingUpToTheStackLimitParses) {
  EXPECT_EQ(0, Compile(Nested(9992)));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ParserTest, NestingPastTheStackLimitIsErrorFiveOnce) {
  EXPECT_EQ(2, Compile(Nested(9993)));
  EXPECT_EQ(std::vector<std::string>{"5@1"}, recorder.errors);
  EXPECT_TRUE(context->failed);
}

// The parser never sees the tokens of a branch not taken.
TEST_F(ParserTest, ConditionalRegionsOfUnparsableTextAreSkipped) {
  const char* const kTexts[] = {
      "#if False\nIf ( Then Next )\nWend\n#endif\nReturn\n",
      "#if True\nReturn\n#else\n) garbage (\n#endif\n",
      "#if False\n) x\n#ElseIf True\nReturn\n#else\nNext Next\n#endif\n",
      "Return\n#if False\nReturn )\n",  // no #endif: the rest of the text is excluded
  };
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    recorder.errors.clear();
    EXPECT_EQ(0, Parse(text));
    EXPECT_TRUE(recorder.errors.empty());
  }
}

// A directive in class bodies is a syntax error; among the global declarations it starts the main
// statements, so a Sub after it fails.
TEST_F(ParserTest, DirectivesStandOnlyWhereStatementsDo) {
  Declare("f", "f");
  EXPECT_EQ(1, Parse("#pragma Debug True\nSub f()\nEnd Sub\n"));
  EXPECT_EQ(std::vector<std::string>{"1@1"}, recorder.errors);
}

// Options act per method: the pragma switches off the stack check of its own method only.
TEST_F(ParserTest, PragmaInOneMethodLeavesTheNextMethodsProlog) {
  Declare("a", "a");
  Declare("b", "b");
  EXPECT_EQ(0, Parse("Sub a()\n#pragma StackOverflowChecking False\nEnd Sub\nSub b()\nEnd Sub\n"));
  EXPECT_TRUE(recorder.errors.empty());
  std::string a = Function("a");
  std::string b = Function("b");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(std::string::npos, a.find("Intrn RuntimeCheckStack"));
  EXPECT_NE(std::string::npos, b.find("Intrn RuntimeCheckStack"));
  EXPECT_TRUE(context->languageOptions.stackOverflowChecking);
}

// Bison's own words decide the number: its stack exhaustion is 5, anything else a syntax error.
TEST_F(ParserTest, YyerrorMapsTheMessageToTheErrorNumber) {
  InitLexer("a\nb\n");
  yyerror("memory exhausted");
  yyerror("syntax error");
  yyerror("parse error");
  EXPECT_EQ((std::vector<std::string>{"5@0", "1@0", "1@0"}), recorder.errors);
  EXPECT_TRUE(context->failed);
}

TEST_F(ParserTest, YyerrorWithoutADelegateOnlyMarksTheCompile) {
  context->delegate = nullptr;
  yyerror("syntax error");
  EXPECT_TRUE(context->failed);
}
