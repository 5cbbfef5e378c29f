#include "tests/support/RefusingHeap.h"

#include <stddef.h>

#include <new>

#include "foundation/Refusal.h"

bool gRefuseArmed = false;
long gRequestsSeen = 0;
long gRefuseAt = 0;
long gRefuseRun = 1;

static bool Refuse() {
  if (!gRefuseArmed) return false;
  ++gRequestsSeen;
  return gRefuseAt > 0 && gRequestsSeen >= gRefuseAt && gRequestsSeen < gRefuseAt + gRefuseRun;
}

// By their link names (32-bit size_t: the 'j' in them).
extern "C" {
void* __real_malloc(size_t n);
void* __wrap_malloc(size_t n) { return Refuse() ? nullptr : __real_malloc(n); }
void* __real__Z18SmallBlockAllocatej(size_t n);
// The pool refuses only when its heap request is refused, which tells the refusal hook: so does this.
void* __wrap__Z18SmallBlockAllocatej(size_t n) {
  if (!Refuse()) return __real__Z18SmallBlockAllocatej(n);
  NoteRefusal();
  return nullptr;
}
void* __real__ZnwjRKSt9nothrow_t(size_t n, std::nothrow_t const& tag);
void* __wrap__ZnwjRKSt9nothrow_t(size_t n, std::nothrow_t const& tag) {
  return Refuse() ? nullptr : __real__ZnwjRKSt9nothrow_t(n, tag);
}
void* __real__ZnajRKSt9nothrow_t(size_t n, std::nothrow_t const& tag);
void* __wrap__ZnajRKSt9nothrow_t(size_t n, std::nothrow_t const& tag) {
  return Refuse() ? nullptr : __real__ZnajRKSt9nothrow_t(n, tag);
}
}
