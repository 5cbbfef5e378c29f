// Calls a plug-in method through its record the way a host does: the instance, then one 32-bit
// word per declared argument, pushed by the platform's C calling convention; the answer is EAX.
#pragma once

#include <stdint.h>

#include <vector>

namespace kontakto_facts {

// The widest declaration of the class has five arguments.
constexpr size_t kMaxArguments = 5;

inline uint32_t CallThroughRecord(void* routine, void* self, const std::vector<uint32_t>& w) {
  typedef uint32_t (*F0)(void*);
  typedef uint32_t (*F1)(void*, uint32_t);
  typedef uint32_t (*F2)(void*, uint32_t, uint32_t);
  typedef uint32_t (*F3)(void*, uint32_t, uint32_t, uint32_t);
  typedef uint32_t (*F4)(void*, uint32_t, uint32_t, uint32_t, uint32_t);
  typedef uint32_t (*F5)(void*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  switch (w.size()) {
    case 0: return reinterpret_cast<F0>(routine)(self);
    case 1: return reinterpret_cast<F1>(routine)(self, w[0]);
    case 2: return reinterpret_cast<F2>(routine)(self, w[0], w[1]);
    case 3: return reinterpret_cast<F3>(routine)(self, w[0], w[1], w[2]);
    case 4: return reinterpret_cast<F4>(routine)(self, w[0], w[1], w[2], w[3]);
    case 5: return reinterpret_cast<F5>(routine)(self, w[0], w[1], w[2], w[3], w[4]);
  }
  return 0xDEADBEEF;  // never a neutral answer, so a caller's check fails
}

}  // namespace kontakto_facts
