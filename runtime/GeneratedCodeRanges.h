#ifndef RUNTIME_GENERATEDCODERANGES_H
#define RUNTIME_GENERATEDCODERANGES_H

// Where the linked generated functions lie, and where their handler blocks and Try markers are, as
// the code generator recorded them. The handler search inside generated code uses these instead of
// reading bytes: the epilogue pairs and marker words it would look for occur in ordinary operands
// too (push 1041; an address, which moves with every run, holding C9 C3 or E9).

#include <stdint.h>

#include "runtime/HandlerSites.h"

// Internal to the runtime's library; said at the declarations so that the handler search calls
// them directly, without loading the GOT pointer first.
#pragma GCC visibility push(hidden)

// One linked block of code at base: function i spans [ends[i - 1], ends[i]) from base (the first
// from 0), ends ascending. sites are the block's handler sites (below) as the code generator
// recorded them while it wrote them, ascending; the search inside the block stops at these and at
// nothing else. Both lists are copied; the code must be final and stay unchanged while it is
// registered. False (nothing registered) when memory runs out, a list is malformed (no function,
// ends or sites not ascending, a site of no kind, a site whose block or marker does not lie in one
// function or whose bytes there are not its jump and marker), the block is too large for a site to
// hold its offset, or it overlaps one already registered.
bool RegisterGeneratedCode(uint8_t const* base, uint32_t const* ends, uint32_t count,
                           uint32_t const* sites, uint32_t siteCount);
// Forgets the block registered at base; nothing when there is none.
void UnregisterGeneratedCode(uint8_t const* base);

// The end of the registered function holding the address, or nil when no registered function does.
uint8_t const* GeneratedFunctionEnd(uint8_t const* address);

// A handler site (HandlerSites.h): the first byte of a handler block or Try marker that the code
// generator wrote (its jump, whose word 5 bytes on is the marker). Stored as offset from the
// block's base * 4 + kind.
constexpr uint32_t kSiteKindBits = 2;
constexpr uint32_t kSiteKindMask = (1u << kSiteKindBits) - 1;
static_assert(kSiteKindCount <= 1u << kSiteKindBits, "a site's kind fits beside its offset");

// The handler search's answer for a return address, kept for the last addresses asked about, since
// a raise walks the same few return addresses again and again (each catch-all on the way re-raises
// from the same call). Registering or forgetting a block empties it; an empty entry, at address
// nil, reads as "not registered", which nil never is. Public only so that the search's fast path
// inlines into the frame walk.
struct GeneratedHandlerAnswer {
  uint8_t const* address;
  uint8_t const* block;   // the handler block to resume at, or nil when the function has none
  bool generated;         // false: no registered function holds the address
};
constexpr uint32_t kHandlerAnswerBits = 8;   // room for far more return addresses than a walk meets
extern GeneratedHandlerAnswer gHandlerAnswers[1u << kHandlerAnswerBits];

// The search of the sites from the address, its answer stored; out of line, as it runs once for
// each return address. A handler block's resume point answers that block: a frame whose return
// word is one is on its way back to it.
GeneratedHandlerAnswer const& AnswerGeneratedHandler(uint8_t const* address);

inline uint32_t HandlerAnswerSlot(uint8_t const* address) {
  // Return addresses lie a few bytes apart; the multiplication spreads them over every slot.
  return (uint32_t(reinterpret_cast<uintptr_t>(address)) * 0x9E3779B1u) >>
         (32 - kHandlerAnswerBits);
}

inline GeneratedHandlerAnswer const& GeneratedHandler(uint8_t const* address) {
  GeneratedHandlerAnswer const& a = gHandlerAnswers[HandlerAnswerSlot(address)];
  if (__builtin_expect(a.address == address, 1)) return a;
  return AnswerGeneratedHandler(address);
}

#pragma GCC visibility pop

#endif
