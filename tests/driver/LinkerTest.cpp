// The mini-linker over modules that CGIA32 generates from hand-built three-address code: layout,
// stubs, data area, literals, function addresses, unbound names, and runs with their bracket.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codegen/minilinker.h"
#include "runtime/GeneratedCodeRanges.h"
#include "tests/codegen/TacBuilder.h"
#include "tests/support/MappingPermissions.h"

namespace {

// ---- C routines the generated code calls through the table

std::vector<int> gRecorded;
std::vector<stringStorage*> gStorages;
int gCounted = 0;
int gRaised = 0;

void Record(int v) { gRecorded.push_back(v); }
void Count() { ++gCounted; }
void KeepStorage(stringStorage* s) { gStorages.push_back(s); }
int Seven() { return 7; }
// The unbound row: ignores whatever it is given.
void Raiser() { ++gRaised; }

struct Row {
  const char* name;
  void* entry;
};
const Row kTestTable[] = {
    {"Record", reinterpret_cast<void*>(&Record)},
    {"Count", reinterpret_cast<void*>(&Count)},
    {"KeepStorage", reinterpret_cast<void*>(&KeepStorage)},
    {"Seven", reinterpret_cast<void*>(&Seven)},
    {kUnboundRoutineKey, reinterpret_cast<void*>(&Raiser)},
};

class Link : public ::testing::Test {
 protected:
  void SetUp() override {
    gRecorded.clear();
    gStorages.clear();
    gCounted = 0;
    gRaised = 0;
    for (const Row& row : kTestTable) EXPECT_TRUE(table.AddEntry(string(row.name), row.entry));
  }
  void TearDown() override { SetRunBracket(nullptr); }

  // Generates and links; the function lengths of the module are kept for layout checks.
  RunReadyCode* Build() {
    module = t.Generate();
    EXPECT_TRUE(module) << "generation failed";
    EXPECT_TRUE(t.delegate.errors.empty());
    if (!module) return nullptr;
    lengths.clear();
    for (unsigned long i = 0; i < module->CountFunctions(); ++i)
      lengths.push_back(module->GetFunction(i)->Length());
    ready.reset(MiniLink(module, &table));
    return ready.get();
  }
  unsigned FunctionsLength() const {
    unsigned n = 0;
    for (unsigned l : lengths) n += l;
    return n;
  }
  // The imports of the linked block of one type and name, in order.
  std::vector<Import> Imports(Import::Type type, const char* name) const {
    std::vector<Import> out;
    const SimpleVector<Import>& all = ready->Code()->Imports();
    for (unsigned long i = 0; i < all.size(); ++i)
      if (all[i].type == type && all[i].name == string(name)) out.push_back(all[i]);
    return out;
  }
  // What the code's field holds in executable memory.
  uint32_t Field(int offset) const {
    uint32_t v;
    std::memcpy(&v, ready->Entry() + offset, 4);
    return v;
  }
  uint32_t Address(const void* p) const { return uint32_t(uintptr_t(p)); }

