#pragma once

// IA-32 instruction encoder, 32-bit mode. One operation per instruction form the IA-32 back end
// needs; the bytes go to three sinks that the deriving class implements. The writer knows nothing of
// operands, registers in use or labels: callers pass register numbers, ModRM modes, displacements
// and immediates, and branch operations take the finished rel32. Nothing is checked: rm 4 in a
// memory shape without SIB, or rm 5 with mode 0, keeps its IA-32 meaning.

namespace ia32 {

// Register numbers of the IA-32 encoding; in 8-bit forms 0..3 are AL, CL, DL, BL.
enum Register { kEAX = 0, kECX = 1, kEDX = 2, kEBX = 3, kESP = 4, kEBP = 5, kESI = 6, kEDI = 7 };

// ModRM modes.
enum Mode {
  kModeIndirect = 0,  // [reg]; with rm 5 a 32-bit absolute address
  kModeDisp8 = 1,     // [reg + disp8]
  kModeDisp32 = 2,    // [reg + disp32]
  kModeRegister = 3,
};

// The x87 operations with a memory operand: ST0 := ST0 op m (fcomp compares ST0 with m, then pops).
enum X87Operation { kX87Add = 0, kX87Multiply = 1, kX87ComparePop = 3, kX87Subtract = 4, kX87Divide = 6 };

// Condition codes of jcc and setcc (0F 80+cc, 0F 90+cc). Flipping the low bit negates a condition.
enum Condition {
  kCondEqual = 0x4,
  kCondNotEqual = 0x5,
  kCondLess = 0xC,
  kCondGreaterOrEqual = 0xD,
  kCondLessOrEqual = 0xE,
  kCondGreater = 0xF,
};

inline int NegatedCondition(int cc) { return cc ^ 1; }

}  // namespace ia32

class IA32OpWriter {
 public:
  // Byte sinks; 16- and 32-bit values are written little-endian by the sink.
  virtual void ia32_Write8(char v) = 0;
  virtual void ia32_Write16(int v) = 0;
  virtual void ia32_Write32(int v) = 0;

  // Building blocks.
  void ia32_WriteOpcode(int op);
  void ia32_WriteOpcode(int op1, int op2);
  void ia32_WriteRegisterOpcode(int op, int reg);
  void ia32_WriteModRM(int mode, int reg, int rm);
  void ia32_WriteSIB(int scale, int index, int base);  // scale 0 = factor 1; index 4 = none
  void ia32_WriteDisplacement(int mode, int disp);      // 8 bits for mode 1, 32 for 0 and 2

  // reg := reg op r/m
  void ia32_add(int mode, int reg, int rm);
  void ia32_sub(int mode, int reg, int rm);
  void ia32_xor(int mode, int reg, int rm);
  void ia32_cmp(int mode, int reg, int rm);
  void ia32_imul(int mode, int reg, int rm);
  void ia32_test(int mode, int reg, int rm);  // flags of reg AND r/m, nothing written

  // r/m op immediate
  void ia32_add_imm32(int mode, int rm, int imm);
  void ia32_and_imm32(int mode, int rm, int imm);
  void ia32_sub_imm32(int mode, int rm, int imm);
  void ia32_cmp_imm32(int mode, int rm, int imm);
  void ia32_and_imm8_se(int mode, int rm, int imm);
  void ia32_cmp_imm8_se(int mode, int rm, int imm);
  void ia32_cmp_imm8(int mode, int rm, int imm);
  void ia32_or_imm16(int mode, int rm, int scale, int index, int base, int imm);
  void ia32_add_imm8_se(int mode, int rm, int imm);
  void ia32_sub_imm8_se(int mode, int rm, int imm);
  // reg := r/m * immediate
  void ia32_imul_imm32(int mode, int reg, int rm, int imm);
  void ia32_imul_imm8_se(int mode, int reg, int rm, int imm);

