#include "tests/parser/parser_fixture.h"
#include "compiler/frontend/Parser.h"

TEST_F(ParserTest, EmptyText) {
  EXPECT_EQ(0, Parse(""));
  printf("%s", Program().c_str());
}
