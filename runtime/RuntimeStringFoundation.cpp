#include "runtime/RuntimeStringFoundation.h"

#include <string.h>

void RuntimeLockString(stringStorage* s) {
  if (s) s->AddReference();
}

void RuntimeUnlockString(stringStorage* s) {
  if (s) s->RemoveReference();
}

void RuntimeLockUnlockStrings(stringStorage* newValue, stringStorage* oldValue) {
  // Unlocking first could free the storage that is being stored again.
  if (newValue == oldValue) return;
  RuntimeLockString(newValue);
  RuntimeUnlockString(oldValue);
}

namespace {

// Below it two lengths add up without overflow and far under the string's own limit, which the
// general road checks for longer texts.
constexpr long kDirectJoinLength = 1L << 29;

}  // namespace

stringStorage* RuntimeAddString(stringStorage* left, stringStorage* right) {
  long la = stringStorage::LengthOf(left), lb = stringStorage::LengthOf(right);
  // Scripts build text by appending to an empty string: the other side is the sum.
  if (la == 0 || lb == 0) {
    stringStorage* sum = la == 0 ? right : left;
    if (stringStorage::LengthOf(sum) == 0) return nullptr;
    sum->AddReference();
    return sum;
  }
  if (left->encoding == right->encoding && la < kDirectJoinLength && lb < kDirectJoinLength) {
    // One new storage and no holders of the operands: this runs once per "+" of every loop.
    string sum;
    sum.ConstructFromBuffer(nullptr, static_cast<int>(la + lb));
    stringStorage* s = sum.Storage();
    if (!s) return nullptr;
    memcpy(s->CString(), left->CString(), la);
    memcpy(s->CString() + la, right->CString(), lb);
    s->encoding = left->encoding;
    return sum.ExtractStringStorage();
  }
  string a(left), b(right);
  string sum = a + b;
  return sum.Length() > 0 ? sum.ExtractStringStorage() : nullptr;
}
