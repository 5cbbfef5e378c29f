// Words of generated PowerPC functions for the cases that matter: constants, immediates,
// compares, branches near and past the 16-bit reach, the repeater, arguments, frames, traceback
// tables, the division guard and errors 93 to 95. Expected words are typed from the instruction
// set (checked with powerpc-linux-gnu-as), never produced by the encoder under test. Registers
// are allocated from r31 and f31 down, so the first operand a function loads is in r31.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PPCHarness.h"
#include "codegen/CGPPC.h"
#include "tests/codegen/TacBuilder.h"

namespace {

using Words = std::vector<uint32_t>;

// Compiles small intermediate-code fragments and checks the instruction words, imports, error
// codes or debug data that come out, mostly without running anything. Compile wraps a fragment in
// a function named "f", Generate runs the code generator, and Function and WordsOf turn the result
// into host-order words that Find searches for an expected run. A failed generation passes through
// these helpers as a null reference and then an empty list. Fields that depend on frame layout are
// masked out or compared with each other, whereas registers and branch distances are matched
// exactly.
constexpr uint32_t kNopWord = 0x60000000;  // also Noop's ori r0,r0,0

// The builder's delegate collects the errors, so they can still be read after this returns; the
// module is null when, for instance, a displacement does not fit.
Ref<CodeModule> Generate(TacBuilder& t, CGPPCOptions options = CGPPCOptions()) {
  CGPPC generator;
  EXPECT_TRUE(generator.Configure(options, IntrinsicFunctionNames()));
  generator.SetDelegate(&t.delegate);
  return generator.Generate(&t.block, t.tables);
}

// A null module skips the loop and gives a null reference, the same result as a name that is not
// found.
Ref<FunctionBlock> Function(Ref<CodeModule> module, const char* name) {
  for (unsigned long i = 0; module && i < module->CountFunctions(); ++i)
    if (module->GetFunction(i)->Name() == string(name)) return module->GetFunction(i);
  return Ref<FunctionBlock>();
}

// Reads whole big-endian words and ignores one to three trailing bytes; a null function gives an
// empty list.
Words WordsOf(Ref<FunctionBlock> f) {
  Words w;
  for (uint32_t i = 0; f && i + 4 <= f->Length(); i += 4) w.push_back(Big32(reinterpret_cast<uint8_t*>(f->Buffer()) + i));
  return w;
}

// Index of the first occurrence of the run of words, -1 when absent.
long Find(const Words& words, const Words& run) {
  auto it = std::search(words.begin(), words.end(), run.begin(), run.end());
  return it == words.end() ? -1 : long(it - words.begin());
}

std::string Hex(const Words& w) {
  std::string s;
  char buf[12];
  for (uint32_t x : w) {
    snprintf(buf, sizeof buf, "%08X ", x);
    s += buf;
  }
  return s;
}

// The main program of the builder's lines.
Ref<FunctionBlock> GenerateMain(TacBuilder& t) {
  Ref<CodeModule> m = Generate(t);
  EXPECT_TRUE(t.delegate.errors.empty());
  return Function(m, "% main");
}

// A function "f" holding the lines that body adds, ended by Return.
template <class Body>
Words Compile(Body body, CGPPCOptions options = CGPPCOptions(), std::vector<int>* errors = nullptr) {
  // Stop closes the main program first, so the fragment lands in a separate function with a
  // prologue and frame of its own.
  TacBuilder t;
  t.Line(Stop);
  t.BeginMethod("f");
  body(t);
  t.Line(Return);
  Ref<CodeModule> m = Generate(t, options);
  // Passing a vector hands judgement of the errors to the caller; without one, an error fails the
  // test here.
  if (errors) *errors = t.delegate.errors;
  else EXPECT_TRUE(t.delegate.errors.empty());
  return WordsOf(Function(m, "f"));
}

struct ShapeRow {
  const char* what;
  std::function<void(TacBuilder&)> body;
  Words expected;  // a run the function must contain
};

TEST(CGPPCShape, ConstantsImmediatesAndCompares) {
  // A constant that li cannot load becomes lis and ori. Because ori does not sign-extend, the high
  // half needs no correction: 32768 is 0 and 0x8000. Floating constants are built in r0, stored
  // just below the stack pointer and loaded from there, a Double with its high word first at
  // -8(r1). Integer equality copies CR into a register and rotates it left by 3, bringing cr0's
  // EQ, bit 2, to bit 31.
  const ShapeRow rows[] = {
      {"32767 with li", [](TacBuilder& t) { t.Line(Store, t.I(32767), nullptr, t.Local(IntegerType)); }, {0x3BE07FFF}},
      {"32768 with lis 0 and ori", [](TacBuilder& t) { t.Line(Store, t.I(32768), nullptr, t.Local(IntegerType)); },
       {0x3FE00000, 0x63FF8000}},
      {"-32768 with lis 0xFFFF and ori", [](TacBuilder& t) { t.Line(Store, t.I(-32768), nullptr, t.Local(IntegerType)); },
       {0x3FE0FFFF, 0x63FF8000}},
      {"-32767 with li", [](TacBuilder& t) { t.Line(Store, t.I(-32767), nullptr, t.Local(IntegerType)); }, {0x3BE08001}},
      {"0x10000 keeps its ori of 0", [](TacBuilder& t) { t.Line(Store, t.I(0x10000), nullptr, t.Local(IntegerType)); },
       {0x3FE00001, 0x63FF0000}},
      {"Single 1.0: lis r0,0x3F80, no ori", [](TacBuilder& t) { t.Line(Store, t.F(1.0f), nullptr, t.Local(SingleType)); },
       {0x3C003F80, 0x9001FFFC, 0xC3E1FFFC}},
      {"Double 1.0: two halves, no ori", [](TacBuilder& t) { t.Line(Store, t.D(1.0), nullptr, t.Local(DoubleType)); },
       {0x3C003FF0, 0x9001FFF8, 0x3C000000, 0x9001FFFC, 0xCBE1FFF8}},
      {"empty String is xor", [](TacBuilder& t) { t.Line(Store, t.Str(""), nullptr, t.Local(StringType)); },
       {0x7FFFFA78}},
      {"b + 5 is one addi",
       [](TacBuilder& t) { t.Line(AddI, t.Local(IntegerType), t.I(5), t.Local(IntegerType)); }, {0x3BDF0005}},
      {"5 + b is one addi",
       [](TacBuilder& t) { t.Line(AddI, t.I(5), t.Local(IntegerType), t.Local(IntegerType)); }, {0x3BDF0005}},
      {"b + 40000 is lis, ori, add",
       [](TacBuilder& t) { t.Line(AddI, t.Local(IntegerType), t.I(40000), t.Local(IntegerType)); },
       {0x3FC00000, 0x63DE9C40, 0x7FBFF214}},
      {"b - (-32767) is addi 32767",
       [](TacBuilder& t) { t.Line(SubI, t.Local(IntegerType), t.I(-32767), t.Local(IntegerType)); }, {0x3BDF7FFF}},
      {"b - (-32768) loads the constant, subf",
       [](TacBuilder& t) { t.Line(SubI, t.Local(IntegerType), t.I(-32768), t.Local(IntegerType)); },
       {0x3FC0FFFF, 0x63DE8000, 0x7FBEF850}},
      {"2 = x: cmpwi with x in a register",
       [](TacBuilder& t) { t.Line(EQI, t.I(2), t.Local(IntegerType), t.Local(IntegerType)); },
       {0x2C1F0002, 0x7FC00026, 0x57DE1FFE}},
  };
  for (const ShapeRow& row : rows) {
    Words w = Compile(row.body);
    EXPECT_GE(Find(w, row.expected), 0) << row.what << ": " << Hex(w);
  }

  // 2 < x: li r31,2; lwz r30,d(r1); cmpw cr0,r31,r30; mfcr r29; rlwinm r29,r29,1,31,31 (no swap)
  Words w = Compile([](TacBuilder& t) { t.Line(LTI, t.I(2), t.Local(IntegerType), t.Local(IntegerType)); });
  long at = Find(w, {0x3BE00002});
  ASSERT_GE(at, 0) << Hex(w);
  // The displacement in the low half depends on the frame, so only the opcode, r30 and r1 are
  // compared.
  EXPECT_EQ(w[at + 1] & 0xFFFF0000, 0x83C10000u) << Hex(w);
  // The rotation is 1 here because LT is bit 0 of cr0, where the equality test above needs 3.
  EXPECT_EQ(Words(w.begin() + at + 2, w.begin() + at + 5), (Words{0x7C1FF000, 0x7FA00026, 0x57BD0FFE}));
}

TEST(CGPPCShape, TwoLoadsOfOneOperandMakeOneAndACallKeepsOnlyPreservedConstants) {
  Words w = Compile([](TacBuilder& t) {
    TacAddr const* x = t.Local(IntegerType);
    t.Line(Store, x, nullptr, t.Local(IntegerType));
    t.Line(Store, x, nullptr, t.Local(IntegerType));
    t.Line(Store, t.I(40000), nullptr, t.Local(IntegerType));  // 40000 in r31 after x...
    // The call separates two kinds of cached value: the copy of the variable x is dropped and
    // loaded again, while the constant 40000 stays usable in its register.
    t.Line(Call, t.Str("g"), nullptr, nullptr);
    t.Line(Store, x, nullptr, t.Local(IntegerType));
    t.Line(Store, t.I(40000), nullptr, t.Local(IntegerType));
  });
  // Matches lwz r31,d(r1) for whatever displacement the frame gives x.
  long loadsOfX = std::count_if(w.begin(), w.end(), [](uint32_t v) { return (v & 0xFFFF0000) == 0x83E10000; });
  EXPECT_EQ(loadsOfX, 2) << "once before the call, once after: " << Hex(w);
  long constants = std::count(w.begin(), w.end(), 0x63DE9C40u);  // ori r30,r30,40000
  EXPECT_EQ(constants, 1) << "a constant in r13-r31 survives the call: " << Hex(w);
}

// A conditional branch holds a signed 16-bit displacement, so -32768 is the farthest it reaches
// backward. The 8 extra bytes are the load of x and the cmpwi: 4 * 8190 + 8 = 32768 still fits,
// and one more Noop does not. In the long form the inverted bc skips the b by jumping 8 bytes, and
// the b sits one word later, hence -32776 where the single branch would have needed -32772.
TEST(CGPPCShape, BackwardBranchesNearAndPastTheReach) {
  struct Row {
    int noops;  // between the label and the IfEQI: the branch lies 4 * noops + 8 bytes after it
    Words expected;
  };
  const Row rows[] = {
      {8190, {0x2C1F0000, 0x41828000}},              // -32768: one bc
      {8191, {0x2C1F0000, 0x40820008, 0x4BFF7FF8}},  // -32772: inverted bc over b -32776
  };
  for (const Row& row : rows) {
    Words w = Compile([&](TacBuilder& t) {
      TacAddr const* x = t.Local(IntegerType);
      t.Line(Label, t.I(1));
      for (int k = 0; k < row.noops; ++k) t.Line(Noop);
      t.Line(IfEQI, x, t.I(0), t.I(1));
    });
    EXPECT_GE(Find(w, row.expected), 0) << row.noops;
  }
}

// A forward branch waits for its label, and when the label stays away too long the generator
// places a repeater, a second b within reach that is patched in its stead. The Jump at 100 is sent
// 30624 bytes on to 30724. The 10000 words of the fragment plus the two of the repeater put the
// label at 40008, so the repeater's own distance is 9284.
TEST(CGPPCShape, AFarWaitingBranchGetsOneRepeater) {
  // the minimal TOC prologue is one stwu: body offset b is word b / 4 + 1
  Words w = Compile([](TacBuilder& t) {
    for (int k = 0; k < 25; ++k) t.Line(Noop);
    t.Line(Jump, nullptr, nullptr, t.I(5));  // at body offset 100
    for (int k = 26; k < 10000; ++k) t.Line(Noop);
    t.Line(Label, t.I(5));
  });
  // The word indexes below assume a prologue of exactly one word, so this is checked before they
  // are used.
  ASSERT_EQ(w[0], 0x9421FFC0u);
  const long jump = 100 / 4 + 1;
  EXPECT_EQ(w[jump], 0x48000000u | 30624) << "to the repeater at body offset 30724";
  const long repeater = 30724 / 4 + 1;
  EXPECT_EQ(w[repeater - 1], 0x48000008u) << "straight-line code jumps over it";
  EXPECT_EQ(w[repeater], 0x48000000u | (40008 - 30724)) << "patched when the label is placed";
  // A single b 8 in the function means that a single repeater was placed.
  EXPECT_EQ(std::count(w.begin(), w.end(), 0x48000008u), 1);
}

TEST(CGPPCShape, ArgumentsTravelInRegistersAndTheArea) {
  Words ten = Compile([](TacBuilder& t) {
    for (int k = 1; k <= 10; ++k) t.Line(PutParam, t.I(k));
    t.Line(Call, t.Str("g"), nullptr, t.Local(IntegerType));
    // Giving f a result creates the slot that its epilogue loads into r3, which the last check of
    // this group looks for.
    t.Line(PutRetval, t.I(0));
  });
  // Argument k goes into register 2 + k, so li r3,1 is 0x38600001 and the eighth argument ends in
  // r10. Later arguments go to memory at 24 + 4 * (k - 1), which is 56 for the ninth.
  for (int k = 1; k <= 8; ++k)
    EXPECT_GE(Find(ten, {0x38000000u | uint32_t(2 + k) << 21 | uint32_t(k)}), 0) << "li r" << 2 + k << "," << k;
  EXPECT_GE(Find(ten, {0x3BE00009, 0x93E10038}), 0) << "the ninth at 56(r1): " << Hex(ten);
  EXPECT_GE(Find(ten, {0x3BC0000A, 0x93C1003C}), 0) << "the tenth at 60(r1)";
  EXPECT_GE(Find(ten, {0x80610040}), 0) << "area 40: the result slot at 24 + 40";

  // The Double occupies two argument words, those of r3 and r4, even though it travels in f1. The
  // Integer is therefore the third word and goes to r5, not r3 or r4.
  Words mixed = Compile([](TacBuilder& t) {
    t.Line(PutParam, t.D(1.0));
    t.Line(PutParam, t.I(4));
    t.Line(Call, t.Str("g"), nullptr, nullptr);
  });
  EXPECT_GE(Find(mixed, {0xC821FFF8, 0x38A00004}), 0) << "lfd f1; li r5,4: " << Hex(mixed);
}

TEST(CGPPCShape, MinimalFramesUnderBothLinkages) {
  // Even an empty function takes 24 bytes of linkage plus 32 of argument area, 56 in all, rounded
  // up to 64 for 16-byte alignment. It calls nothing and compares nothing, so neither LR nor CR is
  // saved.
  EXPECT_EQ(Compile([](TacBuilder&) {}), (Words{0x9421FFC0, 0x38210040, 0x4E800020}));

  CGPPCOptions self;
  self.linkage = kPPCLinkageSelfRelative;
  TacBuilder t;
  t.Line(Stop);
  t.BeginMethod("f");
  t.Line(Return);
  Ref<FunctionBlock> f = Function(Generate(t, self), "f");
  // The bl to the next word puts that word's address, offset 16, into LR, from where it reaches
  // r2. Since this overwrites the return address, LR has to be saved before it and restored at the
  // end, even though f calls nothing. The zero immediates of lis and ori are left for the linker,
  // and the sum in r2 is stored at 20(r1).
  EXPECT_EQ(WordsOf(f), (Words{0x7C0802A6, 0x90010008, 0x9421FFC0, 0x48000005, 0x7C4802A6, 0x3C000000, 0x60000000,
                               0x7C420214, 0x90410014, 0x38210040, 0x80010008, 0x7C0803A6, 0x4E800020}));
  ASSERT_EQ(f->Imports().size(), 3u);
  const Import::Type types[] = {Import::kImportPPCTocAnchor, Import::kImportPPCTocOffsetHi, Import::kImportPPCTocOffsetLo};
  // 16 is the address that the bl leaves in LR and from which the distance counts; 20 and 24 are
  // the lis and ori that receive the two halves of that distance.
  const int offsets[] = {16, 20, 24};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f->Imports()[i].type, types[i]);
    EXPECT_EQ(f->Imports()[i].offset, offsets[i]);
    EXPECT_EQ(f->Imports()[i].name, string("f"));
  }
}

