// Pinned bytes of the IA-32 back end where the layout itself is the contract: frames that the
// runtime walks, handler blocks and Try markers that its handler search reads, displacement forms,
// and where imports point. Each row builds a small function and names the bytes it must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "TacBuilder.h"
#include "codegen/minilinker.h"

namespace {

// What follows every handler block: ffree st(0) .. st(7), the x87 stack emptied.
const char* const kFreeX87 = "DD C0 DD C1 DD C2 DD C3 DD C4 DD C5 DD C6 DD C7";

// A row of the table: build feeds the lines of one function to a fresh TacBuilder, and bytes is
// compared as text with Hex of what comes out, so letter case and spacing count. Neighbouring
// literals are joined by the compiler, which is why each piece but the last has to end in a space.
struct Shape {
  const char* what;
  std::function<void(TacBuilder&)> build;
  const char* bytes;  // the whole function
};

// S is the distance from EBP to the saved ESP, F the amount taken off ESP. A function opens with
// push ebp; mov ebp,esp; sub esp,F; mov [ebp - S],esp and closes with add esp,F; pop ebp; ret. S
// is the bytes of locals and temporaries plus 4. F adds the result slot, 4 or 8 bytes at EBP - F,
// below the saved ESP. The prologue writes F and -S as 32-bit fields even when they are small, so
// it takes 15 bytes when no register is pushed.
const Shape kShapes[] = {
    {"no locals, no result, no callee-saved register: S = F = 4",
     [](TacBuilder& t) {
       t.Line(Label, t.Str("f"));
       t.Line(Return);
     },
     "55 8B EC 81 EC 04 00 00 00 89 A5 FC FF FF FF "
     "81 C4 04 00 00 00 5D C3"},
    {"8 bytes of locals and an Integer result: S = 12, F = 16",
     [](TacBuilder& t) {
       // The locals lie at EBP - 4 and EBP - 8, the saved ESP at EBP - 12 (F4) and the result at
       // EBP - 16 (F0). PutRetval only fills the slot; Return loads it into EAX.
       t.BeginMethod("f");
       t.Local(IntegerType);
       t.Local(IntegerType);
       t.Line(PutRetval, t.I(5));
       t.Line(Return);
     },
     "55 8B EC 81 EC 10 00 00 00 89 A5 F4 FF FF FF "
     "B8 05 00 00 00 89 45 F0 "
     "8B 45 F0 81 C4 10 00 00 00 5D C3"},
    {"a Double result of the same frame: F = 20, returned on the x87 stack",
     [](TacBuilder& t) {
       // 8 bytes of local, 4 for the saved ESP and 8 for the result make 20, so the result lies at
       // EBP - 20 (EC). Return leaves it in st(0).
       t.BeginMethod("f");
       TacAddr const* d = t.Local(DoubleType);
       t.Line(PutRetval, d);
       t.Line(Return);
     },
     "55 8B EC 81 EC 14 00 00 00 89 A5 F4 FF FF FF "
     "DD 45 F8 DD 5D EC "
     "DD 45 EC 81 C4 14 00 00 00 5D C3"},
    {"a Single result is held as a Double",
     [](TacBuilder& t) {
       // The local takes 4 bytes but the result slot 8: S = 4 + 4 = 8 and F = 8 + 8 = 16. D9 45
       // loads 32 bits and DD 5D stores 64, so the load at Return is the one a Double function
       // uses.
       t.BeginMethod("f");
       TacAddr const* s = t.Local(SingleType);
       t.Line(PutRetval, s);
       t.Line(Return);
     },
     "55 8B EC 81 EC 10 00 00 00 89 A5 F8 FF FF FF "
     "D9 45 FC DD 5D F0 "
     "DD 45 F0 81 C4 10 00 00 00 5D C3"},
    {"[EBP - 4] takes a disp8, [EBP - 204] a disp32",
     [](TacBuilder& t) {
       // A disp8 reaches down to -128 only. The 51 locals take 204 bytes, so S = F = 208 (D0), and
       // the last one, at offset 200 with size 4, starts at EBP - 204, written as 34 FF FF FF.
       t.BeginMethod("f");
       TacAddr const* first = t.Local(IntegerType);
       for (int i = 0; i < 49; ++i) t.Local(IntegerType);
       TacAddr const* far = t.Local(IntegerType);  // offset 200
       t.Line(Store, first, nullptr, far);
       t.Line(Return);
     },
     "55 8B EC 81 EC D0 00 00 00 89 A5 30 FF FF FF "
     "8B 45 FC 89 85 34 FF FF FF "
     "81 C4 D0 00 00 00 5D C3"},
    {"parameters: the last GetParam receives EBP + 8; Integer and Double copied in",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* a = t.Local(IntegerType);  // first argument
       TacAddr const* d = t.Local(DoubleType);   // second argument
       // GetParam lines run from the last argument to the first. The Integer at EBP + 8 takes 4
       // bytes, so the Double begins at EBP + 12 (0C). The copies still come out in argument
       // order, into EBP - 4 and EBP - 12.
       t.Line(GetParam, nullptr, nullptr, d);
       t.Line(GetParam, nullptr, nullptr, a);
       t.Line(Return);
     },
     "55 8B EC 81 EC 10 00 00 00 89 A5 F0 FF FF FF "
     "8B 45 08 89 45 FC DD 45 0C DD 5D F4 "
     "81 C4 10 00 00 00 5D C3"},
    {"a function using EBX, ESI and EDI saves them in that order and restores them reversed",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* l[6];
       // The six values take EAX, ECX, EDX, EBX, ESI and EDI in turn, and the last three belong to
       // the caller. They are pushed before ESP is stored at EBP - S, so the stored value points
       // at them; a reload of ESP from there leaves the pops of the epilogue right.
       for (int i = 0; i < 6; ++i) l[i] = t.Local(IntegerType);
       for (int i = 0; i < 6; ++i) t.Line(Store, t.I(i + 1), nullptr, l[i]);
       t.Line(Return);
     },
     "55 8B EC 81 EC 1C 00 00 00 53 56 57 89 A5 E4 FF FF FF "
     "B8 01 00 00 00 89 45 FC B9 02 00 00 00 89 4D F8 BA 03 00 00 00 89 55 F4 "
     "BB 04 00 00 00 89 5D F0 BE 05 00 00 00 89 75 EC BF 06 00 00 00 89 7D E8 "
     "5F 5E 5B 81 C4 1C 00 00 00 5D C3"},
    {"Try markers: jmp over the begin and end words",
     [](TacBuilder& t) {
       t.Line(Label, t.Str("f"));
       // A marker is E9 04 00 00 00 followed by a four-byte word, 0x412 for the begin and 0x413
       // for the end. The word is data in the middle of code: without the jump the processor would
       // execute it.
       t.Line(BeginTry);
       t.Line(EndTry);
       t.Line(Return);
     },
     "55 8B EC 81 EC 04 00 00 00 89 A5 FC FF FF FF "
     "E9 04 00 00 00 12 04 00 00 E9 04 00 00 00 13 04 00 00 "
     "81 C4 04 00 00 00 5D C3"},
    {"a forward jump is patched when its label is placed; a backward jump gets it at once",
     [](TacBuilder& t) {
       t.Line(Label, t.Str("f"));
       // The distance is unknown here, since label 2 comes later. Once patched it is 1, the length
       // of the Noop (90) that the jump passes over.
       t.Line(Jump, nullptr, nullptr, t.I(2));
       t.Line(Label, t.I(1));
       t.Line(Noop);
       t.Line(Label, t.I(2));
       // Label 1 stands before the Noop. From there to the end of this jump are 1 + 2 + 2 + 6 = 11
       // bytes (nop, xor, test, jump), so the distance is -11, F5 FF FF FF.
       t.Line(IfEQI, t.I(0), t.I(0), t.I(1));
       t.Line(Return);
     },
     "55 8B EC 81 EC 04 00 00 00 89 A5 FC FF FF FF "
     "E9 01 00 00 00 90 "
     "33 C0 85 C0 0F 84 F5 FF FF FF "
     "81 C4 04 00 00 00 5D C3"},
    {"a call reloads ESP from [EBP - S]; Lock and Unlock pop their argument; Unlock passes nil by, "
     "clears first",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* s = t.Local(StringType);   // EBP - 4
       TacAddr const* i = t.Local(IntegerType);  // EBP - 8
       t.Line(PutParam, s);
       // ESP is reloaded from EBP - 12 as an absolute value, so the result does not depend on how
       // many bytes were pushed or on who popped them.
       t.Line(Call, t.Str("g"));
       t.Line(Lock, s);
       // EAX keeps the old reference for the push while the variable is set to nil, so code that
       // runs during the call finds nil there and not the reference being given up. The jump for
       // nil passes over push, clear, call and pop: 1 + 2 + 3 + 5 + 6 = 17 bytes (11 hex).
       t.Line(Unlock, s);
       t.Line(Lock, i);    // not reference-counted: nothing
       t.Line(Unlock, i);
       t.Line(Return);
     },
     "55 8B EC 81 EC 0C 00 00 00 89 A5 F4 FF FF FF "
     "FF 75 FC E8 00 00 00 00 8B 65 F4 "
     "FF 75 FC E8 00 00 00 00 81 C4 04 00 00 00 "
     "8B 45 FC 85 C0 0F 84 11 00 00 00 50 33 C9 89 4D FC E8 00 00 00 00 81 C4 04 00 00 00 "
     "81 C4 0C 00 00 00 5D C3"},
    {"SwapLocks pushes old then new, clears the old variable, then calls and pops both",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* a = t.Local(ObjectType);  // EBP - 4
       TacAddr const* b = t.Local(ObjectType);  // EBP - 8
       // The second operand is the old one (EBP - 8). It has to be pushed before it is cleared, or
       // the call would receive nil in its place.
       t.Line(SwapLocks, a, b);
       t.Line(Return);
     },
     "55 8B EC 81 EC 0C 00 00 00 89 A5 F4 FF FF FF "
     "FF 75 F8 FF 75 FC 33 C0 89 45 F8 E8 00 00 00 00 81 C4 08 00 00 00 "
     "81 C4 0C 00 00 00 5D C3"},
    {"SwapLocks into its old operand: pushes old then new, stores the new one there, then calls",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* a = t.Local(ObjectType);  // EBP - 4
       TacAddr const* b = t.Local(ObjectType);  // EBP - 8
       // With the third operand equal to the second there is no clearing: after both pushes the
       // value of EBP - 4 goes straight over EBP - 8.
       t.Line(SwapLocks, a, b, b);
       t.Line(Return);
     },
     "55 8B EC 81 EC 0C 00 00 00 89 A5 F4 FF FF FF "
     "FF 75 F8 FF 75 FC 8B 45 FC 89 45 F8 E8 00 00 00 00 81 C4 08 00 00 00 "
     "81 C4 0C 00 00 00 5D C3"},
    {"two loads of one local in a line read memory once",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* x = t.Local(IntegerType);
       TacAddr const* y = t.Local(IntegerType);
       // The second operand is copied from EAX (8B C8) before the add overwrites EAX with the sum.
       t.Line(AddI, x, x, y);
       t.Line(Return);
     },
     "55 8B EC 81 EC 0C 00 00 00 89 A5 F4 FF FF FF "
     "8B 45 FC 8B C8 03 C1 89 45 F8 "
     "81 C4 0C 00 00 00 5D C3"},
    {"DivI: zero-divisor and -1 guards around cdq; idiv",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* a = t.Local(IntegerType);
       TacAddr const* b = t.Local(IntegerType);
       // The dividend is in EAX and the divisor in ECX. idiv traps on a zero divisor and also on
       // -2147483648 / -1, whose quotient does not fit in 32 bits. A divisor of 0 therefore jumps
       // to the load of 0, and -1 jumps to neg EAX, which leaves -2147483648 unchanged without a
       // trap. The jump distances 1B, 08, 0C and 05 count the bytes of these branches, so a change
       // to one branch moves them.
       t.Line(DivI, a, b, a);
       t.Line(Return);
     },
     "55 8B EC 81 EC 0C 00 00 00 89 A5 F4 FF FF FF "
     "8B 45 FC 8B 4D F8 "
     "81 F9 00 00 00 00 0F 84 1B 00 00 00 81 F9 FF FF FF FF 0F 84 08 00 00 00 "
     "99 F7 F9 E9 0C 00 00 00 F7 D8 E9 05 00 00 00 B8 00 00 00 00 "
     "89 45 FC 81 C4 0C 00 00 00 5D C3"},
    {"a comparison whose temporary only the next IfNEi reads is cmp + jl: no setcc, no store",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* x = t.Local(IntegerType);  // EBP - 4
       TacAddr const* c = t.Temp(BooleanType);   // EBP - 8
       // The temporary keeps its slot although nothing is written to it, hence S = 4 + 4 + 4 = 12.
       // The jump distance is 0 because label 1 follows the jump directly.
       t.Line(LTI, x, t.I(5), c);
       t.Line(IfNEI, c, t.B(false), t.I(1));
       t.Line(Label, t.I(1));
       t.Line(Return);
     },
     "55 8B EC 81 EC 0C 00 00 00 89 A5 F4 FF FF FF "
     "8B 45 FC 83 F8 05 0F 8C 00 00 00 00 "
     "81 C4 0C 00 00 00 5D C3"},
    {"IfEQi of the result against False jumps on the negated condition: jge",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* x = t.Local(IntegerType);
       TacAddr const* c = t.Temp(BooleanType);
       t.Line(LTI, x, t.I(5), c);
       // Jumping when x < 5 is False means jumping when x >= 5: x = 5 jumps, x = 4 falls through.
       t.Line(IfEQI, c, t.B(false), t.I(1));
       t.Line(Label, t.I(1));
       t.Line(Return);
     },
     "55 8B EC 81 EC 0C 00 00 00 89 A5 F4 FF FF FF "
     "8B 45 FC 83 F8 05 0F 8D 00 00 00 00 "
     "81 C4 0C 00 00 00 5D C3"},
    {"a constant first operand is the immediate, the condition swapped: 500 < x is x > 500, jg",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* x = t.Local(IntegerType);
       TacAddr const* c = t.Temp(BooleanType);
       // Swapping the operands mirrors the condition and does not negate it: x = 500 must not
       // jump, and jg does not. 500 lies outside the signed 8-bit range, so the compare takes the
       // 81 form with a 32-bit immediate instead of the 83 form used for 5.
       t.Line(LTI, t.I(500), x, c);
       t.Line(IfNEI, c, t.B(false), t.I(1));
       t.Line(Label, t.I(1));
       t.Line(Return);
     },
     "55 8B EC 81 EC 0C 00 00 00 89 A5 F4 FF FF FF "
     "8B 45 FC 81 F8 F4 01 00 00 0F 8F 00 00 00 00 "
     "81 C4 0C 00 00 00 5D C3"},
    {"a comparison result read twice keeps setcc and its store; the jump tests it against 0",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* x = t.Local(IntegerType);  // EBP - 4
       TacAddr const* y = t.Local(IntegerType);  // EBP - 8
       TacAddr const* c = t.Temp(BooleanType);   // EBP - 12
       // PutRetval is the second read. setl writes only DL, so the and with 1 clears the rest of
       // EDX before the store at EBP - 12. The jump still tests EDX, but behind the label, where
       // control may arrive by another path, the value is loaded from memory again.
       t.Line(LTI, x, y, c);
       t.Line(IfNEI, c, t.B(false), t.I(1));
       t.Line(Label, t.I(1));
       t.Line(PutRetval, c);
       t.Line(Return);
     },
     "55 8B EC 81 EC 14 00 00 00 89 A5 F0 FF FF FF "
     "8B 45 FC 8B 4D F8 3B C1 0F 9C C2 83 E2 01 89 55 F4 85 D2 0F 85 00 00 00 00 "
     "8B 45 F4 89 45 EC "
     "8B 45 EC 81 C4 14 00 00 00 5D C3"},
    {"a sum only copied into its variable is stored once, with the constant as an 8-bit immediate",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* x = t.Local(IntegerType);  // EBP - 4
       TacAddr const* s = t.Temp(IntegerType);
       // The copy is folded into the add, whose result goes from EAX straight to EBP - 4. The
       // temporary still counts in the frame: S = 4 + 4 + 4 = 12.
       t.Line(AddI, x, t.I(1), s);
       t.Line(Store, s, nullptr, x);
       t.Line(Return);
     },
     "55 8B EC 81 EC 0C 00 00 00 89 A5 F4 FF FF FF "
     "8B 45 FC 83 C0 01 89 45 FC "
     "81 C4 0C 00 00 00 5D C3"},
    {"a product that only the next AddI reads stays in its register, unwritten",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* x = t.Local(IntegerType);  // EBP - 4
       TacAddr const* y = t.Local(IntegerType);  // EBP - 8
       TacAddr const* z = t.Local(IntegerType);  // EBP - 12
       TacAddr const* p = t.Temp(IntegerType);
       TacAddr const* s = t.Temp(IntegerType);
       // The product stays in EAX while z is loaded into EDX and the sum is formed there. Both
       // temporaries go unwritten but keep their slots, so S is 5 * 4 + 4 = 24 (18 hex).
       t.Line(MulI, x, y, p);
       t.Line(AddI, z, p, s);
       t.Line(Store, s, nullptr, z);
       t.Line(Return);
     },
     "55 8B EC 81 EC 18 00 00 00 89 A5 E8 FF FF FF "
     "8B 45 FC 8B 4D F8 0F AF C1 8B 55 F4 03 D0 89 55 F4 "
     "81 C4 18 00 00 00 5D C3"},
    {"a call that pushed no argument leaves ESP as it is; one that pushed reloads it",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* x = t.Local(IntegerType);  // EBP - 4
       t.Line(Call, t.Str("g"));
       t.Line(PutParam, x);
       t.Line(Call, t.Str("h"));
       t.Line(Return);
     },
     "55 8B EC 81 EC 08 00 00 00 89 A5 F8 FF FF FF "
     "E8 00 00 00 00 FF 75 FC E8 00 00 00 00 8B 65 F8 "
     "81 C4 08 00 00 00 5D C3"},
    {"Double constants: +0.0 fldz, 1.0 fld1, one pushed word where a Single holds the value, two "
     "where none does",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* d = t.Local(DoubleType);  // EBP - 8
       // -0.0 compares equal to 0.0, so the choice of fldz has to look at the sign bit; -0.0 goes
       // through the Single 80000000 instead. 2.5 is exactly the Single 40200000. 0.1 has no exact
       // Single, so its high word 3FB99999 is pushed first and its low word 9999999A second, which
       // puts the low word at [ESP] as fld expects. The add to ESP gives the pushed words back.
       t.Line(Store, t.D(0.0), nullptr, d);
       t.Line(Store, t.D(1.0), nullptr, d);
       t.Line(Store, t.D(2.5), nullptr, d);
       t.Line(Store, t.D(-0.0), nullptr, d);
       t.Line(Store, t.D(0.1), nullptr, d);
       t.Line(Return);
     },
     "55 8B EC 81 EC 0C 00 00 00 89 A5 F4 FF FF FF "
     "D9 EE DD 5D F8 D9 E8 DD 5D F8 "
     "68 00 00 20 40 D9 04 24 81 C4 04 00 00 00 DD 5D F8 "
     "68 00 00 00 80 D9 04 24 81 C4 04 00 00 00 DD 5D F8 "
     "68 99 99 B9 3F 68 9A 99 99 99 DD 04 24 81 C4 08 00 00 00 DD 5D F8 "
     "81 C4 0C 00 00 00 5D C3"},
    {"no store that no read sees: the zeroing of a temporary read right after its write, a "
     "temporary never read",
     [](TacBuilder& t) {
       t.BeginMethod("f");
       TacAddr const* x = t.Local(IntegerType);  // EBP - 4
       TacAddr const* s = t.Temp(IntegerType);
       TacAddr const* u = t.Temp(IntegerType);
       // AddI overwrites this 0 before s is read, and u has no reader, so neither 0 nor 7 shows up
       // in the bytes. The slots remain: S = 3 * 4 + 4 = 16.
       t.Line(Store, t.I(0), nullptr, s);
       t.Line(Store, t.I(7), nullptr, u);
       t.Line(AddI, x, t.I(1), s);
       t.Line(Store, s, nullptr, x);
       t.Line(Return);
     },
     "55 8B EC 81 EC 10 00 00 00 89 A5 F0 FF FF FF "
     "8B 45 FC 83 C0 01 89 45 FC "
     "81 C4 10 00 00 00 5D C3"},
};

