// Encoder table: each row is one writer call and the bytes it must give, typed from the IA-32
// encoding (never produced by the writer itself).
#include "codegen/IA32OpWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

class RecordingWriter : public IA32OpWriter {
 public:
  void ia32_Write8(char v) override { bytes.push_back((unsigned char)v); }
  void ia32_Write16(int v) override {
    ia32_Write8(char(v));
    ia32_Write8(char(v >> 8));
  }
  void ia32_Write32(int v) override {
    for (int i = 0; i < 4; ++i) ia32_Write8(char(v >> (8 * i)));
  }
  std::string Hex() const {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
      std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
      s += buf;
    }
    return s;
  }
  std::vector<unsigned char> bytes;
};

struct Row {
  const char* what;
  std::function<void(IA32OpWriter&)> call;
  const char* bytes;
};

#define ROW(call, bytes) Row{#call, [](IA32OpWriter& w) { w.call; }, bytes}

const Row kRows[] = {
    // building blocks
    ROW(ia32_WriteOpcode(0x90), "90"),
    ROW(ia32_WriteOpcode(0x0F, 0xAF), "0F AF"),
    ROW(ia32_WriteRegisterOpcode(0x50, 3), "53"),
    ROW(ia32_WriteModRM(3, 2, 1), "D1"),
    ROW(ia32_WriteSIB(2, 1, 3), "8B"),
    ROW(ia32_WriteDisplacement(1, -1), "FF"),
    ROW(ia32_WriteDisplacement(2, 0x12345678), "78 56 34 12"),
    ROW(ia32_WriteDisplacement(0, 4), "04 00 00 00"),
    ROW(ia32_WriteDisplacement(3, 7), ""),
    // reg := reg op r/m
    ROW(ia32_add(3, 0, 1), "03 C1"),
    ROW(ia32_sub(3, 1, 2), "2B CA"),
    ROW(ia32_xor(3, 2, 2), "33 D2"),
    ROW(ia32_cmp(3, 0, 3), "3B C3"),
    ROW(ia32_cmp(0, 0, 1), "3B 01"),
    ROW(ia32_imul(3, 0, 1), "0F AF C1"),
    ROW(ia32_test(3, 2, 2), "85 D2"),
    ROW(ia32_test(3, 7, 7), "85 FF"),
    // immediates
    ROW(ia32_add_imm32(3, 4, 8), "81 C4 08 00 00 00"),
    ROW(ia32_sub_imm32(3, 4, 16), "81 EC 10 00 00 00"),
    ROW(ia32_and_imm32(3, 0, 0x4400), "81 E0 00 44 00 00"),
    ROW(ia32_cmp_imm32(3, 0, 0x4000), "81 F8 00 40 00 00"),
    ROW(ia32_cmp_imm32(3, 1, 0), "81 F9 00 00 00 00"),
    ROW(ia32_and_imm8_se(3, 0, 1), "83 E0 01"),
    ROW(ia32_cmp_imm8_se(3, 3, -1), "83 FB FF"),
    ROW(ia32_cmp_imm8(3, 0, 5), "80 F8 05"),
    ROW(ia32_or_imm16(0, 4, 0, 4, 4, 0x0C00), "66 81 0C 24 00 0C"),
    ROW(ia32_add_imm8_se(3, 0, 1), "83 C0 01"),
    ROW(ia32_add_imm8_se(3, 7, -128), "83 C7 80"),
    ROW(ia32_sub_imm8_se(3, 6, 127), "83 EE 7F"),
    ROW(ia32_imul_imm32(3, 0, 1, 1000), "69 C1 E8 03 00 00"),
    ROW(ia32_imul_imm8_se(3, 7, 7, -3), "6B FF FD"),
    ROW(ia32_negi(3, 0), "F7 D8"),
    ROW(ia32_idiv(3, 1), "F7 F9"),
    ROW(ia32_cdq(), "99"),
    // moves, all three shapes
    ROW(ia32_mov(1, 0, 5, -4), "8B 45 FC"),
    ROW(ia32_mov(2, 0, 5, -204), "8B 85 34 FF FF FF"),
    ROW(ia32_mov(0, 1, 5, 0), "8B 0D 00 00 00 00"),
    ROW(ia32_mov(0, 2, 4, 0, 3, 0), "8B 14 18"),
    ROW(ia32_mov(3, 0, 1), "8B C1"),
    ROW(ia32_mov(0, 2, 0), "8B 10"),
    ROW(ia32_mov_backwards(2, 4, 5, -12), "89 A5 F4 FF FF FF"),
    ROW(ia32_mov_backwards(1, 0, 5, -8), "89 45 F8"),
    ROW(ia32_mov_backwards(0, 1, 4, 0, 2, 3), "89 0C 13"),
    ROW(ia32_mov_backwards(0, 2, 1), "89 11"),
    ROW(ia32_mov8(1, 0, 2, 5), "8A 42 05"),
    ROW(ia32_mov8(0, 1, 3), "8A 0B"),
    ROW(ia32_mov8(0, 0, 4, 0, 1, 2), "8A 04 0A"),
    ROW(ia32_mov8_backwards(1, 3, 0, 8), "88 58 08"),
    ROW(ia32_mov8_backwards(0, 0, 1), "88 01"),
    ROW(ia32_mov8_backwards(0, 2, 4, 0, 3, 6), "88 14 1E"),
    ROW(ia32_mov_imm32(3, 0), "BB 00 00 00 00"),
    ROW(ia32_mov_imm32(0, -2), "B8 FE FF FF FF"),
    ROW(ia32_lea(1, 0, 5, -4), "8D 45 FC"),
    ROW(ia32_lea(2, 1, 5, -204), "8D 8D 34 FF FF FF"),
    // stack
    ROW(ia32_push(6), "56"),
    ROW(ia32_push(1, 5, -8), "FF 75 F8"),
    ROW(ia32_push(0, 5, 0x1000), "FF 35 00 10 00 00"),
    ROW(ia32_push_imm32(0x412), "68 12 04 00 00"),
    ROW(ia32_pop(7), "5F"),
    // control flow
    ROW(ia32_call(3, 0), "FF D0"),
    ROW(ia32_call_disp32(0), "E8 00 00 00 00"),
    ROW(ia32_jmp(-5), "E9 FB FF FF FF"),
    ROW(ia32_je(8), "0F 84 08 00 00 00"),
    ROW(ia32_jne(-6), "0F 85 FA FF FF FF"),
    ROW(ia32_jl(0x100), "0F 8C 00 01 00 00"),
    ROW(ia32_jle(1), "0F 8E 01 00 00 00"),
    ROW(ia32_jcc(ia32::kCondGreater, 0x10), "0F 8F 10 00 00 00"),
    ROW(ia32_jcc(ia32::kCondGreaterOrEqual, -6), "0F 8D FA FF FF FF"),
    ROW(ia32_jcc(ia32::NegatedCondition(ia32::kCondLess), 0), "0F 8D 00 00 00 00"),
    ROW(ia32_jcc(ia32::NegatedCondition(ia32::kCondEqual), 0), "0F 85 00 00 00 00"),
    ROW(ia32_setcc(ia32::kCondGreater, 3, 1), "0F 9F C1"),
    ROW(ia32_setcc(ia32::kCondLessOrEqual, 3, 3), "0F 9E C3"),
    ROW(ia32_sete(3, 0), "0F 94 C0"),
    ROW(ia32_setne(3, 1), "0F 95 C1"),
    ROW(ia32_setl(3, 2), "0F 9C C2"),
    ROW(ia32_setle(3, 3), "0F 9E C3"),
    ROW(ia32_ret_near(), "C3"),
    ROW(ia32_nop(), "90"),
    // x87
    ROW(ia32_fld32(0, 4), "D9 04 24"),
    ROW(ia32_fld32(0, 0), "D9 00"),
    ROW(ia32_fld32(1, 5, -4), "D9 45 FC"),
    ROW(ia32_fld64(0, 4), "DD 04 24"),
    ROW(ia32_fld64(1, 5, -20), "DD 45 EC"),
    ROW(ia32_fstp32(0, 4), "D9 1C 24"),
    ROW(ia32_fstp32(2, 5, -204), "D9 9D 34 FF FF FF"),
    ROW(ia32_fstp64(0, 4), "DD 1C 24"),
    ROW(ia32_fstp64(1, 0, 8), "DD 58 08"),
    ROW(ia32_fild(0, 4), "DB 04 24"),
    ROW(ia32_fistp(0, 4), "DB 1C 24"),
    ROW(ia32_fldcw(0, 4), "D9 2C 24"),
    ROW(ia32_fnstcw(0, 4), "D9 3C 24"),
    ROW(ia32_faddp(), "DE C1"),
    ROW(ia32_fsubp(), "DE E9"),
    ROW(ia32_fmulp(), "DE C9"),
    ROW(ia32_fdivp(), "DE F9"),
    ROW(ia32_fchs(), "D9 E0"),
    ROW(ia32_fldz(), "D9 EE"),
    ROW(ia32_fld1(), "D9 E8"),
    ROW(ia32_fcompp(), "DE D9"),
    ROW(ia32_fnstsw(), "DF E0"),
    ROW(ia32_ffree(7), "DD C7"),
    ROW(ia32_farith(ia32::kX87Add, true, 1, 5, -8), "DC 45 F8"),
    ROW(ia32_farith(ia32::kX87Multiply, false, 1, 5, -4), "D8 4D FC"),
    ROW(ia32_farith(ia32::kX87ComparePop, true, 2, 5, -204), "DC 9D 34 FF FF FF"),
    ROW(ia32_farith(ia32::kX87Subtract, true, 0, 1), "DC 21"),
    ROW(ia32_farith(ia32::kX87Divide, false, 1, 0, 8), "D8 70 08"),
    ROW(ia32_farith(ia32::kX87Divide, true, 0, 4), "DC 34 24"),
};

TEST(IA32OpWriter, EveryFormGivesItsBytes) {
  for (const Row& row : kRows) {
    RecordingWriter w;
    row.call(w);
    EXPECT_EQ(row.bytes, w.Hex()) << row.what;
  }
}

}  // namespace
