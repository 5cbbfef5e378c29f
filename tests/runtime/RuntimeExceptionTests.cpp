// The handler scan over code bytes, and the frame walk through hand-assembled functions shaped
// like generated code, called from C++ and calling the runtime through stubs.

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/GeneratedCodeRanges.h"
#include "tests/runtime/MachineCode.h"
#include "tests/runtime/RuntimeTestSupport.h"

Observed gObserved;

namespace {

// ---- The scan -----------------------------------------------------------------------------------

using Code = std::vector<uint8_t>;

// Hand-made code with the handler sites that a code generator writing it would record: a handler
// block or Try marker piece has one at its first byte, plain bytes none.
struct Listing {
  Listing(Code bytes = {}) : bytes(std::move(bytes)) {}
  Listing(Code bytes, uint32_t kind) : bytes(std::move(bytes)), sites{kind} {}
  Code bytes;
  std::vector<uint32_t> sites;   // offset * 4 + kind, as RegisterGeneratedCode takes them
  uint8_t const* data() const { return bytes.data(); }
  uint32_t size() const { return uint32_t(bytes.size()); }
};

Listing Join(std::initializer_list<Listing> parts) {
  Listing all;
  for (Listing const& p : parts) {
    for (uint32_t site : p.sites) all.sites.push_back(site + (all.size() << kSiteKindBits));
    all.bytes.insert(all.bytes.end(), p.bytes.begin(), p.bytes.end());
  }
  return all;
}

// A handler with its variable at EBP - 8 in a function that keeps ESP at EBP - 16.
Code const kBlockBytes = {0xE9, 0x0E, 0x00, 0x00, 0x00, 0x11, 0x04, 0x00, 0x00, 0x00,
                          0x00, 0xF8, 0xFF, 0x8B, 0xA5, 0xF0, 0xFF, 0xFF, 0xFF};
Listing const kBlock(kBlockBytes, kSiteHandlerBlock);
Listing const kTryBegin({0xE9, 0x04, 0x00, 0x00, 0x00, 0x12, 0x04, 0x00, 0x00}, kSiteTryBegin);
Listing const kTryEnd({0xE9, 0x04, 0x00, 0x00, 0x00, 0x13, 0x04, 0x00, 0x00}, kSiteTryEnd);
Listing const kPopEbpReturn(Code{0x5D, 0xC3});
Listing const kLeaveReturn(Code{0xC9, 0xC3});
Listing const kNop4(Code{0x90, 0x90, 0x90, 0x90});

TEST(HandlerScan, FindsTheFirstBlockOfTheFunctionOrNone) {
  struct Case {
    char const* what;
    Listing code;
    int block;   // offset of the block found, -1 for none
  } const cases[] = {
      {"block at the return address", Join({kBlock, kPopEbpReturn}), 0},
      {"ordinary code, then the block", Join({Code{0x8B, 0x65, 0xF0, 0x89, 0x45, 0xF8}, kBlock}), 6},
      {"pop ebp; ret ends the function", Join({kPopEbpReturn, kBlock}), -1},
      {"leave; ret ends the function", Join({Code{0x90}, kLeaveReturn, kBlock}), -1},
      {"a Try begun after the raise point is skipped",
       Join({kTryBegin, kBlock, kTryEnd, kBlock}), 9 + 19 + 9},
      {"Try markers nest", Join({kTryBegin, kTryBegin, kBlock, kTryEnd, kBlock, kTryEnd, kBlock}),
       9 + 9 + 19 + 9 + 19 + 9},
      {"an end marker at depth 0 leaves the depth at 0",
       Join({kTryEnd, kTryBegin, kBlock, kTryEnd, kBlock}), 9 + 9 + 19 + 9},
      {"the epilogue inside a skipped Try still ends the function",
       Join({kTryBegin, kPopEbpReturn, kTryEnd, kBlock}), -1},
      {"E9 with another word is a 5-byte jump",
       Join({Code{0xE9, 0x5D, 0xC3, 0x00, 0x00}, kNop4, kBlock}), 9},
      {"EB with another word is a 2-byte jump",
       Join({Code{0xEB, 0x5D, 0xC3}, kNop4, kNop4, kBlock}), 11},
      {"a marker word behind another opcode is no block",
       Join({Code{0xE8, 0x00, 0x00, 0x00, 0x00, 0x11, 0x04, 0x00, 0x00}, kPopEbpReturn, kBlock}), -1},
      {"a marker five bytes behind EB is a block",
       Join({Code{0xEB, 0x0C, 0x00, 0x00, 0x00, 0x11, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}), 0},
  };
  for (Case const& k : cases) {
    Listing code = Join({k.code, kPopEbpReturn});   // every function ends
    uint8_t const* found = FindHandlerSwitchBlock(code.data());
    EXPECT_EQ(found ? int(found - code.data()) : -1, k.block) << k.what;
  }
}

// Code registered as generated functions, for as long as the object lives.
class RegisteredCode {
 public:
  RegisteredCode(uint8_t const* base, std::vector<uint32_t> const& ends,
                 std::vector<uint32_t> const& sites)
      : mBase(base) {
    mRegistered = RegisterGeneratedCode(base, ends.data(), uint32_t(ends.size()), sites.data(),
                                        uint32_t(sites.size()));
  }
  RegisteredCode(Listing const& code, std::vector<uint32_t> const& ends)
      : RegisteredCode(code.data(), ends, code.sites) {}
  ~RegisteredCode() { UnregisterGeneratedCode(mBase); }
  bool Registered() const { return mRegistered; }

 private:
  uint8_t const* mBase;
  bool mRegistered;
};

// Addresses in generated code (globals, literals) move with every run and can hold any bytes, and
// immediates are the script's own.
Code const kLoadFromC9C3 = {0x8B, 0x0D, 0x60, 0xC9, 0xC3, 0x57};   // mov ecx,[0x57C3C960]
Code const kLoadFrom5DC3 = {0xA1, 0x5D, 0xC3, 0x10, 0x58};         // mov eax,[0x5810C35D]
Code const kLoadFromE9 = {0xA1, 0x00, 0x00, 0x00, 0xE9};           // mov eax,[0xE9000000]
// push 233; push 1041 and its neighbours: an E9 with a marker word five bytes on.
Code PushPair(int32_t marker) {
  return {0x68, 0xE9, 0x00, 0x00, 0x00, 0x68, uint8_t(marker), uint8_t(marker >> 8), 0x00, 0x00};
}

TEST(HandlerScan, InAGeneratedFunctionOnlyItsSitesAndItsEndCount) {
  struct Case {
    char const* what;
    Listing code;
    int block;              // offset found inside generated code, -1 for none
    int blockElsewhere;     // the same bytes not registered: the epilogue and jump rules
  } const cases[] = {
      {"an address holding C9 C3", Join({kLoadFromC9C3, kBlock}), 6, -1},
      {"an address holding 5D C3", Join({kLoadFrom5DC3, kBlock}), 5, -1},
      {"an address ending in E9 right before the block", Join({kLoadFromE9, kBlock}), 5, -1},
      {"a Try begun after the raise point is still skipped",
       Join({kTryBegin, kLoadFromC9C3, kBlock, kTryEnd, kBlock}), 9 + 6 + 19 + 9, -1},
      {"an ordinary jump is stepped", Join({Code{0xE9, 0x5D, 0xC3, 0x00, 0x00}, kBlock}), 5, 5},
      {"no block before the end", Join({kLoadFromC9C3, kNop4}), -1, -1},
      {"operands reading as a handler block", Join({PushPair(0x411), kBlock}), 10, 1},
      {"operands reading as a Try begin", Join({PushPair(0x412), kBlock}), 10, -1},
      {"operands reading as a Try end inside a Try",
       Join({kTryBegin, PushPair(0x413), kBlock, kTryEnd, kBlock}), 9 + 10 + 19 + 9, 9 + 10},
      {"operands reading as a marker and no site", Join({PushPair(0x411), kNop4}), -1, 1},
  };
  for (Case const& k : cases) {
    // The function under test, then another one whose block it must never reach.
    Listing code = Join({k.code, kPopEbpReturn});
    uint32_t const firstEnd = code.size();
    code = Join({code, kBlock, kPopEbpReturn});
    {
      RegisteredCode registered(code, {firstEnd, code.size()});
      ASSERT_TRUE(registered.Registered()) << k.what;
      uint8_t const* found = FindHandlerSwitchBlock(code.data());
      EXPECT_EQ(found ? int(found - code.data()) : -1, k.block) << k.what;
    }
    uint8_t const* found = FindHandlerSwitchBlock(code.data());
    EXPECT_EQ(found ? int(found - code.data()) : -1, k.blockElsewhere) << k.what << ", unregistered";
  }
}

TEST(HandlerScan, InAGeneratedFunctionTheScanStartsAtTheAddress) {
  // f1: a Try around a handler, then the handler of the enclosing code; f2: one handler.
  Listing const f1 = Join({kTryBegin, kBlock, kTryEnd, kBlock, kPopEbpReturn});   // blocks at 9, 37
  Listing const code = Join({f1, kBlock, kPopEbpReturn});                          // f2's block at 58
  RegisteredCode registered(code, {f1.size(), code.size()});
  ASSERT_TRUE(registered.Registered());
  struct Case {
    int start;
    int block;   // -1 for none
  } const cases[] = {
      {0, 37},    // the Try begun at the start is skipped
      {1, 9},     // past the Try's begin marker: its handler is the first
      {9, 9},     // the block at the address
      {10, 37},   // an end marker at depth 0 changes nothing
      {38, -1},   // past the last block: the next function's is never reached
      {56, -1},
      {58, 58},   // the next function's own block
      {59, -1},
      // A resume point is a frame on its way back to its own block, inside a Try or not.
      {9 + 13, 9},
      {9 + 12, 37},
      {9 + 14, 37},
      {37 + 13, 37},
      {58 + 13, 58},
  };
  for (Case const& k : cases) {
    uint8_t const* found = FindHandlerSwitchBlock(code.data() + k.start);
    EXPECT_EQ(found ? int(found - code.data()) : -1, k.block) << k.start;
  }
}

TEST(HandlerScan, ResumePointsOfCodeThatIsNotRegisteredAreNotRead) {
  // Only the byte scan: from a resume point it goes on to the next block, or to the epilogue.
  Listing const code = Join({kBlock, kBlock, kPopEbpReturn, kBlock});
  EXPECT_EQ(FindHandlerSwitchBlock(code.data() + 13), code.data() + 19);
  EXPECT_EQ(FindHandlerSwitchBlock(code.data() + 19 + 13), nullptr);
}

TEST(HandlerScan, SitesThatDisagreeWithTheCodeAreRefused) {
  // f1: a Try around a handler; f2: one handler. Each case registers the sites it names.
  Listing const f1 = Join({kTryBegin, kBlock, kTryEnd, kPopEbpReturn});
  Listing const code = Join({f1, kBlock, kPopEbpReturn});
  std::vector<uint32_t> const ends = {f1.size(), code.size()};
  uint32_t const f2Block = f1.size() << kSiteKindBits | kSiteHandlerBlock;
  struct Case {
    char const* what;
    std::vector<uint32_t> sites;
    bool registered;
  } const cases[] = {
      {"the generator's sites", code.sites, true},
      {"none", {}, true},
      {"out of order", {f2Block, code.sites[0]}, false},
      {"twice", {f2Block, f2Block}, false},
      {"of no kind", {f1.size() << kSiteKindBits | 3}, false},
      {"of another kind than its marker", {9u << kSiteKindBits | kSiteTryEnd}, false},
      {"not at a jump", {1u << kSiteKindBits | kSiteHandlerBlock}, false},
      {"a handler block running past its function", {(f1.size() - 9) << kSiteKindBits}, false},
      {"past the code", {code.size() << kSiteKindBits}, false},
  };
  for (Case const& k : cases) {
    RegisteredCode registered(code.data(), ends, k.sites);
    EXPECT_EQ(registered.Registered(), k.registered) << k.what;
  }
  // A Try marker whose nine bytes are the function's last fits; a handler block needs 19.
  Listing const marker = Join({kTryBegin});
  EXPECT_TRUE(RegisteredCode(marker, {marker.size()}).Registered());
  Listing const cut(Code(kBlockBytes.begin(), kBlockBytes.begin() + 18), kSiteHandlerBlock);
  EXPECT_FALSE(RegisteredCode(cut, {cut.size()}).Registered());
}

TEST(HandlerScan, AnswersKeptForReturnAddressesStayTheCodesOwn) {
  // One function of 300 handlers, each behind four bytes: more addresses than the kept answers,
  // asked twice, so that later asks meet kept, overwritten and colliding answers.
  constexpr int kBlocks = 300, kStride = 4 + 19;
  Listing code;
  for (int i = 0; i < kBlocks; ++i) code = Join({code, kNop4, kBlock});
  code = Join({code, kPopEbpReturn});
  {
    RegisteredCode registered(code, {code.size()});
    ASSERT_TRUE(registered.Registered());
    for (int pass = 0; pass < 2; ++pass) {
      for (int q = 0; q < int(code.size()); ++q) {
        // The first block starting at or after q, or the block whose resume point q is.
        int const next = q <= 4 ? 4 : ((q - 4 + kStride - 1) / kStride) * kStride + 4;
        bool const resume = q > 4 && (q - 4) % kStride == kHandlerResumeOffset;
        int const expected = resume ? q - kHandlerResumeOffset : next < kBlocks * kStride ? next : -1;
        uint8_t const* found = FindHandlerSwitchBlock(code.data() + q);
        ASSERT_EQ(found ? int(found - code.data()) : -1, expected) << "pass " << pass << ", " << q;
      }
    }
  }
  // Other code registered at the same place is searched afresh.
  Listing const moved = Join({kBlock, kNop4, kPopEbpReturn});
  std::copy(moved.bytes.begin(), moved.bytes.end(), code.bytes.begin());
  RegisteredCode registered(code.data(), {moved.size()}, moved.sites);
  ASSERT_TRUE(registered.Registered());
  EXPECT_EQ(FindHandlerSwitchBlock(code.data() + 1), nullptr);
  EXPECT_EQ(FindHandlerSwitchBlock(code.data()), code.data());
}

TEST(HandlerScan, FunctionEndsOfRegisteredCode) {
  uint8_t block[80] = {};
  uint8_t const* base = block + 8;   // room for a block in front
  {
    RegisteredCode registered(base, {10, 30, 64}, {});
    ASSERT_TRUE(registered.Registered());
    struct Case {
      int address;
      int end;   // -1: not in a registered function
    } const cases[] = {{-1, -1}, {0, 10}, {9, 10}, {10, 30}, {29, 30}, {30, 64}, {63, 64}, {64, -1}};
    for (Case const& k : cases) {
      uint8_t const* end = GeneratedFunctionEnd(base + k.address);
      EXPECT_EQ(end ? int(end - base) : -1, k.end) << k.address;
    }
    // Overlapping blocks and malformed lists are refused.
    uint32_t const tail[] = {8};
    EXPECT_FALSE(RegisterGeneratedCode(base + 60, tail, 1, nullptr, 0));
    EXPECT_FALSE(RegisterGeneratedCode(base - 4, tail, 1, nullptr, 0));
    uint32_t const descending[] = {8, 8};
    EXPECT_FALSE(RegisterGeneratedCode(base + 64, descending, 2, nullptr, 0));
    EXPECT_FALSE(RegisterGeneratedCode(base + 64, tail, 0, nullptr, 0));
    EXPECT_FALSE(RegisterGeneratedCode(base + 64, tail, 1, nullptr, 1));
  }
  EXPECT_EQ(GeneratedFunctionEnd(base + 5), nullptr);
}

TEST(HandlerScan, BlockLayoutIsTheCodeGeneratorsOne) {
  HandlerSwitchBlock const* b = reinterpret_cast<HandlerSwitchBlock const*>(kBlockBytes.data());
  // Packed fields are copied out before they are compared: they lie at odd addresses.
  EXPECT_EQ(int(b->jumpOpcode), 0xE9);
  EXPECT_EQ(int32_t(b->jumpDisplacement), 14);
  EXPECT_EQ(uint32_t(b->marker), 0x411u);
  EXPECT_EQ(int(b->variableOffset), -8);
  EXPECT_EQ(int(b->resumeOpcode[0]), 0x8B);
  EXPECT_EQ(int(b->resumeOpcode[1]), 0xA5);
  EXPECT_EQ(int32_t(b->savedStackPointerOffset), -16);
  EXPECT_EQ(kHandlerResumeOffset, 13);
  // The test functions below write the same bytes for the same handler.
  MachineCode code;
  GeneratedFunction f(code, 12);
  size_t at = code.Emitted().size();
  f.HandlerBlock(-8);
  EXPECT_EQ(Code(code.Emitted().begin() + at, code.Emitted().end()), kBlockBytes);
  EXPECT_EQ(code.Sites().back(), uint32_t(at) << kSiteKindBits | kSiteHandlerBlock);
}

// ---- The walk -----------------------------------------------------------------------------------

// What handler code saw, through calls out of the generated code.
struct Caught {
  RuntimeObject* exception;
  int32_t count;
};
std::vector<Caught> gCaught;
void RecordCaught(RuntimeObject* e) {
  gCaught.push_back({e, e ? e->referenceCount : -1});
  gObserved.events.push_back("handler");
}
std::vector<int32_t> gWords;
void RecordWord(int32_t w) {
  gWords.push_back(w);
  gObserved.events.push_back("handler");
}
void NoteReturned() { gObserved.events.push_back("returned"); }
// What the engine's RuntimeInit does with its caller's frame pointer.
void MarkRunEntry(void* framePointer) { SetEntryFrameMark(framePointer); }

using IntFunction = int32_t (*)();

class Walk : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    gCaught.clear();
    gWords.clear();
  }
  void TearDown() override {
    ForgetCaught();
    RuntimeFixture::TearDown();
  }
  RuntimeObject* NewException(RuntimeClass* c) { return RuntimeNewObject(c); }