// divw has no defined result for a zero divisor or for INT_MIN by -1, so both divisors are tested
// before it. With a in r31, b in r30 and the result in r29, DivI branches to li r29,0 for 0 and to
// neg r29,r31 for -1. ModI branches to a copy of a for 0 and to li r29,0 for -1, and otherwise
// computes a - a / b * b. All paths meet after the last word shown, so inserting an instruction
// changes several distances.
TEST(CGPPCShape, TheDivisionGuard) {
  struct Row {
    TacOpcode op;
    Words expected;
  };
  const Row rows[] = {
      {DivI, {0x2C1E0000, 0x4182001C, 0x2C1EFFFF, 0x4182000C, 0x7FBFF3D6, 0x48000010, 0x7FBF00D0, 0x48000008,
              0x3BA00000}},
      {ModI, {0x2C1E0000, 0x41820024, 0x2C1EFFFF, 0x41820014, 0x7FBFF3D6, 0x7FBDF1D6, 0x7FBDF850, 0x48000010,
              0x3BA00000, 0x48000008, 0x7FFDFB78}},
  };
  for (const Row& row : rows) {
    Words w = Compile([&](TacBuilder& t) {
      t.Line(row.op, t.Local(IntegerType), t.Local(IntegerType), t.Local(IntegerType));
    });
    EXPECT_GE(Find(w, row.expected), 0) << Hex(w);
    EXPECT_GE(Find(w, {0x7C000026, 0x90010004}), 0) << "CR saved";
  }
}