  void ia32_negi(int mode, int rm);
  void ia32_idiv(int mode, int rm);  // EDX:EAX by r/m
  void ia32_cdq();

  // Moves in three shapes: (mode, reg, rm), (mode, reg, rm, disp), (mode, reg, rm, scale, index, base).
  void ia32_mov(int mode, int reg, int rm);
  void ia32_mov(int mode, int reg, int rm, int disp);
  void ia32_mov(int mode, int reg, int rm, int scale, int index, int base);
  void ia32_mov_backwards(int mode, int reg, int rm);
  void ia32_mov_backwards(int mode, int reg, int rm, int disp);
  void ia32_mov_backwards(int mode, int reg, int rm, int scale, int index, int base);
  void ia32_mov8(int mode, int reg, int rm);
  void ia32_mov8(int mode, int reg, int rm, int disp);
  void ia32_mov8(int mode, int reg, int rm, int scale, int index, int base);
  void ia32_mov8_backwards(int mode, int reg, int rm);
  void ia32_mov8_backwards(int mode, int reg, int rm, int disp);
  void ia32_mov8_backwards(int mode, int reg, int rm, int scale, int index, int base);
  void ia32_mov_imm32(int reg, int imm);
  void ia32_lea(int mode, int reg, int rm, int disp);

  void ia32_push(int reg);
  void ia32_push(int mode, int rm, int disp);
  void ia32_push_imm32(int imm);
  void ia32_pop(int reg);

  void ia32_call(int mode, int rm);
  void ia32_call_disp32(int rel);
  void ia32_jmp(int rel);
  void ia32_je(int rel);
  void ia32_jne(int rel);
  void ia32_jl(int rel);
  void ia32_jle(int rel);
  void ia32_jcc(int cc, int rel);
  void ia32_sete(int mode, int rm);
  void ia32_setne(int mode, int rm);
  void ia32_setl(int mode, int rm);
  void ia32_setle(int mode, int rm);
  void ia32_setcc(int cc, int mode, int rm);
  void ia32_ret_near();
  void ia32_nop();

  // x87. The two-argument memory forms take rm 4 as [ESP] (SIB 0x24) and write no displacement;
  // the three-argument forms write the displacement and never a SIB byte.
  void ia32_fld32(int mode, int rm);
  void ia32_fld32(int mode, int rm, int disp);
  void ia32_fld64(int mode, int rm);
  void ia32_fld64(int mode, int rm, int disp);
  void ia32_fstp32(int mode, int rm);
  void ia32_fstp32(int mode, int rm, int disp);
  void ia32_fstp64(int mode, int rm);
  void ia32_fstp64(int mode, int rm, int disp);
  void ia32_fild(int mode, int rm);
  void ia32_fistp(int mode, int rm);
  void ia32_fldcw(int mode, int rm);
  void ia32_fnstcw(int mode, int rm);
  // ST1 := ST1 op ST0, then pop; so with a pushed before b these give a op b.
  void ia32_faddp();
  void ia32_fsubp();
  void ia32_fmulp();
  void ia32_fdivp();
  void ia32_fchs();
  void ia32_fldz();  // push +0.0
  void ia32_fld1();  // push 1.0
  void ia32_fcompp();
  void ia32_fnstsw();  // fnstsw AX
  void ia32_ffree(int sti);
  // An X87Operation on a Single (D8) or Double (DC) in memory, in both memory shapes.
  void ia32_farith(int op, bool isDouble, int mode, int rm);
  void ia32_farith(int op, bool isDouble, int mode, int rm, int disp);

 protected:
  ~IA32OpWriter() {}

 private:
  void GroupForm(int op, int ext, int mode, int rm);
  void MemForm(int op, int mode, int reg, int rm, int disp);
  void SibForm(int op, int mode, int reg, int rm, int scale, int index, int base);
  void X87Form(int op, int ext, int mode, int rm);
};
