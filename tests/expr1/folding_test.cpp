// Folding of constant operands: wrap-around, division and modulo edges, truncation, strings that
// compare ignoring case, and unary minus of constants.
#include <limits.h>
#include <math.h>

#include "compiler/expressions/Expressions.h"
#include "tests/expr1/expr_fixture.h"

namespace {

class FoldingTest : public ExprTest {};

enum Kind { kInt, kDbl, kBool };

// One row of a folding table. The operands are built through the context, so rows must be made
// inside a test body. The expected value is held as a double for every kind: an integer is cast
// back, and for kBool any nonzero value means True.
struct Fold {
  const char* what;
  Ref<SemBase> left;
  BinaryOperatorCode op;
  Ref<SemBase> right;
  Kind kind;
  double value;
};

// Checks that a result is a constant that carries no code, then its type and value. A failed
// ASSERT leaves only this function, so the caller's loop still goes on to the next row; the row's
// text in the message tells which one failed.
void ExpectFolded(Fold const& f, Ref<SemBase> r) {
  ASSERT_TRUE(r) << f.what;
  ASSERT_TRUE(r->IsConstant()) << f.what;
  EXPECT_FALSE(r->Code()) << f.what;
  IRValue v = r->GetValue();
  switch (f.kind) {
    case kInt:
      EXPECT_EQ(r->GetType().GetMainType(), IntegerType) << f.what;
      // A double holds every 32-bit integer exactly, so the cast back loses nothing, even for
      // INT_MIN and INT_MAX.
      EXPECT_EQ(v.GetSInt32(), static_cast<int32_t>(f.value)) << f.what;
      break;
    case kDbl:
      EXPECT_EQ(r->GetType().GetMainType(), DoubleType) << f.what;
      // Compared without tolerance. Infinity can be expected this way, but NaN can't, because it
      // is unequal to itself.
      EXPECT_EQ(v.GetDouble(), f.value) << f.what;
      break;
    case kBool:
      // Compares operands by address: a folded comparison must give the shared True or False
      // operand, not a new literal of equal value.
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
  // Division by zero is folded silently; no row may report an error.
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FoldingTest, FloatingPairs) {
  // NaN makes =, < and >= all false and only <> true, so a fold can't derive >= by negating <.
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
  // "abc" < "ABC" is False because the two count as equal once case is ignored. The non-ASCII
  // UTF-8 pair shares its first byte and differs in the second, and must not be taken for a case
  // variant.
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
  // Joining keeps the case of both sides, unlike comparing.
  Ref<SemBase> joined = CompileBinop(Str("ab"), kOpAdd, Str("Cd"));
  ASSERT_TRUE(joined->IsConstant());
  EXPECT_EQ(Std(joined->GetValue().text), "abCd");
  EXPECT_EQ(joined->GetAddr(), context->GetLiteral(string("abCd")));  // the pooled literal
  EXPECT_TRUE(Errors().empty());
}

// A left-deep chain, as the grammar folds a + b + c: each fold takes the one before as its left.
Ref<SemBase> FoldChain(std::vector<Ref<SemBase> > const& terms) {
  // Needs at least one term; a single term comes back as it is, without a fold.
  Ref<SemBase> chain = terms[0];
  for (size_t i = 1; i < terms.size(); ++i) chain = CompileBinop(chain, kOpAdd, terms[i]);
  return chain;
}

TEST_F(FoldingTest, AStringChainPoolsOnlyItsFinalText) {
  const char* pieces[] = {"ab", "", "c", "de"};
  std::vector<Ref<SemBase> > terms;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    terms.push_back(Str(pieces[i % 4]));
    expected += pieces[i % 4];
  }
  // Counted after the terms are made, so the literals of the pieces are already included and only
  // what folding adds can change the number. The 2000 terms are 500 rounds of five characters, a
  // final text of 2500.
  uint32_t before = context->CountOwnedOperands();
  Ref<SemBase> chain = FoldChain(terms);
  ASSERT_TRUE(chain->IsConstant());
  EXPECT_EQ(chain->GetType(), IRDataType(StringType));
  EXPECT_EQ(Std(chain->GetValue().text), expected);
  // Asking for the address pools the final text, and GetLiteral then finds that same operand, so
  // the two calls together add one literal.
  EXPECT_EQ(chain->GetAddr(), context->GetLiteral(string(expected.c_str())));
  // The partial texts were never pooled: one new literal, the final one.
  EXPECT_EQ(context->CountOwnedOperands(), before + 1);
  EXPECT_TRUE(Errors().empty());
}

// A fold's value taken again as the left of two further folds, read before and after them: every
// value keeps its own text, whichever fold extended the text they share.
TEST_F(FoldingTest, AFoldTakenTwiceKeepsEveryText) {
  Ref<SemBase> ab = CompileBinop(Str("a"), kOpAdd, Str("b"));
  // Here and in the next line ab is extended twice. If both folds appended to one shared buffer
  // without a check, aby would read "abxy" or abx would lose its x.
  Ref<SemBase> abx = CompileBinop(ab, kOpAdd, Str("x"));
  Ref<SemBase> aby = CompileBinop(ab, kOpAdd, Str("y"));
  Ref<SemBase> abxz = CompileBinop(abx, kOpAdd, Str("z"));
  EXPECT_EQ(Std(aby->GetValue().text), "aby");
  EXPECT_EQ(Std(ab->GetValue().text), "ab");
  Ref<SemBase> abw = CompileBinop(ab, kOpAdd, Str("w"));  // after ab became a literal
  EXPECT_EQ(Std(abxz->GetValue().text), "abxz");
  EXPECT_EQ(Std(abx->GetValue().text), "abx");
  EXPECT_EQ(Std(abw->GetValue().text), "abw");
  // Two chains as operands of one +, and a copy of a value that is still being extended.
  Ref<SemBase> copy = abxz->Clone();
  Ref<SemBase> both = CompileBinop(abxz, kOpAdd, CompileBinop(Str("1"), kOpAdd, Str("2")));
  Ref<SemBase> longer = CompileBinop(both, kOpAdd, Str("3"));
  EXPECT_EQ(Std(longer->GetValue().text), "abxz123");
  EXPECT_EQ(Std(both->GetValue().text), "abxz12");
  EXPECT_EQ(Std(copy->GetValue().text), "abxz");
  // The copy and the original must agree on one pooled operand, even though the original was
  // extended after the copy was taken.
  EXPECT_EQ(copy->GetAddr(), abxz->GetAddr());
  // A value joined with itself, which takes its own bytes as the piece.
  Ref<SemBase> twice = CompileBinop(longer, kOpAdd, longer);
  // The text doubles twice, from 7 characters to 14 to 28. Appending a buffer to itself must
  // survive that buffer moving or growing while it is read.
  EXPECT_EQ(Std(CompileBinop(twice, kOpAdd, twice)->GetValue().text), "abxz123abxz123abxz123abxz123");
  EXPECT_TRUE(Errors().empty());
}

// Each fold gives the text and the encoding that the run-time join of the same two texts gives,
// also where that join converts one side.
TEST_F(FoldingTest, AStringChainJoinsEncodingsAsTheRunTimeJoin) {
  string latin1;
  // The length is passed explicitly and the label set afterwards, so the bytes stay as given and
  // are only marked as Latin-1.
  latin1.ConstructFromBuffer("\xE9t\xE9", 3);
  latin1.SetEncoding(kEncodingISOLatin1);
  string unknown("??");
  unknown.SetEncoding(kEncodingUnknown);
  Ref<SemBase> latin = SemValue::New(context->GetLiteral(latin1), nullptr);
  Ref<SemBase> odd = SemValue::New(context->GetLiteral(unknown), nullptr);
  struct Row {
    const char* what;
    std::vector<Ref<SemBase> > terms;
  } const rows[] = {
      {"ASCII then UTF-8", {Str("a"), Utf8("\xC3\xA9"), Str("b")}},
      {"UTF-8 then ASCII", {Utf8("\xC3\xA9"), Str("a"), Str("b")}},
      {"Latin-1 then UTF-8", {latin, Utf8("\xC3\xA9"), Str("b")}},
      {"UTF-8 then Latin-1", {Utf8("\xC3\xA9"), latin, Str("b"), latin}},
      {"an unknown encoding", {Str("a"), odd, Utf8("\xC3\xA9")}},
      {"empty pieces", {Str(""), Utf8("x"), Str(""), Str("")}},
  };
  for (Row const& row : rows) {
    // The expectation is built with the run-time string's own +, from left to right as FoldChain
    // does. The order matters, since the encoding of each partial text decides how the next piece
    // is joined.
    string expected = row.terms[0]->GetValue().text;
    for (size_t i = 1; i < row.terms.size(); ++i) expected = expected + row.terms[i]->GetValue().text;
    IRValue folded = FoldChain(row.terms)->GetValue();
    EXPECT_EQ(Std(folded.text), Std(expected)) << row.what;
    // Checked apart from the bytes: the same bytes under another encoding label would be a
    // different text.
    EXPECT_EQ(folded.text.Encoding(), expected.Encoding()) << row.what;
  }
}

TEST_F(FoldingTest, PairsNotFoldedGoToCode) {
  // Not folded: the operator compiles as code, and the type refuses it there.
  Ref<SemBase> lt = CompileBinop(Bool(true), kOpLess, Bool(false));
  EXPECT_FALSE(lt->IsConstant());
  Ref<SemBase> minus = CompileBinop(Str("a"), kOpSubtract, Str("b"));
  EXPECT_FALSE(minus->IsConstant());
  // One error for each of the two operators. The results above are not constants, which shows that
  // neither pair was folded.
  EXPECT_EQ(Errors(), (std::vector<int>{12, 12}));
  // Two strings divided: both fail to become Double, the right one first.
  delegate = RecordingDelegate();
  CompileBinop(Str("a", 1), kOpDivide, Str("b", 2));
  EXPECT_EQ(delegate.codes, (std::vector<int>{2, 2}));
  EXPECT_EQ(delegate.lines, (std::vector<int>{2, 1}));
}

// Reading as an integer truncates toward zero, so -7.9 gives -7, and 3e9 lies above 2147483647 and
// gives INT_MIN, as in the folds. A color reads as its plain number, and True reads as 1.0.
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
  // The negation of INT_MIN does not fit in 32 bits and wraps back to INT_MIN.
  Ref<SemBase> min = CompileNegation(Int(INT_MIN));
  EXPECT_EQ(min->GetValue().GetSInt32(), INT_MIN);
  Ref<SemBase> d = CompileNegation(Dbl(1.5));
  EXPECT_EQ(d->GetType().GetMainType(), DoubleType);
  EXPECT_EQ(d->GetValue().GetDouble(), -1.5);
  // 0.0 and -0.0 compare equal, so only the sign bit shows the difference. Folding the minus as 0
  // - x would give +0.0 and fail here.
  Ref<SemBase> zero = CompileNegation(Dbl(0.0));
  EXPECT_TRUE(signbit(zero->GetValue().GetDouble()));
  Ref<SemBase> s = CompileNegation(Sgl(2.5f));
  // A negated Single stays Single, whereas adding two Singles folds to Double.
  EXPECT_EQ(s->GetType().GetMainType(), SingleType);
  EXPECT_EQ(s->GetValue().GetSingle(), -2.5f);
  EXPECT_TRUE(Errors().empty());
  for (Ref<SemBase> bad : {Str("s", 3), Bool(true, 3), Color(1, 3)}) {
    // Assigning over the member clears the recorded errors in place; the context keeps pointing at
    // the same delegate.
    delegate = RecordingDelegate();
    Ref<SemBase> r = CompileNegation(bad);
    EXPECT_EQ(delegate.codes, std::vector<int>{12});
    EXPECT_EQ(delegate.lines, std::vector<int>{3});
    EXPECT_TRUE(r->GetType() == bad->GetType());  // typed, without a line
    EXPECT_EQ(Dump(r), "");
  }
}

}  // namespace