TEST(CGPPCShape, TracebackTables) {
  CGPPCOptions options;
  options.tracebackTables = true;
  // Names of one to five letters run through each amount of padding: after 18 + k + 1 bytes, k = 1
  // needs none, 2 needs three, 3 needs two, 4 needs one and 5 again none.
  for (const char* name : {"a", "ab", "abc", "abcd", "abcde"}) {
    TacBuilder t;
    t.Line(Stop);
    t.BeginMethod(name);
    TacAddr const* d = t.Local(DoubleType);
    // The compare makes the function save CR and the call below makes it save LR, which is what
    // the flag byte 0x43 reports.
    t.Line(EQI, t.Local(IntegerType), t.I(1), t.Local(IntegerType));
    t.Line(AddD, d, d, d);  // d in f31, the sum in f30: two saved floats
    t.Line(Call, t.Str("g"), nullptr, nullptr);
    t.Line(Return);
    Ref<FunctionBlock> f = Function(Generate(t, options), name);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Length() % 4, 0u) << name;
    const uint8_t* b = reinterpret_cast<uint8_t*>(f->Buffer());
    Words w = WordsOf(f);
    long blr = Find(w, {0x4E800020});
    ASSERT_GE(blr, 0);
    // The table starts directly after the blr with a word of zeros, so its position is found from
    // the code and not from the function's length.
    const uint8_t* tb = b + 4 * (blr + 1);
    EXPECT_EQ(Big32(tb), 0u);
    EXPECT_EQ(tb[4], 0);
    EXPECT_EQ(tb[5], 0);
    EXPECT_EQ(tb[6], 0x22) << "offset field present, floating point used";
    EXPECT_EQ(tb[7], 0x43) << "name present, CR and LR saved";
    EXPECT_EQ(tb[8], 0x82) << "back chain stored, f30 and f31";
    EXPECT_EQ(tb[9], 2) << "r30 and r31";
    EXPECT_EQ(Big32(tb + 12), uint32_t(4 * (blr + 1))) << "the table's offset from the first word";
    const size_t k = strlen(name);
    EXPECT_EQ(unsigned(tb[16]) << 8 | tb[17], k);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tb + 18), k), name);
    EXPECT_EQ(tb[18 + k], 0);
    EXPECT_EQ(f->Length(), uint32_t((tb - b) + 18 + k + 1 + 3) & ~3u) << "padded to a word";
  }
}

