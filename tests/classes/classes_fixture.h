// A compile context over one text, as the compile driver runs it: the pre-scan, then the parse.
// Tests read the program's code by function and the errors as "code@line".
#ifndef VQ_TESTS_CLASSES_FIXTURE_H
#define VQ_TESTS_CLASSES_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/model/SrcContext.h"

class ErrorList : public CompilerDelegate {
 public:
  bool CompilerError(CompileError error) override;
  std::vector<std::string> errors;  // "code@line", lines from 0
};

class ClassesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // 0 when the text was accepted.
  int Compile(const std::string& text);
  std::string Program() const;
  // The lines of the function whose Label names it, up to and with its Return, temporaries
  // renamed T1, T2, ... in order of appearance; empty when there is none.
  std::string Function(const std::string& linkName) const;
  // The link names of the program's functions in order.
  std::vector<std::string> Functions() const;
  // The codes reported, without their lines.
  std::vector<int> Codes() const;
  ClassDeclaration* Class(const char* name) const;

  SrcContext* context = nullptr;
  ErrorList delegate;
};

// Temporaries (l_ and g_ followed by eight hex digits) renamed T1, T2, ... in order of appearance.
std::string Normalized(const std::string& dump);
// Every temporary as T and every label number as L: for lines whose operands a test cannot name.
std::string Anonymous(const std::string& dump);
std::vector<std::string> Lines(const std::string& dump);
// Whether the lines hold the expected ones in this order, others allowed between them; on failure
// the first expected line not found.
::testing::AssertionResult InOrder(const std::string& dump, const std::vector<std::string>& expected);
bool Has(const std::string& dump, const std::string& line);

#endif
