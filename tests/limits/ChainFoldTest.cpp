// Release build only: a String chain of 80,000 constant terms compiles in time and memory in
// proportion to its text. Folding each + on its own and keeping every partial text made this
// take 18 s and 3.2 GB.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "codegen/minilinker.h"
#include "tests/driver/DriverFixture.h"

namespace {

constexpr int kTerms = 80000;
constexpr double kMaxSeconds = 2.0;
constexpr long kMaxPeakKilobytes = 200 * 1024;

double Seconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

class ChainFoldTest : public DriverTest {};

TEST_F(ChainFoldTest, EightyThousandTermsCompileWithinTwoSecondsAnd200MB) {
  const char* pieces[] = {"a", "bc", "", "d"};
  std::string text = "RecordText \"\"";
  std::string expected;
  for (int i = 1; i < kTerms; ++i) {
    text += std::string(" + \"") + pieces[i % 4] + "\"";
    expected += pieces[i % 4];
  }
  text += "\n";

  double start = Seconds();
  std::unique_ptr<RunReadyCode> code(CompileAndLink(text));
  double took = Seconds() - start;
  rusage usage;
  ASSERT_EQ(0, getrusage(RUSAGE_SELF, &usage));
  ASSERT_TRUE(code) << (recorder.errors.empty() ? std::string() : recorder.errors[0]);
  EXPECT_LT(took, kMaxSeconds);
  EXPECT_LT(usage.ru_maxrss, kMaxPeakKilobytes);  // Linux counts it in kilobytes
  ASSERT_TRUE(code->Run(nullptr));
  EXPECT_EQ(std::vector<std::string>{expected}, RecordedTexts());
}

}  // namespace