// A local the frame table does not size, so only its displacement decides.
TEST(CGPPCShape, LocalDisplacementsUpTo32767) {
  // The displacement is 24 + 32 + offset: 32711 gives 32767, the largest a signed 16-bit field
  // holds, and 32712 gives 32768, for which no module is produced.
  for (int offset : {32711, 32712}) {
    // Built by hand instead of through t.Local, so the offset can be chosen freely without making
    // the frame itself large. It has to stay alive until Generate has returned.
    std::unique_ptr<SymbolAddr> far(new SymbolAddr(LocalStorage, IRDataType(IntegerType), string("far"), uint32_t(offset)));
    TacBuilder t;
    t.Line(Stop);
    t.Line(Label, t.Str("f"));
    t.Line(Store, t.I(1), nullptr, far.get());
    t.Line(Return);
    Ref<CodeModule> m = Generate(t);
    // 24 + offset + P (32)
    if (offset + 56 <= 32767) {
      ASSERT_TRUE(m);
      EXPECT_GE(Find(WordsOf(Function(m, "f")), {0x93E17FFF}), 0) << "stw r31,32767(r1)";
    } else {
      EXPECT_FALSE(m);
      EXPECT_EQ(t.delegate.errors, std::vector<int>{95});
    }
  }
}

TEST(CGPPCShape, Errors93To95) {
  struct Row {
    const char* what;
    std::function<void(TacBuilder&)> body;
    int error;
  };
  const Row rows[] = {
      {"a branch to a label never placed", [](TacBuilder& t) { t.Line(Jump, nullptr, nullptr, t.I(9)); }, 94},
      {"a frame of 32768 bytes",
       [](TacBuilder& t) {
         for (int k = 0; k < 8192 - 14; ++k) t.Local(IntegerType);  // 24 + 32 + 32712 = 32768
       },
       95},
      {"a full body buffer", [](TacBuilder& t) { for (int k = 0; k < 131073; ++k) t.Line(Noop); }, 93},
  };
  for (const Row& row : rows) {
    std::vector<int> errors;
    Compile(row.body, CGPPCOptions(), &errors);
    ASSERT_FALSE(errors.empty()) << row.what;
    // Only the first error is compared; others that follow from it would not fail the row.
    EXPECT_EQ(errors[0], row.error) << row.what;
  }
  // the largest frame, 32752 (a multiple of 16), compiles; so does a label no branch refers to
  std::vector<int> errors;
  // 8174 locals take 32696 bytes, and with the 56 fixed bytes the frame is 32752. The next
  // multiple of 16 is 32768, which no longer fits a signed 16-bit displacement.
  Compile([](TacBuilder& t) {
    for (int k = 0; k < 8192 - 18; ++k) t.Local(IntegerType);  // 24 + 32 + 32696
    t.Line(Label, t.I(3));
  }, CGPPCOptions(), &errors);
  EXPECT_TRUE(errors.empty());
}

