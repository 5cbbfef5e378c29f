#include "runtime/GeneratedCodeRanges.h"

#include <new>
#include <string.h>

#include "runtime/RuntimeExceptionFoundation.h"

namespace {

struct CodeBlock {
  uint8_t const* base;
  uint32_t* ends;
  uint32_t count;
  uint32_t* sites;   // every handler site of the block, ascending
  uint32_t siteCount;
};

// Sorted by base. Blocks come and go with compiled scripts, few at a time; the functions within a
// block, and the sites within a function, are found by binary searches.
CodeBlock* sBlocks;
uint32_t sBlockCount;
uint32_t sBlockCapacity;

// A site packs its offset with the kind: offsets from here on would not fit.
constexpr uint32_t kMaxBlockSize = UINT32_MAX >> kSiteKindBits;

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

// The index of the first value above v in an ascending list.
uint32_t FirstAbove(uint32_t const* values, uint32_t count, uint32_t v) {
  uint32_t low = 0, high = count;
  while (low < high) {
    uint32_t const mid = low + (high - low) / 2;
    if (values[mid] <= v) low = mid + 1;
    else high = mid;
  }
  return low;
}

// The block holding the address in one of its functions, or nil.
CodeBlock const* BlockHolding(uint8_t const* address) {
  uint32_t const above = BlocksAbove(address);
  if (above == 0) return nullptr;
  CodeBlock const& b = sBlocks[above - 1];
  return address < BlockEnd(b) ? &b : nullptr;
}

void ForgetAnswers() { memset(gHandlerAnswers, 0, sizeof gHandlerAnswers); }

uint32_t CodeWord(uint8_t const* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Whether the recorded sites can be searched: ascending, each of a kind, lying in one function and
// holding there the jump and marker its kind writes. A list that disagrees with the code is a fault
// of whoever made it; refusing it keeps the search from resuming where no block is.
bool SitesFit(uint8_t const* base, uint32_t const* ends, uint32_t count, uint32_t const* sites,
              uint32_t siteCount) {
  uint32_t f = 0;
  for (uint32_t i = 0; i < siteCount; ++i) {
    if (i > 0 && sites[i] >> kSiteKindBits <= sites[i - 1] >> kSiteKindBits) return false;
    uint32_t const kind = sites[i] & kSiteKindMask;
    uint32_t const at = sites[i] >> kSiteKindBits;
    if (kind >= kSiteKindCount) return false;
    while (f < count && ends[f] <= at) ++f;
    if (f == count || ends[f] - at < uint32_t(kSiteSizes[kind])) return false;
    if (base[at] != kJumpRel32Opcode ||
        CodeWord(base + at + kHandlerMarkerOffset) != kSiteMarkers[kind])
      return false;
  }
  return true;
}

// The first handler block from the site at index first up to the end of the function holding
// offset, or nil. Blocks of Try statements begun after the offset are not the offset's.
uint8_t const* FirstHandler(CodeBlock const& b, uint32_t first, uint32_t offset) {
  uint32_t const functionEnd = b.ends[FirstAbove(b.ends, b.count, offset)];
  // Sites order as their offsets do, whatever their kinds.
  uint32_t const last = FirstAbove(b.sites, b.siteCount, (functionEnd << kSiteKindBits) - 1);
  int depth = 0;
  for (uint32_t i = first; i < last; ++i) {
    uint32_t const kind = b.sites[i] & kSiteKindMask;
    if (kind == kSiteHandlerBlock) {
      if (depth == 0) return b.base + (b.sites[i] >> kSiteKindBits);
    } else if (kind == kSiteTryBegin) {
      depth++;
    } else if (depth > 0) {
      depth--;
    }
  }
  return nullptr;
}

}  // namespace

GeneratedHandlerAnswer gHandlerAnswers[1u << kHandlerAnswerBits];

bool RegisterGeneratedCode(uint8_t const* base, uint32_t const* ends, uint32_t count,
                           uint32_t const* sites, uint32_t siteCount) {
  if (!base || !ends || count == 0 || ends[0] == 0 || (siteCount && !sites)) return false;
  for (uint32_t i = 1; i < count; ++i)
    if (ends[i] <= ends[i - 1]) return false;
  if (ends[count - 1] > kMaxBlockSize) return false;
  if (!SitesFit(base, ends, count, sites, siteCount)) return false;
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
  uint32_t* kept = siteCount ? new (std::nothrow) uint32_t[siteCount] : nullptr;
  if (!copy || (siteCount && !kept)) {
    delete[] copy;
    delete[] kept;
    return false;
  }
  memcpy(copy, ends, count * sizeof(uint32_t));
  if (siteCount) memcpy(kept, sites, siteCount * sizeof(uint32_t));
  memmove(sBlocks + at + 1, sBlocks + at, (sBlockCount - at) * sizeof(CodeBlock));
  sBlocks[at] = CodeBlock{base, copy, count, kept, siteCount};
  ++sBlockCount;
  ForgetAnswers();
  return true;
}

void UnregisterGeneratedCode(uint8_t const* base) {
  uint32_t const above = BlocksAbove(base);
  if (above == 0 || sBlocks[above - 1].base != base) return;
  uint32_t const at = above - 1;
  ForgetAnswers();
  delete[] sBlocks[at].ends;
  delete[] sBlocks[at].sites;
  memmove(sBlocks + at, sBlocks + at + 1, (sBlockCount - at - 1) * sizeof(CodeBlock));
  if (--sBlockCount == 0) {
    // The last block gone leaves nothing allocated behind, as the leak check expects.
    delete[] sBlocks;
    sBlocks = nullptr;
    sBlockCapacity = 0;
  }
}

uint8_t const* GeneratedFunctionEnd(uint8_t const* address) {
  CodeBlock const* b = BlockHolding(address);
  if (!b) return nullptr;
  return b->base + b->ends[FirstAbove(b->ends, b->count, uint32_t(address - b->base))];
}

__attribute__((noinline)) GeneratedHandlerAnswer const& AnswerGeneratedHandler(
    uint8_t const* address) {
  GeneratedHandlerAnswer answer{address, nullptr, false};
  if (CodeBlock const* b = BlockHolding(address)) {
    answer.generated = true;
    uint32_t const offset = uint32_t(address - b->base);
    uint32_t const first =
        offset == 0 ? 0 : FirstAbove(b->sites, b->siteCount, (offset << kSiteKindBits) - 1);
    // No executed call ends at a resume point (normal flow jumps over its block), so a return word
    // that is one was written there by the walk: the frame is on its way back to that block. The
    // block after the resume point would be the wrong handler. No site lies inside a block, so
    // the block's own site is the last before the address.
    uint32_t const resumed = (offset - kHandlerResumeOffset) << kSiteKindBits | kSiteHandlerBlock;
    if (offset >= uint32_t(kHandlerResumeOffset) && first > 0 && b->sites[first - 1] == resumed)
      answer.block = address - kHandlerResumeOffset;
    else
      answer.block = FirstHandler(*b, first, offset);
  }
  return gHandlerAnswers[HandlerAnswerSlot(address)] = answer;
}