  // Between the passes of a test: the variables' references to what was caught go, and what the
  // hooks saw is forgotten.
  void ForgetCaught() {
    for (Caught const& c : gCaught) RuntimeUnlockObject(c.exception);
    gCaught.clear();
    gObserved.unhandled.clear();
  }

  // A raise, then code that is never executed (written by between), then the handler with its
  // variable at EBP - 8 that records the exception, result 1; registered as one generated function
  // or not at all. The function's result, after what earlier passes caught is let go.
  template <class Between>
  int32_t RaiseThenHandler(bool registered, Between between);
};

template <class F>
void const* Fn(F* f) {
  return reinterpret_cast<void const*>(f);
}

// The common shape: protected code (a call), result 0 when it returns normally; a handler with
// its variable at EBP - 8 that records the exception, result 1.
template <class ProtectedCode>
void ProtectedCallWithHandler(GeneratedFunction& f, ProtectedCode protectedCode) {
  protectedCode();
  f.SetResult(0);
  f.JumpToEnd();
  f.HandlerBlock(-8, f.EndLabel());
  f.Call(Fn(RecordCaught), {Local(-8)});
  f.SetResult(1);
  f.End();
}

template <class Between>
int32_t Walk::RaiseThenHandler(bool registered, Between between) {
  ForgetCaught();
  MachineCode code;
  GeneratedFunction f(code, 12);
  f.Call(Fn(RaiseOutOfBoundsException));
  f.SetResult(0);
  f.JumpToEnd();
  between(code, f);
  f.HandlerBlock(-8, f.EndLabel());
  f.Call(Fn(RecordCaught), {Local(-8)});
  f.SetResult(1);
  f.End();
  uint32_t const end = uint32_t(code.Emitted().size());
  code.Finish();
  if (!code.Ready()) {
    ADD_FAILURE() << "the code was not mapped";
    return -1;
  }
  std::vector<uint32_t> ends;
  if (registered) ends.push_back(end);
  RegisteredCode ranges(code.Address(f.Entry()), ends, code.Sites());
  EXPECT_EQ(ranges.Registered(), registered);
  return EntryOf<IntFunction>(code, f)();
}