TEST(CGPPCShape, HandlerBlockAndTryMarkers) {
  Words w = Compile([](TacBuilder& t) {
    t.Line(BeginTry);
    t.Line(HandleException, nullptr, nullptr, nullptr);
    t.Line(EndTry);
  });
  // The marker words are data in the instruction stream, so normal flow must jump over them. The
  // first b 8 skips 0x412. The b 16 passes 0x411, the zero and the reload of r2 from 20(r1), and
  // lands on the last b 8, which skips 0x413. Adding a word between them means changing the
  // distance.
  EXPECT_GE(Find(w, {0x48000008, 0x412, 0x48000010, 0x411, 0, 0x80410014, 0x48000008, 0x413}), 0) << Hex(w);
}

TEST(CGPPCShape, GeneratedCodeDecodesCleanly) {
  REQUIRE_POWERPC_TOOLS();
  for (int linkage : {kPPCLinkageTOC, kPPCLinkageSelfRelative}) {
    CGPPCOptions options;
    options.linkage = linkage;
    // The far flags are set only together with self-relative linkage, so two passes cover both
    // linkages and both ways of reaching strings and functions.
    options.farStrings = options.farFunctionPointers = linkage == kPPCLinkageSelfRelative;
    TacBuilder t;
    TacAddr const* x = t.Local(IntegerType);
    TacAddr const* d = t.Local(DoubleType);
    for (TacOpcode op : {AddI, SubI, MulI, DivI, ModI, EQI, NEI, LTI, LEI}) t.Line(op, x, t.I(3), x);
    for (TacOpcode op : {AddD, SubD, MulD, DivD}) t.Line(op, d, t.D(0.5), d);
    for (TacOpcode op : {EQD, NED, LTD, LED}) t.Line(op, d, d, x);
    t.Line(ItoD, x, nullptr, d);
    t.Line(DtoI, d, nullptr, x);
    t.Line(PeekB, x, t.I(4), x);
    t.Line(PokeD, d, x, x);
    t.Line(Store, t.Str("text"), nullptr, t.Global(StringType, "g"));
    t.Line(FuncPtr, t.Str("f"), nullptr, x);
    t.Line(CallPtr, x, nullptr, x);
    t.Line(PowD, d, d, d);
    t.Line(Stop);
    Ref<CodeModule> m = Generate(t, options);
    ASSERT_TRUE(m);
    Ref<FunctionBlock> f = m->GetFunction(0);
    std::vector<std::string> lines = Disassemble(reinterpret_cast<uint8_t*>(f->Buffer()), f->Length());
    // Each word must give one line; otherwise the search below could miss a word the disassembler
    // left out.
    ASSERT_EQ(lines.size(), f->Length() / 4);
    for (const std::string& line : lines) {
      // The disassembler prints a word it cannot decode as (bad) or as .long data, so neither may
      // appear.
      EXPECT_EQ(line.find("(bad)"), std::string::npos) << line;
      EXPECT_EQ(line.find(".long"), std::string::npos) << line;
    }
  }
}

}  // namespace

