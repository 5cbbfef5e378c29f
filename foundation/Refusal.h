#ifndef FOUNDATION_REFUSAL_H
#define FOUNDATION_REFUSAL_H

// Where a heap request the foundation's entry points saw refused is told: the pools' heap request,
// the containers' growth and the records' nothrow new. A caller still learns of a refusal from the
// result it gets; the hook is for whoever must know that some request was lost at all (a compile,
// which then fails with error 93). The hook runs inside the allocation: it may take notes and give memory
// back, never allocate or call out. Each copy of the foundation in a process has its own hook.
// Self-contained (no header of the foundation): SimpleVector.h includes it.

#include <stddef.h>

#include <new>

typedef void (*RefusalHook)();

__attribute__((visibility("hidden"))) inline RefusalHook gRefusalHook = nullptr;

// Installs hook (null for none) and returns the one it replaces, for the installer to restore.
inline RefusalHook SetRefusalHook(RefusalHook hook) {
  RefusalHook before = gRefusalHook;
  gRefusalHook = hook;
  return before;
}

inline void NoteRefusal() {
  if (gRefusalHook) gRefusalHook();
}

// A nothrow new whose refusal the hook hears of, for records that are not small blocks (those
// come through the pool, which tells it itself).
template <class T, class... A>
T* NewNoted(A&&... args) {
  T* p = new (std::nothrow) T(static_cast<A&&>(args)...);
  if (!p) NoteRefusal();
  return p;
}

// The same for a nothrow new the class alone may make (a protected constructor):
// Noted(new (std::nothrow) T).
template <class T>
T* Noted(T* p) {
  if (!p) NoteRefusal();
  return p;
}

template <class T>
T* NewNotedArray(size_t n) {
  T* p = new (std::nothrow) T[n];
  if (!p) NoteRefusal();
  return p;
}

#endif
