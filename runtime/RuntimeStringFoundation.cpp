#include "runtime/RuntimeStringFoundation.h"

#include "foundation/TextEncodingUtil.h"
#include "runtime/RuntimeExceptionFoundation.h"

// Compiled code calls the lock routines around every String assignment, parameter and
// temporary: each is a nil test and a count, and only the last unlock leaves for the free.

void RuntimeLockString(stringStorage* s) {
  if (s) s->AddReference();
}

void RuntimeUnlockString(stringStorage* s) {
  if (s) s->RemoveReference();
}

void RuntimeLockUnlockStrings(stringStorage* newValue, stringStorage* oldValue) {
  // Unlocking first could free the storage that is being stored again.
  if (newValue == oldValue) return;
  if (newValue) newValue->AddReference();
  if (oldValue) oldValue->RemoveReference();
}

namespace {

// Two non-empty texts always join into a non-empty one: nil means the sum could not be made
// (longer than the foundation's kMaxTextLength, which NewJoinedStorage enforces, or memory
// refused), which a script must hear rather than read as "". The raise is the last act: the
// caller returns into the handler.
__attribute__((noinline)) stringStorage* RaiseForLostSum() {
  RaiseOutOfMemoryException();
  return nullptr;
}

}  // namespace

stringStorage* RuntimeAddString(stringStorage* left, stringStorage* right) {
  long const la = stringStorage::LengthOf(left), lb = stringStorage::LengthOf(right);
  // Scripts build text by appending to an empty string: the other side is the sum.
  if (la == 0 || lb == 0) {
    stringStorage* sum = la == 0 ? right : left;
    if (stringStorage::LengthOf(sum) == 0) return nullptr;
    sum->AddReference();
    return sum;
  }
  // One new storage, the two texts copied straight into it: this runs once per "+" of a loop.
  unsigned long joined;
  if (JoinsUnconverted(left->encoding, right->encoding, &joined)) {
    stringStorage* sum = NewJoinedStorage(left->CString(), la, right->CString(), lb, joined);
    return sum ? sum : RaiseForLostSum();
  }
  // One side is converted to a common encoding; a side that cannot be converted keeps its bytes.
  string a(left), b(right);
  unsigned long common = ConvertToSameEncoding(&a, &b);
  stringStorage* sum = NewJoinedStorage(a.CString(), a.Length(), b.CString(), b.Length(), common);
  return sum ? sum : RaiseForLostSum();
}
