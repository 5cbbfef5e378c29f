#include "codegen/ExecutableMemory.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

ExecutableMemory::ExecutableMemory() : mAddress(nullptr), mSize(0), mExecutable(false) {}

ExecutableMemory::~ExecutableMemory() { Release(); }

void ExecutableMemory::Release() {
  if (mAddress) munmap(mAddress, mSize);
  mAddress = nullptr;
  mSize = 0;
  mExecutable = false;
}

bool ExecutableMemory::Reserve(unsigned long size) {
  Release();
  if (size == 0) return false;
  unsigned long page = (unsigned long)sysconf(_SC_PAGESIZE);
  if (size > ~0UL - page) return false;
  unsigned long rounded = (size + page - 1) / page * page;
  void* p = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  mAddress = static_cast<char*>(p);
  mSize = rounded;
  return true;
}

bool ExecutableMemory::MakeExecutable() {
  if (!mAddress) return false;
  if (mExecutable) return true;
  if (mprotect(mAddress, mSize, PROT_READ | PROT_EXEC) != 0) {
    Release();
    return false;
  }
  // x86 keeps instruction fetch coherent with data writes; the call is a no-op there and keeps the
  // routine right on targets that are not.
  __builtin___clear_cache(mAddress, mAddress + mSize);
  mExecutable = true;
  return true;
}

bool ExecutableMemory::Load(void const* code, unsigned long count) {
  if (!Reserve(count)) return false;
  memcpy(mAddress, code, count);
  return MakeExecutable();
}
