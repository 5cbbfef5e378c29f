#include "runtime/RuntimeStringFoundation.h"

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
  if (left->encoding == right->encoding)
    return NewJoinedStorage(left->CString(), la, right->CString(), lb, left->encoding);
  string a(left), b(right);
  string sum = a + b;
  return sum.Length() > 0 ? sum.ExtractStringStorage() : nullptr;
}
