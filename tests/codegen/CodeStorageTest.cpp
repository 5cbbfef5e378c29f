// Code storage and the generator framework: one table of cases, each a small scenario and what it
// must leave behind.
#include "codegen/codegenerator.h"
#include "codegen/codestorage.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TacBuilder.h"

namespace {

// A back end whose handlers only record that they ran; Noop marks an import, Return files the
// function.
class RecordingGenerator : public CodeGenerator {
 public:
  void BeginFunction(string name) override { NewFunction(name, false); }
  void EndFunction() override { FinishFunction(); }
  CodeModule::Family TargetProcessorFamily() override { return CodeModule::kIA32Family; }
  int CodeBufferLength() override { return mFunction ? int(mFunction->Length()) : 0; }
  void CompileLineBefore(TacLine const&) override { ++before; }
  void CompileLineAfter(TacLine const&) override { ++after; }

#define TAC_OP(name, mnemonic, meaning) \
  void tac_##name(TacLine const&) override { ran.push_back(name); }
#include "compiler/model/tacops.def"
#undef TAC_OP

  void Mark(int k) { MarkImport(Import::kImportCall, string("f"), k); }
  int Pending() const { return PendingImportCount(); }

  std::vector<int> ran;
  int before = 0;
  int after = 0;
};

Ref<DataBlock> NewBlock(bool bigEndian) {
  Ref<DataBlock> b;
  b.BindNewObject(new DataBlock(bigEndian));
  return b;
}

Ref<FunctionBlock> NewFunction(unsigned length) {
  Ref<FunctionBlock> f;
  f.BindNewObject(new FunctionBlock(false));
  for (unsigned i = 0; i < length; ++i) f->Append8(0x90);
  return f;
}

struct Case {
  const char* what;
  std::function<void()> check;
};

const Case kCases[] = {
    {"Append32 on a new block gives capacity 4; the next Append8 capacity 20 and step 32",
     [] {
       Ref<DataBlock> b = NewBlock(false);
       b->Append32(0x11223344);
       EXPECT_EQ(4u, b->Capacity());
       EXPECT_EQ(16u, b->GrowthStep());
       b->Append8(0x55);
       EXPECT_EQ(20u, b->Capacity());
       EXPECT_EQ(32u, b->GrowthStep());
       EXPECT_EQ(5u, b->Length());
       EXPECT_EQ(0x11223344u, b->Get32(0));
       EXPECT_EQ(0x55u, b->Get8(4));
     }},
    {"Append16(0x1234) writes 34 12 little-endian and 12 34 big-endian, read back in both",
     [] {
       Ref<DataBlock> le = NewBlock(false), be = NewBlock(true);
       le->Append16(0x1234);
       be->Append16(0x1234);
       EXPECT_EQ(0x34, uint8_t(le->Buffer()[0]));
       EXPECT_EQ(0x12, uint8_t(le->Buffer()[1]));
       EXPECT_EQ(0x12, uint8_t(be->Buffer()[0]));
       EXPECT_EQ(0x34, uint8_t(be->Buffer()[1]));
       EXPECT_EQ(0x1234u, le->Get16(0));
       EXPECT_EQ(0x1234u, be->Get16(0));
       be->Append32(0x01020304);
       EXPECT_EQ(0x01, uint8_t(be->Buffer()[2]));
       EXPECT_EQ(0x01020304u, be->Get32(2));
     }},
    {"Get32 and Set32 at capacity - 3 and Set16 at capacity - 1 neither read nor write",
     [] {
       Ref<DataBlock> b = NewBlock(false);
       for (int i = 0; i < 10; ++i) b->Append8(0xAB);
       uint32_t cap = b->Capacity();
       EXPECT_EQ(0u, b->Get32(cap - 3));
       b->Set32(cap - 3, 0xFFFFFFFF);
       b->Set16(cap - 1, 0xFFFF);
       EXPECT_EQ(0xABu, b->Get8(9));
       EXPECT_EQ(0u, b->Get32(0xFFFFFFFE));  // no wrap-around of offset + size
       // bytes between the length and the capacity are reachable
       b->Set32(cap - 4, 0x01020304);
       EXPECT_EQ(0x01020304u, b->Get32(cap - 4));
     }},
    {"A block appended to four megabytes grows by half of itself: few copies, not one per 4096 bytes",
     [] {
       Ref<DataBlock> b = NewBlock(false);
       const uint32_t kBytes = 4u << 20;
       int growths = 0;
       uint32_t capacity = 0;
       for (uint32_t i = 0; i < kBytes; ++i) {
         b->Append8(i & 0xFF);
         if (b->Capacity() != capacity) ++growths;
         capacity = b->Capacity();
       }
       EXPECT_EQ(kBytes, b->Length());
       EXPECT_LT(growths, 60);  // 4096-byte steps alone would take over a thousand
       EXPECT_LE(capacity, kBytes + kBytes / 2);
       EXPECT_EQ(0x37u, b->Get8(0x3FFF37));
       EXPECT_EQ(0x37u, b->Get8(0x123437));
     }},
    {"SetLength(0) empties a block and restarts growth at 16",
     [] {
       Ref<DataBlock> b = NewBlock(false);
       b->Append(reinterpret_cast<const char*>("0123456789"), 10);
       b->SetLength(0);
       EXPECT_EQ(0u, b->Length());
       EXPECT_EQ(0u, b->Capacity());
       EXPECT_EQ(16u, b->GrowthStep());
       b->Append8(1);
       EXPECT_EQ(16u, b->Capacity());
     }},
    {"Get copies a range and Set replaces it by data of another length",
     [] {
       Ref<DataBlock> b = NewBlock(false);
       b->Append("abcdef", 6);
       Ref<DataBlock> part = b->Get(2, 2);
       EXPECT_EQ(2u, part->Length());
       EXPECT_EQ('c', part->Buffer()[0]);
       Ref<DataBlock> with = NewBlock(false);
       with->Append("XYZ", 3);
       b->Set(1, 2, with);
       ASSERT_EQ(7u, b->Length());
       EXPECT_EQ(0, memcmp(b->Buffer(), "aXYZdef", 7));
     }},
    {"an appended function block's import at 1 lands at 51 after 50 bytes, bytes follow",
     [] {
       Ref<FunctionBlock> head = NewFunction(50);
       Ref<FunctionBlock> tail = NewFunction(0);
       EXPECT_TRUE(tail->MarkImport(Import::kImportCall, string("callee"), 1));
       tail->Append8(0xE8);
       tail->Append32(0);
       for (int i = 0; i < 95; ++i) tail->Append8(0xC3);
       head->Append(tail);
       ASSERT_EQ(1u, head->Imports().size());
       EXPECT_EQ(51, head->Imports()[0].offset);
       EXPECT_EQ(Import::kImportCall, head->Imports()[0].type);
       EXPECT_EQ(150u, head->Length());
       EXPECT_EQ(0xE8u, head->Get8(50));
       // a plain data block is not taken by a function block; a data block takes only bytes
       head->Append(NewBlock(false));
       Ref<DataBlock> data = NewBlock(false);
       data->Append(tail);
       EXPECT_EQ(100u, data->Length());
     }},
    {"AddEntry keeps one entry per run of a line; LookupLine finds the last entry at or below",
     [] {
       CodeOffsetToLineIndex index;
       index.AddEntry(10, 5);
       index.AddEntry(20, 5);
       EXPECT_EQ(1u, index.CountEntries());
       EXPECT_EQ(5, index.LookupLine(15));
       EXPECT_EQ(-1, index.LookupLine(9));
       index.AddEntry(30, 7);
       index.AddEntry(40, 9);
       EXPECT_EQ(5, index.LookupLine(29));
       EXPECT_EQ(7, index.LookupLine(30));
       EXPECT_EQ(9, index.LookupLine(1000));
     }},
    {"a module makes blocks in its byte order, none while its family is unset",
     [] {
       CodeModule m;
       EXPECT_FALSE(m.MakeFunctionBlock());
       EXPECT_FALSE(m.MakeDataBlock());
       m.SetFamily(CodeModule::kPowerPCFamily);
       EXPECT_TRUE(m.MakeFunctionBlock()->BigEndian());
       m.SetFamily(CodeModule::kIA32Family);
       EXPECT_FALSE(m.MakeDataBlock()->BigEndian());
       m.NoteGlobal(string("g"), 4);
       m.NoteGlobal(string("G"), 8);
       m.NoteGlobal(string("g"), 4);
       unsigned int size = 0;
       EXPECT_TRUE(m.Globals().GetEntry(string("g"), size));
       EXPECT_EQ(8u, size);
     }},
    {"a register holding 63 operands keeps 63 and does not hold a 64th",
     [] {
       TacBuilder t;
       RegisterState r;
       std::vector<TacAddr const*> ops;
       for (int i = 0; i < 64; ++i) ops.push_back(t.I(i));
       for (int i = 0; i < 63; ++i) r.Record(ops[i]);
       EXPECT_EQ(63, r.Count());
       r.Record(ops[63]);
       EXPECT_EQ(63, r.Count());
       EXPECT_FALSE(r.Contains(ops[63]));
       EXPECT_TRUE(r.Contains(ops[62]));
       r.Clear(ops[0]);
       EXPECT_FALSE(r.Contains(ops[0]));
       EXPECT_TRUE(r.Contains(ops[62]));
       EXPECT_EQ(62, r.Count());
       r.Clear();
       EXPECT_FALSE(r.Valid());
       EXPECT_TRUE(r.used);
     }},
    {"an empty TAC block gives a module with no function and no error",
     [] {
       TacBuilder t;
       Ref<CodeModule> m = t.Generate();
       ASSERT_TRUE(m);
       EXPECT_EQ(0u, m->CountFunctions());
       EXPECT_EQ(CodeModule::kIA32Family, m->GetFamily());
       EXPECT_TRUE(t.delegate.errors.empty());
       EXPECT_TRUE(t.delegate.progressCalls.empty());
     }},
    {"an abort at the first progress call stops after one line, no module",
     [] {
       TacBuilder t;
       for (int i = 0; i < 3; ++i) t.Line(Noop);
       t.delegate.abortAtCall = 0;
       RecordingGenerator g;
       g.SetDelegate(&t.delegate);
       Ref<CodeModule> m = g.Generate(&t.block, t.tables);
       EXPECT_FALSE(m);
       EXPECT_EQ(1u, g.ran.size());
       EXPECT_EQ(std::vector<int>({0}), t.delegate.progressCalls);
       EXPECT_EQ(3, t.delegate.lastTotal);
       EXPECT_TRUE(t.delegate.errors.empty());
     }},
    {"the 32768th pending import is accepted; the 32769th gives 93 and is not queued",
     [] {
       TacBuilder t;
       RecordingGenerator g;
       g.SetDelegate(&t.delegate);
       for (int i = 0; i < 32768; ++i) g.Mark(1);
       EXPECT_EQ(32768, g.Pending());
       EXPECT_TRUE(t.delegate.errors.empty());
       g.Mark(1);
       EXPECT_EQ(32768, g.Pending());
       EXPECT_EQ(std::vector<int>({93}), t.delegate.errors);
     }},
    {"a jump to a label never placed gives 94 at the line that ends the function, no module",
     [] {
       TacBuilder t;
       t.BeginMethod("f");
       t.Line(Jump, nullptr, nullptr, t.I(5));
       t.Line(Return);
       t.Line(Label, t.Str("g"));  // not compiled: generation stops after the error
       t.Line(Return);
       Ref<CodeModule> m = t.Generate();
       EXPECT_FALSE(m);
       EXPECT_EQ(std::vector<int>({94}), t.delegate.errors);
       EXPECT_EQ(std::vector<int>({3}), t.delegate.errorLines);
       EXPECT_EQ(4u, t.delegate.progressCalls.size());
     }},
    {"without a delegate: no progress calls, and an error still gives no module",
     [] {
       TacBuilder t;
       t.BeginMethod("f");
       t.Line(Jump, nullptr, nullptr, t.I(5));
       t.Line(Return);
       CGIA32 g;
       EXPECT_TRUE(g.Configure(CGIA32Options(), IntrinsicFunctionNames()));
       Ref<CodeModule> m = g.Generate(&t.block, t.tables);
       EXPECT_FALSE(m);
       EXPECT_TRUE(g.HadError());
       EXPECT_TRUE(t.delegate.progressCalls.empty());
     }},
    {"opcode 61 runs no handler, only the calls before and after the line",
     [] {
       TacBuilder t;
       t.Line(TacOpcode(61));
       t.Line(Stop);
       RecordingGenerator g;
       g.SetDelegate(&t.delegate);
       Ref<CodeModule> m = g.Generate(&t.block, t.tables);
       EXPECT_TRUE(m);
       EXPECT_EQ(std::vector<int>({Stop}), g.ran);
       EXPECT_EQ(2, g.before);
       EXPECT_EQ(2, g.after);
     }},
    {"opcodes 57 to 60 reach their handlers by name",
     [] {
       TacBuilder t;
       t.Line(HandleException);
       t.Line(BeginTry);
       t.Line(EndTry);
       t.Line(Stop);
       t.Line(PutRetval);
       RecordingGenerator g;
       g.SetDelegate(&t.delegate);
       g.Generate(&t.block, t.tables);
       EXPECT_EQ(std::vector<int>({HandleException, BeginTry, EndTry, Stop, PutRetval}), g.ran);
     }},
};

TEST(CodeStorageAndFramework, Cases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    c.check();
  }
}

}  // namespace
