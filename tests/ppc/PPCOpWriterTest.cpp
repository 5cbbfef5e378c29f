// Encoder rows: each call and the word powerpc-linux-gnu-as gives for the same instruction (the
// mnemonic column), plus the buffer writer's limits.

#include "codegen/PPCOpWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Catches words at ppc_Write32, the hook the mnemonic methods write through, so an encoding can be
// checked without a buffer or its size limit.
class Recorder : public PPCOpWriter {
 public:
  void ppc_Write32(unsigned long word) override { words.push_back(uint32_t(word)); }
  std::vector<uint32_t> words;
};

// The callback takes the base class, so a row depends only on the mnemonic methods and not on
// where the words go.
struct Row {
  const char* assembly;
  std::function<void(PPCOpWriter&)> emit;
  uint32_t word;
};

// Shows how fields are packed. For add r3,r4,r5 the word is 31 << 26, 3 << 21, 4 << 16, 5 << 11
// and 266 << 1 combined, which is 0x7C642A14. Negative operands must be cut to their field: b .-8
// keeps 26 bits of the displacement and gives 0x4BFFFFF8, while addi with -1 ends in FFFF. In the
// branch rows bl adds 1 for the link bit, ba adds 2 for an absolute target, and bla adds both.
TEST(PPCOpWriter, EveryMnemonicGivesTheAssemblersWord) {
  // Argument order does not follow the assembly text in every row. Loads and stores take the
  // register, the base and then the displacement, so lwz r2,20(r1) is ppc_lwz(2, 1, 20). ppc_andi
  // takes the source before the destination, so (3, 4, 0xFF) is andi. r4,r3,0xff, whereas
  // ppc_xoris and ppc_slwi take the destination first. subf r3,r4,r5 computes r5 - r4. Some
  // mnemonics are other instructions in disguise: la and subi encode as addi, and slwi r3,r4,5 is
  // rlwinm with shift 5 and mask 0 to 26.
  const Row rows[] = {
      {"add r3,r4,r5", [](PPCOpWriter& w) { w.ppc_add(3, 4, 5); }, 0x7C642A14},
      {"addi r3,r4,-1", [](PPCOpWriter& w) { w.ppc_addi(3, 4, -1); }, 0x3864FFFF},
      {"addis r3,r4,0x1234", [](PPCOpWriter& w) { w.ppc_addis(3, 4, 0x1234); }, 0x3C641234},
      {"andi. r4,r3,0xff", [](PPCOpWriter& w) { w.ppc_andi(3, 4, 0xFF); }, 0x706400FF},
      {"b .+0x100", [](PPCOpWriter& w) { w.ppc_b(0x100); }, 0x48000100},
      {"b .-8", [](PPCOpWriter& w) { w.ppc_b(-8); }, 0x4BFFFFF8},
      {"bc 12,2,.+8", [](PPCOpWriter& w) { w.ppc_bc(12, 2, 8); }, 0x41820008},
      {"bc 4,0,.-32768", [](PPCOpWriter& w) { w.ppc_bc(4, 0, -32768); }, 0x40808000},
      {"bcctr 12,2", [](PPCOpWriter& w) { w.ppc_bcctr(12, 2); }, 0x4D820420},
      {"bcctrl 4,1", [](PPCOpWriter& w) { w.ppc_bcctrl(4, 1); }, 0x4C810421},
      {"bctr", [](PPCOpWriter& w) { w.ppc_bctr(); }, 0x4E800420},
      {"bctrl", [](PPCOpWriter& w) { w.ppc_bctrl(); }, 0x4E800421},
      {"bc 17,0,.+12", [](PPCOpWriter& w) { w.ppc_bdnz(12); }, 0x4220000C},
      {"bl .+4", [](PPCOpWriter& w) { w.ppc_bl(4); }, 0x48000005},
      {"blr", [](PPCOpWriter& w) { w.ppc_blr(); }, 0x4E800020},
      {"clrrwi r3,r4,2", [](PPCOpWriter& w) { w.ppc_clrrwi(3, 4, 2); }, 0x5483003A},
      {"cmpw r3,r4", [](PPCOpWriter& w) { w.ppc_cmpw(0, 3, 4); }, 0x7C032000},
      {"cmpwi r3,-1", [](PPCOpWriter& w) { w.ppc_cmpwi(0, 3, -1); }, 0x2C03FFFF},
      {"divw r5,r6,r7", [](PPCOpWriter& w) { w.ppc_divw(5, 6, 7); }, 0x7CA63BD6},
      {"fadd f1,f2,f3", [](PPCOpWriter& w) { w.ppc_fadd(1, 2, 3); }, 0xFC22182A},
      {"fcmpo cr0,f1,f2", [](PPCOpWriter& w) { w.ppc_fcmpo(0, 1, 2); }, 0xFC011040},
      {"fcmpu cr0,f1,f2", [](PPCOpWriter& w) { w.ppc_fcmpu(0, 1, 2); }, 0xFC011000},
      {"fctiw f1,f2", [](PPCOpWriter& w) { w.ppc_fctiw(1, 2); }, 0xFC20101C},
      {"fctiwz f3,f4", [](PPCOpWriter& w) { w.ppc_fctiwz(3, 4); }, 0xFC60201E},
      {"fdiv f1,f2,f3", [](PPCOpWriter& w) { w.ppc_fdiv(1, 2, 3); }, 0xFC221824},
      {"fmr f1,f2", [](PPCOpWriter& w) { w.ppc_fmr(1, 2); }, 0xFC201090},
      {"fmul f1,f2,f3", [](PPCOpWriter& w) { w.ppc_fmul(1, 2, 3); }, 0xFC2200F2},
      {"fneg f1,f2", [](PPCOpWriter& w) { w.ppc_fneg(1, 2); }, 0xFC201050},
      {"fsub f1,f2,f3", [](PPCOpWriter& w) { w.ppc_fsub(1, 2, 3); }, 0xFC221828},
      {"la r3,-4(r1)", [](PPCOpWriter& w) { w.ppc_la(3, 1, -4); }, 0x3861FFFC},
      {"lbz r3,-4(r1)", [](PPCOpWriter& w) { w.ppc_lbz(3, 1, -4); }, 0x8861FFFC},
      {"lbzx r3,r4,r5", [](PPCOpWriter& w) { w.ppc_lbzx(3, 4, 5); }, 0x7C6428AE},
      {"lfd f1,-8(r1)", [](PPCOpWriter& w) { w.ppc_lfd(1, 1, -8); }, 0xC821FFF8},
      {"lfdx f1,r4,r5", [](PPCOpWriter& w) { w.ppc_lfdx(1, 4, 5); }, 0x7C242CAE},
      {"lfs f1,-4(r1)", [](PPCOpWriter& w) { w.ppc_lfs(1, 1, -4); }, 0xC021FFFC},
      {"lfsx f1,r4,r5", [](PPCOpWriter& w) { w.ppc_lfsx(1, 4, 5); }, 0x7C242C2E},
      {"li r3,-32767", [](PPCOpWriter& w) { w.ppc_li(3, -32767); }, 0x38608001},
      {"lis r3,-1", [](PPCOpWriter& w) { w.ppc_lis(3, 0xFFFF); }, 0x3C60FFFF},
      {"lmw r29,-12(r1)", [](PPCOpWriter& w) { w.ppc_lmw(29, 1, -12); }, 0xBBA1FFF4},
      {"lwz r2,20(r1)", [](PPCOpWriter& w) { w.ppc_lwz(2, 1, 20); }, 0x80410014},
      {"lwzx r12,0,r1", [](PPCOpWriter& w) { w.ppc_lwzx(12, 0, 1); }, 0x7D80082E},
      {"mfcr r0", [](PPCOpWriter& w) { w.ppc_mfcr(0); }, 0x7C000026},
      {"mflr r0", [](PPCOpWriter& w) { w.ppc_mflr(0); }, 0x7C0802A6},
      {"mr r3,r4", [](PPCOpWriter& w) { w.ppc_mr(3, 4); }, 0x7C832378},
      {"mtcr r0", [](PPCOpWriter& w) { w.ppc_mtcr(0); }, 0x7C0FF120},
      {"mtctr r12", [](PPCOpWriter& w) { w.ppc_mtctr(12); }, 0x7D8903A6},
      {"mtlr r0", [](PPCOpWriter& w) { w.ppc_mtlr(0); }, 0x7C0803A6},
      {"mulli r3,r4,-5", [](PPCOpWriter& w) { w.ppc_mulli(3, 4, -5); }, 0x1C64FFFB},
      {"mullw r3,r4,r5", [](PPCOpWriter& w) { w.ppc_mullw(3, 4, 5); }, 0x7C6429D6},
      {"neg r3,r4", [](PPCOpWriter& w) { w.ppc_neg(3, 4); }, 0x7C6400D0},
      {"nop", [](PPCOpWriter& w) { w.ppc_noop(); }, 0x60000000},
      {"ori r3,r3,0x8000", [](PPCOpWriter& w) { w.ppc_ori(3, 3, 0x8000); }, 0x60638000},
      {"oris r3,r3,0x8000", [](PPCOpWriter& w) { w.ppc_oris(3, 3, 0x8000); }, 0x64638000},
      {"rlwinm r3,r3,3,31,31", [](PPCOpWriter& w) { w.ppc_rlwinm(3, 3, 3, 31, 31); }, 0x54631FFE},
      {"slwi r3,r4,5", [](PPCOpWriter& w) { w.ppc_slwi(3, 4, 5); }, 0x54832834},
      {"stb r3,-1(r1)", [](PPCOpWriter& w) { w.ppc_stb(3, 1, -1); }, 0x9861FFFF},
      {"stbx r3,r4,r5", [](PPCOpWriter& w) { w.ppc_stbx(3, 4, 5); }, 0x7C6429AE},
      {"stfd f31,-8(r1)", [](PPCOpWriter& w) { w.ppc_stfd(31, 1, -8); }, 0xDBE1FFF8},
      {"stfdx f1,r4,r5", [](PPCOpWriter& w) { w.ppc_stfdx(1, 4, 5); }, 0x7C242DAE},
      {"stfs f1,-4(r1)", [](PPCOpWriter& w) { w.ppc_stfs(1, 1, -4); }, 0xD021FFFC},
      {"stfsx f1,r4,r5", [](PPCOpWriter& w) { w.ppc_stfsx(1, 4, 5); }, 0x7C242D2E},
      {"stmw r29,-12(r1)", [](PPCOpWriter& w) { w.ppc_stmw(29, 1, -12); }, 0xBFA1FFF4},
      {"stw r0,8(r1)", [](PPCOpWriter& w) { w.ppc_stw(0, 1, 8); }, 0x90010008},
      {"stwu r1,-64(r1)", [](PPCOpWriter& w) { w.ppc_stwu(1, 1, -64); }, 0x9421FFC0},
      {"stwx r3,r4,r5", [](PPCOpWriter& w) { w.ppc_stwx(3, 4, 5); }, 0x7C64292E},
      {"subf r3,r4,r5", [](PPCOpWriter& w) { w.ppc_subf(3, 4, 5); }, 0x7C642850},
      {"subi r3,r4,1", [](PPCOpWriter& w) { w.ppc_subi(3, 4, 1); }, 0x3864FFFF},
      {"trap", [](PPCOpWriter& w) { w.ppc_trap(); }, 0x7FE00008},
      {"tw 4,r3,r4", [](PPCOpWriter& w) { w.ppc_tw(4, 3, 4); }, 0x7C832008},
      {"xor r3,r3,r3", [](PPCOpWriter& w) { w.ppc_xor(3, 3, 3); }, 0x7C631A78},
      {"xori r3,r3,1", [](PPCOpWriter& w) { w.ppc_xori(3, 3, 1); }, 0x68630001},
      {"xoris r0,r3,0x8000", [](PPCOpWriter& w) { w.ppc_xoris(0, 3, 0x8000); }, 0x6C608000},
      {"ba 0x100", [](PPCOpWriter& w) { w.ppc_ba(0x100); }, 0x48000102},
      {"bla 0x200", [](PPCOpWriter& w) { w.ppc_bla(0x200); }, 0x48000203},
  };
  for (const Row& row : rows) {
    // A new recorder for each row keeps the count below to that row's own words.
    Recorder r;
    row.emit(r);
    // Guards words[0] below: a method that wrote nothing would leave the vector empty. This check
    // ends the test at once, while a wrong word lets the remaining rows run.
    ASSERT_EQ(r.words.size(), 1u) << row.assembly;
    EXPECT_EQ(r.words[0], row.word) << row.assembly << std::hex << ": got 0x" << r.words[0];
  }
}

