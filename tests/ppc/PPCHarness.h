#pragma once

// Runs linked PowerPC code under qemu-ppc: the code and data area become sections of a small
// static 32-bit PowerPC Linux program, placed at the addresses they were linked for. The
// program's entry aligns the stack, builds a frame with a back chain of 0 and a 24-byte linkage
// area plus 40 bytes, loads r2 with the data base (the TOC linkage's contract; a self-relative
// prologue computes its own), calls the code's first word, then writes the data area to stdout.
// Every runtime name is bound to one descriptor {entry, 0} whose routine returns 0.

#include <cstdint>
#include <string>
#include <vector>

#include "codegen/PPCLink.h"

constexpr uint32_t kHarnessCodeAddress = 0x20000000;
constexpr uint32_t kHarnessDescriptorAddress = 0x20700000;
constexpr uint32_t kHarnessDataAddress = 0x20800000;

// Names the tools missing from the path, empty when all are there.
std::string MissingPowerPCTools();

// Skips the test when tools are missing, but fails under CI=true.
#define REQUIRE_POWERPC_TOOLS()                                                          \
  do {                                                                                   \
    std::string missing_ = MissingPowerPCTools();                                        \
    if (!missing_.empty()) {                                                             \
      const char* ci_ = getenv("CI");                                                    \
      if (ci_ && std::string(ci_) == "true") FAIL() << "missing under CI: " << missing_; \
      GTEST_SKIP() << "not installed: " << missing_                                      \
                   << " (binutils-powerpc-linux-gnu, qemu-user)";                        \
    }                                                                                    \
  } while (0)

// A table binding kUnboundRoutineKey to the harness's descriptor.
void FillHarnessTable(RuntimeFunctionTable& table);

// Assembles, links and runs; true with the data area's final bytes, else false with the log.
bool RunUnderQemu(const PPCLinkedCode& linked, std::vector<uint8_t>& data, std::string& log);

// objdump's disassembly of the words, one "mnemonic operands" per line; empty when it fails.
std::vector<std::string> Disassemble(const uint8_t* words, unsigned length);

inline uint32_t Big32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
