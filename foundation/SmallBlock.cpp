#include "foundation/SmallBlock.h"

#include <stdlib.h>

#include "foundation/utility.h"

void* SmallBlockAllocate(size_t size) { return OSalloclen(static_cast<int>(size), kMemFullDefault); }

void* SmallBlockAllocateOrAbort(size_t size) {
  void* p = SmallBlockAllocate(size);
  if (!p) abort();
  return p;
}

void SmallBlockRelease(void* p, size_t size) { OSfreelen(static_cast<char*>(p), static_cast<int>(size)); }