TEST(CGIA32Shape, PinnedBytes) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.what);
    TacBuilder t;
    s.build(t);
    Ref<CodeModule> m = t.Generate();
    // A failed ASSERT leaves the test function, so later rows do not run; a mismatch of bytes is
    // recorded and the loop goes on. SCOPED_TRACE adds the row's description to either message.
    ASSERT_TRUE(m);
    ASSERT_EQ(1u, m->CountFunctions());
    EXPECT_EQ(s.bytes, Hex(m->GetFunction(0)));
  }
}

TEST(CGIA32Shape, HandlerBlockLayout) {
  TacBuilder t;
  t.BeginMethod("f");
  TacAddr const* e = t.Local(ObjectType);  // offset 0, size 4: EBP - 4
  t.Line(HandleException, e);
  t.Line(Return);
  Ref<CodeModule> m = t.Generate();
  ASSERT_TRUE(m);
  Ref<FunctionBlock> f = m->GetFunction(0);
  // S = 8: the prologue stores ESP at EBP - 8 and the resume point reloads it from there.
  const unsigned body = 15;
  // The block is a jump of 14, the word 0x411, two bytes that are zero here, the variable's EBP
  // offset as a signed 16-bit value (FC FF is -4) and mov esp,[ebp - 8]. As 5 + 14 = 19, ordinary
  // flow skips the data and the ESP reload but lands on the ffree sequence and runs it too.
  EXPECT_EQ("E9 0E 00 00 00 11 04 00 00 00 00 FC FF 8B A5 F8 FF FF FF", Hex(f, body, 19));
  EXPECT_EQ(kFreeX87, Hex(f, body + 19, 16));
}

