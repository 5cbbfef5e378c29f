// Program text compiled for target 0 by the whole compiler, linked for the harness and run under
// qemu-ppc under both linkages and both far flags. The harness binds every runtime routine to one
// that returns 0, so the programs keep to what needs no runtime: globals, arithmetic, loops and
// calls between their own functions.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PPCHarness.h"
#include "codegen/compiler.h"
#include "compiler/model/Intrinsics.h"

namespace {

// One global to check after the run. Integers are held as double too, which represents every
// 32-bit integer exactly; isDouble decides whether 8 or 4 bytes are read.
struct Value {
  const char* global;
  bool isDouble;
  double expected;
};

struct ProgramRow {
  const char* what;
  const char* text;
  std::vector<Value> values;
};

const ProgramRow kPrograms[] = {
    {"a function's result into a global",
     "Dim g As Integer\n"
     "Function Twice(x As Integer) As Integer\n"
     "  Return x * 2\n"
     "End Function\n"
     "g = Twice(21)\n",
     {{"g", false, 42}}},
    {"constants around the 16-bit immediate",
     "Dim a, b, c, d As Integer\n"
     "a = 32767\nb = 32768\nc = -32768\nd = -32767\n",
     {{"a", false, 32767}, {"b", false, 32768}, {"c", false, -32768}, {"d", false, -32767}}},
    {"division and modulo keep the dividend's sign and never trap",
     "Dim a, b, z, q, r, q0, r0 As Integer\n"
     "a = -7\nb = 2\nz = 0\n"
     "q = a \\ b\nr = a Mod b\nq0 = a \\ z\nr0 = a Mod z\n",
     {{"q", false, -3}, {"r", false, -1}, {"q0", false, 0}, {"r0", false, -7}}},
    {"a For loop",
     "Dim i, total As Integer\n"
     "For i = 1 To 4\n"
     "  total = total + i\n"
     "Next\n",
     {{"total", false, 10}}},
    {"functions calling each other with Double and Integer arguments",
     "Dim r As Double\n"
     "Function Scale(x As Double, n As Integer) As Double\n"
     "  Return x * n\n"
     "End Function\n"
     "Function Twice(x As Double) As Double\n"
     "  Return Scale(x, 2)\n"
     "End Function\n"
     "r = Twice(1.25)\n",
     {{"r", true, 2.5}}},
};

struct Config {
  const char* name;
  int linkage;
  bool far;
};

const Config kConfigs[] = {{"toc", kPPCLinkageTOC, false},
                           {"toc far", kPPCLinkageTOC, true},
                           {"self-relative", kPPCLinkageSelfRelative, false},
                           {"self-relative far", kPPCLinkageSelfRelative, true}};

// Each program is compiled, linked and run afresh for each configuration, so no state passes from
// one run to the next.
TEST(PPCText, ProgramsRunUnderEveryConfiguration) {
  REQUIRE_POWERPC_TOOLS();
  for (const ProgramRow& row : kPrograms) {
    for (const Config& config : kConfigs) {
      SCOPED_TRACE(std::string(row.what) + ", " + config.name);
      Compiler compiler;
      compiler.linkNames = IntrinsicFunctionNames();
      compiler.target = kTargetPowerPC;
      compiler.ppcOptions.linkage = config.linkage;
      compiler.ppcOptions.farFunctionPointers = compiler.ppcOptions.farStrings = config.far;
      // Traceback tables go with the far flag, so they are tried both on and off without more
      // configurations.
      compiler.ppcOptions.tracebackTables = config.far;
      Ref<CodeModule> module = compiler.Compile(row.text);
      ASSERT_TRUE(module);
      EXPECT_EQ(module->GetFamily(), CodeModule::kPowerPCFamily);
      RuntimeFunctionTable table;
      FillHarnessTable(table);
      PPCLinkedCode linked;
      // These must be the addresses at which RunUnderQemu places the sections, because linking
      // fixes absolute addresses in the code and data.
      ASSERT_TRUE(LinkPowerPC(module, &table, kHarnessCodeAddress, kHarnessDataAddress, &linked));
      std::vector<uint8_t> data;
      std::string log;
      // Must stop on failure: only a true result promises that data holds the whole area, and the
      // reads below index it without a check.
      ASSERT_TRUE(RunUnderQemu(linked, data, log)) << log;
      for (const Value& v : row.values) {
        unsigned long off = 0;
        ASSERT_TRUE(linked.globalOffsets.GetEntry(string(v.global), off)) << v.global;
        if (v.isDouble) {
          // The high word comes first in memory. For 2.5 the words are 0x40040000 and 0, joined to
          // 0x4004000000000000, and memcpy then moves the bits into a double without converting
          // the value.
          uint64_t u = uint64_t(Big32(&data[off])) << 32 | Big32(&data[off + 4]);
          double d;
          memcpy(&d, &u, 8);
          EXPECT_EQ(d, v.expected) << v.global;
        } else {
          EXPECT_EQ(int32_t(Big32(&data[off])), int32_t(v.expected)) << v.global;
        }
      }
    }
  }
}

}  // namespace
