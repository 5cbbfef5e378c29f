#ifndef VQ_TESTS_MODEL_MODEL_FIXTURE_H
#define VQ_TESTS_MODEL_MODEL_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/model/CompilerDelegate.h"
#include "compiler/model/SrcContext.h"
#include "tests/model/test_current_line.h"

inline std::string Std(string const& s) { return std::string(s.CString(), s.Length()); }

// Keeps every error a compile reports.
class RecordingDelegate : public CompilerDelegate {
 public:
  bool CompilerError(CompileError error) override {
    codes.push_back(error.Type());
    lines.push_back(error.Location().startLine);
    return false;
  }
  std::vector<int> codes;
  std::vector<int> lines;
};

// A fresh compile context bound to gContext for each test.
class ContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentLine(0);
    context = new SrcContext;
    InitParserGlobals(context);
  }
  void TearDown() override { delete context; }

  SrcContext* context = nullptr;
};

#endif