TEST(CGIA32Shape, LoadAfterHandlerBlockReadsMemory) {
  TacBuilder t;
  t.BeginMethod("f");
  TacAddr const* x = t.Local(IntegerType);
  t.Line(Store, t.I(7), nullptr, x);  // EAX now holds x
  t.Line(HandleException);            // no label: the handler code follows the block
  // If the generator still believed EAX held x, it would store EAX into the result slot at EBP -
  // 12 without a load, and the handler would return whatever the register held on entry. The load
  // is expected at body + 43: 8 bytes of store, 19 of block and 16 of ffree.
  t.Line(PutRetval, x);
  t.Line(Return);
  Ref<CodeModule> m = t.Generate();
  ASSERT_TRUE(m);
  Ref<FunctionBlock> f = m->GetFunction(0);
  const unsigned body = 15;
  EXPECT_EQ("B8 07 00 00 00 89 45 FC E9 0E 00 00 00 11 04 00 00 00 00 00 00 8B A5 F8 FF FF FF",
            Hex(f, body, 27));
  EXPECT_EQ(kFreeX87, Hex(f, body + 27, 16));
  // The runtime enters the handler with every register undefined: x comes from memory.
  EXPECT_EQ("8B 45 FC 89 45 F4", Hex(f, body + 43, 6));
}

