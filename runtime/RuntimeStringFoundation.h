#ifndef RUNTIME_RUNTIMESTRINGFOUNDATION_H
#define RUNTIME_RUNTIMESTRINGFOUNDATION_H

// A script String at run time is a stringStorage pointer, nil being the empty string; every held
// non-nil value owns one reference. Arguments are borrowed, results carry one reference.

#include "foundation/string.h"
#include "runtime/RuntimeExport.h"

VQ_RUNTIME_EXPORT void RuntimeLockString(stringStorage* s);
VQ_RUNTIME_EXPORT void RuntimeUnlockString(stringStorage* s);
VQ_RUNTIME_EXPORT void RuntimeLockUnlockStrings(stringStorage* newValue, stringStorage* oldValue);
// The String + operator: nil for an empty result; an empty side gives the other side's storage.
VQ_RUNTIME_EXPORT stringStorage* RuntimeAddString(stringStorage* left, stringStorage* right);

#endif
