// The linker's PowerPC path on generated modules: the glue, stubs, the nop after a direct call,
// pointer slots and descriptors, the halves of far pairs, the self-relative anchor, and the
// links it refuses. Words are read back from the merged block (big-endian).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PPCHarness.h"
#include "codegen/CGPPC.h"
#include "codegen/PPCLink.h"
#include "tests/codegen/TacBuilder.h"

namespace {

constexpr uint32_t kCode = 0x20000000;
constexpr uint32_t kData = 0x20800000;
constexpr uint32_t kUnbound = 0x12345678;  // the raiser's descriptor

Ref<CodeModule> Generate(TacBuilder& t, CGPPCOptions options = CGPPCOptions()) {
  CGPPC generator;
  EXPECT_TRUE(generator.Configure(options, IntrinsicFunctionNames()));
  generator.SetDelegate(&t.delegate);
  return generator.Generate(&t.block, t.tables);
}

struct Linked {
  PPCLinkedCode out;
  bool ok = false;
  uint32_t Word(uint32_t offset) const { return out.code->Get32(offset); }
  uint32_t Data(uint32_t offset) const { return Big32(reinterpret_cast<const uint8_t*>(out.data) + offset); }
  uint32_t Offset(const char* name) const {
    unsigned int off = ~0u;
    out.functionOffsets.GetEntry(string(name), off);
    return off;
  }
  // The merged block's imports of a type, in order.
  std::vector<Import> Of(Import::Type type) const {
    std::vector<Import> v;
    for (unsigned long i = 0; i < out.code->Imports().size(); ++i)
      if (out.code->Imports()[i].type == type) v.push_back(out.code->Imports()[i]);
    return v;
  }
};

void Link(Ref<CodeModule> module, Linked& l, bool withUnbound = true) {
  RuntimeFunctionTable table;
  if (withUnbound) {
    EXPECT_TRUE(table.AddEntry(string(kUnboundRoutineKey), reinterpret_cast<void*>(uintptr_t(kUnbound))));
  }
  l.ok = LinkPowerPC(module, &table, kCode, kData, &l.out);
}

// "% main" calls own, ext and a pointer, and takes both functions' addresses; own is empty.
void CallsProgram(TacBuilder& t) {
  TacAddr const* p = t.Local(PtrType);
  t.Line(Call, t.Str("own"), nullptr, nullptr);
  t.Line(Call, t.Str("ext"), nullptr, nullptr);
  t.Line(FuncPtr, t.Str("own"), nullptr, p);
  t.Line(FuncPtr, t.Str("ext"), nullptr, p);
  t.Line(CallPtr, p, nullptr, nullptr);
  t.Line(Stop);
  t.Line(Label, t.Str("own"));
  t.Line(Return);
}

TEST(PPCLink, GlueStubsAndTheNopAfterADirectCall) {
  TacBuilder t;
  CallsProgram(t);
  Ref<CodeModule> module = Generate(t);
  ASSERT_TRUE(module);
  Linked l;
  Link(module, l);
  ASSERT_TRUE(l.ok);

  const uint32_t glue = l.Offset("%__ptr_glue");
  const uint32_t glueWords[] = {0x800C0000, 0x90410014, 0x7C0903A6, 0x804C0004, 0x4E800420};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.Word(glue + 4 * i), glueWords[i]);
  EXPECT_EQ(module->GetFunction(module->CountFunctions() - 1)->Name(), string("%__ptr_glue"));

  std::vector<Import> calls = l.Of(Import::kImportPPCCall);
  ASSERT_EQ(calls.size(), 3u);  // own, ext, the glue
  const uint32_t stub = l.Offset("%__glink.ext");
  ASSERT_NE(stub, ~0u);
  const uint32_t targets[] = {l.Offset("own"), stub, glue};
  const uint32_t after[] = {0x60000000, 0x80410014, 0x80410014};  // only an own function's r2 is kept
  for (int i = 0; i < 3; ++i) {
    const uint32_t at = uint32_t(calls[i].offset);
    EXPECT_EQ(l.Word(at), 0x48000001u | ((targets[i] - at) & 0x03FFFFFC)) << calls[i].name.CString();
    EXPECT_EQ(l.Word(at + 4), after[i]) << calls[i].name.CString();
  }

