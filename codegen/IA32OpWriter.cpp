#include "codegen/IA32OpWriter.h"

void IA32OpWriter::ia32_WriteOpcode(int op) { ia32_Write8(char(op)); }

void IA32OpWriter::ia32_WriteOpcode(int op1, int op2) {
  ia32_Write8(char(op1));
  ia32_Write8(char(op2));
}

void IA32OpWriter::ia32_WriteRegisterOpcode(int op, int reg) { ia32_Write8(char(op | reg)); }

void IA32OpWriter::ia32_WriteModRM(int mode, int reg, int rm) {
  ia32_Write8(char((mode << 6) | ((reg & 7) << 3) | (rm & 7)));
}

void IA32OpWriter::ia32_WriteSIB(int scale, int index, int base) {
  ia32_Write8(char((scale << 6) | ((index & 7) << 3) | (base & 7)));
}

void IA32OpWriter::ia32_WriteDisplacement(int mode, int disp) {
  if (mode == ia32::kModeDisp8)
    ia32_Write8(char(disp));
  else if (mode == ia32::kModeIndirect || mode == ia32::kModeDisp32)
    ia32_Write32(disp);
}

// op /ext with no displacement (register forms and [reg]).
void IA32OpWriter::GroupForm(int op, int ext, int mode, int rm) {
  ia32_WriteOpcode(op);
  ia32_WriteModRM(mode, ext, rm);
}

void IA32OpWriter::MemForm(int op, int mode, int reg, int rm, int disp) {
  ia32_WriteOpcode(op);
  ia32_WriteModRM(mode, reg, rm);
  ia32_WriteDisplacement(mode, disp);
}

void IA32OpWriter::SibForm(int op, int mode, int reg, int rm, int scale, int index, int base) {
  ia32_WriteOpcode(op);
  ia32_WriteModRM(mode, reg, rm);
  ia32_WriteSIB(scale, index, base);
}

void IA32OpWriter::X87Form(int op, int ext, int mode, int rm) {
  ia32_WriteOpcode(op);
  ia32_WriteModRM(mode, ext, rm);
  // rm 4 in a memory form means [ESP]: base ESP, no index
  if (mode != ia32::kModeRegister && rm == ia32::kESP) ia32_WriteSIB(0, ia32::kESP, ia32::kESP);
}

void IA32OpWriter::ia32_add(int mode, int reg, int rm) { GroupForm(0x03, reg, mode, rm); }
void IA32OpWriter::ia32_sub(int mode, int reg, int rm) { GroupForm(0x2B, reg, mode, rm); }
void IA32OpWriter::ia32_xor(int mode, int reg, int rm) { GroupForm(0x33, reg, mode, rm); }
void IA32OpWriter::ia32_cmp(int mode, int reg, int rm) { GroupForm(0x3B, reg, mode, rm); }
void IA32OpWriter::ia32_test(int mode, int reg, int rm) { GroupForm(0x85, reg, mode, rm); }

void IA32OpWriter::ia32_imul(int mode, int reg, int rm) {
  ia32_WriteOpcode(0x0F, 0xAF);
  ia32_WriteModRM(mode, reg, rm);
}

void IA32OpWriter::ia32_add_imm32(int mode, int rm, int imm) {
  GroupForm(0x81, 0, mode, rm);
  ia32_Write32(imm);
}

void IA32OpWriter::ia32_and_imm32(int mode, int rm, int imm) {
  GroupForm(0x81, 4, mode, rm);
  ia32_Write32(imm);
}

void IA32OpWriter::ia32_sub_imm32(int mode, int rm, int imm) {
  GroupForm(0x81, 5, mode, rm);
  ia32_Write32(imm);
}

void IA32OpWriter::ia32_cmp_imm32(int mode, int rm, int imm) {
  GroupForm(0x81, 7, mode, rm);
  ia32_Write32(imm);
}

void IA32OpWriter::ia32_and_imm8_se(int mode, int rm, int imm) {
  GroupForm(0x83, 4, mode, rm);
  ia32_Write8(char(imm));
}

void IA32OpWriter::ia32_cmp_imm8_se(int mode, int rm, int imm) {
  GroupForm(0x83, 7, mode, rm);
  ia32_Write8(char(imm));
}

void IA32OpWriter::ia32_cmp_imm8(int mode, int rm, int imm) {
  GroupForm(0x80, 7, mode, rm);
  ia32_Write8(char(imm));
}

void IA32OpWriter::ia32_or_imm16(int mode, int rm, int scale, int index, int base, int imm) {
  ia32_WriteOpcode(0x66, 0x81);
  ia32_WriteModRM(mode, 1, rm);
  ia32_WriteSIB(scale, index, base);
  ia32_Write16(imm);
}

