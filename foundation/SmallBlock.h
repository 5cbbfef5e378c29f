#ifndef FOUNDATION_SMALLBLOCK_H
#define FOUNDATION_SMALLBLOCK_H

// A base for records made and freed by the hundred thousand (a compile's semantic values, code
// lines, operands, handles and map entries): their new and delete go to the small-block pool
// (OSalloclen), a free-list pop or push instead of a heap call, and records made one after the
// other lie side by side. The base is empty and adds no byte. The system itself uses the nothrow
// new; the plain one (tests use it) ends the process when memory runs out, as the heap's would with
// exceptions off. Delete hands the pool the size of the record's own class: a record
// deleted through a base pointer needs a virtual destructor, as it would with the heap.
// Declares no more than it needs: headers that must not see utility.h (the host's) include it.

#include <stddef.h>

#include <new>

#include "foundation/Refusal.h"

void* SmallBlockAllocate(size_t size);        // null when memory runs out
void* SmallBlockAllocateOrAbort(size_t size);  // never null
// A block from the refusal reserve: while a refusal hook listens (a compile), the records asked for
// after the heap refused come from a static reserve, so that the work between the refusal and the
// check that ends it (a statement's grammar actions) has its records; null once it is used up, or
// when no hook listens. Its blocks go back through SmallBlockRelease like any other.
void* SmallBlockFromReserve(size_t size);
void SmallBlockRelease(void* p, size_t size);  // size as allocated; null is ignored

class SmallBlockObject {
 public:
  static void* operator new(size_t size, const std::nothrow_t&) noexcept {
    // A refusal was told by the pool's heap request.
    void* p = SmallBlockAllocate(size);
    return p ? p : SmallBlockFromReserve(size);
  }
  static void* operator new(size_t size) { return SmallBlockAllocateOrAbort(size); }
  static void operator delete(void* p, size_t size) noexcept { SmallBlockRelease(p, size); }
};

#endif
