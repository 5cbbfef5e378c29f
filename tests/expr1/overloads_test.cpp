// Overload choice: legality per candidate with its refusal code, the pairwise elimination that
// prefers a candidate needing no conversion, and ambiguity.
#include "compiler/expressions/FunctionCalls.h"
#include "tests/expr1/expr_fixture.h"

namespace {

IRDataType T(SimpleDataType t) { return IRDataType(t); }
IRDataType Obj(const char* cls) { return IRDataType(string(cls)); }

// Candidates are built as declarations with a chosen parameter type and put into groups in a
// chosen order. That order is part of what is tested, because the elimination compares the first
// two legal candidates before it looks at a third.
class OverloadTest : public ExprTest {
 protected:
  // Every call binds a fresh vector, so groups share declarations but not their list. Methods are
  // kept in the order given, duplicates included; a failed push_back fails the test without
  // stopping it.
  MethodCandidates Group(std::vector<FunctionDeclaration*> methods) {
    MethodCandidates group;
    group.BindNewObject(new SimpleVector<FunctionDeclaration*>);
    for (FunctionDeclaration* m : methods) EXPECT_TRUE(group->push_back(m));
    return group;
  }
  // The result is Integer, so under ValueRequired a refusal of such a candidate comes from its
  // arguments and not from the use of its result.
  FunctionDeclaration* F(const char* name, IRDataType param) {
    return Method(name, T(IntegerType), {P(param)});
  }
};

// Selection goes by the number of conversions: a Single argument costs 1 for Integer and 1 for
// Double, so neither wins and the code is 24. The same declaration listed twice is no ambiguity.
// Code 9 may stay behind after a successful choice, as with {fd, fs} and an Integer, so a caller
// has to test the returned pointer and not the code.
TEST_F(OverloadTest, PreferTheCandidateWithoutConversions) {
  FunctionDeclaration* fi = F("f%i%i", T(IntegerType));
  FunctionDeclaration* fd = F("f%i%d", T(DoubleType));
  FunctionDeclaration* fs = F("f%i%s", T(StringType));
  AddClass("SomeClass");
  FunctionDeclaration* fo = F("f%i%o<SomeClass>", Obj("SomeClass"));
  struct Row {
    const char* what;
    std::vector<FunctionDeclaration*> candidates;
    Ref<SemBase> arg;
    FunctionDeclaration* chosen;
    int error;
  } rows[] = {
      {"Integer picks f(Integer)", {fi, fd}, Local("i", T(IntegerType)), fi, 0},
      {"Double picks f(Double)", {fi, fd}, Local("d", T(DoubleType)), fd, 0},
      {"Single needs a conversion for both", {fi, fd}, Local("g", T(SingleType)), nullptr, 24},
      {"only f(Double) is legal; the refusal is noted", {fd, fs}, Local("i", T(IntegerType)), fd, 9},
      {"one legal candidate, converted", {fs, fd}, Local("g", T(SingleType)), fd, 9},
      {"Nil fits the object at cost 0", {fi, fo}, Nil(), fo, 9},
      {"the same declaration twice", {fd, fd}, Local("i", T(IntegerType)), fd, 0},
      {"nothing fits", {fi, fd}, Local("s", T(StringType)), nullptr, 9},
  };
  for (Row const& r : rows) {
    CompileErrorCode error = kNoCompileError;
    EXPECT_EQ(SelectAppropriateVariant(Group(r.candidates), r.arg, ValueRequired, &error), r.chosen) << r.what;
    EXPECT_EQ(error, r.error) << r.what;
  }
  EXPECT_TRUE(Errors().empty());  // with a pointer nothing is reported
}

// For an Integer argument the costs are a = 0, b = 1 and c = 1. The group {a, b, c} yields a,
// while {b, c, a} ties 1 against 1 before the 0 of a is seen.
TEST_F(OverloadTest, FrontRunnersAreComparedFirst) {
  FunctionDeclaration* a = F("a", T(IntegerType));
  FunctionDeclaration* b = F("b", T(DoubleType));
  FunctionDeclaration* c = F("c", T(SingleType));
  Ref<SemBase> i = Local("i", T(IntegerType));
  // A needs none: it beats B, then C.
  EXPECT_EQ(SelectAppropriateVariant(Group({a, b, c}), i, ValueRequired, nullptr), a);
  // B and C both need one: ambiguous, though A (needing none) comes third.
  CompileErrorCode error = kNoCompileError;
  EXPECT_EQ(SelectAppropriateVariant(Group({b, c, a}), i, ValueRequired, &error), nullptr);
  EXPECT_EQ(error, kErrAmbiguous);
  // Without a pointer: 24 at the current line, and the last of those left.
  SetCurrentLineForTest(12);
  // The same group that gave nullptr with an error pointer now gives a declaration: the ambiguity
  // is reported to the delegate and the choice goes on.
  EXPECT_EQ(SelectAppropriateVariant(Group({b, c, a}), i, ValueRequired, nullptr), a);
  EXPECT_EQ(Errors(), std::vector<int>{24});
  EXPECT_EQ(delegate.lines, std::vector<int>{12});
  // Without a pointer nothing fitting reports nothing.
  delegate = RecordingDelegate();
  // The null result is the caller's sole sign of failure here, so the caller has to report it.
  EXPECT_EQ(SelectAppropriateVariant(Group({a}), Local("s", T(StringType)), ValueRequired, nullptr), nullptr);
  EXPECT_TRUE(Errors().empty());
}

// The first half asks about one candidate at a time; the second half runs whole groups to see
// which refusal survives in the error variable. A single argument is passed bare, several come as
// a list, and a null Ref means no arguments.
TEST_F(OverloadTest, RefusalCodes) {
  FunctionDeclaration* sub = Method("s", T(NullType), {P(T(IntegerType))});
  FunctionDeclaration* fn = F("f", T(IntegerType));
  FunctionDeclaration* two = Method("t", T(IntegerType), {P(T(IntegerType)), P(T(IntegerType))});
  // The first argument fills the Integer parameter and the rest go to the ParamArray: of three
  // arguments, two land in the array. With no argument the Integer parameter is still unfilled,
  // hence too few.
  FunctionDeclaration* pa = Method("p", T(IntegerType), {P(T(IntegerType)), ParamArray(T(IntegerType))});
  Ref<SemBase> one = Int(1);
  Ref<SemBase> three = List({Int(1), Int(2), Int(3)});
  EXPECT_EQ(IsLegalMethodVariant(sub, one, ValueRequired), kErrSubAsValue);
  EXPECT_EQ(IsLegalMethodVariant(fn, one, NoValue), kErrResultDropped);
  EXPECT_EQ(IsLegalMethodVariant(sub, one, ValueOptional), kNoCompileError);
  EXPECT_EQ(IsLegalMethodVariant(fn, one, ValueOptional), kNoCompileError);
  EXPECT_EQ(IsLegalMethodVariant(two, one, ValueRequired), kErrTooFewArguments);
  EXPECT_EQ(IsLegalMethodVariant(fn, three, ValueRequired), kErrTooManyArguments);
  EXPECT_EQ(IsLegalMethodVariant(fn, Str("x"), ValueRequired), kErrNoMatchingVariant);
  EXPECT_EQ(IsLegalMethodVariant(pa, three, ValueRequired), kNoCompileError);  // never 6
  EXPECT_EQ(IsLegalMethodVariant(pa, List({Int(1), Str("x")}), ValueRequired), kErrNoMatchingVariant);
  EXPECT_EQ(IsLegalMethodVariant(pa, Ref<SemBase>(), ValueRequired), kErrTooFewArguments);

  // The error rule: an argument-related refusal replaces a result-use one; the first of a kind stays.
  struct Row {
    // The code already in the error variable before the call, since the parameter is read as well
    // as written.
    int start;
    std::vector<FunctionDeclaration*> candidates;
    Ref<SemBase> args;
    FunctionResultMode mode;
    int error;
  } rows[] = {
      {11, {sub}, one, ValueRequired, 67},
      {11, {fn}, one, NoValue, 31},
      {0, {sub, two}, one, ValueRequired, 7},
      {11, {two, sub}, one, ValueRequired, 7},
      {11, {fn, two}, three, ValueRequired, 6},
      {11, {sub, fn}, Str("x"), ValueRequired, 9},
      {11, {fn, sub}, Str("x"), ValueRequired, 9},
      {24, {fn}, Str("x"), ValueRequired, 24},
  };
  // From 11, {sub} gives 67, as a starting 11 yields even to a result-use refusal. In {sub, two}
  // the 67 is replaced by 7, and in {two, sub} the 7 stays. A starting 24 is kept although the
  // argument does not fit.
  for (Row const& r : rows) {
    CompileErrorCode error = static_cast<CompileErrorCode>(r.start);
    EXPECT_EQ(SelectAppropriateVariant(Group(r.candidates), r.args, r.mode, &error), nullptr);
    EXPECT_EQ(error, r.error);
  }
}

// The argument list grows between the checks, so the counts build up: 1 fits Integer (0), 2
// becomes Double (1), 3.0 fits the ParamArray (still 1), 4 becomes Double (2). Parameters without
// an argument cost nothing.
TEST_F(OverloadTest, ConversionCounts) {
  FunctionDeclaration* m = Method("m", T(NullType), {P(T(IntegerType)), Optional(T(DoubleType), 1), ParamArray(T(DoubleType))});
  FunctionDeclaration* r = Method("r", T(NullType), {P(T(IntegerType).AsReference())});
  SimpleVector<Ref<SemBase> > args;
  EXPECT_TRUE(args.push_back(Int(1)));
  EXPECT_EQ(CountCallConversions(m, args), 0);
  EXPECT_TRUE(args.push_back(Int(2)));  // to Double
  EXPECT_EQ(CountCallConversions(m, args), 1);
  EXPECT_TRUE(args.push_back(Dbl(3)));
  EXPECT_TRUE(args.push_back(Int(4)));  // to Double in the ParamArray
  EXPECT_EQ(CountCallConversions(m, args), 2);
  SimpleVector<Ref<SemBase> > byRef;
  EXPECT_TRUE(byRef.push_back(Local("i", T(IntegerType))));
  // Passing an Integer variable to a ByRef Integer does not count as a conversion.
  EXPECT_EQ(CountCallConversions(r, byRef), 0);
  // The Optional parameter and the ParamArray both count as having a default.
  EXPECT_EQ(CountParameterDefaults(m), 2);
  // An optional parameter before a ParamArray with nothing left fits.
  EXPECT_EQ(IsLegalMethodVariant(m, Int(1), ValueOptional), kNoCompileError);
}

}  // namespace
