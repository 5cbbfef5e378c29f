// Strings the host's built-ins make are released by the script's code, which runs in the engine
// with a copy of the foundation of its own: each storage must go back to the pool that carved it,
// or the host's pool carves new chunks for every result while the engine's free lists only grow.
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/string.h"
#include "host/Host.h"

// The host copy's small-block total (foundation/utility.h, which the host's headers cannot meet).
extern int gTotalAllocLen;

namespace {

constexpr long kMaxGrowth = 50L * 1024 * 1024;

long ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (!f) return -1;
  if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
  fclose(f);
  return resident * sysconf(_SC_PAGESIZE);
}

// "Run", or "Precompile": the engine makes some tables on a first compile, which are not the run's.
void RunScript(const char* text, const char* method = "Run") {
  QUAVobjectStruct* script = vqhost::NewInstance("VqScript");
  ASSERT_NE(script, nullptr);
  string source(text);
  source.SetEncoding(kEncodingUTF8);
  ASSERT_TRUE(vqhost::SetString(script, "Source", source));
  typedef void (*Method)(QUAVobjectStruct*);
  Method run = reinterpret_cast<Method>(vqhost::FindMethod(script, method));
  ASSERT_NE(run, nullptr);
  run(script);
  vqhost::UnlockObject(script);
}

// Each copy's counts, apart: a storage the host made and the engine freed leaves the sum alone.
struct Counts {
  long hostStrings;
  long engineStrings;
  int hostPoolBytes;
};

Counts Take() {
  typedef int32_t (*Counter)();
  auto engine = reinterpret_cast<Counter>(vqhost::FindPluginSymbol("CountLiveStringStorages"));
  return {stringStorage::LiveCount(), engine ? engine() : -1, gTotalAllocLen};
}

class PoolReuse : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    string error;
    sLoaded = vqhost::LoadPlugin(VQ_SCRIPT_ENGINE, &error) != nullptr;
    if (!sLoaded) ADD_FAILURE() << error.CString();
  }
  static bool sLoaded;
};
bool PoolReuse::sLoaded = false;

TEST_F(PoolReuse, BuiltinResultsGoBackToTheCopyThatMadeThem) {
  ASSERT_TRUE(sLoaded);
  struct Case {
    const char* what;
    const char* script;
  } cases[] = {
      {"Str", "Dim s As String\nDim i As Integer\nFor i = 1 To 10000000\n  s = Str(i)\nNext\n"},
      {"text built-ins", "Dim s As String\nDim i As Integer\nFor i = 1 To 1000000\n"
                         "  s = Left(Uppercase(\"abc\" + Hex(i)), 5) + Mid(Str(i), 2)\nNext\n"},
  };
  for (const Case& c : cases) {
    RunScript(c.script, "Precompile");
    Counts before = Take();
    long resident = ResidentBytes();
    RunScript(c.script);
    Counts after = Take();
    EXPECT_LT(ResidentBytes() - resident, kMaxGrowth) << c.what;
    EXPECT_EQ(after.hostStrings, before.hostStrings) << c.what;
    EXPECT_EQ(after.engineStrings, before.engineStrings) << c.what;
    EXPECT_EQ(after.hostPoolBytes, before.hostPoolBytes) << c.what;
  }
}

// Many short runs in one process, each a compile and a few built-in calls: the host grows for ever
// when its pools never see their blocks again, while each run on its own looks clean.
TEST_F(PoolReuse, ManyRunsInOneProcessLeaveEachCopyAsItWas) {
  ASSERT_TRUE(sLoaded);
  const char* script =
      "Dim s As String = Str(42) + Left(\"abcdef\", 3) + Uppercase(\"x\")\n"
      "Dim parts() As String = Split(\"a,b,c\", \",\")\n"
      "s = s + Join(parts, \"-\") + Mid(s, 2, 3) + Hex(255) + Trim(\"  t  \")\n";
  RunScript(script);
  Counts before = Take();
  for (int i = 0; i < 2000; ++i) RunScript(script);
  Counts after = Take();
  EXPECT_EQ(after.hostStrings, before.hostStrings);
  EXPECT_EQ(after.engineStrings, before.engineStrings);
  EXPECT_EQ(after.hostPoolBytes, before.hostPoolBytes);
}

}  // namespace
