#ifndef RUNTIME_THREADSTACK_H
#define RUNTIME_THREADSTACK_H

// The calling thread's stack bounds, for the run's stack check and the compile's need. Kept in
// process-wide records, not thread-local ones: a thread-local block of a library loaded at run time
// is allocated by the loader on the thread's first use, and a refusal there ends the process.
// The engine is used from one thread at a time, so the records need no lock.

#include <stdint.h>

#pragma GCC visibility push(hidden)

// The lowest usable address of the calling thread's stack, or 0 when the system does not say.
// The main thread's stack is made real first: the whole range its rlimit allows (at most 64 MB)
// is mapped below it on the first call, so later heap mappings cannot shorten it.
uintptr_t ThreadStackLow();

// The bytes between the caller's frame and the lowest usable address; UINTPTR_MAX when unknown.
uintptr_t ThreadStackLeft();

#pragma GCC visibility pop

#endif
