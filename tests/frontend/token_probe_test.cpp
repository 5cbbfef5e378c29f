#include "token_probe.tab.hpp"

#include "compiler/frontend/lexer.h"
#include "tests/frontend/frontend_fixture.h"

#include <gtest/gtest.h>

int probeparse();

namespace {

// The grammar's numbers are written from the lexer's table; these are the language's own codes.
TEST(GrammarTokens, NumbersAreTheLexers) {
  EXPECT_EQ(IF, 258);
  EXPECT_EQ(SUB, 259);
  EXPECT_EQ(TRUE_KW, 288);
  EXPECT_EQ(HASH_PRAGMA, 306);
  EXPECT_EQ(PARAMARRAY, 343);
  EXPECT_EQ(HASH_ELSEIF, 344);
  EXPECT_EQ(IDENT, 345);
  EXPECT_EQ(FLOATLIT, 354);
  EXPECT_EQ(EOL, 356);
  EXPECT_EQ(UMINUS, 360);
}

using GrammarTokensTest = FrontendTest;

TEST_F(GrammarTokensTest, GrammarAcceptsWhatTheLexerReturns) {
  InitLexer(
      "x = 1\n"
      "If y >= 2.5 Then\n"
      "#pragma Debug True\n"
      "#ElseIf ParamArray \"s\" &cFF \"cut\n"
      "_ x <> <= .. ...");
  EXPECT_EQ(probeparse(), 0);
}

}  // namespace
