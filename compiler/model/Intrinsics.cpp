#include "compiler/model/Intrinsics.h"

#include <new>

static TacAddr* sIntrinsicAddrPtrs[kIntrinsicCount];

// What IntrinsicFunctionNames gives while the heap refuses: a list that says it was refused.
static SimpleVector<string>& RefusedNames() {
  static SimpleVector<string> sRefused;
  sRefused.MarkRefused();
  return sRefused;
}

SimpleVector<string>& IntrinsicFunctionNames() {
  static SimpleVector<string> sNames;
  static bool sFilled = false;
  if (!sFilled) {
    // Made apart and kept only whole: a name the heap refused would bind its intrinsic to the
    // unbound raiser without a word.
    SimpleVector<string> names(kIntrinsicCount);
    bool whole = !names.Refused();
#define INTRINSIC(number, name, linkName, raises) \
    if (whole) whole = TextFrom(linkName, names[number]);
#include "compiler/model/intrinsics.def"
#undef INTRINSIC
    if (!whole) return RefusedNames();
    sNames.swap(names);
    sFilled = true;
  }
  return sNames;
}

TacAddr const* IntrinsicTacAddr(long n) {
  if (!sIntrinsicAddrPtrs[n]) sIntrinsicAddrPtrs[n] = NewNoted<ConstAddr>(n);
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
