// The runtime routines that generated code calls by number: three-address code names a routine by
// its slot, and the back end emits a call to that slot's link name.
#ifndef VQ_COMPILER_MODEL_INTRINSICS_H
#define VQ_COMPILER_MODEL_INTRINSICS_H

#include "compiler/model/InterRep.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"

enum IntrinsicNumber {
#define INTRINSIC(number, name, linkName, raises) kIntrinsic_##name = number,
#include "compiler/model/intrinsics.def"
#undef INTRINSIC
};

// Slots 0 to 56; slots 0 and 44 have no routine.
constexpr int kIntrinsicCount = 57;

// The 57 link names by number, built on the first call; every call returns the same vector. While
// the heap refuses to make it, it is Refused() (and so is every copy of it), and the next call
// tries again.
SimpleVector<string>& IntrinsicFunctionNames();

// The process-wide Integer operand of number n (0 to 56), made on first use and never destroyed.
// It is not the literal pool's operand of the same value.
TacAddr const* IntrinsicTacAddr(long n);

// Whether routine n can raise a script exception. Nothing in the system asks.
bool IntrinsicFunctionRaisesExceptions(int n);

// The runtime function table's row for every name it does not bind, and the link name of every
// Declare'd routine: a plain cdecl routine that ignores its arguments and raises RuntimeException.
// No link name spells it, so no script can call it by name. Like every routine behind a stub it
// must return normally (not noreturn, not cold): the frame walk reads the generated caller's return
// address that the stub left in place.
constexpr char kUnboundRoutineKey[] = "%__unbound";

#endif
