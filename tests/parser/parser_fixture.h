// A compile context with a recording delegate for parser tests: parse a text, read the program's
// code as a dump, and declare by hand the methods that the pre-scan would declare.
#ifndef VQ_TESTS_PARSER_FIXTURE_H
#define VQ_TESTS_PARSER_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/model/SrcContext.h"
#include "tests/support/TacDump.h"

class Recorder : public CompilerDelegate {
 public:
  bool CompilerFrontendProgress(int line, int total) override;
  bool CompilerError(CompileError error) override;

  // Answer true from this progress call on (counted from 1); 0 never.
  int stopAtCall = 0;
  int progressCalls = 0;
  std::vector<std::string> progress;  // "line/total"
  std::vector<std::string> errors;    // "code@line"
};

// What the code of one store must do, whatever its exact lines: the target takes the new value
// once; a counted value is released exactly once, by the swap that locks the new value, after the
// target holds it (a destructor that runs in the release may raise) and from the target itself or
// a copy read from it before the write. An Unlock of a temporary a swap already cleared releases
// nothing. Empty when the lines keep it, else the first broken rule.
std::string StoreFault(const std::vector<std::string>& lines, const std::string& value,
                       const std::string& target, bool counted);

class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The pre-scan's record of a top-level method.
  FunctionDeclaration* Declare(const char* linkName, const char* baseName, IRDataType result = IRDataType());
  int Parse(const std::string& text);
  // The pre-scan over the text, then the parse, as the compile driver runs them.
  int Compile(const std::string& text);
  std::string Program() const;
  // The lines of the function whose Label names it, up to and with its Return.
  std::string Function(const std::string& linkName) const;
  // The errors other than the stand-ins' (see missing_routines.h).
  std::vector<std::string> Errors() const;

  SrcContext* context = nullptr;
  Recorder recorder;
};

#endif
