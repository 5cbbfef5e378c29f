#include "runtime/GeneratedCodeRanges.h"

#include <new>
#include <string.h>

namespace {

struct CodeBlock {
  uint8_t const* base;
  uint32_t* ends;
  uint32_t count;
};

// Sorted by base. Blocks come and go with compiled scripts, few at a time; the functions within a
// block are found by a binary search of its ends.
CodeBlock* sBlocks;
uint32_t sBlockCount;
uint32_t sBlockCapacity;

// The index of the first block whose base lies above the address.
uint32_t BlocksAbove(uint8_t const* address) {
  uint32_t low = 0, high = sBlockCount;
  while (low < high) {
    uint32_t const mid = low + (high - low) / 2;
    if (sBlocks[mid].base <= address) low = mid + 1;
    else high = mid;
  }
  return low;
}

uint8_t const* BlockEnd(CodeBlock const& b) { return b.base + b.ends[b.count - 1]; }

}  // namespace

bool RegisterGeneratedCode(uint8_t const* base, uint32_t const* ends, uint32_t count) {
  if (!base || !ends || count == 0 || ends[0] == 0) return false;
  for (uint32_t i = 1; i < count; ++i)
    if (ends[i] <= ends[i - 1]) return false;
  uint8_t const* const end = base + ends[count - 1];
  uint32_t const at = BlocksAbove(base);
  if (at > 0 && BlockEnd(sBlocks[at - 1]) > base) return false;
  if (at < sBlockCount && sBlocks[at].base < end) return false;

  if (sBlockCount == sBlockCapacity) {
    uint32_t const capacity = sBlockCapacity ? sBlockCapacity * 2 : 8;
    CodeBlock* grown = new (std::nothrow) CodeBlock[capacity];
    if (!grown) return false;
    if (sBlockCount) memcpy(grown, sBlocks, sBlockCount * sizeof(CodeBlock));
    delete[] sBlocks;
    sBlocks = grown;
    sBlockCapacity = capacity;
  }
  uint32_t* copy = new (std::nothrow) uint32_t[count];
  if (!copy) return false;
  memcpy(copy, ends, count * sizeof(uint32_t));
  memmove(sBlocks + at + 1, sBlocks + at, (sBlockCount - at) * sizeof(CodeBlock));
  sBlocks[at] = CodeBlock{base, copy, count};
  ++sBlockCount;
  return true;
}

void UnregisterGeneratedCode(uint8_t const* base) {
  uint32_t const above = BlocksAbove(base);
  if (above == 0 || sBlocks[above - 1].base != base) return;
  uint32_t const at = above - 1;
  delete[] sBlocks[at].ends;
  memmove(sBlocks + at, sBlocks + at + 1, (sBlockCount - at - 1) * sizeof(CodeBlock));
  if (--sBlockCount == 0) {
    // The last block gone leaves nothing allocated behind, as the leak check expects.
    delete[] sBlocks;
    sBlocks = nullptr;
    sBlockCapacity = 0;
  }
}

uint8_t const* GeneratedFunctionEnd(uint8_t const* address) {
  uint32_t const above = BlocksAbove(address);
  if (above == 0) return nullptr;
  CodeBlock const& b = sBlocks[above - 1];
  if (address >= BlockEnd(b)) return nullptr;
  uint32_t const offset = uint32_t(address - b.base);
  // The first function end above the offset.
  uint32_t low = 0, high = b.count;
  while (low < high) {
    uint32_t const mid = low + (high - low) / 2;
    if (b.ends[mid] <= offset) low = mid + 1;
    else high = mid;
  }
  return b.base + b.ends[low];
}