TEST(CGIA32Shape, HandlerVariableBeyondSixteenBitsIsError95) {
  struct Row {
    int locals;
    bool error;
  } rows[] = {{8192, false}, {8193, true}, {70000, true}};
  // The last local lies at EBP - 4 * locals: -32768 just fits, -32772 does not. -280000 cut to 16
  // bits would read as -17856, a plausible offset, so the range has to be checked on the full
  // value before it is narrowed.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locals);
    TacBuilder t;
    t.BeginMethod("f");
    TacAddr const* last = nullptr;
    for (int i = 0; i < row.locals; ++i) last = t.Local(IntegerType);
    t.Line(HandleException, last);
    t.Line(Return);
    Ref<CodeModule> m = t.Generate();
    if (row.error) {
      EXPECT_FALSE(m);
      // Comparing the whole list also fails when the error is reported twice or together with
      // another one.
      EXPECT_EQ(std::vector<int>({95}), t.delegate.errors);
    } else {
      ASSERT_TRUE(m);
      EXPECT_TRUE(t.delegate.errors.empty());
      // -32768 is the lowest offset the field holds: 00 80
      EXPECT_EQ("00 80", Hex(m->GetFunction(0), 15 + 11, 2));
    }
  }
}

TEST(CGIA32Shape, ImportsPointIntoTheirInstructions) {
  TacBuilder t;
  t.Line(Label, t.Str("f"));
  TacAddr const* g = t.Global(IntegerType, "g");
  TacAddr const* h = t.Global(DoubleType, "h");
  // h and h4 name the same global under two types, which matters for the size checked at the end.
  TacAddr const* h4 = t.Global(IntegerType, "h");
  t.Line(Store, g, nullptr, h4);                    // mov EAX,[g]; mov ECX,&h; mov [ECX],EAX
  t.Line(Store, h, nullptr, h);
  // The arguments of one call are pushed from the last to the first: nil for the empty string at
  // body + 27, then "text" at body + 32.
  t.Line(PutParam, t.Str("text"));
  t.Line(PutParam, t.Str(""));
  t.Line(Call, t.Str("callee"), t.Str("lib"));
  t.Line(FuncPtr, t.Str("target"), nullptr, h4);
  t.Line(Return);
  Ref<CodeModule> m = t.Generate();
  ASSERT_TRUE(m);
  Ref<FunctionBlock> f = m->GetFunction(0);
  const int body = 15;
  const SimpleVector<Import>& im = f->Imports();
  // An offset is that of the 32-bit field to be filled, not of its instruction: 2 bytes in for mov
  // EAX,[disp32], 1 byte in for the others. The call at body + 37 takes 5 bytes and the ESP reload
  // 3, which puts the next mov at body + 45.
  struct Expected {
    Import::Type type;
    const char* name;
    const char* name2;
    int offset;
  } expected[] = {
      {Import::kImportGlobal, "g", "", body + 0 + 2},           // mov EAX,[disp32]
      {Import::kImportGlobal, "h", "", body + 6 + 1},           // mov ECX,imm32; mov [ECX],EAX
      {Import::kImportGlobal, "h", "", body + 13 + 1},          // mov ECX,imm32; fld [ECX]
      {Import::kImportGlobal, "h", "", body + 20 + 1},          // mov ECX,imm32; fstp [ECX]
      {Import::kImportStringLiteral, "text", "", body + 32 + 1},  // after push 0 for ""
      {Import::kImportCall, "callee", "lib", body + 37 + 1},    // call rel32
      {Import::kImportFunctionAddress, "target", "", body + 45 + 1},  // mov EAX,imm32
      {Import::kImportGlobal, "h", "", body + 50 + 1},          // mov ECX,imm32; mov [ECX],EAX
  };
  // This has to stop the test on a mismatch, because the loop is bounded by im.size() and would
  // otherwise read past the end of expected.
  ASSERT_EQ(sizeof expected / sizeof expected[0], im.size());
  for (unsigned long i = 0; i < im.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].type, im[i].type);
    EXPECT_STREQ(expected[i].name, im[i].name.CString());
    EXPECT_STREQ(expected[i].name2, im[i].name2.CString());
    EXPECT_EQ(expected[i].offset, im[i].offset);
    EXPECT_EQ(0u, f->Get32(uint32_t(im[i].offset)));
  }
  EXPECT_EQ("68 00 00 00 00", Hex(f, body + 27, 5));  // the empty string is nil, no import
  EXPECT_EQ(0xE8u, f->Get8(body + 37));
  unsigned int size = 0;
  // h is used as a 4-byte Integer first and last and as an 8-byte Double in between. The entry
  // holds 8, so the largest use decides, not the first or the latest.
  ASSERT_TRUE(m->Globals().GetEntry(string("h"), size));
  EXPECT_EQ(8u, size);
  ASSERT_TRUE(m->Globals().GetEntry(string("g"), size));
  EXPECT_EQ(4u, size);
}

}  // namespace

