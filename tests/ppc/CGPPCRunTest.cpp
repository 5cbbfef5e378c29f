// Generated PowerPC code that runs: one hand-built program holding every case stores its results
// in globals; it is generated under both linkages and both far flags, linked for the harness's
// addresses and run under qemu-ppc. Expected values are the language's (wrap-around Integer
// arithmetic, division that never traps, truncating conversion, unordered float compares).

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "PPCHarness.h"
#include "codegen/CGPPC.h"
#include "tests/codegen/TacBuilder.h"

namespace {

// Builds one intermediate-code program, then compiles, links and runs it once per configuration
// and compares the globals it leaves in memory with values recorded while it was built. Result
// ties the two halves together: it declares the global that a case stores into and notes the
// expected value under the same name. The test later finds that name in the linker's offset table,
// and ReadValue decodes the big-endian bytes there into a double. The program is constructed once
// and shared by the runs, so the strings and symbols it refers to have to live as long as the
// RunProgram object.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The type decides how many bytes ReadValue decodes and how, so it has to match the type the
// global was declared with.
struct Expect {
  std::string name;
  SimpleDataType type;
  double value;  // Integers are exact in a double
};

// Builds the program: "% main" with every case, then the functions it calls.
class RunProgram {
 public:
  RunProgram() { Build(); }

  TacBuilder t;
  std::vector<Expect> expects;
  std::string literal = "hello";

