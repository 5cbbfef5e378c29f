#ifndef RUNTIME_RUNTIMEARRAYFOUNDATION_P_H
#define RUNTIME_RUNTIMEARRAYFOUNDATION_P_H

// Inside the runtime and its tests only.

#include <stdint.h>

// Test switch: the n-th array allocation from now (records, buffers, bound lists) fails as if
// memory ran out; 1 is the next one, 0 turns the switch off.
void FailArrayAllocation(int32_t n);

#endif
