// Program texts against the runtime's own string routines: the literals the runnable code keeps
// are locked and unlocked by the program like any String value, run after run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/RuntimeStringFoundation.h"
#include "tests/driver/DriverFixture.h"

namespace {

const Row kStringRows[] = {
    {"RuntimeAddString", reinterpret_cast<void*>(&RuntimeAddString)},
    {"RuntimeLockString", reinterpret_cast<void*>(&RuntimeLockString)},
    {"RuntimeUnlockString", reinterpret_cast<void*>(&RuntimeUnlockString)},
    {"RuntimeLockUnlockStrings", reinterpret_cast<void*>(&RuntimeLockUnlockStrings)},
};

TEST_F(DriverTest, StringsThroughTheRuntimeRunAfterRun) {
  for (const Row& row : kStringRows) EXPECT_TRUE(table.AddEntry(string(row.name), row.entry));
  std::unique_ptr<RunReadyCode> r(CompileAndLink(
      "Sub Work()\n"
      "  Dim s, t As String\n"
      "  t = \"ab\"\n"
      "  s = t + \"cd\"\n"
      "  RecordText s\n"
      "  s = s + s\n"
      "  RecordText s\n"
      "End Sub\n"
      "Work\n"
      "RecordText \"ab\"\n"));
  ASSERT_TRUE(r) << (recorder.errors.empty() ? "" : recorder.errors[0]);
  std::vector<uint32_t> counts;
  for (unsigned long i = 0; i < r->Literals().size(); ++i)
    counts.push_back(r->Literals()[i].Storage()->refCount);
  for (int run = 0; run < 3; ++run) ASSERT_TRUE(r->Run(nullptr));
  std::vector<std::string> once = {"abcd", "abcdabcd", "ab"};
  std::vector<std::string> expected;
  for (int run = 0; run < 3; ++run) expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(expected, RecordedTexts());
  EXPECT_EQ(0, RaiserCalls());
  // Every run gives back each reference it took to a literal.
  for (unsigned long i = 0; i < r->Literals().size(); ++i)
    EXPECT_EQ(counts[i], r->Literals()[i].Storage()->refCount) << r->Literals()[i].CString();
}

}  // namespace