 private:
  // A call records an expectation as well as declaring the global. A case that stores twice into
  // one result therefore keeps the returned address, as fwd and zero do, instead of calling this
  // again and listing the name twice.
  TacAddr const* Result(const char* name, SimpleDataType type, double expected) {
    expects.push_back({std::string("r_") + name, type, expected});
    names.push_back(std::string("r_") + name);
    return t.Global(type, names.back().c_str());
  }
  // Goes through a store into a fresh local, so the operation under test sees a variable as its
  // operand and not a constant it could fold into an immediate.
  TacAddr const* Var(long v) {
    TacAddr const* l = t.Local(IntegerType);
    t.Line(Store, t.I(v), nullptr, l);
    return l;
  }
  TacAddr const* VarD(double v) {
    TacAddr const* l = t.Local(DoubleType);
    t.Line(Store, t.D(v), nullptr, l);
    return l;
  }
  TacAddr const* VarF(float v) {
    TacAddr const* l = t.Local(SingleType);
    t.Line(Store, t.F(v), nullptr, l);
    return l;
  }
  void Op(TacOpcode op, TacAddr const* a, TacAddr const* b, const char* name, SimpleDataType type, double expected) {
    t.Line(op, a, b, Result(name, type, expected));
  }
  void Build();
  void Functions();
  std::vector<std::string> names;  // the globals' link names, kept alive
  std::vector<std::string> keep;
};

void RunProgram::Build() {
  // Global is handed pointers into these strings. If the vector grew beyond its capacity, short
  // strings would move with their characters and those pointers would dangle, so the reserve must
  // stay above the number of Result calls.
  names.reserve(200);
  t.Line(Symbols, t.I(t.frameNumber));
  TacAddr const* x = Var(7);

  // Integer constants on both sides of the 16-bit immediate
  t.Line(Store, t.I(32767), nullptr, Result("k32767", IntegerType, 32767));
  t.Line(Store, t.I(32768), nullptr, Result("k32768", IntegerType, 32768));
  t.Line(Store, t.I(-32768), nullptr, Result("km32768", IntegerType, -32768));
  t.Line(Store, t.I(-32767), nullptr, Result("km32767", IntegerType, -32767));
  t.Line(Store, t.F(1.0f), nullptr, Result("single1", SingleType, 1.0));
  t.Line(Store, t.D(1.0), nullptr, Result("double1", DoubleType, 1.0));

  // 40000 lies beyond the signed 16-bit range of addi, so the constant needs a register of its
  // own; 7 + 40000 = 40007.
  Op(AddI, x, t.I(40000), "add40000", IntegerType, 40007);
  Op(AddI, t.I(5), x, "add5x", IntegerType, 12);
  // 0x7FFFFFFF + 1 gives 0x80000000, which read as a signed word is INT_MIN.
  Op(AddI, Var(INT_MAX), Var(1), "addwrap", IntegerType, INT_MIN);
  // Subtracting a constant can become adding its negation, but 32768, the negation of -32768, does
  // not fit addi while 32767 does. The two rows sit on either side of that limit: 7 + 32768 =
  // 32775 and 7 + 32767 = 32774.
  Op(SubI, x, t.I(-32768), "subm32768", IntegerType, 32775);
  Op(SubI, x, t.I(-32767), "subm32767", IntegerType, 32774);
  Op(SubI, x, Var(9), "sub9", IntegerType, -2);
  Op(MulI, x, t.I(-6), "mul", IntegerType, -42);
  // Only the low 32 bits of the product are kept: 0x7FFFFFFF * 2 = 0xFFFFFFFE, which is -2.
  Op(MulI, Var(INT_MAX), Var(2), "mulwrap", IntegerType, -2);
  t.Line(NegI, x, nullptr, Result("neg", IntegerType, -7));

  // Quotients truncate toward zero and the remainder takes the dividend's sign, so -7 by 2 gives
  // -3 and -1. In each row quotient * b + remainder equals a in 32-bit arithmetic, also for the
  // special ones: a zero divisor gives quotient 0 and remainder a, and INT_MIN by -1 wraps back to
  // INT_MIN with remainder 0.
  struct DivRow { int a, b, quotient, remainder; };
  const DivRow divs[] = {{7, 2, 3, 1},  {-7, 2, -3, -1},         {7, -2, -3, 1},  {7, 0, 0, 7},
                         {-5, 0, 0, -5}, {INT_MIN, -1, INT_MIN, 0}, {INT_MAX, -1, -INT_MAX, 0}, {9, 3, 3, 0}};
  for (const DivRow& d : divs) {
    // The operands become part of the global's name, as in r_div7_2 and r_mod7_2, which keeps the
    // names distinct and shows the failing row in the message.
    keep.push_back(std::to_string(d.a) + "_" + std::to_string(d.b));
    TacAddr const* a = Var(d.a);
    TacAddr const* b = Var(d.b);
    Op(DivI, a, b, ("div" + keep.back()).c_str(), IntegerType, d.quotient);
    Op(ModI, a, b, ("mod" + keep.back()).c_str(), IntegerType, d.remainder);
  }

  Op(EQI, x, t.I(7), "eq7", IntegerType, 1);
  Op(EQI, t.I(2), x, "eq2x", IntegerType, 0);
  Op(NEI, x, t.I(7), "ne7", IntegerType, 0);
  Op(NEI, x, Var(8), "ne8", IntegerType, 1);
  Op(LTI, t.I(2), x, "lt2x", IntegerType, 1);  // a constant on the left is not swapped
  Op(LTI, x, t.I(2), "ltx2", IntegerType, 0);
  // An unsigned compare would see 0xFFFFFFFF against 1 and answer 0.
  Op(LTI, Var(-1), Var(1), "ltsigned", IntegerType, 1);
  Op(LEI, x, t.I(7), "le7", IntegerType, 1);
  Op(LEI, t.I(8), x, "le8x", IntegerType, 0);
  TacAddr const* p15 = VarD(1.5);
  TacAddr const* p225 = VarD(2.25);
  TacAddr const* nan = VarD(kNaN);
  Op(EQD, p15, VarD(1.5), "eqd", IntegerType, 1);
  Op(LTD, p15, p225, "ltd", IntegerType, 1);
  Op(LED, p225, p15, "led", IntegerType, 0);
  Op(LED, p15, p15, "ledsame", IntegerType, 1);
  Op(NED, p15, p225, "ned", IntegerType, 1);
  // A NaN operand makes the compare unordered, so equality fails even for a variable compared with
  // itself, and NED gives the opposite answer, 1.
  Op(EQD, nan, nan, "eqnan", IntegerType, 0);
  Op(NED, nan, nan, "nenan", IntegerType, 1);
  Op(LTD, nan, p15, "ltnan", IntegerType, 0);
  // The expected 1 is what "not greater than" yields for an unordered pair. LED is thus not the
  // same as LTD or EQD combined, since both of those give 0 when an operand is NaN.
  Op(LED, nan, p15, "lenan", IntegerType, 1);

  Op(AddD, p15, p225, "addd", DoubleType, 3.75);
  Op(SubD, p15, p225, "subd", DoubleType, -0.75);
  Op(MulD, p15, p225, "muld", DoubleType, 3.375);
  Op(DivD, p225, p15, "divd", DoubleType, 1.5);
  t.Line(NegD, p15, nullptr, Result("negd", DoubleType, -1.5));
  // The D opcodes serve Single operands too; the operand type selects the precision. The values
  // are sums of small powers of two, so rounding cannot disturb the exact comparison.
  Op(AddD, VarF(1.5f), VarF(0.25f), "adds", SingleType, 1.75);
  Op(MulD, VarF(3.0f), VarF(0.5f), "muls", SingleType, 1.5);

  t.Line(DtoI, VarD(2.7), nullptr, Result("dtoi27", IntegerType, 2));
  // Truncation goes toward zero, so -2.7 becomes -2 where rounding down would give -3.
  t.Line(DtoI, VarD(-2.7), nullptr, Result("dtoim27", IntegerType, -2));
  // The word 0xFFFFFFFF has to be taken as signed; read as unsigned it would convert to
  // 4294967295.
  t.Line(ItoD, Var(-1), nullptr, Result("itodm1", DoubleType, -1.0));
  t.Line(ItoD, Var(INT_MIN), nullptr, Result("itodmin", DoubleType, -2147483648.0));
  t.Line(ItoD, Var(7), nullptr, Result("itods", SingleType, 7.0));

  // A loop whose body is longer than a conditional branch reaches: the backward branch takes the
  // long form, the forward one a repeater, and straight-line code runs through the b 8.
  TacAddr const* i = Var(0);
  TacAddr const* fwd = Result("forward", IntegerType, 1);
  t.Line(Store, t.I(1), nullptr, fwd);
  // x is 7, so the branch is taken and skips the store of 2, leaving forward at 1. The 9000 Noops,
  // one word each, put the label 36000 bytes away, past the 32767 bytes a conditional branch can
  // reach forward.
  t.Line(IfEQI, x, t.I(7), t.I(2));
  for (int k = 0; k < 9000; ++k) t.Line(Noop);
  t.Line(Store, t.I(2), nullptr, fwd);
  t.Line(Label, t.I(2));
  t.Line(Label, t.I(1));
  // i is 1, 2 and 3 at the compare on successive passes; the first two branch back and the third
  // falls through, so loops ends at 3.
  t.Line(AddI, i, t.I(1), i);
  for (int k = 0; k < 9000; ++k) t.Line(Noop);
  t.Line(IfLTI, i, t.I(3), t.I(1));
  t.Line(Store, i, nullptr, Result("loops", IntegerType, 3));

  // Calls
  for (int k = 1; k <= 3; ++k) t.Line(PutParam, t.I(k));
  t.Line(Call, t.Str("add3"), nullptr, Result("add3", IntegerType, 123));
  // Ten words exceed the eight integer argument registers r3 to r10, so the last two travel in
  // memory. sum10 weights argument k by k, giving 1*1 + 2*2 + ... + 10*10 = 385.
  for (int k = 1; k <= 10; ++k) t.Line(PutParam, t.I(k));
  t.Line(Call, t.Str("sum10"), nullptr, Result("sum10", IntegerType, 385));
  // One argument more than f1 to f13 can carry. The weighted sum of k * (k + 0.5) is 1015 + 52.5 =
  // 1067.5, a value that Single also holds exactly.
  for (int k = 1; k <= 14; ++k) t.Line(PutParam, t.D(k + 0.5));
  t.Line(Call, t.Str("sumd14"), nullptr, Result("sumd14", DoubleType, 1067.5));
  for (int k = 1; k <= 14; ++k) t.Line(PutParam, t.F(k + 0.5f));
  t.Line(Call, t.Str("sums14"), nullptr, Result("sums14", SingleType, 1067.5));
  t.Line(PutParam, t.D(3.0));
  t.Line(PutParam, t.I(4));
  t.Line(Call, t.Str("mix"), nullptr, Result("mix", IntegerType, 304));
  t.Line(PutParam, t.I(2));
  t.Line(Call, t.Str("outer"), nullptr, Result("outer", IntegerType, 222));
  TacAddr const* ptr = t.Local(PtrType);
  t.Line(FuncPtr, t.Str("add3"), nullptr, ptr);
  for (int k = 4; k <= 6; ++k) t.Line(PutParam, t.I(k));
  t.Line(CallPtr, ptr, nullptr, Result("viaptr", IntegerType, 456));
  // a routine outside the module through a pointer: the harness's routine returns 0
  TacAddr const* viaExternal = Result("viaexternal", IntegerType, 0);
  // Seeding the result with 5 means a 0 read back must have been stored after the call, not left
  // over from a global that was never written.
  t.Line(Store, t.I(5), nullptr, viaExternal);
  t.Line(FuncPtr, t.Str("external"), nullptr, ptr);
  t.Line(CallPtr, ptr, nullptr, viaExternal);

  // Globals written by a function and read back here
  t.Line(Call, t.Str("setg"), nullptr, nullptr);
  // setg has stored 2.5 by now, so 2.5 + 1.0 = 3.5 shows that the caller sees what the callee
  // wrote.
  Op(AddD, t.Global(DoubleType, "r_gd"), t.D(1.0), "gd2", DoubleType, 3.5);
  expects.push_back({"r_gd", DoubleType, 2.5});

  // Memory through an address
  TacAddr const* cell = t.Local(IntegerType);
  TacAddr const* addr = t.Local(PtrType);
  t.Line(Varptr, cell, nullptr, addr);
  t.Line(PokeI, t.I(42), nullptr, addr);
  t.Line(PeekI, addr, nullptr, Result("peek", IntegerType, 42));
  // cell was written only through addr, so reading it by name has to pick up the value that the
  // poke placed in memory.
  t.Line(Store, cell, nullptr, Result("cell", IntegerType, 42));
  // any non-zero byte reads as True
  TacAddr const* bytes = t.Local(IntegerType);
  TacAddr const* bytesAt = t.Local(PtrType);
  t.Line(Varptr, bytes, nullptr, bytesAt);
  t.Line(PokeB, t.I(0x80), nullptr, bytesAt);
  // The second operand is a byte offset: this writes 0 beside the 0x80 at offset 0. The peeks then
  // tell a byte with just its top bit set from an empty one, and the first must yield 1, not 128.
  t.Line(PokeB, t.I(0), t.I(1), bytesAt);
  t.Line(PeekB, bytesAt, nullptr, Result("peekb80", BooleanType, 1));
  TacAddr const* zero = Result("peekb0", BooleanType, 0);
  // Set to True first, so that the expected 0 can come only from the PeekB below.
  t.Line(Store, t.B(true), nullptr, zero);
  t.Line(PeekB, bytesAt, t.I(1), zero);

  // A literal: the pointer loaded is the one the linker put in the slot (checked by the test)
  t.Line(Store, t.Str(literal.c_str()), nullptr, t.Global(StringType, "r_str"));
  t.Line(Stop);
  Functions();
}

// Appends the callees after main's Stop. GetParam hands out arguments from last to first, so the
// parameter locals are filled in reverse; PutRetval sets the result before Return.
void RunProgram::Functions() {
  // add3(a, b, c) = 100a + 10b + c
  t.BeginMethod("add3");
  TacAddr const* a = t.Local(IntegerType);
  TacAddr const* b = t.Local(IntegerType);
  TacAddr const* c = t.Local(IntegerType);
  t.Line(GetParam, nullptr, nullptr, c);
  t.Line(GetParam, nullptr, nullptr, b);
  t.Line(GetParam, nullptr, nullptr, a);
  TacAddr const* s = t.Local(IntegerType);
  TacAddr const* u = t.Local(IntegerType);
  t.Line(MulI, a, t.I(100), s);
  t.Line(MulI, t.I(10), b, u);
  t.Line(AddI, s, u, s);
  t.Line(AddI, s, c, s);
  t.Line(PutRetval, s);
  t.Line(Return);

  // sum10(p1..p10) = sum of k * pk: any two arguments swapped change it
  t.BeginMethod("sum10");
  std::vector<TacAddr const*> ps;
  for (int k = 0; k < 10; ++k) ps.push_back(t.Local(IntegerType));
  for (int k = 9; k >= 0; --k) t.Line(GetParam, nullptr, nullptr, ps[k]);
  TacAddr const* total = t.Local(IntegerType);
  t.Line(Store, t.I(0), nullptr, total);
  for (int k = 0; k < 10; ++k) {
    TacAddr const* w = t.Local(IntegerType);
    t.Line(MulI, ps[k], t.I(k + 1), w);
    t.Line(AddI, total, w, total);
  }
  t.Line(PutRetval, total);
  t.Line(Return);

  // Emits the same body twice, once per precision. The constants must have the type of the locals,
  // hence the choice between t.D and t.F at each use.
  for (SimpleDataType ft : {DoubleType, SingleType}) {
    t.BeginMethod(ft == DoubleType ? "sumd14" : "sums14");
    std::vector<TacAddr const*> fs;
    for (int k = 0; k < 14; ++k) fs.push_back(t.Local(ft));
    for (int k = 13; k >= 0; --k) t.Line(GetParam, nullptr, nullptr, fs[k]);
    TacAddr const* sum = t.Local(ft);
    t.Line(Store, ft == DoubleType ? t.D(0) : t.F(0), nullptr, sum);
    for (int k = 0; k < 14; ++k) {
      TacAddr const* w = t.Local(ft);
      t.Line(MulD, fs[k], ft == DoubleType ? t.D(k + 1) : t.F(float(k + 1)), w);
      t.Line(AddD, sum, w, sum);
    }
    t.Line(PutRetval, sum);
    t.Line(Return);
  }

  // mix(d As Double, i As Integer) = 100 * Int(d) + i: d in f1, i in r5
  t.BeginMethod("mix");
  TacAddr const* d = t.Local(DoubleType);
  TacAddr const* n = t.Local(IntegerType);
  t.Line(GetParam, nullptr, nullptr, n);
  t.Line(GetParam, nullptr, nullptr, d);
  TacAddr const* di = t.Local(IntegerType);
  t.Line(DtoI, d, nullptr, di);
  t.Line(MulI, di, t.I(100), di);
  t.Line(AddI, di, n, di);
  t.Line(PutRetval, di);
  t.Line(Return);

  // outer(v) = add3(v, v, v)
  t.BeginMethod("outer");
  TacAddr const* v = t.Local(IntegerType);
  t.Line(GetParam, nullptr, nullptr, v);
  // The three PutParams place v in each digit, so outer(2) returns 222. The nested call also
  // overwrites LR, so outer returns properly only if its own return address was saved.
  for (int k = 0; k < 3; ++k) t.Line(PutParam, v);
  TacAddr const* r = t.Local(IntegerType);
  t.Line(Call, t.Str("add3"), nullptr, r);
  t.Line(PutRetval, r);
  t.Line(Return);

  t.BeginMethod("setg");
  t.Line(Store, t.D(2.5), nullptr, t.Global(DoubleType, "r_gd"));
  t.Line(Return);
}

struct Config {
  const char* name;
  int linkage;
  bool farFunctionPointers, farStrings;
};

const Config kConfigs[] = {
    {"toc", kPPCLinkageTOC, false, false},
    {"toc far", kPPCLinkageTOC, true, true},
    {"self-relative", kPPCLinkageSelfRelative, false, false},
    {"self-relative far", kPPCLinkageSelfRelative, true, true},
};

// Decodes one global at byte offset off in the target's memory image. Words are assembled in
// big-endian order and their bits copied into a float or double, so 0x3FF00000 followed by 0 reads
// as 1.0. An Integer passes through int32_t to keep its sign; a type not tested for here is read
// as an eight-byte Double.
double ReadValue(const std::vector<uint8_t>& data, unsigned long off, SimpleDataType type) {
  if (type == BooleanType) return data[off];
  if (type == IntegerType) return double(int32_t(Big32(&data[off])));
  if (type == SingleType) {
    uint32_t u = Big32(&data[off]);
    float f;
    memcpy(&f, &u, 4);
    return f;
  }
  uint64_t u = uint64_t(Big32(&data[off])) << 32 | Big32(&data[off + 4]);
  double v;
  memcpy(&v, &u, 8);
  return v;
}

TEST(CGPPCRun, EveryCaseUnderBothLinkagesAndBothFarFlags) {
  REQUIRE_POWERPC_TOOLS();
  RunProgram program;
  for (const Config& config : kConfigs) {
    SCOPED_TRACE(config.name);
    CGPPCOptions options;
    options.linkage = config.linkage;
    options.farFunctionPointers = config.farFunctionPointers;
    options.farStrings = config.farStrings;
    options.tracebackTables = config.farStrings;  // the tables sit between functions harmlessly
    // A new generator for each configuration keeps register or label state of one run out of the
    // next, while the program itself is reused unchanged.
    CGPPC generator;
    EXPECT_TRUE(generator.Configure(options, IntrinsicFunctionNames()));
    generator.SetDelegate(&program.t.delegate);
    Ref<CodeModule> module = generator.Generate(&program.t.block, program.t.tables);
    ASSERT_TRUE(module);
    ASSERT_TRUE(program.t.delegate.errors.empty());

    RuntimeFunctionTable table;
    FillHarnessTable(table);
    PPCLinkedCode linked;
    ASSERT_TRUE(LinkPowerPC(module, &table, kHarnessCodeAddress, kHarnessDataAddress, &linked));
    std::vector<uint8_t> data;
    std::string log;
    ASSERT_TRUE(RunUnderQemu(linked, data, log)) << log;

    for (const Expect& e : program.expects) {
      unsigned long off = 0;
      // A name without an offset stops the test, since there is nothing to read; a wrong value is
      // merely reported, so one run shows all the cases that differ.
      ASSERT_TRUE(linked.globalOffsets.GetEntry(string(e.name.c_str()), off)) << e.name;
      EXPECT_EQ(ReadValue(data, off, e.type), e.value) << e.name;
    }
    unsigned long strOff = 0;
    ASSERT_TRUE(linked.globalOffsets.GetEntry(string("r_str"), strOff));
    ASSERT_EQ(linked.literals.size(), 1u);
    // A String slot is one 32-bit target word, so the host address of the literal's storage is cut
    // to 32 bits before the comparison.
    EXPECT_EQ(Big32(&data[strOff]), uint32_t(uintptr_t(linked.literals[0].Storage())));
    EXPECT_NE(Big32(&data[strOff]), 0u);
  }
}

}  // namespace
