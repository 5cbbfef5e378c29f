#include "runtime/RuntimeStringFoundation.h"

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

stringStorage* RuntimeAddString(stringStorage* left, stringStorage* right) {
  string a(left), b(right);
  string sum = a + b;
  return sum.Length() > 0 ? sum.ExtractStringStorage() : nullptr;
}
