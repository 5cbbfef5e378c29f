// The profiling history against a test-local host alert, and the assertion printer in a child
// process (it ends the process it runs in).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Universal/CustomProfiling.h"
#include "foundation/assertToDebugStr.h"
#include "sdk/HostExports.h"

namespace {

// Keeps its own copies of the texts, so a record stays valid after the caller's pointers are gone.
// A null file or expression is stored as "(null)"; of the message only its nullness is kept.
struct AlertCall {
  int kind;
  short code;
  std::string file;
  int line;
  std::string expression;
  bool messageNull;
};

// Shared by the C callback that fills it and the fixture that empties it before each test.
std::vector<AlertCall> sAlerts;

class ProfilingTest : public ::testing::Test {
 protected:
  // Zeroing the whole table marks every slot unused, so the first identifier stored afterwards
  // lands in slot 0.
  void SetUp() override {
    std::memset(g_history, 0, sizeof g_history);
    gQtyRuns = 0;
    sAlerts.clear();
  }
  void TearDown() override { gQtyRuns = 0; }

  struct Values {
    float average, minimum, maximum;
  };
  // The outputs start at -7, which no test expects, so a value the lookup fails to write cannot
  // pass for a real zero.
  static Values Read(unsigned int id) {
    Values v = {-7.0f, -7.0f, -7.0f};
    GetProfileFromHistory(id, &v.average, &v.minimum, &v.maximum);
    return v;
  }
};

}  // namespace

// The host executable's alert; the tests have no host.
extern "C" void DisplayRuntimeErrorAlert(int kind, short code, const char* file, int line,
                                         const char* expression, const char* message) {
  sAlerts.push_back({kind, code, file ? file : "(null)", line,
                     expression ? expression : "(null)", message == nullptr});
}

TEST_F(ProfilingTest, SamplesKeepAverageMinimumAndMaximum) {
  struct Row {
    const char* what;
    int runs;
    std::vector<float> samples;
    float average, minimum, maximum;
  };
  const Row rows[] = {
      {"a first sample is all three", 0, {2.5f}, 2.5f, 2.5f, 2.5f},
      {"with no runs counted the last sample is the average", 0, {10, 4, 6}, 6, 4, 10},
      {"three runs weigh the average", 3, {10, 2}, 8, 2, 10},   // (3 * 10 + 2) / 4
      {"three runs, then a larger sample", 3, {4, 8, 1}, 4, 1, 8},  // 5, then (15 + 1) / 4
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The framework calls this once per test, not per row; without it a row's samples would add to
    // the entry for 77 left by the row before.
    SetUp();
    // The run count weighs the old average: (runs * average + sample) / (runs + 1). With 0 runs,
    // 10, 4, 6 end at (0 * 4 + 6) / 1 = 6.
    gQtyRuns = row.runs;
    for (float s : row.samples) StoreProfileInHistory(77, s);
    Values v = Read(77);
    EXPECT_FLOAT_EQ(row.average, v.average);
    EXPECT_FLOAT_EQ(row.minimum, v.minimum);
    EXPECT_FLOAT_EQ(row.maximum, v.maximum);
    // All samples of one identifier share a single slot, so the second slot must stay unused.
    EXPECT_EQ(1, g_history[0].used);
    EXPECT_EQ(77u, g_history[0].id);
    EXPECT_EQ(0, g_history[1].used);
  }
  EXPECT_TRUE(sAlerts.empty());
}

// The calls are interleaved to show that a store finds its entry again after another was added. No
// runs are counted, so the average for 1 is its last sample, 3.
TEST_F(ProfilingTest, IdentifiersKeepTheirOwnEntries) {
  StoreProfileInHistory(1, 5);
  StoreProfileInHistory(2, 50);
  StoreProfileInHistory(1, 3);
  Values one = Read(1), two = Read(2);
  EXPECT_FLOAT_EQ(3, one.average);
  EXPECT_FLOAT_EQ(3, one.minimum);
  EXPECT_FLOAT_EQ(5, one.maximum);
  EXPECT_FLOAT_EQ(50, two.average);
  EXPECT_FLOAT_EQ(50, two.maximum);
}

// Comparisons with NaN are false, so neither bound is replaced. The average is left unchecked.
TEST_F(ProfilingTest, ANaNSampleMovesNeitherBound) {
  StoreProfileInHistory(9, 4);
  StoreProfileInHistory(9, std::nanf(""));
  Values v = Read(9);
  EXPECT_FLOAT_EQ(4, v.minimum);
  EXPECT_FLOAT_EQ(4, v.maximum);
}

TEST_F(ProfilingTest, AnUnknownIdentifierReadsZeros) {
  StoreProfileInHistory(5, 8);
  Values v = Read(6);
  EXPECT_EQ(0.0f, v.average);
  EXPECT_EQ(0.0f, v.minimum);
  EXPECT_EQ(0.0f, v.maximum);
}

