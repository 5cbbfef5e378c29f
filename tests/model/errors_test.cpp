/*
 * Checks how a compile error gets from the Error function to the host. Error builds a CompileError
 * from a number, a location and optional parameters, marks the context as failed and passes the
 * error to the context's delegate if there is one. The tests attach a delegate that records what
 * arrives and then compare the records.
 */
#include <gtest/gtest.h>

#include <vector>

#include "compiler/model/CompilerDelegate.h"
#include "compiler/model/ParserError.h"
#include "tests/model/model_fixture.h"

namespace {

struct Recorded {
  CompileErrorCode type;
  SourceLocation location;
  unsigned long paramCount;
};

// Notes the fields it needs during the call, since the error is passed by value and is gone
// afterwards. The answer can be set so that a test can show what effect it has.
class RecordingDelegate : public CompilerDelegate {
 public:
  bool CompilerError(CompileError error) override {
    errors.push_back({error.Type(), error.Location(), error.Params().size()});
    return answer;
  }
  std::vector<Recorded> errors;
  bool answer = false;
};

// That this compiles with an empty body shows that the base class leaves no method for a host to
// implement.
class DefaultDelegate : public CompilerDelegate {};

TEST(CompileErrorTest, NumbersArePublic) {
  // The host receives these numbers; a few spot checks against the table.
  EXPECT_EQ(kErrSyntaxError, 1);
  EXPECT_EQ(kErrTypeMismatch, 2);
  EXPECT_EQ(kErrParserStackOverflow, 5);
  EXPECT_EQ(kErrUnknownName, 11);
  EXPECT_EQ(kErrDuplicateName, 22);
  EXPECT_EQ(kErrClashesWithLocalMethod, 55);
  EXPECT_EQ(kErrClashesWithConstant, 61);
  EXPECT_EQ(kErrUnknownPragma, 87);
  // The numbers checked are spread over the table up to 95, so an entry added in the middle that
  // moves the later ones makes at least this check fail.
  EXPECT_EQ(kErrFrameOutOfRange, 95);
}

TEST(CompileErrorTest, CopySharesParams) {
  SimpleVector<string> params;
  EXPECT_TRUE(params.push_back(string("Integer")));
  EXPECT_TRUE(params.push_back(string("String")));
  CompileError error(kErrTypeMismatch, SourceLocation(4), params);
  CompileError copy(error);
  EXPECT_EQ(copy.Type(), kErrTypeMismatch);
  EXPECT_EQ(copy.Location().startLine, 4);
  ASSERT_EQ(copy.Params().size(), 2u);
  // Equal storage pointers show that the copy refers to the same characters and has not duplicated
  // them.
  EXPECT_EQ(copy.Params()[0].Storage(), error.Params()[0].Storage());
  EXPECT_EQ(Std(copy.Params()[1]), "String");

  CompileError plain(kErrUnknownName, SourceLocation());
  // Leaving the parameters out gives an empty list, so a delegate can ask for the size without a
  // check.
  EXPECT_EQ(plain.Params().size(), 0u);
}

TEST(CompilerDelegateTest, DefaultsAnswerFalse) {
  DefaultDelegate d;
  CompilerDelegate& base = d;
  EXPECT_FALSE(base.CompilerFrontendProgress(1, 2));
  EXPECT_FALSE(base.CompilerOptimizerProgress(1, 2));
  EXPECT_FALSE(base.CompilerBackendProgress(1, 2));
  EXPECT_FALSE(base.CompilerError(CompileError(kErrSyntaxError, SourceLocation())));
  base.CompilerFailed(string("no effect"));
}

using ErrorTest = ContextTest;

TEST_F(ErrorTest, AtCurrentLineReachesDelegate) {
  RecordingDelegate delegate;
  context->delegate = &delegate;
  // Error without a location uses the line set here.
  SetCurrentLine(7);
  Error(kErrUnknownName);
  ASSERT_EQ(delegate.errors.size(), 1u);
  EXPECT_EQ(delegate.errors[0].type, 11);
  EXPECT_EQ(delegate.errors[0].location.startLine, 7);
  EXPECT_EQ(delegate.errors[0].location.startCol, -1);
  // Only the start line is filled in. This differs from SourceLocation(7), whose end line would be
  // 7 as well.
  EXPECT_EQ(delegate.errors[0].location.endLine, -1);
  EXPECT_EQ(delegate.errors[0].location.endCol, -1);
  EXPECT_EQ(delegate.errors[0].paramCount, 0u);
  EXPECT_TRUE(context->failed);
}

TEST_F(ErrorTest, ErrorsArriveInOrderAndAnswersAreIgnored) {
  RecordingDelegate delegate;
  delegate.answer = true;  // a true answer stops nothing
  context->delegate = &delegate;
  SimpleVector<string> params;
  EXPECT_TRUE(params.push_back(string("ByRef")));
  Error(kErrRepeatedModifier, SourceLocation(2, 3, 2, 8), params);
  Error(kErrDuplicateName, SourceLocation(5));
  // The second error still arrives after the delegate has answered true to the first, so a host
  // cannot stop the reports that way.
  ASSERT_EQ(delegate.errors.size(), 2u);
  EXPECT_EQ(delegate.errors[0].type, 75);
  EXPECT_EQ(delegate.errors[0].location.startCol, 3);
  EXPECT_EQ(delegate.errors[0].paramCount, 1u);
  EXPECT_EQ(delegate.errors[1].type, 22);
  EXPECT_EQ(delegate.errors[1].location.startLine, 5);
  EXPECT_TRUE(context->failed);
}

// With no delegate the error itself is dropped, and the failed flag is the only trace that
// compilation went wrong.
TEST_F(ErrorTest, WithoutDelegateOnlyTheFlag) {
  EXPECT_FALSE(context->failed);
  Error(kErrSyntaxError, SourceLocation(1));
  EXPECT_TRUE(context->failed);
}

}  // namespace
