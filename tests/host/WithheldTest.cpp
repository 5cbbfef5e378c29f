// A host that lacks services from the start: the plug-in's wrappers find nothing and go on.
// A process of its own, since the plug-in's caches would otherwise remember the full host.
#include <gtest/gtest.h>

#include "host/Host.h"
#include "tests/host/HostTestSupport.h"

using namespace vqhost;

namespace {

int sCalls = 0;
void OnChanged(QUAVobjectStruct*, long) { sCalls++; }

TEST(WithheldServices, PluginStartsWithoutVersionServiceAndRaisesNoEvents) {
  SetService("TestNote", reinterpret_cast<void*>(&TestNote));
  WithholdService("RegisterPluginVersion");
  WithholdService("GetEventInstance");
  ClearTrace();
  string error;
  Plugin* p = LoadPlugin(VQ_TEST_PLUGIN, &error);
  ASSERT_NE(p, nullptr) << error.CString();
  EXPECT_EQ(p->versionAnnouncements, 0);
  std::vector<std::string> trace = TraceLines();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0], "note PluginEntry");
  EXPECT_EQ(p->classes.size(), 4u);

  QUAVobjectStruct* o = NewInstance("TestWidget");
  ASSERT_TRUE(SetEventHandler(o, "Changed", reinterpret_cast<void*>(&OnChanged)));
  auto fire = reinterpret_cast<void (*)(QUAVobjectStruct*, long)>(FindMethod(o, "Fire"));
  fire(o, 1);
  EXPECT_EQ(sCalls, 0) << "the plug-in could not find the handler";

  // The service the host adds later is found by the wrapper's next call.
  RestoreServices();
  fire(o, 2);
  EXPECT_EQ(sCalls, 1);
  UnlockObject(o);
  EXPECT_EQ(LiveObjectCount(), 0);
}

}  // namespace
