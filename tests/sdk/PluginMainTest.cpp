// The plug-in entry: the resolver is stored, the SDK version announced once, then PluginEntry runs.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "sdk/PluginMain.h"

namespace {

std::vector<std::string> sEvents;

void RegisterPluginVersion(long version) {
  sEvents.push_back("RegisterPluginVersion " + std::to_string(version));
}

void* AnnouncingResolver(const char* name) {
  sEvents.push_back(std::string("asked ") + name);
  if (strcmp(name, "RegisterPluginVersion") == 0) return reinterpret_cast<void*>(&RegisterPluginVersion);
  return nullptr;
}

void* EmptyResolver(const char* name) {
  sEvents.push_back(std::string("asked ") + name);
  return nullptr;
}

// Answers a distinct word for each name it is given, keeping the exact text it saw.
std::vector<std::string> sNames;
void* EchoResolver(const char* name) {
  sNames.push_back(name);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + strlen(name)));
}

}  // namespace

extern "C" void PluginEntry() { sEvents.push_back("PluginEntry"); }

// Runs first: nothing has stored a resolver yet in this process.
TEST(PluginMain, LookupBeforeEntryIsNil) {
  EXPECT_EQ(gResolver, nullptr);
  EXPECT_EQ(CallResolver("RegisterPluginVersion"), nullptr);
  EXPECT_EQ(HCallResolver("QUAVBuildString"), nullptr);
}

TEST(PluginMain, AnnouncesVersionSixOnceBeforePluginEntry) {
  sEvents.clear();
  QUAVPluginMain(&AnnouncingResolver);
  EXPECT_EQ(gResolver, &AnnouncingResolver);
  const std::vector<std::string> expected{"asked RegisterPluginVersion", "RegisterPluginVersion 6",
                                          "PluginEntry"};
  EXPECT_EQ(sEvents, expected);
}

TEST(PluginMain, HostWithoutVersionServiceStillGetsPluginEntry) {
  sEvents.clear();
  QUAVPluginMain(&EmptyResolver);
  const std::vector<std::string> expected{"asked RegisterPluginVersion", "PluginEntry"};
  EXPECT_EQ(sEvents, expected);
  EXPECT_EQ(QUAVnewInstance("Anything"), nullptr);
  EXPECT_EQ(QUAVGetVQVersion(), 0.0);
}

TEST(PluginMain, CallResolverPassesNameAndAnswerThrough) {
  gResolver = &EchoResolver;  // its answers are not callable, so QUAVPluginMain cannot use it
  EXPECT_EQ(CallResolver("QUAVLockObject"), reinterpret_cast<void*>(0x1000 + 14));
  EXPECT_EQ(HCallResolver("quavlockobject"), reinterpret_cast<void*>(0x1000 + 14));
  EXPECT_EQ(CallResolver(""), reinterpret_cast<void*>(0x1000));
  const std::vector<std::string> expected{"QUAVLockObject", "quavlockobject", ""};
  EXPECT_EQ(sNames, expected);
}
