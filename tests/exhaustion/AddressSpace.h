// Filling a 32-bit process's address space cheaply, from inside a run: blocks without access cost
// no memory, only addresses. And running one script in a child process on its main thread.
#pragma once

#include <stddef.h>
#include <sys/mman.h>

namespace exhaustion {

constexpr size_t kPage = 4096;
constexpr int kMaxBlocks = 4096;

struct Block {
  void* at;
  size_t size;
};
inline Block sBlocks[kMaxBlocks];  // no heap for the records: the heap is what runs out
inline int sBlockCount = 0;

// Takes every free page, then gives back the first blocks (the largest, from the top of the
// mapping area, far from the stack) until `leave` bytes are free again.
inline void FillAddressSpace(size_t leave) {
  sBlockCount = 0;
  for (size_t size = size_t(1) << 30; size >= kPage; size /= 2) {
    while (sBlockCount < kMaxBlocks) {
      void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (p == MAP_FAILED) break;
      sBlocks[sBlockCount++] = {p, size};
    }
  }
  size_t given = 0;
  for (int i = 0; i < sBlockCount && given < leave; ++i) {
    size_t part = sBlocks[i].size < leave - given ? sBlocks[i].size : leave - given;
    munmap(sBlocks[i].at, part);
    sBlocks[i].at = static_cast<char*>(sBlocks[i].at) + part;
    sBlocks[i].size -= part;
    given += part;
  }
}

inline void FreeAddressSpace() {
  for (int i = 0; i < sBlockCount; ++i)
    if (sBlocks[i].size) munmap(sBlocks[i].at, sBlocks[i].size);
  sBlockCount = 0;
}

}  // namespace exhaustion
