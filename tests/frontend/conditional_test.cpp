// Conditional compilation driven as the grammar drives it: each directive's action runs with the
// lexer standing after the directive's line end, and what the parser then reads is what is compiled.
#include "compiler/frontend/ConditionalCompilation.h"
#include "compiler/frontend/lexer.h"
#include "tests/frontend/frontend_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ConditionalTest : public FrontendTest {
 protected:
  // The condition of a directive line: True, False and numbers are constants; Nil is a constant
  // without a type; f is a call (typed, not constant); any other name an undeclared identifier.
  Ref<SemBase> ReadCondition() {
    int code = GetToken();
    Ref<SemBase> condition = yylval;
    if (code == Token::NIL) condition = NilConstant();
    if (code == Token::IDENT && ValueText() == "f") condition = IntegerCall();
    while (code != Token::EOL && code != kEndOfText) code = GetToken();  // Then and the line end
    return condition;
  }

  // Runs the text; returns the names the parser got to compile, in order.
  std::string Drive(const std::string& text) {
    InitLexer(text.c_str());
    std::string compiled;
    for (;;) {
      int code = GetToken();
      if (code == kEndOfText) break;
      switch (code) {
        case Token::HASH_IF:
          CompileConditionalIf(ReadCondition());
          break;
        case Token::HASH_ELSEIF:
          CompileConditionalElseIf(ReadCondition());
          break;
        case Token::HASH_ELSE:
          GetToken();
          CompileConditionalElse();
          break;
        case Token::HASH_ENDIF:
          GetToken();
          CompileConditionalEndIf();
          break;
        case Token::IDENT:
          compiled += (compiled.empty() ? "" : " ") + ValueText();
          break;
        default:
          break;
      }
    }
    return compiled;
  }

  void ExpectBalanced(const std::string& text) {
    EXPECT_EQ(gContext->conditionalDepth, 0) << text;
    EXPECT_EQ(gContext->conditionalStack.size(), 0u) << text;
  }
};

TEST_F(ConditionalTest, FlowsOfABlock) {
  struct Row {
    const char* text;
    const char* compiled;
  } rows[] = {
      {"#if True\na\n#else\nb\n#endif\nc", "a c"},
      {"#if False\na ( ( \"junk\nNext\n#endif\nc", "c"},
      {"#if False\na\n#elseif True\nb\n#else\nc\n#endif\nd", "b d"},
      {"#if False\na\n#elseif False\nb\n#else\nc\n#endif\nd", "c d"},
      {"#if False\na\n#elseif False\nb\n#endif\nd", "d"},
      {"#if True\na\n#elseif True\nb\n#elseif False\nc\n#else\nd\n#endif\ne", "a e"},
      {"#if False\na\n#elseif True\nb\n#elseif True\nc\n#else\nd\n#endif\ne", "b e"},
      {"#if 0\na\n#elseif 2\nb\n#endif\nc", "b c"},
      {"#IF true THEN\na\n#ELSE\nb\n#EndIf\nc", "a c"},
      {"#if False Then\na\n#ElseIf True Then\nb\n#endif", "b"},
      // A second #else at the same level ends the skip the first one started.
      {"#if True\na\n#else\nb\n#else\nc\n#endif\nd", "a c d"},
      // Blocks inside a skipped branch, with their own #else and #endif, do not end the skip.
      {"#if False\n#if True\na\n#else\nb\n#endif\nc\n#elseif True\nd\n#endif\ne", "d e"},
      {"#if False\n#if False\na\n#elseif True\nb\n#endif\n#else\nc\n#endif\nd", "c d"},
      {"#if True\n#if False\na\n#else\nb\n#endif\nc\n#else\nd\n#endif\ne", "b c e"},
      // Comments and blank lines between the directives are merged like anywhere else.
      {"#if False ' off\n\n  a\n' note\n#endif\n\nb", "b"},
      // An End that closes no method does not stop the skip.
      {"#if False\nEnd If\na\n#endif\nb", "b"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Drive(row.text), row.compiled) << row.text;
    ExpectBalanced(row.text);
    EXPECT_EQ(Errors(), std::vector<int>()) << row.text;
  }
}

// A skip that finds no #endif stops after End Sub or End Function (consuming them), or at the end.
TEST_F(ConditionalTest, UnterminatedSkip) {
  EXPECT_EQ(Drive("#if False\na\nEnd Sub\nb"), "b");
  EXPECT_EQ(Drive("#if False\na\nEnd  Function\nb"), "b");
  EXPECT_EQ(Drive("#if False\na\nb"), "");
  EXPECT_EQ(Errors(), std::vector<int>());
}

TEST_F(ConditionalTest, LexerStandsWhereTheParserGoesOn) {
  InitLexer("#if False\nskipped\n#elseif True\nkept\n");
  GetToken();
  GetToken();
  Ref<SemBase> condition = yylval;
  GetToken();  // the directive's line end: the grammar reduces here
  CompileConditionalIf(condition);
  EXPECT_EQ(GetToken(), Token::HASH_ELSEIF);
  EXPECT_EQ(current_line(), 2);
}

TEST_F(ConditionalTest, Errors) {
  struct Row {
    const char* text;
    const char* compiled;
    std::vector<int> errors;
  } rows[] = {
      {"#endif\na", "a", {44}},
      {"#else\na", "a", {43}},
      {"#elseif True\na", "a", {43}},
      {"#if f\na\n#endif\nb", "a b", {46}},
      {"#if Nil\na\n#endif\nb", "a b", {45}},
      {"#if undeclared\na\n#endif\nb", "a b", {46, 45}},
      {"#if True\na\n#elseif f\nb\n#endif\nc", "a b c", {46}},
      // A rejected #if counts as a block whose branch was compiled: its later branches are skipped
      // and its #endif closes it, not the block around it.
      {"#if f\na\n#elseif True\nb\n#else\nc\n#endif\nd", "a d", {46}},
      {"#if False\n#else\n#if f\na\n#else\nb\n#endif\nc\n#endif\nd", "a c d", {46}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Drive(row.text), row.compiled) << row.text;
    EXPECT_EQ(Errors(), row.errors) << row.text;
    ExpectBalanced(row.text);
    ClearErrors();
  }
}

// The errors lie at the directive's line (a line without columns): the action runs right after
// its line end, which belongs to that line.
TEST_F(ConditionalTest, ErrorsAtTheDirectivesLine) {
  Drive("a\n\n#endif\nb\n#else\n#if f Then\n#endif");
  EXPECT_EQ(Errors(), (std::vector<int>{44, 43, 46}));
  EXPECT_EQ(ErrorLocations(), (std::vector<std::string>{"2:-1--1:-1", "4:-1--1:-1", "5:-1--1:-1"}));
}

// A rejected #if inside nesting far past the stack's first capacity: the blocks around it have
// compiled their #else branches (entries still false), and each rejected block's #elseif must find
// its own entry, not write one past the end of the stack.
TEST_F(ConditionalTest, RejectedIfInsideDeepNesting) {
  const int kOuter = 20, kRejected = 40;
  std::string text;
  for (int i = 0; i < kOuter; ++i) text += "#if False\n#else\n";
  for (int i = 0; i < kRejected; ++i) text += "#if f\n";
  text += "x\n";
  for (int i = 0; i < kRejected; ++i) text += "#elseif True\ny\n#endif\n";
  for (int i = 0; i < kOuter; ++i) text += "#endif\n";
  text += "after";
  EXPECT_EQ(Drive(text), "x after");
  EXPECT_EQ(Errors(), std::vector<int>(kRejected, 46));
  ExpectBalanced("deep");
}

}  // namespace
