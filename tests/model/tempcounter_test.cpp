#include <gtest/gtest.h>

#include <string>

#include "compiler/model/SrcContext.h"
#include "tests/model/test_current_line.h"

namespace {

std::string Name(Ref<SemBase> code) {
  string s = (*code->Temporaries())[0].Name();
  return std::string(s.CString(), s.Length());
}

// The only test of this process: the counter starts at 0 here.
TEST(TemporaryCounterTest, NamesAreEightHexDigitsFromZero) {
  SrcContext* context = new SrcContext;
  InitParserGlobals(context);
  EXPECT_EQ(Name(SemCode::New(IRDataType(IntegerType), nullptr)), "00000000");
  for (int i = 1; i < 10; ++i) SemCode::New(IRDataType(IntegerType), nullptr);
  EXPECT_EQ(Name(SemCode::New(IRDataType(IntegerType), nullptr)), "0000000A");  // the eleventh
  delete context;

  context = new SrcContext;  // a second compile goes on where the first stopped
  InitParserGlobals(context);
  for (int i = 11; i < 31; ++i) SemCode::New(IRDataType(IntegerType), nullptr);
  EXPECT_EQ(Name(SemCode::New(IRDataType(IntegerType), nullptr)), "0000001F");
  delete context;
}

}  // namespace