// Counts calls of the overflow hook, so the tests can tell a write that fitted from one that was
// refused.
class CountingBuffer : public PPCOpBufWriter {
 public:
  explicit CountingBuffer(unsigned size) : PPCOpBufWriter(size) {}
  void ppc_BufferFullError() override { ++fullReports; }
  int fullReports = 0;
};

TEST(PPCOpBufWriter, StoresWordsBigEndian) {
  CountingBuffer b(16);
  b.ppc_stwu(1, 1, -64);
  // The raw bytes are compared because a read through Get32 could hide a wrong byte order if the
  // write had the same one. The expected bytes are 0x9421FFC0 from its top byte down.
  const unsigned char expected[] = {0x94, 0x21, 0xFF, 0xC0};
  ASSERT_EQ(b.Length(), 4);
  EXPECT_EQ(0, memcmp(b.Buffer(), expected, 4));
}

// A write that does not fit must leave the length and the stored bytes as they were and call the
// hook once. The first buffer tries this with no room left, the second with some room but too
// little for a word.
TEST(PPCOpBufWriter, RefusesWhatDoesNotFitAndReportsEachTime) {
  CountingBuffer b(8);
  b.ppc_Write32(1);
  b.ppc_Write32(2);
  // Filling the buffer exactly to its 8 bytes is not an overflow; only the next write is.
  EXPECT_EQ(b.fullReports, 0);
  b.ppc_Write32(3);
  EXPECT_EQ(b.Length(), 8);
  EXPECT_EQ(b.fullReports, 1);
  b.ppc_Write8(4);
  EXPECT_EQ(b.fullReports, 2);
  // The last word that fitted is still intact after both refused writes.
  EXPECT_EQ(b.Get32(4), 2u);

  // 5 of 8 bytes used: a word is refused, three single bytes fit
  CountingBuffer c(8);
  c.ppc_Write32(0x11223344);
  c.ppc_Write8(0xAA);
  // The word would end at byte 9 of 8. None of its bytes may be stored, so the length stays 5
  // instead of growing to 8 with part of a word.
  c.ppc_Write32(5);
  EXPECT_EQ(c.fullReports, 1);
  EXPECT_EQ(c.Length(), 5);
  for (int i = 0; i < 3; ++i) c.ppc_Write8(uint8_t(0xB0 + i));
  // A refusal does not shut the buffer: the three single bytes bring the length to exactly 8 with
  // no further report.
  EXPECT_EQ(c.fullReports, 1);
  EXPECT_EQ(c.Length(), 8);
  c.Reset();
  EXPECT_EQ(c.Length(), 0);
}

// Patching overwrites bytes already written and leaves the length alone, so code can be emitted
// first and have its fields filled in later.
TEST(PPCOpBufWriter, PatchesAndReadsBackWithoutMoving) {
  CountingBuffer b(64);
  for (int i = 0; i < 3; ++i) b.ppc_noop();
  // Set32 is given an int, hence the cast for a value above the int range; Get32 must return the
  // same 32 bits as unsigned.
  b.Set32(4, int(0xDEADBEEF));
  EXPECT_EQ(b.Get32(4), 0xDEADBEEFu);
  EXPECT_EQ(b.Length(), 12);
  // In a big-endian word the low half comes last, so offset 10 is the low half of the word at 8,
  // where a 16-bit immediate sits. The nop 0x60000000 becomes 0x60001234, its opcode half
  // untouched.
  b.Set16(10, 0x1234);
  EXPECT_EQ(b.Get32(8), 0x60001234u);
  // The first nop shows that neither patch reached outside its own bytes.
  EXPECT_EQ(b.Get32(0), 0x60000000u);
}

}  // namespace
