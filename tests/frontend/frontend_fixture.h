// A compile context for front-end tests, with a delegate that records the errors, and readable forms
// of what the lexer leaves in yylval.
#ifndef VQ_TESTS_FRONTEND_FIXTURE_H
#define VQ_TESTS_FRONTEND_FIXTURE_H

#include "compiler/model/SrcContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ErrorLog : public CompilerDelegate {
 public:
  bool CompilerError(CompileError error) override;

  std::vector<int> codes;
  std::vector<std::string> locations;  // as LocationText
};

class FrontendTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::vector<int> Errors() const { return log.codes; }
  std::vector<std::string> ErrorLocations() const { return log.locations; }
  void ClearErrors() {
    log.codes.clear();
    log.locations.clear();
  }

  SrcContext* context = nullptr;
  ErrorLog log;
};

// yylval in one readable form: "" for kNullSemBase, the text of a name, "i:255", "d:0.5", "s:text",
// "c:16711680", "b:1" for literals. A name or text not marked UTF-8, or an Integer literal that is
// not the pool's shared one, is flagged in the result.
std::string ValueText();
// yylval's location as "startLine:startCol-endLine:endCol".
std::string LocationText();
std::string LocationText(const SourceLocation& location);
bool YylvalIsNull();

// Conditions and values as the grammar would hand them over.
Ref<SemBase> NilConstant();   // a constant without a type
Ref<SemBase> IntegerCall();   // a typed value that is not a constant, like a function's result
Ref<SemBase> NewValue();      // what the grammar passes for a pragma's True

#endif
