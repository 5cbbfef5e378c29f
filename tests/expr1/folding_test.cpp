// Folding of constant operands: wrap-around, division and modulo edges, truncation, strings that
// compare ignoring case, and unary minus of constants.
#include <limits.h>
#include <math.h>

#include "compiler/expressions/Expressions.h"
#include "tests/expr1/expr_fixture.h"

namespace {

class FoldingTest : public ExprTest {};

enum Kind { kInt, kDbl, kBool };

struct Fold {
  const char* what;
  Ref<SemBase> left;
  BinaryOperatorCode op;
  Ref<SemBase> right;
  Kind kind;
  double value;
};

void ExpectFolded(Fold const& f, Ref<SemBase> r) {
  ASSERT_TRUE(r) << f.what;
  ASSERT_TRUE(r->IsConstant()) << f.what;
  EXPECT_FALSE(r->Code()) << f.what;
  IRValue v = r->GetValue();
  switch (f.kind) {
    case kInt:
      EXPECT_EQ(r->GetType().GetMainType(), IntegerType) << f.what;
      EXPECT_EQ(v.GetSInt32(), static_cast<int32_t>(f.value)) << f.what;
      break;
    case kDbl:
      EXPECT_EQ(r->GetType().GetMainType(), DoubleType) << f.what;
      EXPECT_EQ(v.GetDouble(), f.value) << f.what;
      break;
    case kBool:
      EXPECT_EQ(r->GetAddr(), f.value != 0 ? gTacTrue : gTacFalse) << f.what;
      break;
  }
}

TEST_F(FoldingTest, IntegerPairs) {
  Fold rows[] = {
      {"overflow wraps", Int(2147483647), kOpAdd, Int(1), kInt, INT_MIN},
      {"product wraps", Int(65536), kOpMultiply, Int(65536), kInt, 0},
      {"difference wraps", Int(INT_MIN), kOpSubtract, Int(1), kInt, INT_MAX},
      {"7 \\ 2", Int(7), kOpIntegerDivide, Int(2), kInt, 3},
      {"-7 \\ 2", Int(-7), kOpIntegerDivide, Int(2), kInt, -3},
      {"7 Mod -2", Int(7), kOpModulo, Int(-2), kInt, 1},
      {"-7 Mod 2", Int(-7), kOpModulo, Int(2), kInt, -1},
      {"7 \\ 0", Int(7), kOpIntegerDivide, Int(0), kInt, INT_MAX},
      {"0 \\ 0", Int(0), kOpIntegerDivide, Int(0), kInt, INT_MAX},
      {"-7 \\ 0", Int(-7), kOpIntegerDivide, Int(0), kInt, INT_MIN},
      {"7 Mod 0 gives the dividend", Int(7), kOpModulo, Int(0), kInt, 7},
      {"-7 Mod 0 gives the dividend", Int(-7), kOpModulo, Int(0), kInt, -7},
      {"MIN \\ -1", Int(INT_MIN), kOpIntegerDivide, Int(-1), kInt, INT_MIN},
      {"MIN Mod -1", Int(INT_MIN), kOpModulo, Int(-1), kInt, 0},
      {"7 / 2", Int(7), kOpDivide, Int(2), kDbl, 3.5},
      {"1 / 0", Int(1), kOpDivide, Int(0), kDbl, INFINITY},
      {"2 ^ 10", Int(2), kOpPower, Int(10), kDbl, 1024},
      {"2 ^ -1", Int(2), kOpPower, Int(-1), kDbl, 0.5},
      {"signed <", Int(-1), kOpLess, Int(1), kBool, 1},
      {"signed >=", Int(-1), kOpGreaterEqual, Int(1), kBool, 0},
      {"<>", Int(3), kOpNotEqual, Int(3), kBool, 0},
  };
  for (Fold const& f : rows) ExpectFolded(f, CompileBinop(f.left, f.op, f.right));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FoldingTest, FloatingPairs) {
  double nan = 0.0 / 0.0;
  Fold rows[] = {
      {"7.9 \\ 2", Dbl(7.9), kOpIntegerDivide, Int(2), kInt, 3},
      {"7.9 Mod 2.5 is 7 Mod 2", Dbl(7.9), kOpModulo, Dbl(2.5), kInt, 1},
      {"7.5 \\ 0.5 divides by 0", Dbl(7.5), kOpIntegerDivide, Dbl(0.5), kInt, INT_MAX},
      {"7.5 Mod 0.5 gives the dividend", Dbl(7.5), kOpModulo, Dbl(0.5), kInt, 7},
      {"1e10 \\ 1 truncates to MIN", Dbl(1e10), kOpIntegerDivide, Int(1), kInt, INT_MIN},
      {"1 + 0.5", Int(1), kOpAdd, Dbl(0.5), kDbl, 1.5},
      {"Single + Single in Double", Sgl(0.5f), kOpAdd, Sgl(0.25f), kDbl, 0.75},
      {"NaN = NaN", Dbl(nan), kOpEqual, Dbl(nan), kBool, 0},
      {"NaN <> NaN", Dbl(nan), kOpNotEqual, Dbl(nan), kBool, 1},
      {"NaN < 1", Dbl(nan), kOpLess, Dbl(1), kBool, 0},
      {"NaN >= 1", Dbl(nan), kOpGreaterEqual, Dbl(1), kBool, 0},
      {"2.0 ^ 0.5", Dbl(2), kOpPower, Dbl(0.5), kDbl, sqrt(2.0)},
  };
  for (Fold const& f : rows) ExpectFolded(f, CompileBinop(f.left, f.op, f.right));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FoldingTest, StringsBooleansAndColors) {
  Fold rows[] = {
      {"= ignores case", Str("abc"), kOpEqual, Str("ABC"), kBool, 1},
      {"< ignores case", Str("abc"), kOpLess, Str("ABC"), kBool, 0},
      {"<", Str("abc"), kOpLess, Str("abd"), kBool, 1},
      {"UTF-8 letters differ", Utf8("\xC3\x8A"), kOpEqual, Utf8("\xC3\x80"), kBool, 0},
      {"UTF-8 ASCII ignores case", Utf8("abc"), kOpEqual, Utf8("ABC"), kBool, 1},
      {"True = True", Bool(true), kOpEqual, Bool(true), kBool, 1},
      {"True <> False", Bool(true), kOpNotEqual, Bool(false), kBool, 1},
      {"Color =", Color(0x102030), kOpEqual, Color(0x102030), kBool, 1},
      {"Color <>", Color(0x102030), kOpNotEqual, Color(0x102031), kBool, 1},
  };
  for (Fold const& f : rows) ExpectFolded(f, CompileBinop(f.left, f.op, f.right));
  Ref<SemBase> joined = CompileBinop(Str("ab"), kOpAdd, Str("Cd"));
  ASSERT_TRUE(joined->IsConstant());
  EXPECT_EQ(Std(joined->GetValue().text), "abCd");
  EXPECT_EQ(joined->GetAddr(), context->GetLiteral(string("abCd")));  // the pooled literal
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FoldingTest, PairsNotFoldedGoToCode) {
  // Not folded: the operator compiles as code, and the type refuses it there.
  Ref<SemBase> lt = CompileBinop(Bool(true), kOpLess, Bool(false));
  EXPECT_FALSE(lt->IsConstant());
  Ref<SemBase> minus = CompileBinop(Str("a"), kOpSubtract, Str("b"));
  EXPECT_FALSE(minus->IsConstant());
  EXPECT_EQ(Errors(), (std::vector<int>{12, 12}));
  // Two strings divided: both fail to become Double, the right one first.
  delegate = RecordingDelegate();
  CompileBinop(Str("a", 1), kOpDivide, Str("b", 2));
  EXPECT_EQ(delegate.codes, (std::vector<int>{2, 2}));
  EXPECT_EQ(delegate.lines, (std::vector<int>{2, 1}));
}

TEST_F(FoldingTest, ConstantValuesReadAtTheirOwnType) {
  EXPECT_EQ(GetLongValue(Dbl(-7.9)), -7);
  EXPECT_EQ(GetLongValue(Dbl(3e9)), INT_MIN);
  EXPECT_EQ(GetLongValue(Sgl(2.75f)), 2);
  EXPECT_EQ(GetLongValue(Color(0x00FF00)), 0xFF00);
  EXPECT_EQ(GetDoubleValue(Int(-3)), -3.0);
  EXPECT_EQ(GetDoubleValue(Sgl(0.5f)), 0.5);
  EXPECT_EQ(GetDoubleValue(Bool(true)), 1.0);
}

TEST_F(FoldingTest, UnaryMinusOfConstants) {
  Ref<SemBase> five = CompileNegation(Int(5));
  ASSERT_TRUE(five->IsConstant());
  EXPECT_EQ(five->GetAddr(), context->GetLiteral(-5L));
  Ref<SemBase> min = CompileNegation(Int(INT_MIN));
  EXPECT_EQ(min->GetValue().GetSInt32(), INT_MIN);
  Ref<SemBase> d = CompileNegation(Dbl(1.5));
  EXPECT_EQ(d->GetType().GetMainType(), DoubleType);
  EXPECT_EQ(d->GetValue().GetDouble(), -1.5);
  Ref<SemBase> zero = CompileNegation(Dbl(0.0));
  EXPECT_TRUE(signbit(zero->GetValue().GetDouble()));
  Ref<SemBase> s = CompileNegation(Sgl(2.5f));
  EXPECT_EQ(s->GetType().GetMainType(), SingleType);
  EXPECT_EQ(s->GetValue().GetSingle(), -2.5f);
  EXPECT_TRUE(Errors().empty());
  for (Ref<SemBase> bad : {Str("s", 3), Bool(true, 3), Color(1, 3)}) {
    delegate = RecordingDelegate();
    Ref<SemBase> r = CompileNegation(bad);
    EXPECT_EQ(delegate.codes, std::vector<int>{12});
    EXPECT_EQ(delegate.lines, std::vector<int>{3});
    EXPECT_TRUE(r->GetType() == bad->GetType());  // typed, without a line
    EXPECT_EQ(Dump(r), "");
  }
}

}  // namespace