void IA32OpWriter::ia32_add_imm8_se(int mode, int rm, int imm) {
  GroupForm(0x83, 0, mode, rm);
  ia32_Write8(char(imm));
}

void IA32OpWriter::ia32_sub_imm8_se(int mode, int rm, int imm) {
  GroupForm(0x83, 5, mode, rm);
  ia32_Write8(char(imm));
}

void IA32OpWriter::ia32_imul_imm32(int mode, int reg, int rm, int imm) {
  GroupForm(0x69, reg, mode, rm);
  ia32_Write32(imm);
}

void IA32OpWriter::ia32_imul_imm8_se(int mode, int reg, int rm, int imm) {
  GroupForm(0x6B, reg, mode, rm);
  ia32_Write8(char(imm));
}

void IA32OpWriter::ia32_negi(int mode, int rm) { GroupForm(0xF7, 3, mode, rm); }
void IA32OpWriter::ia32_idiv(int mode, int rm) { GroupForm(0xF7, 7, mode, rm); }
void IA32OpWriter::ia32_cdq() { ia32_WriteOpcode(0x99); }

void IA32OpWriter::ia32_mov(int mode, int reg, int rm) { GroupForm(0x8B, reg, mode, rm); }
void IA32OpWriter::ia32_mov(int mode, int reg, int rm, int disp) { MemForm(0x8B, mode, reg, rm, disp); }
void IA32OpWriter::ia32_mov(int mode, int reg, int rm, int scale, int index, int base) {
  SibForm(0x8B, mode, reg, rm, scale, index, base);
}

void IA32OpWriter::ia32_mov_backwards(int mode, int reg, int rm) { GroupForm(0x89, reg, mode, rm); }
void IA32OpWriter::ia32_mov_backwards(int mode, int reg, int rm, int disp) {
  MemForm(0x89, mode, reg, rm, disp);
}
void IA32OpWriter::ia32_mov_backwards(int mode, int reg, int rm, int scale, int index, int base) {
  SibForm(0x89, mode, reg, rm, scale, index, base);
}

void IA32OpWriter::ia32_mov8(int mode, int reg, int rm) { GroupForm(0x8A, reg, mode, rm); }
void IA32OpWriter::ia32_mov8(int mode, int reg, int rm, int disp) { MemForm(0x8A, mode, reg, rm, disp); }
void IA32OpWriter::ia32_mov8(int mode, int reg, int rm, int scale, int index, int base) {
  SibForm(0x8A, mode, reg, rm, scale, index, base);
}

void IA32OpWriter::ia32_mov8_backwards(int mode, int reg, int rm) { GroupForm(0x88, reg, mode, rm); }
void IA32OpWriter::ia32_mov8_backwards(int mode, int reg, int rm, int disp) {
  MemForm(0x88, mode, reg, rm, disp);
}
void IA32OpWriter::ia32_mov8_backwards(int mode, int reg, int rm, int scale, int index, int base) {
  SibForm(0x88, mode, reg, rm, scale, index, base);
}

void IA32OpWriter::ia32_mov_imm32(int reg, int imm) {
  ia32_WriteRegisterOpcode(0xB8, reg);
  ia32_Write32(imm);
}

void IA32OpWriter::ia32_lea(int mode, int reg, int rm, int disp) { MemForm(0x8D, mode, reg, rm, disp); }

void IA32OpWriter::ia32_push(int reg) { ia32_WriteRegisterOpcode(0x50, reg); }
void IA32OpWriter::ia32_push(int mode, int rm, int disp) { MemForm(0xFF, mode, 6, rm, disp); }

void IA32OpWriter::ia32_push_imm32(int imm) {
  ia32_WriteOpcode(0x68);
  ia32_Write32(imm);
}

void IA32OpWriter::ia32_pop(int reg) { ia32_WriteRegisterOpcode(0x58, reg); }

void IA32OpWriter::ia32_call(int mode, int rm) { GroupForm(0xFF, 2, mode, rm); }

void IA32OpWriter::ia32_call_disp32(int rel) {
  ia32_WriteOpcode(0xE8);
  ia32_Write32(rel);
}

void IA32OpWriter::ia32_jmp(int rel) {
  ia32_WriteOpcode(0xE9);
  ia32_Write32(rel);
}

void IA32OpWriter::ia32_je(int rel) {
  ia32_WriteOpcode(0x0F, 0x84);
  ia32_Write32(rel);
}

void IA32OpWriter::ia32_jne(int rel) {
  ia32_WriteOpcode(0x0F, 0x85);
  ia32_Write32(rel);
}

