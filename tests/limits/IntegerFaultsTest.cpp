// Integer division's faults never trap: a zero divisor and the one quotient that does not fit
// (-2147483648 \ -1) give fixed answers, the same whether the compiler folds the operation or the
// generated code does it at run time.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "codegen/minilinker.h"
#include "tests/driver/DriverFixture.h"

namespace {

struct DivisionRow {
  const char* what;
  const char* text;
  std::vector<int> recorded;
};

// Globals keep the operands out of the folder's reach; literals put them in it.
const char kOperands[] =
    "Dim dividend, zero, minInt, minusOne As Integer\n"
    "dividend = 7\n"
    "zero = 0\n"
    "minInt = -2147483647 - 1\n"
    "minusOne = -1\n";

const DivisionRow kDivisions[] = {
    {"\\ by zero at run time gives 0", "Record dividend \\ zero\n", {0}},
    {"Mod by zero at run time gives the dividend", "Record dividend Mod zero\n", {7}},
    {"7 \\ 0 folded", "Record 7 \\ 0\n", {2147483647}},
    {"-2147483648 \\ -1 at run time", "Record minInt \\ minusOne\n", {-2147483647 - 1}},
    {"-2147483648 Mod -1 at run time", "Record minInt Mod minusOne\n", {0}},
    {"-2147483648 \\ -1 folded", "Record (-2147483647 - 1) \\ -1\n", {-2147483647 - 1}},
    {"-2147483648 Mod -1 folded", "Record (-2147483647 - 1) Mod -1\n", {0}},
};

TEST_F(DriverTest, IntegerDivisionFaultsGiveFixedAnswers) {
  for (const DivisionRow& row : kDivisions) {
    SCOPED_TRACE(row.what);
    SetUp();
    recorder.errors.clear();
    std::unique_ptr<RunReadyCode> r(CompileAndLink(std::string(kOperands) + row.text));
    ASSERT_TRUE(recorder.errors.empty()) << recorder.errors[0];
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->Run(nullptr));
    EXPECT_EQ(row.recorded, Recorded());
  }
}

}  // namespace
