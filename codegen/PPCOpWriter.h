/*
 * Turns PowerPC operations into instruction words through a small set of form functions that place
 * the fields. Control runs from the mnemonic to its form, then through ppc_Write to the virtual
 * ppc_Write32, so a subclass decides where the words go. Several mnemonics are other instructions
 * with fixed operands. PPCOpBufWriter keeps the words in memory, where a displacement or immediate
 * can be filled in later by byte offset.
 */
#pragma once

// The PowerPC instruction encoder: one operation per mnemonic, each building a 32-bit word and
// handing it to ppc_Write32; and PPCOpBufWriter, a fixed buffer that stores the words big-endian.
// Register arguments are named by the field they fill: d a target, s a source (both the first
// field), a the second, b the third, c the fourth; crf a condition-register field.

#include <stdint.h>

class PPCOpWriter {
 public:
  virtual ~PPCOpWriter() {}
  virtual void ppc_Write32(unsigned long word) = 0;

  // Instruction forms.
  void ppc_Write(int primary, uint32_t bits);
  void ppc_FormD(int op, int d, int a, int imm);
  void ppc_FormXO(int op, int d, int a, int b, bool oe, int xo, bool rc);
  void ppc_FormX(int op, int d, int a, int b, int xo, bool rc);
  void ppc_FormI(int op, int li, bool aa, bool lk);
  void ppc_FormB(int op, int bo, int bi, int bd, bool aa, bool lk);
  void ppc_FormXL(int op, int bo, int bi, int b, int xo, bool lk) { ppc_FormX(op, bo, bi, b, xo, lk); }
  void ppc_FormA(int op, int d, int a, int b, int c, int xo, bool rc);
  void ppc_FormM(int op, int s, int a, int sh, int mb, int me, bool rc);