TEST_F(Walk, RaiseResumesAtTheHandlerWithTheExceptionInItsVariable) {
  MachineCode code;
  GeneratedFunction f(code, 12);   // S = 16, the block of the scan table
  ProtectedCallWithHandler(f, [&] { f.Call(Fn(RaiseOutOfBoundsException)); });
  code.Finish();
  ASSERT_TRUE(code.Ready());
  EXPECT_EQ(EntryOf<IntFunction>(code, f)(), 1);
  ASSERT_EQ(gCaught.size(), 1u);
  EXPECT_EQ(RuntimeClassOf(gCaught[0].exception), mOutOfBounds);
  // Made with 1, locked to 2 in the variable, back to 1 when the raiser let its reference go.
  EXPECT_EQ(gCaught[0].count, 1);
  EXPECT_EQ(gCaught[0].exception->referenceCount, 1);
  EXPECT_EQ(gObserved.monitored, std::vector<RuntimeObject*>{gCaught[0].exception});
  EXPECT_TRUE(gObserved.unhandled.empty());
}

TEST_F(Walk, HandlerVariableTakesAReferenceOfItsOwn) {
  RuntimeObject* e = NewException(mNilObject);
  MachineCode code;
  GeneratedFunction f(code, 12, true);
  ProtectedCallWithHandler(f, [&] { f.Call(Fn(RuntimeRaiseException), {Imm(e)}); });
  code.Finish();
  ASSERT_TRUE(code.Ready());
  EXPECT_EQ(EntryOf<IntFunction>(code, f)(), 1);
  ASSERT_EQ(gCaught.size(), 1u);
  EXPECT_EQ(gCaught[0].exception, e);
  EXPECT_EQ(gCaught[0].count, 2);
  RuntimeUnlockObject(e);
}

