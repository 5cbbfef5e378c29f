#ifndef RUNTIME_MATHRUNTIME_H
#define RUNTIME_MATHRUNTIME_H

// The numeric built-ins: bitwise operations, the C library's elementary functions with the
// language's domain rules, sign, absolute value, minimum and maximum, and the seeded generator.
// Doubles travel on the stack and come back on the x87 stack, integers come back in EAX.

#include <stdint.h>

#include "runtime/RuntimeExport.h"

VQ_RUNTIME_EXPORT int32_t BitwiseAnd(int32_t a, int32_t b);
VQ_RUNTIME_EXPORT int32_t BitwiseOr(int32_t a, int32_t b);
VQ_RUNTIME_EXPORT int32_t BitwiseXor(int32_t a, int32_t b);

VQ_RUNTIME_EXPORT double RuntimeACos(double x);   // NaN outside -1 .. 1
VQ_RUNTIME_EXPORT double RuntimeASin(double x);   // NaN outside -1 .. 1
VQ_RUNTIME_EXPORT double RuntimeATan(double x);
VQ_RUNTIME_EXPORT double RuntimeATan2(double y, double x);
VQ_RUNTIME_EXPORT double RuntimeCos(double x);
VQ_RUNTIME_EXPORT double RuntimeExp(double x);
VQ_RUNTIME_EXPORT double RuntimeLog(double x);
VQ_RUNTIME_EXPORT double RuntimePow(double x, double y);
VQ_RUNTIME_EXPORT double RuntimeSin(double x);
VQ_RUNTIME_EXPORT double RuntimeSqrt(double x);
VQ_RUNTIME_EXPORT double RuntimeTan(double x);
VQ_RUNTIME_EXPORT double RuntimeCeil(double x);
VQ_RUNTIME_EXPORT double RuntimeFloor(double x);
VQ_RUNTIME_EXPORT double RuntimeRound(double x);   // halves away from zero

// Plain IEEE comparisons, not fabs/fmax: -0.0 and NaN pass through as the comparisons decide.
VQ_RUNTIME_EXPORT double RuntimeAbs(double x);
VQ_RUNTIME_EXPORT int32_t RuntimeSign(double x);
VQ_RUNTIME_EXPORT double RuntimeMax(double a, double b);
VQ_RUNTIME_EXPORT double RuntimeMin(double a, double b);

// Multiples of 2^-20 in [0, 1); the first draw with no seed seeds from the clock.
VQ_RUNTIME_EXPORT double rnd();
// Sets the seed (truncated; out of range or NaN gives 0x80000000), returns the previous one.
VQ_RUNTIME_EXPORT double srnd(double seed);

// One step of the minimal standard generator; the new seed.
int32_t rndNum();
double NaN();

#endif