namespace {

TEST(CGIA32Shape, EmptyStringLoadsAsNilWithoutImport) {
  TacBuilder t;
  t.BeginMethod("f");
  TacAddr const* s = t.Local(StringType);
  t.Line(Store, t.Str(""), nullptr, s);
  t.Line(Store, t.Str("x"), nullptr, s);
  t.Line(Return);
  Ref<CodeModule> m = t.Generate();
  ASSERT_TRUE(m);
  Ref<FunctionBlock> f = m->GetFunction(0);
  // Both loads have a zero immediate, so the bytes cannot tell the nil of the empty string from a
  // literal still to be filled in. Only the import list does, and it must name the second load
  // alone.
  EXPECT_EQ("B8 00 00 00 00 89 45 FC B9 00 00 00 00 89 4D FC", Hex(f, 15, 16));
  ASSERT_EQ(1u, f->Imports().size());
  EXPECT_EQ(Import::kImportStringLiteral, f->Imports()[0].type);
  EXPECT_EQ(15 + 8 + 1, f->Imports()[0].offset);
}

}  // namespace

namespace {

// Every place where the bytes read as a jump (E9 or EB) with a marker word five bytes on: what a
// byte scan of the function would take for handler blocks and Try markers.
std::vector<std::pair<int, uint32_t>> BytesReadingAsSites(Ref<FunctionBlock> f) {
  std::vector<std::pair<int, uint32_t>> found;
  // A site needs 9 bytes, 5 of jump and 4 of marker. The sum stands on the left because Length() -
  // 9 in unsigned arithmetic would wrap for a shorter function and let the reads run past its end.
  for (uint32_t q = 0; q + 9 <= f->Length(); ++q) {
    uint32_t const op = f->Get8(q), word = f->Get32(q + 5);
    if ((op == 0xE9 || op == 0xEB) && word >= 0x411 && word <= 0x413) found.push_back({int(q), word});
  }
  return found;
}

// Returns the recorded sites in the same form as the byte scan, offset and marker word, with the
// kind turned into its word through kSiteMarkers, so that the two lists can be compared element by
// element.
std::vector<std::pair<int, uint32_t>> RecordedSites(Ref<FunctionBlock> f) {
  std::vector<std::pair<int, uint32_t>> sites;
  for (unsigned long i = 0; i < f->HandlerSites().size(); ++i)
    sites.push_back({f->HandlerSites()[i].offset, kSiteMarkers[f->HandlerSites()[i].kind]});
  return sites;
}

// The generator records each handler block, Try begin and Try end where it writes it, behind the
// prologue (whose length depends on the registers the body uses), and only those: operands that
// spell a marker (push 233; push 1041, and the same for 1042 and 1043) are no sites. The merge of
// the linker moves them with their functions.
TEST(CGIA32Shape, HandlerSitesAreRecordedWhereTheyAreWritten) {
  TacBuilder t;
  t.BeginMethod("f");
  TacAddr const* e = t.Local(ObjectType);
  TacAddr const* l[6];
  for (TacAddr const*& x : l) x = t.Local(IntegerType);
  for (int i = 0; i < 6; ++i) t.Line(Store, t.I(i + 1), nullptr, l[i]);   // EBX, ESI, EDI saved
  t.Line(BeginTry);
  // Pushed last to first, 233 and 1041 give 68 E9 00 00 00 68 11 04 00 00. Read from its second
  // byte, this is E9 with 0x411 five bytes on, just what a site looks like. 233 is above 127, so
  // it is pushed as a 32-bit immediate; an 8-bit push would break the pattern.
  for (int marker : {0x411, 0x412, 0x413}) {
    t.Line(PutParam, t.I(marker));
    t.Line(PutParam, t.I(233));
    t.Line(Call, t.Str("Two"));
  }
  t.Line(Jump, nullptr, nullptr, t.I(1));
  t.Line(HandleException, e);
  t.Line(Label, t.I(1));
  t.Line(EndTry);
  t.Line(HandleException);   // the catch-all
  t.Line(Return);
  t.Line(Label, t.Str("g"));   // a second function, with one handler
  t.Line(PutParam, t.I(0x411));
  // 235 is EB, the opcode of the short jump, which the scan accepts as well.
  t.Line(PutParam, t.I(235));
  t.Line(Call, t.Str("Two"));
  t.Line(HandleException);
  t.Line(Return);
  Ref<CodeModule> m = t.Generate();
  ASSERT_TRUE(m);
  ASSERT_EQ(2u, m->CountFunctions());

  for (unsigned long i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    Ref<FunctionBlock> f = m->GetFunction(i);
    // Sites are compared with the bytes in both directions: each recorded one must be present in
    // the code, and what the scan finds beyond them must be the pushed operands alone.
    std::vector<std::pair<int, uint32_t>> const sites = RecordedSites(f);
    // Each site holds its jump and its marker.
    for (auto const& [offset, marker] : sites) {
      EXPECT_EQ(0xE9u, f->Get8(uint32_t(offset))) << offset;
      EXPECT_EQ(marker, f->Get32(uint32_t(offset) + 5)) << offset;
    }
    // The bytes hold more that read as sites: the pushed operands.
    std::vector<std::pair<int, uint32_t>> scanned = BytesReadingAsSites(f);
    std::vector<std::pair<int, uint32_t>> operands;
    for (auto const& s : scanned)
      if (std::find(sites.begin(), sites.end(), s) == sites.end()) operands.push_back(s);
    EXPECT_EQ(i == 0 ? 3u : 1u, operands.size());
    // operands is already the part of scanned that is not recorded, so the sum matches only if the
    // scan also found every recorded site.
    EXPECT_EQ(scanned.size(), sites.size() + operands.size());
  }
  std::vector<std::pair<int, uint32_t>> const f = RecordedSites(m->GetFunction(0));
  // The sites stand in the order of the lines that produced them: Try begin, the handler with a
  // variable, Try end, the catch-all.
  ASSERT_EQ(4u, f.size());
  EXPECT_EQ(0x412u, f[0].second);
  EXPECT_EQ(0x411u, f[1].second);
  EXPECT_EQ(0x413u, f[2].second);
  EXPECT_EQ(0x411u, f[3].second);
  // Behind the prologue: push ebp; mov ebp,esp; sub esp; push ebx, esi, edi; mov [ebp - S],esp,
  // then six stores of 5 + 3 bytes.
  EXPECT_EQ(15 + 3 + 6 * 8, f[0].first);
  ASSERT_EQ(1u, m->GetFunction(1)->HandlerSites().size());

  StringMap<unsigned int> offsets;
  Ref<FunctionBlock> merged = MergeModuleFunctions(m, &offsets);
  ASSERT_TRUE(merged);
  // The merged block is expected to hold the second function directly behind the first, without
  // padding, so its site moves by exactly the length of the first while those of the first stay
  // where they are.
  std::vector<std::pair<int, uint32_t>> expected = f;
  for (auto const& s : RecordedSites(m->GetFunction(1)))
    expected.push_back({s.first + int(m->GetFunction(0)->Length()), s.second});
  EXPECT_EQ(expected, RecordedSites(merged));
}

}  // namespace
