// Programs at the sizes that break recursive compilers and narrow encodings: deep nesting, long
// chains, huge literals, frames and argument lists past what a 16-bit or 8-bit field holds. Each
// one either runs with the right result or is refused with a compile error it names; the same
// text after an earlier semantic error (the compiler keeps going, the riskiest path) only ever
// fails to compile.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "codegen/compiler.h"
#include "codegen/minilinker.h"
#include "tests/driver/DriverFixture.h"

namespace {

std::string Repeat(const std::string& piece, int count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

std::string Parentheses() {
  return "Record " + Repeat("(", 10000) + "42" + Repeat(")", 10000) + "\n";
}

std::string NestedIfs() {
  return "Dim x As Integer\nx = 1\n" + Repeat("If x = 1 Then\n", 10000) + "Record 42\n" +
         Repeat("End If\n", 10000);
}

// a+a+...+a over a global: every use of a global may import it, so the chain may meet the
// import limit instead of running.
std::string GlobalChain() {
  return "Dim a As Integer\na = 1\nRecord a" + Repeat("+a", 99999) + "\n";
}

std::string LocalChain() {
  return "Sub M()\n  Dim a As Integer\n  a = 1\n  Record a" + Repeat("+a", 99999) +
         "\nEnd Sub\nM\n";
}

std::string HugeLiteral() { return "RecordText \"" + std::string(1 << 20, 'x') + "\"\n"; }

// 70000 Integer locals put the last ones more than 32767 bytes below the frame pointer.
std::string ManyLocals() {
  std::string text = "Sub M()\n";
  for (int i = 0; i < 70000; ++i) text += "  Dim v" + std::to_string(i) + " As Integer\n";
  text += "  v0 = 40\n  v69999 = 2\n  Record v0 + v69999\nEnd Sub\nM\n";
  return text;
}

// A handler's variable is found by a signed 16-bit offset from the frame pointer: one lying below
// 70000 locals must be refused, never written through a wrapped offset into another stack word.
std::string LocalsThen(const std::string& body) {
  std::string text = "Sub M()\n";
  for (int i = 0; i < 70000; ++i) text += "  Dim v" + std::to_string(i) + " As Integer\n";
  return text + "  v0 = 40\n  v69999 = 2\n" + body + "End Sub\nM\n";
}

std::string CatchBelowManyLocals() {
  return LocalsThen("  Try\n    Record v0 + v69999\n  Catch e\n    Record 0\n  End Try\n");
}

std::string CatchAllBelowManyLocals() {
  return LocalsThen("  Record v0 + v69999\nException e\n  Record 0\n");
}

std::string ManyArguments() {
  std::string text = "Function F(";
  for (int i = 0; i < 300; ++i) text += (i ? ", p" : "p") + std::to_string(i) + " As Integer";
  text += ") As Integer\n  Return p0 * 1000 + p299\nEnd Function\nRecord F(";
  for (int i = 0; i < 300; ++i) text += (i ? ", " : "") + std::to_string(i + 1);
  text += ")\n";
  return text;
}

struct LimitRow {
  const char* what;
  std::string (*text)();
  std::vector<int> recorded;     // when it runs
  std::set<std::string> refusals;  // error numbers it may fail with instead; empty: it must run
                                   // (5: the parse stack's limit, 93: imports, 95: the frame)
  std::vector<std::string> texts;  // RecordText's arguments when it runs
};

const LimitRow kLimits[] = {
    {"10000 nested parentheses", Parentheses, {42}, {"5"}, {}},
    {"10000 nested If blocks", NestedIfs, {42}, {"5"}, {}},
    {"a 100000-term chain over a global", GlobalChain, {100000}, {"93"}, {}},
    {"a 100000-term chain over a local", LocalChain, {100000}, {"95"}, {}},
    {"a 1 MB string literal", HugeLiteral, {}, {}, {std::string(1 << 20, 'x')}},
    {"70000 locals in one method", ManyLocals, {42}, {"95"}, {}},
    {"a Catch variable below 70000 locals", CatchBelowManyLocals, {42}, {"95"}, {}},
    {"a method catch-all's variable below 70000 locals", CatchAllBelowManyLocals, {42}, {"95"}, {}},
    {"a call with 300 arguments", ManyArguments, {1300}, {}, {}},
};

// The numbers of the recorded errors, "number@line" cut at the '@'.
std::set<std::string> Numbers(const std::vector<std::string>& errors) {
  std::set<std::string> numbers;
  for (const std::string& e : errors) numbers.insert(e.substr(0, e.find('@')));
  return numbers;
}

class LimitsTest : public DriverTest {};

TEST_F(LimitsTest, EachRunsOrIsRefusedWithItsError) {
  for (const LimitRow& row : kLimits) {
    SCOPED_TRACE(row.what);
    SetUp();
    recorder.errors.clear();
    std::unique_ptr<RunReadyCode> r(CompileAndLink(row.text()));
    if (!recorder.errors.empty()) {
      EXPECT_FALSE(r);
      for (const std::string& n : Numbers(recorder.errors))
        EXPECT_TRUE(row.refusals.count(n)) << "error " << n << " (first " << recorder.errors[0] << ")";
      continue;
    }
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->Run(nullptr));
    EXPECT_EQ(row.recorded, Recorded());
    EXPECT_EQ(row.texts, RecordedTexts());
  }
}

TEST_F(LimitsTest, EachAfterAnEarlierSemanticErrorOnlyFailsToCompile) {
  for (const LimitRow& row : kLimits) {
    SCOPED_TRACE(row.what);
    SetUp();
    recorder.errors.clear();
    // An undeclared name on the first line (line 0): a semantic error, not a syntax error, so the parse goes on.
    std::unique_ptr<RunReadyCode> r(CompileAndLink("Record noSuchName\n" + row.text()));
    EXPECT_FALSE(r);
    ASSERT_FALSE(recorder.errors.empty());
    EXPECT_EQ("@0", recorder.errors[0].substr(recorder.errors[0].find('@')));
  }
}

}  // namespace