  void ppc_add(int d, int a, int b) { ppc_FormXO(31, d, a, b, false, 266, false); }
  // With a = 0 the machine adds to the value zero and not to r0. ppc_li and ppc_lis rely on this,
  // so r0 cannot be the source here or in ppc_addis.
  void ppc_addi(int d, int a, int imm) { ppc_FormD(14, d, a, imm); }
  void ppc_addis(int d, int a, int imm) { ppc_FormD(15, d, a, imm); }
  // The result goes to a, although s comes first; ppc_ori and ppc_oris take the same order, while
  // ppc_xori and ppc_rlwinm name the target first. This opcode also sets cr0.
  void ppc_andi(int s, int a, int imm) { ppc_FormD(28, s, a, imm); }
  void ppc_b(int disp) { ppc_FormI(18, disp, false, false); }
  void ppc_ba(int addr) { ppc_FormI(18, addr, true, false); }
  void ppc_bc(int bo, int bi, int disp) { ppc_FormB(16, bo, bi, disp, false, false); }
  void ppc_bcctr(int bo, int bi) { ppc_FormXL(19, bo, bi, 0, 528, false); }
  void ppc_bcctrl(int bo, int bi) { ppc_FormXL(19, bo, bi, 0, 528, true); }
  void ppc_bctr() { ppc_FormXL(19, 20, 0, 0, 528, false); }
  void ppc_bctrl() { ppc_FormXL(19, 20, 0, 0, 528, true); }
  void ppc_bdnz(int disp) { ppc_bc(17, 0, disp); }
  void ppc_bl(int disp) { ppc_FormI(18, disp, false, true); }
  void ppc_bla(int addr) { ppc_FormI(18, addr, true, true); }
  void ppc_blr() { ppc_FormXL(19, 20, 0, 0, 16, false); }
  // Keeps bits 0 to 31 - n, bit 0 being the most significant: n = 4 keeps 0 to 27, which rounds s
  // down to a multiple of 16.
  void ppc_clrrwi(int a, int s, int n) { ppc_rlwinm(a, s, 0, 0, 31 - n); }
  // The field number fills the upper three of the five target bits, so cr7 is encoded as 28; the
  // lowest bit, left zero, selects a 32-bit compare.
  void ppc_cmpw(int crf, int a, int b) { ppc_FormX(31, crf << 2, a, b, 0, false); }
  void ppc_cmpwi(int crf, int a, int imm) { ppc_FormD(11, crf << 2, a, imm); }
  void ppc_divw(int d, int a, int b) { ppc_FormXO(31, d, a, b, false, 491, false); }
  void ppc_fadd(int d, int a, int b) { ppc_FormA(63, d, a, b, 0, 21, false); }
  void ppc_fcmpo(int crf, int a, int b) { ppc_FormX(63, crf << 2, a, b, 32, false); }
  void ppc_fcmpu(int crf, int a, int b) { ppc_FormX(63, crf << 2, a, b, 0, false); }
  void ppc_fctiw(int d, int b) { ppc_FormX(63, d, 0, b, 14, false); }
  // Rounds toward zero, where ppc_fctiw follows the current rounding mode. Both leave the integer
  // in the low word of a floating-point register, so it has to be stored before a general register
  // can load it.
  void ppc_fctiwz(int d, int b) { ppc_FormX(63, d, 0, b, 15, false); }
  void ppc_fdiv(int d, int a, int b) { ppc_FormA(63, d, a, b, 0, 18, false); }
  void ppc_fmr(int d, int b) { ppc_FormX(63, d, 0, b, 72, false); }
  void ppc_fmul(int d, int a, int c) { ppc_FormA(63, d, a, 0, c, 25, false); }
  void ppc_fneg(int d, int b) { ppc_FormX(63, d, 0, b, 40, false); }
  void ppc_fsub(int d, int a, int b) { ppc_FormA(63, d, a, b, 0, 20, false); }
  void ppc_la(int d, int a, int disp) { ppc_FormD(14, d, a, disp); }
  void ppc_lbz(int d, int a, int disp) { ppc_FormD(34, d, a, disp); }
  void ppc_lbzx(int d, int a, int b) { ppc_FormX(31, d, a, b, 87, false); }
  void ppc_lfd(int d, int a, int disp) { ppc_FormD(50, d, a, disp); }
  void ppc_lfdx(int d, int a, int b) { ppc_FormX(31, d, a, b, 599, false); }
  void ppc_lfs(int d, int a, int disp) { ppc_FormD(48, d, a, disp); }
  void ppc_lfsx(int d, int a, int b) { ppc_FormX(31, d, a, b, 535, false); }
  void ppc_li(int d, int imm) { ppc_FormD(14, d, 0, imm); }
  // Sets the upper halfword and clears the lower. For 0x12348000, follow 0x1234 here with ppc_ori
  // of 0x8000; ppc_addi sign-extends its operand and would need 0x1235 here.
  void ppc_lis(int d, int imm) { ppc_FormD(15, d, 0, imm); }
  void ppc_lmw(int d, int a, int disp) { ppc_FormD(46, d, a, disp); }
  void ppc_lwz(int d, int a, int disp) { ppc_FormD(32, d, a, disp); }
  void ppc_lwzx(int d, int a, int b) { ppc_FormX(31, d, a, b, 23, false); }
  void ppc_mfcr(int d) { ppc_FormX(31, d, 0, 0, 19, false); }
  // The special register number is encoded as two five-bit halves, low half first. LR (8) and CTR
  // (9) fit in the low half, so the b field stays zero.
  void ppc_mflr(int d) { ppc_FormX(31, d, 8, 0, 339, false); }
  void ppc_mr(int a, int s) { ppc_FormX(31, s, a, s, 444, false); }
  // 15 and 30 are two pieces of one mask: 15 << 16 | 30 << 11 is 0xFF000, which selects all eight
  // condition-register fields.
  void ppc_mtcr(int s) { ppc_FormX(31, s, 15, 30, 144, false); }
  void ppc_mtctr(int s) { ppc_FormX(31, s, 9, 0, 467, false); }
  void ppc_mtlr(int s) { ppc_FormX(31, s, 8, 0, 467, false); }
  void ppc_mulli(int d, int a, int imm) { ppc_FormD(7, d, a, imm); }
  void ppc_mullw(int d, int a, int b) { ppc_FormXO(31, d, a, b, false, 235, false); }
  void ppc_neg(int d, int a) { ppc_FormXO(31, d, a, 0, false, 104, false); }
  void ppc_noop() { ppc_FormD(24, 0, 0, 0); }
  void ppc_ori(int s, int a, int imm) { ppc_FormD(24, s, a, imm); }
  void ppc_oris(int s, int a, int imm) { ppc_FormD(25, s, a, imm); }
  void ppc_rlwinm(int a, int s, int sh, int mb, int me) { ppc_FormM(21, s, a, sh, mb, me, false); }
  // Rotates left and masks off the bits that came round: n = 3 keeps bits 0 to 28, clearing the
  // low three.
  void ppc_slwi(int a, int s, int n) { ppc_rlwinm(a, s, n, 0, 31 - n); }
  void ppc_stb(int s, int a, int disp) { ppc_FormD(38, s, a, disp); }
  void ppc_stbx(int s, int a, int b) { ppc_FormX(31, s, a, b, 215, false); }
  void ppc_stfd(int s, int a, int disp) { ppc_FormD(54, s, a, disp); }
  void ppc_stfdx(int s, int a, int b) { ppc_FormX(31, s, a, b, 727, false); }
  void ppc_stfs(int s, int a, int disp) { ppc_FormD(52, s, a, disp); }
  void ppc_stfsx(int s, int a, int b) { ppc_FormX(31, s, a, b, 663, false); }
  void ppc_stmw(int s, int a, int disp) { ppc_FormD(47, s, a, disp); }
  void ppc_stw(int s, int a, int disp) { ppc_FormD(36, s, a, disp); }
  void ppc_stwu(int s, int a, int disp) { ppc_FormD(37, s, a, disp); }
  void ppc_stwx(int s, int a, int b) { ppc_FormX(31, s, a, b, 151, false); }
  void ppc_subf(int d, int a, int b) { ppc_FormXO(31, d, a, b, false, 40, false); }  // d = b - a
  // The negated value must fit the signed 16-bit field, so imm may run from -32767 to 32768.
  void ppc_subi(int d, int a, int imm) { ppc_addi(d, a, -imm); }
  void ppc_trap() { ppc_tw(31, 0, 0); }
  void ppc_tw(int to, int a, int b) { ppc_FormX(31, to, a, b, 4, false); }
  void ppc_xor(int a, int s, int b) { ppc_FormX(31, s, a, b, 316, false); }
  void ppc_xori(int a, int s, int imm) { ppc_FormD(26, s, a, imm); }
  void ppc_xoris(int a, int s, int imm) { ppc_FormD(27, s, a, imm); }
};