// A Catch in a loop meets its variable still holding the previous pass's exception.
TEST_F(Walk, HandlerVariableReleasesWhatItHeld) {
  RuntimeObject* earlier = NewException(mNilObject);
  RuntimeLockObject(earlier);   // the variable's reference
  RuntimeObject* e = NewException(mOutOfBounds);
  MachineCode code;
  GeneratedFunction f(code, 12, true);
  ProtectedCallWithHandler(f, [&] {
    f.StoreLocal(-8, int32_t(reinterpret_cast<intptr_t>(earlier)));
    f.Call(Fn(RuntimeRaiseException), {Imm(e)});
  });
  code.Finish();
  ASSERT_TRUE(code.Ready());
  EXPECT_EQ(EntryOf<IntFunction>(code, f)(), 1);
  ASSERT_EQ(gCaught.size(), 1u);
  EXPECT_EQ(gCaught[0].exception, e);
  EXPECT_EQ(earlier->referenceCount, 1);
  RuntimeUnlockObject(earlier);
  RuntimeUnlockObject(e);
}

TEST_F(Walk, TryNestedAfterTheRaisePointIsSkipped) {
  MachineCode code;
  GeneratedFunction f(code, 12);
  int innerDone = code.NewLabel();
  f.BeginTry();
  f.Call(Fn(RaiseOutOfBoundsException));
  f.BeginTry();
  f.Call(Fn(NoteReturned));
  f.Jump(innerDone);
  f.HandlerBlock(-12, innerDone);
  f.Call(Fn(RecordCaught), {Local(-12)});
  f.SetResult(2);
  f.EndTry();
  code.Bind(innerDone);
  f.SetResult(0);
  f.JumpToEnd();
  f.HandlerBlock(-8, f.EndLabel());
  f.Call(Fn(RecordCaught), {Local(-8)});
  f.SetResult(1);
  f.EndTry();
  f.End();
  code.Finish();
  ASSERT_TRUE(code.Ready());
  EXPECT_EQ(EntryOf<IntFunction>(code, f)(), 1);
  ASSERT_EQ(gCaught.size(), 1u);
  EXPECT_EQ(RuntimeClassOf(gCaught[0].exception), mOutOfBounds);
  EXPECT_EQ(gObserved.events, (std::vector<std::string>{"monitor", "handler"}));
}

