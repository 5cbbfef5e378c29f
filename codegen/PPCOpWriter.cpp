/*
 * Packs operands into 32-bit instruction words and stores them most significant byte first. The
 * form functions mask and shift the fields, ppc_Write adds the primary opcode, and the virtual
 * ppc_Write32 takes the finished word. In the buffer writer that call appends at mPosition, while
 * Set32, Set16 and Get32 reach back by byte offset to words already stored.
 */
#include "codegen/PPCOpWriter.h"

#include <new>

#include "foundation/Refusal.h"

namespace {
// Keeps five bits, so a number outside 0 to 31 wraps instead of spilling into the neighbouring
// field: 33 encodes as 1.
uint32_t Reg(int r) { return uint32_t(r) & 0x1F; }
}  // namespace

void PPCOpWriter::ppc_Write(int primary, uint32_t bits) {
  ppc_Write32((uint32_t(primary) & 0x3F) << 26 | (bits & 0x07FFFFFF));
}

// imm is cut to 16 bits with no range check, so callers must keep it in range: -8 becomes 0xFFF8.
void PPCOpWriter::ppc_FormD(int op, int d, int a, int imm) {
  ppc_Write(op, Reg(d) << 21 | Reg(a) << 16 | (uint32_t(imm) & 0xFFFF));
}

void PPCOpWriter::ppc_FormXO(int op, int d, int a, int b, bool oe, int xo, bool rc) {
  ppc_Write(op, Reg(d) << 21 | Reg(a) << 16 | Reg(b) << 11 | (oe ? 0x200 : 0) |
                    (uint32_t(xo) & 0x1FF) << 1 | (rc ? 1 : 0));
}

void PPCOpWriter::ppc_FormX(int op, int d, int a, int b, int xo, bool rc) {
  ppc_Write(op, Reg(d) << 21 | Reg(a) << 16 | Reg(b) << 11 | (uint32_t(xo) & 0x3FF) << 1 | (rc ? 1 : 0));
}

void PPCOpWriter::ppc_FormI(int op, int li, bool aa, bool lk) {
  ppc_Write(op, (uint32_t(li) & 0x03FFFFFC) | (aa ? 2 : 0) | (lk ? 1 : 0));
}

void PPCOpWriter::ppc_FormB(int op, int bo, int bi, int bd, bool aa, bool lk) {
  ppc_Write(op, Reg(bo) << 21 | Reg(bi) << 16 | (uint32_t(bd) & 0xFFFC) | (aa ? 2 : 0) | (lk ? 1 : 0));
}

void PPCOpWriter::ppc_FormA(int op, int d, int a, int b, int c, int xo, bool rc) {
  ppc_Write(op, Reg(d) << 21 | Reg(a) << 16 | Reg(b) << 11 | Reg(c) << 6 | (uint32_t(xo) & 0x1F) << 1 |
                    (rc ? 1 : 0));
}

void PPCOpWriter::ppc_FormM(int op, int s, int a, int sh, int mb, int me, bool rc) {
  ppc_Write(op, Reg(s) << 21 | Reg(a) << 16 | Reg(sh) << 11 | Reg(mb) << 6 | (uint32_t(me) & 0x1F) << 1 |
                    (rc ? 1 : 0));
}

// A refused allocation leaves all three pointers null, and each write then takes the buffer-full
// path.
PPCOpBufWriter::PPCOpBufWriter(unsigned int size)
    : mStart(NewNotedArray<unsigned char>(size)), mPosition(mStart), mEnd(mStart ? mStart + size : mStart) {}

PPCOpBufWriter::~PPCOpBufWriter() { delete[] mStart; }

void PPCOpBufWriter::ppc_Write32(unsigned long word) {
  if (mEnd - mPosition < 4) {
    ppc_BufferFullError();
    return;
  }
  mPosition[0] = uint8_t(word >> 24);
  mPosition[1] = uint8_t(word >> 16);
  mPosition[2] = uint8_t(word >> 8);
  mPosition[3] = uint8_t(word);
  mPosition += 4;
}

void PPCOpBufWriter::ppc_Write8(unsigned char byte) {
  if (mPosition < mEnd)
    *mPosition++ = byte;
  else
    ppc_BufferFullError();
}

void PPCOpBufWriter::Set32(unsigned int offset, int word) {
  unsigned char* p = mStart + offset;
  uint32_t w = uint32_t(word);
  p[0] = uint8_t(w >> 24);
  p[1] = uint8_t(w >> 16);
  p[2] = uint8_t(w >> 8);
  p[3] = uint8_t(w);
}

// An instruction's low halfword starts two bytes in: for a D-form word at offset 8, Set16(10, v)
// replaces the immediate and keeps the opcode and registers.
void PPCOpBufWriter::Set16(unsigned int offset, int value) {
  mStart[offset] = uint8_t(uint32_t(value) >> 8);
  mStart[offset + 1] = uint8_t(value);
}

uint32_t PPCOpBufWriter::Get32(unsigned int offset) const {
  const unsigned char* p = mStart + offset;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