  // the stub loads ext's slot, which holds the table's descriptor (the unbound row here)
  const uint32_t load = l.Word(stub);
  EXPECT_EQ(load & 0xFFFF0000, 0x81820000u);
  const uint32_t stubWords[] = {0x90410014, 0x800C0000, 0x804C0004, 0x7C0903A6, 0x4E800420};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.Word(stub + 4 + 4 * i), stubWords[i]);
  EXPECT_EQ(l.Data(load & 0xFFFF), kUnbound);
  EXPECT_EQ(l.out.code->Length(), stub + kPPCStubSize);

  // near function pointers: own is la of its descriptor slot, ext a lwz of its slot
  std::vector<Import> lo = l.Of(Import::kImportPPCFunctionPointerLo);
  ASSERT_GE(lo.size(), 2u);
  const uint32_t ownPtr = l.Word(uint32_t(lo[0].offset));
  EXPECT_EQ(ownPtr >> 26, 14u) << "la";
  EXPECT_EQ((ownPtr >> 16) & 0x1F, 2u);
  EXPECT_EQ(l.Data(ownPtr & 0xFFFF), kCode + l.Offset("own"));
  EXPECT_EQ(l.Data((ownPtr & 0xFFFF) + 4), kData) << "the descriptor's data base";
  const uint32_t extPtr = l.Word(uint32_t(lo[1].offset));
  EXPECT_EQ(extPtr >> 26, 32u) << "lwz";
  EXPECT_EQ(extPtr & 0xFFFF, load & 0xFFFF) << "the same slot as the stub's";
}

TEST(PPCLink, FarPairsTakeTheirHalves) {
  // far TOC: lis/ori hold the slot's offset; the add stays for own, is lwzx for another name
  {
    CGPPCOptions far;
    far.farFunctionPointers = far.farStrings = true;
    TacBuilder t;
    CallsProgram(t);
    Linked l;
    Link(Generate(t, far), l);
    ASSERT_TRUE(l.ok);
    std::vector<Import> hi = l.Of(Import::kImportPPCFunctionPointerHi);
    std::vector<Import> add = l.Of(Import::kImportPPCFunctionPointerAdd);
    ASSERT_EQ(hi.size(), 2u);
    ASSERT_EQ(add.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      const uint32_t lis = l.Word(uint32_t(hi[i].offset)), ori = l.Word(uint32_t(hi[i].offset) + 4);
      EXPECT_EQ(lis & 0xFFFF, 0u);
      const uint32_t slot = ori & 0xFFFF;
      const uint32_t a = l.Word(uint32_t(add[i].offset));
      const int rd = int(a >> 21) & 0x1F;
      if (i == 0) {
        EXPECT_EQ(a, 0x7C000214u | uint32_t(rd) << 21 | 2u << 16 | uint32_t(rd) << 11) << "add rD,r2,rD";
        EXPECT_EQ(l.Data(slot), kCode + l.Offset("own"));
      } else {
        EXPECT_EQ(a, 0x7C00002Eu | uint32_t(rd) << 21 | 2u << 16 | uint32_t(rd) << 11) << "lwzx rD,r2,rD";
        EXPECT_EQ(l.Data(slot), kUnbound);
      }
    }
  }
  // self-relative: a function pointer pair is the code address; a literal pair the storage
  // pointer's distance from the data base; the anchor pair the data base's from the mflr word
  {
    CGPPCOptions self;
    self.linkage = kPPCLinkageSelfRelative;
    self.farStrings = true;
    TacBuilder t;
    TacAddr const* p = t.Local(PtrType);
    t.Line(FuncPtr, t.Str("own"), nullptr, p);
    t.Line(FuncPtr, t.Str("ext"), nullptr, p);
    t.Line(Store, t.Str("text"), nullptr, t.Local(StringType));
    t.Line(Stop);
    t.Line(Label, t.Str("own"));
    t.Line(Return);
    Linked l;
    Link(Generate(t, self), l);
    ASSERT_TRUE(l.ok);
    auto pair = [&](uint32_t lisAt) {
      return (l.Word(lisAt) & 0xFFFF) << 16 | (l.Word(lisAt + 4) & 0xFFFF);
    };
    std::vector<Import> hi = l.Of(Import::kImportPPCFunctionPointerHi);
    ASSERT_EQ(hi.size(), 2u);
    EXPECT_EQ(pair(uint32_t(hi[0].offset)), kCode + l.Offset("own"));
    EXPECT_EQ(pair(uint32_t(hi[1].offset)), kCode + l.Offset("%__glink.ext")) << "another name: its stub";
    std::vector<Import> str = l.Of(Import::kImportPPCStringHi);
    ASSERT_EQ(str.size(), 1u);
    ASSERT_EQ(l.out.literals.size(), 1u);
    EXPECT_EQ(pair(uint32_t(str[0].offset)), uint32_t(uintptr_t(l.out.literals[0].Storage())) - kData);
    std::vector<Import> anchors = l.Of(Import::kImportPPCTocAnchor);
    std::vector<Import> offsets = l.Of(Import::kImportPPCTocOffsetHi);
    ASSERT_EQ(anchors.size(), 2u);
    ASSERT_EQ(offsets.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(l.Word(uint32_t(anchors[i].offset)), 0x7C4802A6u) << "mflr r2";
      EXPECT_EQ(pair(uint32_t(offsets[i].offset)), kData - (kCode + uint32_t(anchors[i].offset)));
    }
  }
}