TEST_F(Walk, RaiseInsideAHandlerGoesPastItsTryEndToTheNextHandler) {
  MachineCode code;
  GeneratedFunction f(code, 12);
  f.BeginTry();
  f.Call(Fn(RaiseNilObjectException));
  f.SetResult(0);
  f.JumpToEnd();
  f.HandlerBlock(-8, f.EndLabel());   // the Catch
  f.Call(Fn(RecordCaught), {Local(-8)});
  f.Call(Fn(RaiseOutOfBoundsException));
  f.SetResult(2);
  f.EndTry();   // met at depth 0 by the second raise's scan
  f.JumpToEnd();
  f.HandlerBlock(-12, f.EndLabel());   // the method's catch-all
  f.Call(Fn(RecordCaught), {Local(-12)});
  f.SetResult(1);
  f.End();
  code.Finish();
  ASSERT_TRUE(code.Ready());
  EXPECT_EQ(EntryOf<IntFunction>(code, f)(), 1);
  ASSERT_EQ(gCaught.size(), 2u);
  EXPECT_EQ(RuntimeClassOf(gCaught[0].exception), mNilObject);
  EXPECT_EQ(RuntimeClassOf(gCaught[1].exception), mOutOfBounds);
}

TEST_F(Walk, JumpsWhoseWordIsNoMarkerAreStepped) {
  EXPECT_EQ(RaiseThenHandler(false, [](MachineCode& code, GeneratedFunction&) {
              // Jumps whose displacement bytes read as an epilogue when stepped byte by byte.
              code.Bytes({0xE9, 0x5D, 0xC3, 0x00, 0x00, 0x90, 0x90, 0x90, 0x90});
              code.Bytes({0xEB, 0x5D, 0xC3, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90});
            }),
            1);
  EXPECT_EQ(gCaught.size(), 1u);
}

// Through the real walk: an address in a generated function's code that reads as an epilogue, or
// as a jump ending right before the block, must not hide the function's handler.
TEST_F(Walk, AddressBytesBeforeTheHandlerDoNotHideItInGeneratedCode) {
  for (Code const& load : {kLoadFromC9C3, kLoadFrom5DC3, kLoadFromE9}) {
    for (bool registered : {true, false}) {
      int32_t const result = RaiseThenHandler(registered, [&](MachineCode& code, GeneratedFunction&) {
        for (uint8_t b : load) code.Byte(b);
      });
      // Hand-made code that is not registered keeps the epilogue rule: the raise goes unhandled.
      EXPECT_EQ(result, registered ? 1 : 0) << registered;
      EXPECT_EQ(gCaught.size(), registered ? 1u : 0u) << registered;
      EXPECT_EQ(gObserved.unhandled.size(), registered ? 0u : 1u) << registered;
    }
  }
}

// Through the real walk: operands spelling a handler block or Try marker (push 233; push 1041)
// between the raise and the handlers, inside a Try begun after the raise point, neither stop the
// walk nor change the count of Try statements. The Try's own handler answers 2, the outer 1.
TEST_F(Walk, OperandsSpellingMarkersDoNotStopTheWalkInGeneratedCode) {
  for (int32_t marker : {0x411, 0x412, 0x413}) {
    int32_t const result = RaiseThenHandler(true, [&](MachineCode& code, GeneratedFunction& f) {
      f.BeginTry();
      for (uint8_t b : PushPair(marker)) code.Byte(b);
      f.HandlerBlock(-12, f.EndLabel());
      f.SetResult(2);
      f.JumpToEnd();
      f.EndTry();
    });
    EXPECT_EQ(result, 1) << marker;
    EXPECT_EQ(gCaught.size(), 1u) << marker;
    EXPECT_EQ(gObserved.unhandled.size(), 0u) << marker;
  }
}

