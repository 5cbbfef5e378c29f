#pragma once

// The mini-linker's PowerPC path. Code for a PowerPC cannot run on the machine the engine runs
// on, so this link does not map it: it lays out and patches the code and the data area for the
// addresses they will have in a PowerPC address space (an emulator's), and hands both back.
//
// Data area: globals, then literal slots (a stringStorage pointer each) and pointer slots (a
// function descriptor {entry, data base} for the module's functions, the table's value for any
// other name) in order of first reference; every word big-endian. Under the TOC linkage r2 is the
// data area's address; a self-relative prologue computes it.
//
// Calls to names outside the module go through a stub "%__glink." + name that loads the name's
// slot and calls through the descriptor found there: the table's values are descriptor addresses.
// A name the table lacks gets the table's kUnboundRoutineKey row. Under the self-relative linkage
// a function pointer is a code address: for a name outside the module, the address of its stub.

#include "codegen/CGPPC.h"
#include "codegen/codestorage.h"
#include "codegen/minilinker.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"
#include "foundation/string.h"

#include <stdint.h>

constexpr unsigned kPPCStubSize = 24;

struct PPCLinkedCode {
  PPCLinkedCode() : data(nullptr), dataSize(0) {}
  ~PPCLinkedCode() { delete[] data; }
  PPCLinkedCode(const PPCLinkedCode&) = delete;
  PPCLinkedCode& operator=(const PPCLinkedCode&) = delete;

  Ref<FunctionBlock> code;  // big-endian words; the entry "% main" at offset 0
  char* data;               // the data area's bytes, big-endian
  unsigned long dataSize;
  SimpleVector<string> literals;  // held, so the storage pointers in the slots stay valid
  StringMap<unsigned int> functionOffsets;  // stubs included, under "%__glink." + name
  StringMap<unsigned long> globalOffsets;   // link name -> offset in the data area
};

// Links the module (PowerPC family) for code at codeAddress and data at dataAddress. False, with
// nothing runnable, when the module is not PowerPC, memory runs out, an offset does not fit the
// 16-bit field that addresses it, or a name must go to the unbound row and the table has none.
bool LinkPowerPC(Ref<CodeModule> module, RuntimeFunctionTable* table, uint32_t codeAddress,
                 uint32_t dataAddress, PPCLinkedCode* out);
