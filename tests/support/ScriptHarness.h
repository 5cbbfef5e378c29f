// Scripts compiled by the engine and run inside our host, in-process: a fresh VqScript per test,
// its Print, CompilerError and RuntimeError events collected, and every object it made released.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "foundation/TextEncodingUtil.h"
#include "host/Host.h"
#include "tests/engine/EngineFixture.h"
#include "tests/parser/missing_routines.h"

namespace scripttest {

using Lines = std::vector<std::string>;

// What the events delivered during the current test; cleared before each.
inline Lines gPrinted;
inline std::vector<long> gCompileCodes;  // code * 1000 + line
inline Lines gRuntimeErrors;             // the class each RuntimeError event carried

// The host's Str service: the shortest text that reads back as the value.
inline stringStorage* HostStr(double value) {
  char text[64];
  snprintf(text, sizeof text, "%.15g", value);
  string s(text);
  s.SetEncoding(kEncodingUTF8);
  return s.ExtractStringStorage();  // one reference: the script releases it
}

inline void OnPrint(QUAVobjectStruct*, QUAVstringStruct* msg) {
  gPrinted.push_back(std::string(QUAVstringStruct::CString(msg), QUAVstringStruct::Length(msg)));
}
inline void OnCompilerError(QUAVobjectStruct*, long line, long code, QUAVstringStruct*) {
  gCompileCodes.push_back(code * 1000 + line);
}
inline void OnRuntimeError(QUAVobjectStruct*, long, QUAVobjectStruct* error) {
  vqhost::HostClass* cls = error ? vqhost::ClassOf(error) : nullptr;
  gRuntimeErrors.push_back(cls ? cls->name.CString() : "nil");
}

// Combine with ::testing::WithParamInterface<T> for a table of scripts.
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::StartEngine();
    vqhost::SetService("StringStr", reinterpret_cast<void*>(&HostStr));
    gPrinted.clear();
    gCompileCodes.clear();
    gRuntimeErrors.clear();
    MissingRoutineTrace().clear();
    liveBefore = vqhost::LiveObjectCount();
    script = vqhost::NewInstance("VqScript");
    ASSERT_NE(script, nullptr);
    vqhost::SetEventHandler(script, "Print", reinterpret_cast<void*>(&OnPrint));
    vqhost::SetEventHandler(script, "CompilerError", reinterpret_cast<void*>(&OnCompilerError));
    vqhost::SetEventHandler(script, "RuntimeError", reinterpret_cast<void*>(&OnRuntimeError));
  }
  void TearDown() override {
    vqhost::UnlockObject(script);
    EXPECT_FALSE(vqhost::ExceptionPending());
    EXPECT_EQ(vqhost::LiveObjectCount(), liveBefore) << "an object was left locked";
    vqhost::RestoreServices();
  }
  // Compiles and runs the text; returns the script's State afterwards.
  long Run(const char* text) {
    string source(text);
    source.SetEncoding(kEncodingUTF8);
    EXPECT_TRUE(vqhost::SetString(script, "Source", source));
    reinterpret_cast<void (*)(QUAVobjectStruct*)>(vqhost::FindMethod(script, "Run"))(script);
    long state = -1;
    vqhost::GetInteger(script, "State", &state);
    return state;
  }

  QUAVobjectStruct* script = nullptr;
  long liveBefore = 0;
};

}  // namespace scripttest