TEST_F(Walk, HandlerWithoutVariableStoresNothingAndStillResumes) {
  constexpr int32_t kUntouched = 0x5A5A5A5A;
  MachineCode code;
  GeneratedFunction f(code, 12);
  f.StoreLocal(-8, kUntouched);
  f.Call(Fn(RaiseOutOfBoundsException));
  f.SetResult(0);
  f.JumpToEnd();
  f.HandlerBlock(0, f.EndLabel());
  f.Call(Fn(RecordWord), {Local(-8)});
  f.SetResult(1);
  f.End();
  code.Finish();
  ASSERT_TRUE(code.Ready());
  EXPECT_EQ(EntryOf<IntFunction>(code, f)(), 1);
  EXPECT_EQ(gWords, std::vector<int32_t>{kUntouched});
  // No reference was added, so the raiser's own release destroyed it before the handler ran.
  EXPECT_EQ(gObserved.events, (std::vector<std::string>{"monitor", "destroyed", "handler"}));
}

TEST_F(Walk, CatchAllReraiseReachesTheCallersHandlerAndIsNotMonitored) {
  MachineCode code;
  GeneratedFunction inner(code, 8, true);
  inner.Call(Fn(RaiseOutOfBoundsException));
  inner.SetResult(0);
  inner.JumpToEnd();
  inner.HandlerBlock(-8, inner.EndLabel());   // clean-up, then the exception goes on outward
  inner.Call(Fn(RuntimeReraiseException), {Local(-8)});
  inner.Call(Fn(RuntimeUnlockObject), {Local(-8)});
  inner.SetResult(7);
  inner.End();
  GeneratedFunction outer(code, 8);
  outer.CallFunction(inner);
  outer.SetResult(0);
  outer.JumpToEnd();
  outer.HandlerBlock(-8, outer.EndLabel());
  outer.Call(Fn(RecordCaught), {Local(-8)});
  outer.SetResult(1);
  outer.End();
  code.Finish();
  ASSERT_TRUE(code.Ready());
  EXPECT_EQ(EntryOf<IntFunction>(code, outer)(), 1);
  ASSERT_EQ(gCaught.size(), 1u);
  EXPECT_EQ(RuntimeClassOf(gCaught[0].exception), mOutOfBounds);
  EXPECT_EQ(gCaught[0].count, 1);   // the inner variable's reference is gone, the outer one holds
  EXPECT_EQ(gObserved.monitored.size(), 1u);
  EXPECT_TRUE(gObserved.unhandled.empty());
}

TEST_F(Walk, NoHandlerCallsTheHookOnceAndTheRaiserReturnsAfterTheExceptionWent) {
  MachineCode code;
  GeneratedFunction f(code, 8);
  f.Call(Fn(MarkRunEntry), {FramePointer()});
  f.Call(Fn(RaiseOutOfBoundsException));
  f.Call(Fn(NoteReturned));
  f.SetResult(5);
  f.End();
  code.Finish();
  ASSERT_TRUE(code.Ready());
  EXPECT_EQ(EntryOf<IntFunction>(code, f)(), 5);
  ASSERT_EQ(gObserved.unhandled.size(), 1u);
  EXPECT_EQ(gObserved.unhandledClasses[0], mOutOfBounds);
  EXPECT_EQ(gObserved.unhandledCounts[0], 1);
  EXPECT_EQ(gObserved.destroyed, gObserved.unhandled);
  EXPECT_EQ(gObserved.events,
            (std::vector<std::string>{"monitor", "unhandled", "destroyed", "returned"}));
}

TEST_F(Walk, FrameOverFourKilobytesEndsTheWalkWithoutAMarkAndPassesWithOne) {
  for (bool mark : {false, true}) {
    SCOPED_TRACE(mark ? "with the entry mark" : "without a mark");
    gObserved = Observed();
    SetEntryFrameMark(nullptr);
    MachineCode code;
    GeneratedFunction inner(code, 8);
    inner.Call(Fn(RaiseOutOfBoundsException));
    inner.SetResult(0);
    inner.End();
    GeneratedFunction outer(code, 8192);
    if (mark) outer.Call(Fn(MarkRunEntry), {FramePointer()});
    ProtectedCallWithHandler(outer, [&] { outer.CallFunction(inner); });
    code.Finish();
    ASSERT_TRUE(code.Ready());
    EXPECT_EQ(EntryOf<IntFunction>(code, outer)(), mark ? 1 : 0);
    EXPECT_EQ(gObserved.unhandled.size(), mark ? 0u : 1u);
    EXPECT_EQ(gCaught.size(), mark ? 1u : 0u);
  }
}

TEST_F(Walk, HandlerAboveTheEntryMarkIsNeverFound) {
  MachineCode code;
  GeneratedFunction entry(code, 8);   // the run's entry: marks itself, raises, has no handler
  entry.Call(Fn(MarkRunEntry), {FramePointer()});
  entry.Call(Fn(RaiseOutOfBoundsException));
  entry.SetResult(3);
  entry.End();
  GeneratedFunction host(code, 8);    // a caller outside the run, with a handler
  ProtectedCallWithHandler(host, [&] { host.CallFunction(entry); });
  code.Finish();
  ASSERT_TRUE(code.Ready());
  EXPECT_EQ(EntryOf<IntFunction>(code, host)(), 0);
  EXPECT_TRUE(gCaught.empty());
  EXPECT_EQ(gObserved.unhandled.size(), 1u);
}

// A foreign routine between the raise and the generated caller that links a frame of its own
// making into the chain: saved frame pointer and return address as given.
int ForeignFrameThenRaise(MachineCode& code, bool savedFrameIsOwn, int32_t savedFrame,
                          int32_t returnAddress) {
  int entry = code.NewLabel();
  code.Bind(entry);
  code.Bytes({0x55, 0x8B, 0xEC});   // push ebp; mov ebp,esp
  code.Byte(0x68);                  // push imm32: the made-up return address
  code.Word32(returnAddress);
  if (savedFrameIsOwn) {
    code.Byte(0x55);                // push ebp: the made-up frame links to the real one
  } else {
    code.Byte(0x68);
    code.Word32(savedFrame);
  }
  code.Bytes({0x8B, 0xEC});         // mov ebp,esp: the made-up frame
  code.CallStub(Fn(RaiseOutOfBoundsException));
  code.Bytes({0x8D, 0x65, 0x08, 0x8B, 0xEC, 0x5D, 0xC3});   // lea esp,[ebp+8]; mov ebp,esp; pop ebp; ret
  return entry;
}

