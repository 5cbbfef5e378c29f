// Bitwise and math routines, and the seeded generator.

#include <gtest/gtest.h>
#include <math.h>

#include "runtime/MathRuntime.h"

namespace {

// Checks the math routines against tables of expected results, then the random generator against
// known states. The table tests call the routines while their case arrays are built, so the loops
// below only compare, and a failure is reported under the case's text. The generator tests work
// through srnd, which returns the state it replaces: srnd(0) therefore serves as the way to read
// the state, at the price of overwriting it.
constexpr double kPi = 3.14159265358979323846;

// Same value, with -0.0 and +0.0 told apart and every NaN equal.
void ExpectSameDouble(double actual, double expected, char const* what) {
  // NaN compares unequal even to itself, so it has to be settled before the equality check, which
  // would fail on two NaNs.
  if (isnan(expected)) {
    EXPECT_TRUE(isnan(actual)) << what << " gave " << actual;
    return;
  }
  // Exact comparison without a tolerance: results such as kPi / 4 must match to the last bit.
  EXPECT_EQ(actual, expected) << what;
  // -0.0 == 0.0 holds, so only the sign bit can tell them apart.
  EXPECT_EQ(signbit(actual), signbit(expected)) << what << ": sign of zero";
}

TEST(MathRuntime, DoubleFunctionsFollowTheLanguagesRules) {
  double const nan = NaN();
  // Max and Min give their second argument whenever the comparison fails, on a NaN as on equal
  // zeros, so swapping arguments changes the result: Max(NaN, 1) is 1, Max(1, NaN) is NaN.
  struct Case {
    char const* what;
    double actual, expected;
  } const cases[] = {
      {"ACos(1.5)", RuntimeACos(1.5), nan},
      {"ACos(-1)", RuntimeACos(-1), kPi},
      {"ACos(NaN)", RuntimeACos(nan), nan},
      {"ASin(-1.0000001)", RuntimeASin(-1.0000001), nan},
      {"ASin(1)", RuntimeASin(1), kPi / 2},
      {"ATan(1)", RuntimeATan(1), kPi / 4},
      {"ATan2(1, 0): the ordinate first", RuntimeATan2(1, 0), kPi / 2},
      {"ATan2(0, -1)", RuntimeATan2(0, -1), kPi},
      {"Cos(0)", RuntimeCos(0), 1},
      {"Sin(0)", RuntimeSin(0), 0},
      {"Tan(0)", RuntimeTan(0), 0},
      {"Exp(0)", RuntimeExp(0), 1},
      {"Log(1)", RuntimeLog(1), 0},
      {"Log(-1)", RuntimeLog(-1), nan},
      {"Sqrt(16)", RuntimeSqrt(16), 4},
      {"Sqrt(-1)", RuntimeSqrt(-1), nan},
      {"Pow(2, 10)", RuntimePow(2, 10), 1024},
      {"Pow(4, 0.5)", RuntimePow(4, 0.5), 2},
      {"Ceil(-1.5)", RuntimeCeil(-1.5), -1},
      {"Floor(-1.5)", RuntimeFloor(-1.5), -2},
      {"Round(2.5)", RuntimeRound(2.5), 3},
      {"Round(-2.5)", RuntimeRound(-2.5), -3},
      {"Round(2.4)", RuntimeRound(2.4), 2},
      {"Abs(-2)", RuntimeAbs(-2), 2},
      {"Abs(-0.0) keeps the sign", RuntimeAbs(-0.0), -0.0},
      {"Abs(NaN)", RuntimeAbs(nan), nan},
      {"Max(NaN, 1)", RuntimeMax(nan, 1), 1},
      {"Max(1, NaN)", RuntimeMax(1, nan), nan},
      {"Max(0.0, -0.0) is the second", RuntimeMax(0.0, -0.0), -0.0},
      {"Max(3, 2)", RuntimeMax(3, 2), 3},
      {"Min(NaN, 1)", RuntimeMin(nan, 1), 1},
      {"Min(1, NaN)", RuntimeMin(1, nan), nan},
      {"Min(-0.0, 0.0) is the second", RuntimeMin(-0.0, 0.0), 0.0},
      {"Min(2, 3)", RuntimeMin(2, 3), 2},
  };
  for (Case const& k : cases) ExpectSameDouble(k.actual, k.expected, k.what);
}

TEST(MathRuntime, SignAndBitwise) {
  struct Case {
    char const* what;
    int32_t actual, expected;
  } const cases[] = {
      {"Sign(-0.0)", RuntimeSign(-0.0), 0},
      {"Sign(0.0)", RuntimeSign(0.0), 0},
      {"Sign(NaN)", RuntimeSign(NaN()), 0},
      {"Sign(-1e-300)", RuntimeSign(-1e-300), -1},
      {"Sign(7)", RuntimeSign(7), 1},
      {"BitwiseXor(-1, 5)", BitwiseXor(-1, 5), -6},
      {"BitwiseAnd(12, 10)", BitwiseAnd(12, 10), 8},
      {"BitwiseOr(12, 10)", BitwiseOr(12, 10), 14},
      {"BitwiseAnd(-1, 0x80000000)", BitwiseAnd(-1, INT32_MIN), INT32_MIN},
  };
  for (Case const& k : cases) EXPECT_EQ(k.actual, k.expected) << k.what;
}

// The generator's state is process-wide: each test sets the seed it needs.
TEST(MathRuntime, SeedOneGivesTheMinimalStandardSequence) {
  srnd(1);
  // A draw is the low 20 bits of the new state over 2^20. The second state is 16807 * 16807 =
  // 282475249, and 282475249 - 269 * 1048576 = 408305.
  EXPECT_EQ(rnd(), 16807 / 1048576.0);
  EXPECT_EQ(rnd(), 408305 / 1048576.0);
  EXPECT_EQ(srnd(1), 282475249.0);
  // Counts on rndNum advancing the state by exactly one step per call.
  for (int i = 0; i < 10000; i++) rndNum();
  EXPECT_EQ(srnd(0), 1043618065.0);
}

TEST(MathRuntime, SeedIsTruncatedAndOutOfRangeGivesTheIntegerIndefinite) {
  struct Case {
    double seed, stored;
  } const cases[] = {
      {12.9, 12},
      {-3.7, -3},
      {2147483647.9, 2147483647},
      {-2147483648.9, -2147483648.0},
      {2147483648.0, -2147483648.0},
      {-1e10, -2147483648.0},
      {NaN(), -2147483648.0},
  };
  for (Case const& k : cases) {
    // No draw may come between the two srnd calls, or the second would return a stepped state
    // instead of the stored seed.
    srnd(k.seed);
    EXPECT_EQ(srnd(0), k.stored) << "seed " << k.seed;
  }
}

TEST(MathRuntime, DrawsAreMultiplesOfTwoToTheMinusTwentyBelowOne) {
  // From the clock, from a negative seed and from the integer indefinite.
  for (double seed : {0.0, -3.0, -2147483648.0, 2147483647.0}) {
    srnd(seed);
    for (int i = 0; i < 1000; i++) {
      double r = rnd();
      ASSERT_GE(r, 0.0) << "seed " << seed;
      ASSERT_LT(r, 1.0) << "seed " << seed;
      // Scaling by a power of two is exact, so a fraction left here comes from the draw itself.
      ASSERT_EQ(r * 1048576.0, floor(r * 1048576.0)) << "seed " << seed;
    }
    EXPECT_NE(srnd(0), 0.0) << "the generator never steps to the unseeded state";
  }
}

TEST(MathRuntime, SameSeedSameSequence) {
  srnd(20251229);
  double first[5];
  for (double& r : first) r = rnd();
  srnd(20251229);
  for (double r : first) EXPECT_EQ(rnd(), r);
}

}  // namespace
