#include "compiler/model/Intrinsics.h"

#include <new>

static TacAddr* sIntrinsicAddrPtrs[kIntrinsicCount];

SimpleVector<string>& IntrinsicFunctionNames() {
  static SimpleVector<string> sNames(kIntrinsicCount);
  static bool sFilled = false;
  if (!sFilled) {
    sFilled = true;
#define INTRINSIC(number, name, linkName, raises) sNames[number] = string(linkName);
#include "compiler/model/intrinsics.def"
#undef INTRINSIC
  }
  return sNames;
}

TacAddr const* IntrinsicTacAddr(long n) {
  if (!sIntrinsicAddrPtrs[n]) sIntrinsicAddrPtrs[n] = new (std::nothrow) ConstAddr(n);
  return sIntrinsicAddrPtrs[n];
}

bool IntrinsicFunctionRaisesExceptions(int n) {
  static SimpleVector<bool> sFlags(kIntrinsicCount);
  static bool sFilled = false;
  if (!sFilled) {
    sFilled = true;
    // Slots without a decided flag (the empty ones, 9 and 15) read as false.
    for (int i = 0; i < kIntrinsicCount; ++i) sFlags[i] = false;
    constexpr bool yes = true, no = false, unset = false;
    (void)yes, (void)no, (void)unset;
#define INTRINSIC(number, name, linkName, raises) sFlags[number] = raises;
#include "compiler/model/intrinsics.def"
#undef INTRINSIC
  }
  return sFlags[n];
}