TEST_F(Walk, ZeroReturnAddressIsSteppedAndNonIncreasingFramesEndTheWalk) {
  struct Case {
    char const* what;
    bool savedFrameIsOwn;
    int32_t savedFrame, returnAddress;
    int32_t result;   // 1: the generated caller's handler took it
  } const cases[] = {
      {"a return address of 0 is not scanned", true, 0, 0, 1},
      {"a saved frame pointer of 0 ends the walk", false, 0, 0, 0},
      {"a saved frame pointer below the frame ends the walk", false, 0x1000, 0, 0},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.what);
    gObserved = Observed();
    gCaught.clear();
    MachineCode code;
    int foreign = ForeignFrameThenRaise(code, k.savedFrameIsOwn, k.savedFrame, k.returnAddress);
    GeneratedFunction f(code, 12);
    ProtectedCallWithHandler(f, [&] { f.CallLabel(foreign); });
    code.Finish();
    ASSERT_TRUE(code.Ready());
    EXPECT_EQ(EntryOf<IntFunction>(code, f)(), k.result);
    EXPECT_EQ(gCaught.size(), k.result == 1 ? 1u : 0u);
    EXPECT_EQ(gObserved.unhandled.size(), k.result == 1 ? 0u : 1u);
    for (Caught const& c : gCaught) RuntimeUnlockObject(c.exception);
    gCaught.clear();
  }
}

TEST_F(Walk, NilExceptionRaisesNothing) {
  MARK_TEST_FRAME();
  RuntimeRaiseException(nullptr);
  RuntimeReraiseException(nullptr);
  EXPECT_TRUE(gObserved.events.empty());
}

// ---- Raises from inside the runtime's own routines ----------------------------------------------

RuntimeObject* gMade;   // the object under construction when its initializer raised
void RaisingInitializer(RuntimeObject* o) {
  gMade = o;
  RaiseNilObjectException();
}
void RaisingDestructor(RuntimeObject*) { RaiseIllegalCastException(); }

TEST_F(Walk, RaisesInsideRuntimeRoutinesReachTheGeneratedCallersHandler) {
  RuntimeClass* plain = records.Make(nullptr);
  RuntimeClass* other = records.Make(nullptr);
  RuntimeClass* initRaises = records.Make(nullptr);
  initRaises->initializer = RaisingInitializer;
  RuntimeClass* destructorRaises = records.Make(nullptr);
  destructorRaises->destructor = RaisingDestructor;
  RuntimeObject* o = RuntimeNewObject(plain);
  RuntimeObject* doomed = RuntimeNewObject(destructorRaises);
  gMade = nullptr;

  struct Case {
    char const* what;
    void const* routine;
    std::vector<Arg> args;
    RuntimeClass* raised;
  } const cases[] = {
      {"a failing cast", Fn(RuntimeCheckCast), {Imm(o), Imm(other)}, mIllegalCast},
      {"an interface lookup on a class", Fn(RuntimeLookupInterfaceVtable), {Imm(o), Imm(plain)},
       mIllegalCast},
      {"the nil-object check", Fn(RaiseNilObjectException), {}, mNilObject},
      {"an initializer under RuntimeNewObject", Fn(RuntimeNewObject), {Imm(initRaises)}, mNilObject},
      {"a destructor under RuntimeUnlockObject", Fn(RuntimeUnlockObject), {Imm(doomed)}, mIllegalCast},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.what);
    gCaught.clear();
    MachineCode code;
    GeneratedFunction f(code, 12);
    ProtectedCallWithHandler(f, [&] { f.Call(k.routine, k.args); });
    code.Finish();
    ASSERT_TRUE(code.Ready());
    EXPECT_EQ(EntryOf<IntFunction>(code, f)(), 1);
    ASSERT_EQ(gCaught.size(), 1u);
    EXPECT_EQ(RuntimeClassOf(gCaught[0].exception), k.raised);
    RuntimeUnlockObject(gCaught[0].exception);
  }
  gCaught.clear();
  EXPECT_TRUE(gObserved.unhandled.empty());
  // The routines ran to their end: the raising destructor's object was still freed, and the
  // object whose initializer raised was finalized before its handler ran, no caller holding it.
  EXPECT_NE(std::find(gObserved.destroyed.begin(), gObserved.destroyed.end(), doomed),
            gObserved.destroyed.end());
  ASSERT_NE(gMade, nullptr);
  EXPECT_NE(std::find(gObserved.destroyed.begin(), gObserved.destroyed.end(), gMade),
            gObserved.destroyed.end());
  RuntimeUnlockObject(o);
}

// A destructor that releases an object whose destructor raises, then raises itself: its second
// exception meets the frame of the release the first one cut short, on its way back to a handler.
RuntimeObject* gReleasedFirst;
void ReleaseThenRaise(RuntimeObject*) {
  RuntimeUnlockObject(gReleasedFirst);
  RaiseOutOfBoundsException();
}

