#include "tests/classes/classes_fixture.h"

TEST_F(ClassesTest, Smoke) {
  EXPECT_EQ(0, Compile("Class C\nDim n As Integer\nSub Foo(x As Integer)\nEnd Sub\nEnd Class\n"));
  printf("%s", Program().c_str());
}