void IA32OpWriter::ia32_jl(int rel) {
  ia32_WriteOpcode(0x0F, 0x8C);
  ia32_Write32(rel);
}

void IA32OpWriter::ia32_jle(int rel) {
  ia32_WriteOpcode(0x0F, 0x8E);
  ia32_Write32(rel);
}

void IA32OpWriter::ia32_jcc(int cc, int rel) {
  ia32_WriteOpcode(0x0F, 0x80 | (cc & 0xF));
  ia32_Write32(rel);
}

void IA32OpWriter::ia32_setcc(int cc, int mode, int rm) {
  ia32_WriteOpcode(0x0F, 0x90 | (cc & 0xF));
  ia32_WriteModRM(mode, 0, rm);
}

void IA32OpWriter::ia32_sete(int mode, int rm) {
  ia32_WriteOpcode(0x0F, 0x94);
  ia32_WriteModRM(mode, 0, rm);
}

void IA32OpWriter::ia32_setne(int mode, int rm) {
  ia32_WriteOpcode(0x0F, 0x95);
  ia32_WriteModRM(mode, 0, rm);
}

void IA32OpWriter::ia32_setl(int mode, int rm) {
  ia32_WriteOpcode(0x0F, 0x9C);
  ia32_WriteModRM(mode, 0, rm);
}

void IA32OpWriter::ia32_setle(int mode, int rm) {
  ia32_WriteOpcode(0x0F, 0x9E);
  ia32_WriteModRM(mode, 0, rm);
}

void IA32OpWriter::ia32_ret_near() { ia32_WriteOpcode(0xC3); }
void IA32OpWriter::ia32_nop() { ia32_WriteOpcode(0x90); }

void IA32OpWriter::ia32_fld32(int mode, int rm) { X87Form(0xD9, 0, mode, rm); }
void IA32OpWriter::ia32_fld32(int mode, int rm, int disp) { MemForm(0xD9, mode, 0, rm, disp); }
void IA32OpWriter::ia32_fld64(int mode, int rm) { X87Form(0xDD, 0, mode, rm); }
void IA32OpWriter::ia32_fld64(int mode, int rm, int disp) { MemForm(0xDD, mode, 0, rm, disp); }
void IA32OpWriter::ia32_fstp32(int mode, int rm) { X87Form(0xD9, 3, mode, rm); }
void IA32OpWriter::ia32_fstp32(int mode, int rm, int disp) { MemForm(0xD9, mode, 3, rm, disp); }
void IA32OpWriter::ia32_fstp64(int mode, int rm) { X87Form(0xDD, 3, mode, rm); }
void IA32OpWriter::ia32_fstp64(int mode, int rm, int disp) { MemForm(0xDD, mode, 3, rm, disp); }
void IA32OpWriter::ia32_fild(int mode, int rm) { X87Form(0xDB, 0, mode, rm); }
void IA32OpWriter::ia32_fistp(int mode, int rm) { X87Form(0xDB, 3, mode, rm); }
void IA32OpWriter::ia32_fldcw(int mode, int rm) { X87Form(0xD9, 5, mode, rm); }
void IA32OpWriter::ia32_fnstcw(int mode, int rm) { X87Form(0xD9, 7, mode, rm); }

void IA32OpWriter::ia32_faddp() { ia32_WriteOpcode(0xDE, 0xC1); }
void IA32OpWriter::ia32_fsubp() { ia32_WriteOpcode(0xDE, 0xE9); }
void IA32OpWriter::ia32_fmulp() { ia32_WriteOpcode(0xDE, 0xC9); }
void IA32OpWriter::ia32_fdivp() { ia32_WriteOpcode(0xDE, 0xF9); }
void IA32OpWriter::ia32_fchs() { ia32_WriteOpcode(0xD9, 0xE0); }
void IA32OpWriter::ia32_fldz() { ia32_WriteOpcode(0xD9, 0xEE); }
void IA32OpWriter::ia32_fld1() { ia32_WriteOpcode(0xD9, 0xE8); }
void IA32OpWriter::ia32_fcompp() { ia32_WriteOpcode(0xDE, 0xD9); }
void IA32OpWriter::ia32_fnstsw() { ia32_WriteOpcode(0xDF, 0xE0); }
void IA32OpWriter::ia32_ffree(int sti) { ia32_WriteOpcode(0xDD, 0xC0 | (sti & 7)); }

void IA32OpWriter::ia32_farith(int op, bool isDouble, int mode, int rm) {
  X87Form(isDouble ? 0xDC : 0xD8, op, mode, rm);
}
void IA32OpWriter::ia32_farith(int op, bool isDouble, int mode, int rm, int disp) {
  MemForm(isDouble ? 0xDC : 0xD8, mode, op, rm, disp);
}
