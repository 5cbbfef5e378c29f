#pragma once

// A compile driver with a recording delegate, a prefix module declaring the test routines, and a
// test table binding them (and the intrinsics a program calls) to C functions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/compiler.h"
#include "codegen/minilinker.h"
#include "compiler/model/CompilerDelegate.h"

class Recorder : public CompilerDelegate {
 public:
  bool CompilerError(CompileError error) override;
  bool CompilerFrontendProgress(int line, int total) override;
  std::vector<std::string> errors;  // "number@line"
  int frontendCalls = 0;
  bool stopParse = false;  // the answer to every front-end progress call
};

struct Row {
  const char* name;
  void* entry;
};

// What the test routines saw during runs.
std::vector<int>& Recorded();
std::vector<std::string>& RecordedTexts();
int& RaiserCalls();

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A prefix declaring Record(v As Integer), Seven() As Integer, RecordText(s As String),
  // CallBack(p As Ptr), Depth() As Integer, Nest() and Missing(), by their link names; the table
  // binds all but Depth, Nest and Missing.
  static ModuleDeclaration* TestPrefix();
  // Compiles with the test prefix and the intrinsic link names; nil after any error.
  Ref<CodeModule> CompileText(const std::string& text);
  RunReadyCode* CompileAndLink(const std::string& text);

  Compiler compiler;
  Recorder recorder;
  RuntimeFunctionTable table;
};