  TacBuilder t;
  RuntimeFunctionTable table;
  Ref<CodeModule> module;
  std::vector<unsigned> lengths;
  std::unique_ptr<RunReadyCode> ready;
};

TEST_F(Link, OneFunctionNoImports) {
  t.Line(Stop);
  RunReadyCode* r = Build();
  ASSERT_TRUE(r);
  EXPECT_EQ(lengths[0], r->Code()->Length());
  EXPECT_EQ(0, r->DataSize());
  EXPECT_EQ(0u, r->Literals().size());
  EXPECT_EQ(0, std::memcmp(module->GetFunction(0)->Buffer(), r->Entry(), lengths[0]));
  EXPECT_TRUE(r->Run(nullptr));
}

TEST_F(Link, CodeIsExecutableAndNotWritable) {
  t.Line(Call, t.Str("Count"));
  t.Line(Stop);
  RunReadyCode* r = Build();
  ASSERT_TRUE(r);
  EXPECT_EQ("r-xp", MappingPermissions(r->Entry()));
  // The patched block stays on the heap; only its copy runs.
  EXPECT_NE(r->Code()->Buffer(), r->Entry());
  ASSERT_TRUE(r->Run(nullptr));
  EXPECT_EQ(1, gCounted);
}

TEST_F(Link, TenCallsFromThreeFunctionsShareOneStub) {
  // main calls Count 4 times, g 3 times, h 3 times; main calls g and h.
  for (int i = 0; i < 4; ++i) t.Line(Call, t.Str("Count"));
  t.Line(Call, t.Str("g"));
  t.Line(Call, t.Str("h"));
  t.Line(Stop);
  for (const char* name : {"g", "h"}) {
    t.Line(Label, t.Str(name));
    for (int i = 0; i < 3; ++i) t.Line(Call, t.Str("count"));  // names ignore case
    t.Line(Return);
  }
  RunReadyCode* r = Build();
  ASSERT_TRUE(r);
  ASSERT_EQ(3u, lengths.size());
  const unsigned stub = FunctionsLength();
  EXPECT_EQ(stub + kStubSize, r->Code()->Length()) << "exactly one stub";

  // The stub: jmp rel32 to the routine, relative to the stub's place in the running copy.
  EXPECT_EQ(0xE9, uint8_t(r->Entry()[stub]));
  EXPECT_EQ(Address(reinterpret_cast<void*>(&Count)), Address(r->Entry() + stub + 5) + Field(stub + 1));

  std::vector<Import> calls = Imports(Import::kImportCall, "Count");
  ASSERT_EQ(10u, calls.size());
  for (const Import& c : calls) EXPECT_EQ(stub, c.offset + 4 + Field(c.offset)) << c.offset;

  // Own functions are called directly, in module order with no padding: g after main, h after g.
  std::vector<Import> toG = Imports(Import::kImportCall, "g");
  std::vector<Import> toH = Imports(Import::kImportCall, "h");
  ASSERT_EQ(1u, toG.size());
  ASSERT_EQ(1u, toH.size());
  EXPECT_EQ(lengths[0], toG[0].offset + 4 + Field(toG[0].offset));
  EXPECT_EQ(lengths[0] + lengths[1], toH[0].offset + 4 + Field(toH[0].offset));

  ASSERT_TRUE(r->Run(nullptr));
  EXPECT_EQ(10, gCounted);
}

// The handler search ends its scan of a function at that function's end, which the linker
// registers for as long as the code lives; the stubs behind the functions are not script code.
TEST_F(Link, EachFunctionsEndIsRegisteredWhileTheCodeLives) {
  t.Line(Call, t.Str("Count"));
  t.Line(Call, t.Str("g"));
  t.Line(Stop);
  t.Line(Label, t.Str("g"));
  t.Line(Call, t.Str("Count"));
  t.Line(Return);
  RunReadyCode* r = Build();
  ASSERT_TRUE(r);
  ASSERT_EQ(2u, lengths.size());
  const uint8_t* base = reinterpret_cast<const uint8_t*>(r->Entry());
  const unsigned first = lengths[0], both = lengths[0] + lengths[1];
  struct Case {
    unsigned address;
    const uint8_t* end;
  } const cases[] = {
      {0, base + first},          {first - 1, base + first}, {first, base + both},
      {both - 1, base + both},    {both, nullptr},           {both + kStubSize - 1, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(c.end, GeneratedFunctionEnd(base + c.address)) << c.address;
  ready.reset();
  EXPECT_EQ(nullptr, GeneratedFunctionEnd(base));
}

TEST_F(Link, GlobalsInOrderOfFirstReferenceWithoutAlignment) {
  TacAddr const* i = t.Global(IntegerType, "gi");
  TacAddr const* d = t.Global(DoubleType, "gd");
  t.Line(Store, t.I(3), nullptr, i);
  t.Line(Store, t.D(2.5), nullptr, d);
  t.Line(Store, t.I(4), nullptr, t.Global(IntegerType, "GI"));  // the same global
  t.Line(Stop);
  RunReadyCode* r = Build();
  ASSERT_TRUE(r);
  EXPECT_EQ(12, r->DataSize());
  std::vector<Import> gi = Imports(Import::kImportGlobal, "gi");
  std::vector<Import> gd = Imports(Import::kImportGlobal, "gd");
  ASSERT_FALSE(gi.empty());
  ASSERT_FALSE(gd.empty());
  for (const Import& im : gi) EXPECT_EQ(Address(r->Data()), Field(im.offset));
  for (const Import& im : gd) EXPECT_EQ(Address(r->Data() + 4), Field(im.offset));
  for (int k = 0; k < 12; ++k) EXPECT_EQ(0, r->Data()[k]) << "zeroed at " << k;
}

TEST_F(Link, OneStoragePerDistinctLiteralCaseIncluded) {
  for (const char* text : {"abc", "ABC", "abc"}) {
    t.Line(PutParam, t.Str(text));
    t.Line(Call, t.Str("KeepStorage"));
  }
  t.Line(Stop);
  RunReadyCode* r = Build();
  ASSERT_TRUE(r);
  ASSERT_EQ(2u, r->Literals().size());
  ASSERT_TRUE(r->Run(nullptr));
  ASSERT_EQ(3u, gStorages.size());
  EXPECT_EQ(gStorages[0], gStorages[2]);
  EXPECT_NE(gStorages[0], gStorages[1]);
  EXPECT_EQ(0, string(gStorages[0]).CompareWithCase("abc"));
  EXPECT_EQ(0, string(gStorages[1]).CompareWithCase("ABC"));
  // The runnable code holds a reference of its own to each.
  EXPECT_GE(gStorages[0]->refCount, 1);
}

TEST_F(Link, OwnFunctionAddressTakenBeforeALaterStubCallsTheFinalCode) {
  TacAddr const* fp = t.Local(IntegerType);
  TacAddr const* out = t.Global(IntegerType, "out");
  t.Line(Symbols, t.I(t.frameNumber));
  t.Line(FuncPtr, t.Str("g"), nullptr, fp);  // before any stub exists
  t.Line(Call, t.Str("Count"));              // appends the stub and moves the block
  t.Line(PutParam, t.I(20));
  t.Line(CallPtr, fp, nullptr, out);
  t.Line(PutParam, out);
  t.Line(Call, t.Str("Record"));
  t.Line(Stop);
  t.Line(Label, t.Str("g"));
  TacAddr const* a = t.Local(IntegerType);
  t.Line(Symbols, t.I(t.frameNumber));
  t.Line(GetParam, nullptr, nullptr, a);
  t.Line(AddI, a, t.I(1), a);
  t.Line(PutRetval, a);
  t.Line(Return);
  RunReadyCode* r = Build();
  ASSERT_TRUE(r);
  std::vector<Import> addr = Imports(Import::kImportFunctionAddress, "g");
  ASSERT_EQ(1u, addr.size());
  EXPECT_EQ(Address(r->Entry() + lengths[0]), Field(addr[0].offset));
  ASSERT_TRUE(r->Run(nullptr));
  EXPECT_EQ(std::vector<int>{21}, gRecorded);
}

TEST_F(Link, UnboundCallAndAddressOfAnUnboundDeclareReachTheRaiser) {
  TacAddr const* fp = t.Local(IntegerType);
  t.Line(Symbols, t.I(t.frameNumber));
  t.Line(PutParam, t.I(1));
  t.Line(Call, t.Str("NoSuchRoutine"));
  t.Line(FuncPtr, t.Str("DeclaredElsewhere"), t.Str("libnothing"), fp);
  t.Line(PutParam, t.I(2));
  t.Line(PutParam, t.I(3));
  t.Line(CallPtr, fp);
  t.Line(Call, t.Str("Count"));  // the run goes on after each
  t.Line(Stop);
  RunReadyCode* r = Build();
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->Run(nullptr));
  EXPECT_EQ(2, gRaised);
  EXPECT_EQ(1, gCounted);
}

TEST_F(Link, NoRunnableCodeWhenAnUnboundNameHasNoRaiserRow) {
  table.DeleteEntry(string(kUnboundRoutineKey));
  t.Line(Call, t.Str("NoSuchRoutine"));
  t.Line(Stop);
  EXPECT_FALSE(Build());
}

TEST_F(Link, EachRunStartsFromTheLinkedGlobals) {
  TacAddr const* g = t.Global(IntegerType, "g");
  t.Line(PutParam, g);
  t.Line(Call, t.Str("Record"));
  t.Line(Store, t.I(5), nullptr, g);
  t.Line(PutParam, g);
  t.Line(Call, t.Str("Record"));
  t.Line(Stop);
  RunReadyCode* r = Build();
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->Run(nullptr));
  ASSERT_TRUE(r->Run(nullptr));
  EXPECT_EQ((std::vector<int>{0, 5, 0, 5}), gRecorded);
  EXPECT_EQ(0, *reinterpret_cast<int*>(r->Data()));
}

// ---- the run bracket

class RecordingBracket : public RunBracket {
 public:
  void* EnterRun(VqScriptCorrespondent* correspondent) override {
    events.push_back("enter");
    correspondents.push_back(correspondent);
    return &tokens[depth++];
  }
  void LeaveRun(void* saved) override {
    events.push_back("leave");
    EXPECT_EQ(&tokens[--depth], saved) << "the token of the matching enter";
  }
  std::vector<std::string> events;
  std::vector<VqScriptCorrespondent*> correspondents;
  int tokens[4] = {};
  int depth = 0;
};

RecordingBracket* gBracket = nullptr;
RunReadyCode* gNested = nullptr;
int Depth() { return gBracket->depth; }
// Runs the same code again from inside its run, once.
void Nest() {
  if (gBracket->depth == 1) gNested->Run(reinterpret_cast<VqScriptCorrespondent*>(0x5678));
}

TEST_F(Link, RunsNestInsideTheBracketAndTheOuterGlobalsSurvive) {
  EXPECT_TRUE(table.AddEntry(string("Depth"), reinterpret_cast<void*>(&Depth)));
  EXPECT_TRUE(table.AddEntry(string("Nest"), reinterpret_cast<void*>(&Nest)));
  TacAddr const* g = t.Global(IntegerType, "g");
  t.Line(Call, t.Str("Depth"), nullptr, g);  // the outer run stores 1, the inner 2
  t.Line(Call, t.Str("Nest"));
  t.Line(PutParam, g);
  t.Line(Call, t.Str("Record"));
  t.Line(Stop);
  RunReadyCode* r = Build();
  ASSERT_TRUE(r);
  RecordingBracket bracket;
  gBracket = &bracket;
  gNested = r;
  SetRunBracket(&bracket);
  ASSERT_TRUE(r->Run(reinterpret_cast<VqScriptCorrespondent*>(0x1234)));
  EXPECT_EQ((std::vector<std::string>{"enter", "enter", "leave", "leave"}), bracket.events);
  EXPECT_EQ((std::vector<VqScriptCorrespondent*>{reinterpret_cast<VqScriptCorrespondent*>(0x1234),
                                                 reinterpret_cast<VqScriptCorrespondent*>(0x5678)}),
            bracket.correspondents);
  EXPECT_EQ((std::vector<int>{2, 1}), gRecorded);
  EXPECT_EQ(0, *reinterpret_cast<int*>(r->Data()));
}

}  // namespace
