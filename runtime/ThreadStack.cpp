#include "runtime/ThreadStack.h"

#include <pthread.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The deepest main-thread stack a run is given: the rlimit, but no more than this, since the
// range is taken from the address space for good.
constexpr uintptr_t kMaxMainStackDepth = 64 * 1024 * 1024;

// The main thread's stack grows on demand into a range that is only free, not reserved: once the
// heap has filled the rest of a 32-bit address space, mmap places blocks there, and a deep
// recursion then faults on the heap's pages above the check's limit (inside malloc, typically)
// instead of raising StackOverflowException. So the range the check allows is mapped outright,
// directly below the stack's lowest page, before the first run; no later mapping can take it.
// Returns the range's low end, or 0 when it could not be mapped.
uintptr_t ReserveMainStack() {
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  FILE* maps = fopen("/proc/self/maps", "re");
  if (!maps) return 0;
  // The stack's mapping and the end of the mapping below it.
  uintptr_t stackLow = 0, stackHigh = 0, below = 0;
  char line[512];
  while (fgets(line, sizeof line, maps)) {
    unsigned long from, to;
    if (sscanf(line, "%lx-%lx", &from, &to) != 2) continue;
    if (from <= here && here < to) {
      stackLow = from;
      stackHigh = to;
      break;
    }
    below = to;
  }
  fclose(maps);
  if (!stackHigh) return 0;

  uintptr_t depth = kMaxMainStackDepth;
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < depth)
    depth = static_cast<uintptr_t>(limit.rlim_cur);
  uintptr_t low = stackHigh > depth ? stackHigh - depth : 0;
  if (low < below) low = below;  // taken before the first run: what is left is the stack's
  long page = sysconf(_SC_PAGESIZE);
  low = (low + static_cast<uintptr_t>(page) - 1) & ~static_cast<uintptr_t>(page - 1);
  if (low >= stackLow) return low;  // the stack already reaches that deep
  void* want = reinterpret_cast<void*>(low);
  void* got = mmap(want, stackLow - low, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
  if (got == want) return low;
  // Another thread mapped inside the range meanwhile (or the kernel placed the block elsewhere):
  // the bounds the C library reports are the best left.
  if (got != MAP_FAILED) munmap(got, stackLow - low);
  return 0;
}

bool IsMainThread() { return syscall(SYS_gettid) == getpid(); }

// The bounds the C library reports; false when it cannot say (it may need memory to answer).
bool LibraryStackBounds(uintptr_t* low, uintptr_t* high) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
  void* base = nullptr;
  size_t size = 0;
  int rc = pthread_attr_getstack(&attr, &base, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0 || !base) return false;
  *low = reinterpret_cast<uintptr_t>(base);
  *high = *low + size;
  return true;
}

uintptr_t sMainLow = 0;  // 0: not known yet

// The last other thread asked about. A thread is known again by its handle and a frame inside the
// stack it had: a new thread whose handle is an old one's lies on a stack of its own.
pthread_t sOtherThread;
uintptr_t sOtherLow = 0, sOtherHigh = 0;

}  // namespace

uintptr_t ThreadStackLow() {
  if (IsMainThread()) {
    if (sMainLow) return sMainLow;
    uintptr_t high = 0;
    if ((sMainLow = ReserveMainStack()) == 0) LibraryStackBounds(&sMainLow, &high);
    return sMainLow;  // asked again next time while unknown: a refusal may have been the cause
  }
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (sOtherLow && pthread_equal(sOtherThread, pthread_self()) && sOtherLow <= here && here < sOtherHigh)
    return sOtherLow;
  uintptr_t low = 0, high = 0;
  if (!LibraryStackBounds(&low, &high)) return 0;
  sOtherThread = pthread_self();
  sOtherLow = low;
  sOtherHigh = high;
  return low;
}

uintptr_t ThreadStackLeft() {
  uintptr_t low = ThreadStackLow();
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (!low) return UINTPTR_MAX;
  return here > low ? here - low : 0;
}
