#ifndef RUNTIME_GENERATEDCODERANGES_H
#define RUNTIME_GENERATEDCODERANGES_H

// Where the linked generated functions lie. The handler search uses it to end the scan of a
// generated function at that function's end: the epilogue-looking byte pairs that end the scan of
// other code can occur inside generated code too, in the bytes of an address it holds (a global,
// a literal), which move with every run.

#include <stdint.h>

// One linked block of code at base: function i spans [ends[i - 1], ends[i]) from base (the first
// from 0), ends ascending. The list is copied. False (nothing registered) when memory runs out,
// the list is empty or not ascending, or the block overlaps one already registered.
bool RegisterGeneratedCode(uint8_t const* base, uint32_t const* ends, uint32_t count);
// Forgets the block registered at base; nothing when there is none.
void UnregisterGeneratedCode(uint8_t const* base);

// The end of the registered function holding the address, or nil when no registered function does.
uint8_t const* GeneratedFunctionEnd(uint8_t const* address);

#endif