namespace {

// With debugger symbols: line offsets count from the body (the prologue is not in them), and the
// local area begins at 24 + P + R.
TEST(CGPPCShape, DebuggerSymbolsGetBodyOffsetsAndTheLocalArea) {
  CGPPCOptions self;
  self.linkage = kPPCLinkageSelfRelative;
  TacBuilder t;
  t.Line(Stop);
  t.BeginMethod("f");  // lines 1 and 2
  for (int k = 1; k <= 10; ++k) t.Line(PutParam, t.I(k));  // lines 3 to 12
  t.Line(Call, t.Str("g"), nullptr, nullptr);               // line 13
  t.Line(PutRetval, t.I(0));                                 // line 14
  t.Line(Return);
  Ref<DebuggerSymbols> symbols = DebuggerSymbols::New();
  CGPPC generator;
  EXPECT_TRUE(generator.Configure(self, IntrinsicFunctionNames()));
  generator.SetDebug(symbols);
  Ref<CodeModule> m = generator.Generate(&t.block, t.tables);
  ASSERT_TRUE(m);

  int local = 0;
  ASSERT_TRUE(symbols->localAreaOffsets.offsets.GetEntry(string("f"), local));
  // The ten arguments need 40 bytes, more than the minimum of 32, and the return value adds a
  // 4-byte slot, so locals begin at 24 + 40 + 4 = 68.
  EXPECT_EQ(local, 24 + 40 + 4);

  Ref<CodeOffsetToLineIndex> index;
  ASSERT_TRUE(symbols->lineIndexes.GetEntry(string("f"), index));
  ASSERT_TRUE(index);
  Words w = WordsOf(Function(m, "f"));
  // Find gives -1 when the word is absent, which makes prologue 0, and the assertion below then
  // fails before any offset is derived from it.
  const long prologue = Find(w, {0x90410014}) + 1;  // the self-relative prologue ends with stw r2,20(r1)
  // An unlinked call has a displacement of zero. The bl inside the prologue is 0x48000005, so it
  // cannot be mistaken for this one.
  const long bl = Find(w, {0x48000001});
  ASSERT_GT(prologue, 0);
  ASSERT_GT(bl, prologue);
  ASSERT_GT(index->CountEntries(), 0u);
  EXPECT_EQ(index->GetEntry(0).offset, 0);
  EXPECT_EQ(index->LookupLine(0), 3) << "the first PutParam's li is the body's first word";
  bool found = false;
  for (unsigned long i = 0; i < index->CountEntries(); ++i) {
    if (index->GetEntry(i).line != 13) continue;
    found = true;
    EXPECT_EQ(index->GetEntry(i).offset, int(4 * (bl - prologue))) << "the bl's body offset";
  }
  EXPECT_TRUE(found);
}

}  // namespace