TEST_F(Walk, AFrameOnItsWayBackToAHandlerTakesTheNextExceptionThere) {
  RuntimeClass* raises = records.Make(nullptr);
  raises->destructor = RaisingDestructor;
  RuntimeClass* releases = records.Make(nullptr);
  releases->destructor = ReleaseThenRaise;
  gReleasedFirst = RuntimeNewObject(raises);
  RuntimeObject* outer = RuntimeNewObject(releases);
  MachineCode code;
  GeneratedFunction f(code, 12);
  f.Call(Fn(RuntimeUnlockObject), {Imm(outer)});
  f.SetResult(0);
  f.JumpToEnd();
  f.HandlerBlock(-8, f.EndLabel());   // the handler after the release: both exceptions go here
  f.Call(Fn(RecordCaught), {Local(-8)});
  f.SetResult(1);
  f.JumpToEnd();
  // The block after the first one's resume point, which the release's frame does not return to.
  f.HandlerBlock(-12, f.EndLabel());
  f.Call(Fn(RecordCaught), {Local(-12)});
  f.SetResult(2);
  f.End();
  uint32_t const end = uint32_t(code.Emitted().size());
  code.Finish();
  ASSERT_TRUE(code.Ready());
  RegisteredCode ranges(code.Address(f.Entry()), {end}, code.Sites());
  ASSERT_TRUE(ranges.Registered());
  EXPECT_EQ(EntryOf<IntFunction>(code, f)(), 1);
  // The variable holds the last exception; the first was released when it took the second.
  ASSERT_EQ(gCaught.size(), 1u);
  EXPECT_EQ(RuntimeClassOf(gCaught[0].exception), mOutOfBounds);
  EXPECT_EQ(gCaught[0].count, 1);
  EXPECT_EQ(gObserved.monitored.size(), 2u);
  EXPECT_TRUE(gObserved.unhandled.empty());
}

// ---- Raisers without their class ----------------------------------------------------------------

TEST_F(Walk, RaiserWithoutItsClassReturnsOnceAndReportsNil) {
  MARK_TEST_FRAME();
  struct Case {
    char const* what;
    void (*raise)();
    void (*set)(RuntimeClass*);
  } const cases[] = {
#define RUNTIME_EXCEPTION_KIND(name, raisedFor) \
  {"Raise" #name "Exception", Raise##name##Exception, Set##name##ExceptionClass},
#include "runtime/RuntimeExceptionKinds.def"
#undef RUNTIME_EXCEPTION_KIND
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.what);
    gObserved = Observed();
    k.set(nullptr);
    k.raise();
    EXPECT_EQ(gObserved.unhandled, std::vector<RuntimeObject*>{nullptr});
    EXPECT_TRUE(gObserved.monitored.empty());
  }
  gObserved = Observed();
  RaiseExceptionClass(nullptr);
  EXPECT_EQ(gObserved.unhandled, std::vector<RuntimeObject*>{nullptr});
}

TEST_F(Walk, ExceptionThatCannotBeMadeDoesNotRecurse) {
  MARK_TEST_FRAME();
  // Making the nil-object exception itself fails, which raises the nil-object exception.
  RuntimeClass* unmakeable = records.Make(nullptr);
  unmakeable->instanceSize = 0;
  SetNilObjectExceptionClass(unmakeable);
  RaiseNilObjectException();
  EXPECT_EQ(gObserved.unhandled, std::vector<RuntimeObject*>{nullptr});
  EXPECT_TRUE(gObserved.monitored.empty());
  // And the next raise makes its object again.
  SetNilObjectExceptionClass(mNilObject);
  gObserved = Observed();
  RaiseNilObjectException();
  ASSERT_EQ(gObserved.unhandledClasses.size(), 1u);
  EXPECT_EQ(gObserved.unhandledClasses[0], mNilObject);
}

TEST_F(Walk, ExceptionThatCannotBeMadeRaisesTheReservedOneOfItsClass) {
  MARK_TEST_FRAME();
  RuntimeClass* other = records.Make(nullptr);
  RuntimeObject* reserve[3] = {nullptr, RuntimeNewObject(other), RuntimeNewObject(mNilObject)};
  SetReservedExceptions(reserve, 3);
  mNilObject->instanceSize = 0;   // no object of the class can be made now
  // The handler takes it, twice the same object, and the code after the raising call never runs.
  MachineCode code;
  GeneratedFunction f(code, 12);
  ProtectedCallWithHandler(f, [&] {
    f.Call(Fn(RaiseNilObjectException));
    f.Call(Fn(NoteReturned));
  });
  code.Finish();
  ASSERT_TRUE(code.Ready());
  for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(EntryOf<IntFunction>(code, f)(), 1);
  ASSERT_EQ(gCaught.size(), 2u);
  EXPECT_EQ(gCaught[0].exception, reserve[2]);
  EXPECT_EQ(gCaught[1].exception, reserve[2]);
  EXPECT_EQ(gCaught[0].count, 2) << "the reserve's reference and the variable's";
  EXPECT_EQ(gObserved.monitored, (std::vector<RuntimeObject*>{reserve[2], reserve[2]}));
  EXPECT_EQ(gObserved.events, (std::vector<std::string>{"monitor", "handler", "monitor", "handler"}));
  EXPECT_TRUE(gObserved.unhandled.empty());
  EXPECT_EQ(reserve[2]->referenceCount, 3) << "the reserve's reference and the two records'";

  // A class without a reserved exception raises nothing, as before.
  RuntimeClass* unreserved = records.Make(nullptr);
  unreserved->instanceSize = 0;
  gObserved = Observed();
  RaiseExceptionClass(unreserved);
  EXPECT_EQ(gObserved.unhandled, std::vector<RuntimeObject*>{nullptr});
  SetReservedExceptions(nullptr, 0);
  mNilObject->instanceSize = kRuntimeObjectHeaderSize;
  RuntimeUnlockObject(reserve[1]);
  RuntimeUnlockObject(reserve[2]);
}

}  // namespace