TEST(PPCLink, RefusesWhatCouldNotRun) {
  {
    TacBuilder t;
    CallsProgram(t);
    Linked l;
    Link(Generate(t), l, false);
    EXPECT_FALSE(l.ok) << "ext has neither a row nor the unbound row";
    EXPECT_FALSE(l.out.code);
    EXPECT_EQ(l.out.data, nullptr);
  }
  {
    // a global past 32767 bytes into the data area cannot be addressed from r2
    TacBuilder t;
    t.Line(Store, t.I(1), nullptr, t.Global(IntegerType, "first"));
    t.Line(Store, t.I(2), nullptr, t.Global(IntegerType, "second"));
    t.Line(Stop);
    Ref<CodeModule> module = Generate(t);
    ASSERT_TRUE(module);
    module->NoteGlobal(string("first"), 32768);
    Linked l;
    Link(module, l);
    EXPECT_FALSE(l.ok);
  }
  {
    Ref<CodeModule> ia32;
    ia32.BindNewObject(new CodeModule);
    ia32->SetFamily(CodeModule::kIA32Family);
    EXPECT_TRUE(ia32->AddFunction(ia32->MakeFunctionBlock()));
    Linked l;
    Link(ia32, l);
    EXPECT_FALSE(l.ok);
  }
}

TEST(PPCLink, GlobalsAndLiteralSlotsInOrderOfFirstReference) {
  TacBuilder t;
  t.Line(Store, t.D(1.0), nullptr, t.Global(DoubleType, "d"));
  t.Line(Store, t.Str("x"), nullptr, t.Global(StringType, "s"));
  t.Line(Store, t.Str("x"), nullptr, t.Global(StringType, "s2"));
  t.Line(Stop);
  Linked l;
  Link(Generate(t), l);
  ASSERT_TRUE(l.ok);
  unsigned long d = 99, s = 99, s2 = 99;
  l.out.globalOffsets.GetEntry(string("d"), d);
  l.out.globalOffsets.GetEntry(string("s"), s);
  l.out.globalOffsets.GetEntry(string("s2"), s2);
  EXPECT_EQ(d, 0u);
  EXPECT_EQ(s, 12u) << "after d (8) and the literal's slot (4)";
  EXPECT_EQ(s2, 16u);
  EXPECT_EQ(l.out.dataSize, 20u);
  ASSERT_EQ(l.out.literals.size(), 1u);
  EXPECT_EQ(l.Data(8), uint32_t(uintptr_t(l.out.literals[0].Storage()))) << "big-endian slot";
}

}  // namespace
