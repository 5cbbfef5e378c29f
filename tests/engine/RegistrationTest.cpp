// The classes ScriptEngine registers, by the host version it meets: 4.5 and above, or a NaN,
// get all three in order; anything below gets none.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "host/Host.h"

namespace {

double HostVersion() {
  return strcmp(HOST_VERSION_TEXT, "NaN") == 0 ? nan("") : strtod(HOST_VERSION_TEXT, nullptr);
}

bool ExpectClasses() { return strcmp(HOST_VERSION_TEXT, "4.49") != 0; }

// The loaded plug-in lives as long as the process; held here, a plug-in that registered nothing is
// not taken for a leak.
vqhost::Plugin* sPlugin;

TEST(Registration, ClassesByHostVersion) {
  SCOPED_TRACE(HOST_VERSION_TEXT);
  vqhost::SetHostVersion(HostVersion());
  vqhost::ClearTrace();
  string error;
  vqhost::Plugin* plugin = sPlugin = vqhost::LoadPlugin(SCRIPT_ENGINE_PATH, &error);
  ASSERT_NE(plugin, nullptr) << error.CString();

  std::vector<std::string> trace;
  for (unsigned long i = 0; i < vqhost::Trace().size(); i++) trace.push_back(vqhost::Trace()[i].CString());
  std::vector<std::string> expected{"RegisterPluginVersion 6"};
  if (ExpectClasses()) {
    expected.push_back("PluginRegisterClass VqScript");
    expected.push_back("PluginRegisterClass VqScriptException");
    expected.push_back("PluginRegisterClass VqScriptAlreadyRunningException");
  }
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(plugin->errors.size(), 0u);

  if (!ExpectClasses()) {
    EXPECT_EQ(vqhost::FindClass("VqScript"), nullptr);
    EXPECT_EQ(vqhost::NewInstance("VqScript"), nullptr);
    return;
  }
  vqhost::HostClass* running = vqhost::FindClass("VqScriptAlreadyRunningException");
  ASSERT_NE(running, nullptr);
  ASSERT_NE(running->superclass, nullptr);
  EXPECT_STREQ(running->superclass->name.CString(), "VqScriptException");
  ASSERT_NE(running->superclass->superclass, nullptr);
  EXPECT_STREQ(running->superclass->superclass->name.CString(), "RuntimeException");
}

}  // namespace