namespace {

TEST(CGPPCShape, PeekWithAnIndexInMemoryUsesThreeRegisters) {
  TacBuilder t;
  TacAddr const* base = t.Local(PtrType);
  TacAddr const* index = t.Local(IntegerType);
  TacAddr const* c = t.Local(IntegerType);
  t.Line(PeekI, base, index, c);
  t.Line(Store, c, nullptr, t.Local(IntegerType));   // c is in r29: no load
  t.Line(Store, index, nullptr, t.Local(IntegerType));  // index is in r30: no load
  t.Line(Stop);
  Words w = WordsOf(GenerateMain(t));
  EXPECT_GE(Find(w, {0x7FBEF82E}), 0) << "lwzx r29,r30,r31: " << Hex(w);
  // Opcode 32 is lwz with any register and displacement. The lwzx of the peek has primary opcode
  // 31 and is not counted, so the two loads are those of the operands.
  long loads = std::count_if(w.begin(), w.end(), [](uint32_t v) { return v >> 26 == 32; });
  EXPECT_EQ(loads, 2) << "base and index, once each";
}

TEST(CGPPCShape, UnlockClearsTheVariableThenCallsTheRoutineWithTheValueInR3) {
  TacBuilder t;
  t.Line(Unlock, t.Local(StringType));
  t.Line(Stop);
  Ref<FunctionBlock> f = GenerateMain(t);
  Words w = WordsOf(f);
  // The reload of r2 after the bl is part of the pattern, as it marks a call that may leave
  // through another TOC.
  long bl = Find(w, {0x48000001, 0x80410014});
  // The checks below index up to three words back from the call.
  ASSERT_GT(bl, 2) << Hex(w);
  EXPECT_EQ(w[bl - 3] & 0xFFFF0000, 0x80610000u) << "lwz r3,d(r1)";
  EXPECT_EQ(w[bl - 2], 0x3BE00000u) << "li r31,0";
  EXPECT_EQ(w[bl - 1] & 0xFFFF0000, 0x93E10000u) << "stw r31,d(r1): the variable becomes 0 first";
  // Equal displacements show that the slot cleared is the one r3 was loaded from. The load has to
  // come first, or the routine would receive 0 instead of the old value.
  EXPECT_EQ(w[bl - 1] & 0xFFFF, w[bl - 3] & 0xFFFF) << "the same variable";
  ASSERT_EQ(f->Imports().size(), 1u);
  EXPECT_EQ(f->Imports()[0].name, string("RuntimeUnlockString"));
  // The import points at the bl itself, the word whose displacement the linker fills in.
  EXPECT_EQ(f->Imports()[0].offset, int(4 * bl));
}

// A direct store (c is b) puts the new value into b before the call; a swap without a target
// clears b first. Either way b no longer holds the old value when the release runs.
TEST(CGPPCShape, SwapLocksSettlesItsOldOperandBeforeTheCall) {
  for (bool target : {true, false}) {
    SCOPED_TRACE(target ? "c is b" : "c nil");
    TacBuilder t;
    TacAddr const* a = t.Local(ObjectType);
    TacAddr const* b = t.Local(ObjectType);
    t.Line(SwapLocks, a, b, target ? b : nullptr);
    t.Line(Stop);
    Ref<FunctionBlock> f = GenerateMain(t);
    Words w = WordsOf(f);
    long bl = Find(w, {0x48000001, 0x80410014});
    ASSERT_GT(bl, 3) << Hex(w);
    // Without a target, clearing b takes two words, li and stw, where the direct store takes one,
    // so both loads lie one word further back from the call.
    uint32_t loadA = w[target ? bl - 3 : bl - 4], loadB = w[target ? bl - 2 : bl - 3];
    EXPECT_EQ(loadA & 0xFFFF0000, 0x80610000u) << "lwz r3,a(r1)";
    EXPECT_EQ(loadB & 0xFFFF0000, 0x80810000u) << "lwz r4,b(r1)";
    if (target) {
      // r3 carries a's value and is also the call's first argument, so one load serves both the
      // store and the call. The old value of b is already in r4 by then, so overwriting b does not
      // lose it.
      EXPECT_EQ(w[bl - 1], 0x90610000u | (loadB & 0xFFFF)) << "stw r3,b(r1): b holds the new value";
    } else {
      EXPECT_EQ(w[bl - 2], 0x3BE00000u) << "li r31,0";
      EXPECT_EQ(w[bl - 1], 0x93E10000u | (loadB & 0xFFFF)) << "stw r31,b(r1): b becomes 0";
    }
    ASSERT_EQ(f->Imports().size(), 1u);
    EXPECT_EQ(f->Imports()[0].name, string("RuntimeLockUnlockObjects"));
  }
}

}  // namespace
