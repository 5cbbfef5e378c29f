// The profiling history as the engine's objects link it, with the host executable's own alert: a
// 101st identifier is reported once and stored nowhere.
#include <gtest/gtest.h>

#include <string.h>

#include "foundation/Universal/CustomProfiling.h"
#include "host/Host.h"

namespace {

TEST(EngineProfiling, AHundredAndFirstIdentifierRaisesTheHostsAlert) {
  memset(g_history, 0, sizeof g_history);
  int alertsBefore = vqhost::AlertCount();
  for (unsigned int id = 1; id <= kProfileHistorySize; id++) StoreProfileInHistory(1000 + id, float(id));
  EXPECT_EQ(vqhost::AlertCount(), alertsBefore);
  ProfileSample before[kProfileHistorySize];
  memcpy(before, g_history, sizeof before);

  StoreProfileInHistory(5000, 1.5f);
  EXPECT_EQ(vqhost::AlertCount(), alertsBefore + 1);
  EXPECT_EQ(memcmp(before, g_history, sizeof before), 0) << "the history changed";
  float average = -1, minimum = -1, maximum = -1;
  GetProfileFromHistory(5000, &average, &minimum, &maximum);
  EXPECT_EQ(average, 0.0f);
  EXPECT_EQ(minimum, 0.0f);
  EXPECT_EQ(maximum, 0.0f);
  // A known identifier is still taken, and raises nothing.
  StoreProfileInHistory(1001, 3.0f);
  EXPECT_EQ(vqhost::AlertCount(), alertsBefore + 1);
  GetProfileFromHistory(1001, &average, &minimum, &maximum);
  EXPECT_EQ(maximum, 3.0f);
  memset(g_history, 0, sizeof g_history);
}

}  // namespace