TEST_F(ProfilingTest, The101stIdentifierRaisesTheHostAlertAndChangesNothing) {
  // Fills all 100 slots, 1000 to 1099, without an alert; the next new identifier is the first with
  // no room.
  for (unsigned int id = 1000; id < 1100; id++) StoreProfileInHistory(id, float(id));
  ASSERT_TRUE(sAlerts.empty());
  ProfileSample before[100];
  // A byte copy of the full table, so that a change to any field of any slot by the refused store
  // shows up.
  std::memcpy(before, g_history, sizeof before);

  StoreProfileInHistory(5000, 1.0f);
  ASSERT_EQ(1u, sAlerts.size());
  EXPECT_EQ(131, sAlerts[0].kind);
  EXPECT_EQ(4, sAlerts[0].code);
  EXPECT_EQ("../../../../Universal/CustomProfiling", sAlerts[0].file);
  EXPECT_EQ(144, sAlerts[0].line);
  EXPECT_EQ("!\"Exceeded Max Available Profile Samples!\"", sAlerts[0].expression);
  EXPECT_TRUE(sAlerts[0].messageNull);
  EXPECT_EQ(0, std::memcmp(before, g_history, sizeof before));
  Values v = Read(5000);
  EXPECT_EQ(0.0f, v.average);

  // An identifier already held is still updated.
  StoreProfileInHistory(1099, 0.5f);
  EXPECT_FLOAT_EQ(0.5f, Read(1099).minimum);
  EXPECT_EQ(1u, sAlerts.size());
}

TEST(ProfilingTimers, ElapsedIsTheLastTickAndExactCountsFromTheEpoch) {
  EXPECT_EQ(-1.0f, g_TimeLastTick);
  EXPECT_EQ(-1.0f, GetElapsedTime());
  EXPECT_EQ("", std::string(ProfileDumpOutputToBuffer().CString()));
  // A float holds today's seconds since the epoch to about two minutes.
  double now = double(time(nullptr));
  // Between 2^30 and 2^31 neighbouring floats are 128 apart, so 300 covers the rounding and the
  // moment between the two clock reads.
  EXPECT_NEAR(now, double(GetExactTime()), 300.0);
}

namespace {

// The status means something only when exited is true; exited stays false if the pipe could not be
// made or a signal ended the child.
struct ChildResult {
  std::string out;
  bool exited;
  int status;
};

// Forks, points the child's standard output at a pipe, and collects what the assertion prints
// along with how the child ended.
ChildResult RunAssertion(const std::string& first, const std::string& second, int line) {
  ChildResult result = {"", false, 0};
  int fds[2];
  if (pipe(fds) != 0) return result;
  // Output still buffered here would be copied into the child and could be written a second time,
  // into the pipe.
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    xxxxxxx_printassertion(first.c_str(), second.c_str(), line);
  }
  // The parent must drop its own write end, or read would never report end of file and the loop
  // would hang.
  close(fds[1]);
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained, because a child blocked on a full pipe would never
  // exit.
  waitpid(pid, &status, 0);
  result.exited = WIFEXITED(status);
  result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace

// The joined text holds at most 1023 bytes. The texts and " line " are cut to fit (1000 + 23, or
// 1020 + 3), but the number is written whole or not at all: it needs ten free bytes even when it
// has one digit.
TEST(Assertion, PrintsTheJoinedTextCutWithinItsRoomAndFails) {
  const std::string a1000(1000, 'a'), b100(100, 'b');
  struct Row {
    const char* what;
    std::string first, second;
    int line;
    std::string text;
  };
  const Row rows[] = {
      {"the plain case", "a.c", "x > 0", 12, "a.cx > 0 line 12"},
      {"the first text fills the room", std::string(1100, 'a'), "x", 3, std::string(1023, 'a')},
      {"the second text is cut", a1000, b100, 3, a1000 + std::string(23, 'b')},
      {"\" line \" is cut", std::string(1020, 'a'), "", 3, std::string(1020, 'a') + " li"},
      // 1007 + 6 leaves 10 bytes: the number fits.
      {"ten bytes left keep the number", std::string(1007, 'a'), "", 123456789,
       std::string(1007, 'a') + " line 123456789"},
      // 1008 + 6 leaves 9 bytes: the number is dropped.
      {"nine bytes left drop the number", std::string(1008, 'a'), "", 1,
       std::string(1008, 'a') + " line "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ChildResult r = RunAssertion(row.first, row.second, row.line);
    // The prefix and the newline lie outside the 1023 bytes, so they appear even when the text is
    // cut.
    EXPECT_EQ("Assertion failed: " + row.text + "\n", r.out);
    ASSERT_TRUE(r.exited);
    EXPECT_NE(0, r.status);
  }
}
