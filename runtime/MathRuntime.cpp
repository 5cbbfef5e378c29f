#include "runtime/MathRuntime.h"

#include <math.h>
#include <time.h>

// 0 means not seeded yet. Kept for the whole process: a run continues the previous run's sequence.
static int32_t lSeed;

// Park and Miller's minimal standard generator by Schrage's method, so no product leaves 32 bits.
constexpr int32_t kRndMultiplier = 16807;
constexpr int32_t kRndModulus = 0x7FFFFFFF;   // 2^31 - 1
constexpr int32_t kRndQuotient = 127773;      // modulus div multiplier
constexpr int32_t kRndRemainder = 2836;       // modulus mod multiplier
constexpr int kRndWarmUpDraws = 7;            // a clock seed's first values are close together
constexpr int32_t kRndFractionMask = 0xFFFFF;
constexpr double kRndFractionScale = 1048576.0;   // 2^20

int32_t BitwiseAnd(int32_t a, int32_t b) { return a & b; }
int32_t BitwiseOr(int32_t a, int32_t b) { return a | b; }
int32_t BitwiseXor(int32_t a, int32_t b) { return a ^ b; }

double NaN() { return __builtin_nan(""); }

double RuntimeACos(double x) { return x >= -1.0 && x <= 1.0 ? acos(x) : NaN(); }
double RuntimeASin(double x) { return x >= -1.0 && x <= 1.0 ? asin(x) : NaN(); }
double RuntimeATan(double x) { return atan(x); }
double RuntimeATan2(double y, double x) { return atan2(y, x); }
double RuntimeCos(double x) { return cos(x); }
double RuntimeExp(double x) { return exp(x); }
double RuntimeLog(double x) { return log(x); }
double RuntimePow(double x, double y) { return pow(x, y); }
double RuntimeSin(double x) { return sin(x); }
double RuntimeSqrt(double x) { return sqrt(x); }
double RuntimeTan(double x) { return tan(x); }
double RuntimeCeil(double x) { return ceil(x); }
double RuntimeFloor(double x) { return floor(x); }
double RuntimeRound(double x) { return round(x); }

double RuntimeAbs(double x) { return x < 0.0 ? -x : x; }
int32_t RuntimeSign(double x) { return x < 0.0 ? -1 : x > 0.0 ? 1 : 0; }
double RuntimeMax(double a, double b) { return a > b ? a : b; }
double RuntimeMin(double a, double b) { return a < b ? a : b; }

int32_t rndNum() {
  int32_t hi = lSeed / kRndQuotient;
  int32_t lo = lSeed - kRndQuotient * hi;
  int32_t t = kRndMultiplier * lo - kRndRemainder * hi;
  if (t <= 0) t += kRndModulus;
  lSeed = t;
  return lSeed & kRndModulus;
}

double rnd() {
  if (lSeed == 0) {
    int32_t clock = int32_t(time(nullptr) & kRndModulus);
    lSeed = clock != 0 ? clock : 1;
    for (int i = 0; i < kRndWarmUpDraws; i++) rnd();
  }
  return (rndNum() & kRndFractionMask) / kRndFractionScale;
}

double srnd(double seed) {
  double previous = lSeed;
  // Converting a double outside the int32 range is undefined in C++; the x87 conversion the
  // language was made with gives its integer indefinite, 0x80000000, and so does this.
  lSeed = seed > -2147483649.0 && seed < 2147483648.0 ? int32_t(seed) : INT32_MIN;
  return previous;
}