// A fixed buffer of words stored most significant byte first. Its size never changes: a write
// that does not fit is refused and reported, never grown into.
class PPCOpBufWriter : public PPCOpWriter {
 public:
  explicit PPCOpBufWriter(unsigned int size);
  ~PPCOpBufWriter() override;
  PPCOpBufWriter(const PPCOpBufWriter&) = delete;
  PPCOpBufWriter& operator=(const PPCOpBufWriter&) = delete;

  void ppc_Write32(unsigned long word) override;
  // Called for each refused write, with the position unmoved. It does nothing here, so a subclass
  // must override it to learn that code was dropped.
  virtual void ppc_BufferFullError() {}
  void ppc_Write8(unsigned char byte);

  unsigned char* Buffer() const { return mStart; }
  int Length() const { return int(mPosition - mStart); }
  // Rewinds without clearing or freeing, so later writes overwrite the old bytes.
  void Reset() { mPosition = mStart; }

  // Callers pass only offsets of words already written.
  void Set32(unsigned int offset, int word);
  void Set16(unsigned int offset, int value);
  uint32_t Get32(unsigned int offset) const;

 private:
  unsigned char* mStart;
  // The next free byte, kept between mStart and mEnd.
  unsigned char* mPosition;
  unsigned char* mEnd;
};
