// The engine's objects linked into the test program, started against our host in-process, so a
// test can look at the interpreter behind a VqScript object.
#pragma once

#include <gtest/gtest.h>

#include "engine/VQScript.h"
#include "engine/VQScriptInterface.h"
#include "host/Host.h"

namespace enginetest {

// Starts the engine once per process, the way the host does on load.
inline void StartEngine() {
  static bool sStarted = false;
  if (sStarted) return;
  sStarted = true;
  vqhost::SetHostVersion(4.5);
  QUAVPluginMain(&vqhost::Resolve);
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartEngine();
    mLiveBefore = vqhost::LiveObjectCount();
  }
  void TearDown() override {
    for (QUAVobjectStruct* o : mHeld) vqhost::UnlockObject(o);
    EXPECT_FALSE(vqhost::ExceptionPending());
    EXPECT_EQ(vqhost::LiveObjectCount(), mLiveBefore) << "an object was left locked";
    vqhost::RestoreServices();
  }

  QUAVobjectStruct* Hold(QUAVobjectStruct* o) {
    EXPECT_NE(o, nullptr);
    if (o) mHeld.push_back(o);
    return o;
  }
  QUAVobjectStruct* NewScript() { return Hold(vqhost::NewInstance("VqScript")); }
  static VQInterpreter* InterpreterOf(QUAVobjectStruct* script) {
    VqScriptData* data = VqScriptDataOf(script);
    return data ? data->interpreter : nullptr;
  }
  static long State(QUAVobjectStruct* script) { return VqScriptDataOf(script)->state; }

  std::vector<QUAVobjectStruct*> mHeld;
  long mLiveBefore = 0;
};

}  // namespace enginetest
