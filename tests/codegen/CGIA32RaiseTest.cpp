// Generated handler blocks against the runtime's real frame walk: generated code inside a Try
// calls a C routine that raises; the walk finds the block, stores the exception in the handler's
// variable and resumes there with the stack pointer of the generated frame.
#include <gtest/gtest.h>

#include <cmath>

#include "TacBuilder.h"
#include "TestPatcher.h"
#include "runtime/RuntimeExceptionFoundation.h"
#include "runtime/RuntimeObjectFoundation.h"

namespace {

RuntimeClass* gExceptionClass;
RuntimeObject* gRaised;
RuntimeObject* gObserved;
void* gProbes[2];
int gProbeCount;
int gUnhandled;

void Unhandled(RuntimeObject*) { ++gUnhandled; }

// The routines generated code calls. noinline keeps each its own frame in the walk's chain.
__attribute__((noinline)) void RaiseOne(int) {
  RuntimeObject* e = RuntimeNewObject(gExceptionClass);
  gRaised = e;
  RuntimeRaiseException(e);
  RuntimeUnlockObject(e);  // the handler's variable holds its own reference
}

// Returns into the handler with its result still on the x87 stack.
__attribute__((noinline)) double RaiseDouble(int) {
  RuntimeObject* e = RuntimeNewObject(gExceptionClass);
  RuntimeRaiseException(e);
  RuntimeUnlockObject(e);
  return 1.5;
}

// The stack pointer of the generated caller, read as this routine's frame address.
__attribute__((noinline)) void Probe() {
  if (gProbeCount < 2) gProbes[gProbeCount] = __builtin_frame_address(0);
  ++gProbeCount;
}

__attribute__((noinline)) void Observe(RuntimeObject* e) {
  gObserved = e;
}

// Lock routines whose release runs a destructor that raises.
__attribute__((noinline)) void RaisingSwap(void*, void*) { RaiseOne(0); }
__attribute__((noinline)) void RaisingUnlock(void*) { RaiseOne(0); }

class CGIA32Raise : public ::testing::Test {
 protected:
  void SetUp() override {
    gExceptionClass = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    ASSERT_TRUE(gExceptionClass);
    gExceptionClass->instanceSize = kRuntimeObjectHeaderSize;
    gRaised = gObserved = nullptr;
    gProbeCount = 0;
    gUnhandled = 0;
    savedMark = GetEntryFrameMark();
    savedHook = GetUnhandledExceptionHook();
    SetEntryFrameMark(nullptr);
    SetUnhandledExceptionHook(&Unhandled);
    objectsBefore = CountAllocatedObjects();
    p.patcher.symbols = {
        {"RaiseOne", (void*)&RaiseOne},
        {"RaiseDouble", (void*)&RaiseDouble},
        {"Probe", (void*)&Probe},
        {"Observe", (void*)&Observe},
        {"RuntimeUnlockObject", (void*)&RuntimeUnlockObject},
        {"RuntimeLockUnlockObjects", (void*)&RaisingSwap},
        {"RuntimeUnlockString", (void*)&RaisingUnlock},
    };
  }
  void TearDown() override {
    SetEntryFrameMark(savedMark);
    SetUnhandledExceptionHook(savedHook);
    delete[] reinterpret_cast<char*>(gExceptionClass);
  }

  template <class Fn>
  Fn Link() {
    Ref<CodeModule> module = p.t.Generate();
    EXPECT_TRUE(module);
    if (!module || !p.patcher.Link(module)) return nullptr;
    return reinterpret_cast<Fn>(p.patcher.Function("f"));
  }

  struct {
    TacBuilder t;
    TestPatcher patcher;
  } p;
  void* savedMark = nullptr;
  RuntimeExceptionHook savedHook = nullptr;
  int32_t objectsBefore = 0;
};

TEST_F(CGIA32Raise, HandlerRunsWithTheExceptionAndTheFramesStackPointer) {
  TacBuilder& t = p.t;
  t.BeginMethod("f");
  TacAddr const* e = t.Local(ObjectType);
  TacAddr const* skipped = t.Local(IntegerType);
  TacAddr const* handled = t.Local(IntegerType);
  TacAddr const* r = t.Local(IntegerType);
  t.Line(Store, t.Typed(0, ObjectType), nullptr, e);
  t.Line(Store, t.I(0), nullptr, skipped);
  t.Line(Store, t.I(0), nullptr, handled);
  t.Line(Call, t.Str("Probe"));
  t.Line(BeginTry);
  t.Line(PutParam, t.I(5));  // an argument the raiser's return leaves on the stack
  t.Line(Call, t.Str("RaiseOne"));
  t.Line(Store, t.I(1), nullptr, skipped);
  t.Line(Jump, nullptr, nullptr, t.I(2));
  t.Line(HandleException, e);
  t.Line(Call, t.Str("Probe"));
  t.Line(PutParam, e);
  t.Line(Call, t.Str("Observe"));
  t.Line(Store, t.I(7), nullptr, handled);
  t.Line(Label, t.I(2));
  t.Line(EndTry);
  t.Line(Unlock, e);
  t.Line(MulI, handled, t.I(10), r);
  t.Line(AddI, r, skipped, r);
  t.Line(PutRetval, r);
  t.Line(Return);
  auto f = Link<int (*)()>();
  ASSERT_TRUE(f);

  EXPECT_EQ(70, f());
  EXPECT_EQ(0, gUnhandled);
  ASSERT_TRUE(gRaised);
  EXPECT_EQ(gRaised, gObserved);
  ASSERT_EQ(2, gProbeCount);
  EXPECT_EQ(gProbes[0], gProbes[1]) << "ESP in the handler differs from ESP between lines";
  EXPECT_EQ(objectsBefore, CountAllocatedObjects()) << "the variable's reference was released";
}

// A raise out of the release resumes at the handler: nothing after the call runs, so the
// variables were settled before it.
TEST_F(CGIA32Raise, ALockRoutineThatRaisesLeavesTheNewValueOrNil) {
  TacBuilder& t = p.t;
  t.BeginMethod("f");
  TacAddr const* e = t.Local(ObjectType);
  TacAddr const* a = t.Local(ObjectType);
  TacAddr const* b = t.Local(ObjectType);
  TacAddr const* old = t.Local(ObjectType);
  TacAddr const* s = t.Local(StringType);
  TacAddr const* caught = t.Local(IntegerType);
  TacAddr const* r = t.Local(IntegerType);
  t.Line(Store, t.Typed(0, ObjectType), nullptr, e);
  t.Line(Store, t.I(0), nullptr, caught);
  t.Line(Store, t.Typed(0x1000, ObjectType), nullptr, a);
  t.Line(Store, t.Typed(0x2000, ObjectType), nullptr, b);
  t.Line(Store, t.Typed(0x4000, ObjectType), nullptr, old);
  t.Line(Store, t.I(0x8000), nullptr, s);  // a String constant would be a literal
  // The three releases: a direct store, the old value read through a ByRef, the end of a scope.
  int label = 1;
  for (int form = 0; form < 3; ++form, ++label) {
    t.Line(BeginTry);
    if (form == 0) t.Line(SwapLocks, a, b, b);
    if (form == 1) t.Line(SwapLocks, a, old);
    if (form == 2) t.Line(Unlock, s);
    t.Line(Jump, nullptr, nullptr, t.I(label));
    t.Line(HandleException, e);
    t.Line(AddI, caught, t.I(1), caught);
    t.Line(Label, t.I(label));
    t.Line(EndTry);
  }
  t.Line(Unlock, e);
  t.Line(AddI, b, old, r);
  t.Line(AddI, r, s, r);
  t.Line(AddI, r, caught, r);
  t.Line(PutRetval, r);
  t.Line(Return);
  auto f = Link<int (*)()>();
  ASSERT_TRUE(f);

  EXPECT_EQ(0x1000 + 3, f()) << "b the new value, the old operand and the string nil, three raises";
  EXPECT_EQ(0, gUnhandled);
  EXPECT_EQ(objectsBefore, CountAllocatedObjects());
}

TEST_F(CGIA32Raise, TenCaughtRaisesOutOfADoubleRoutineLeaveFloatArithmeticRight) {
  TacBuilder& t = p.t;
  t.BeginMethod("f");
  TacAddr const* count = t.Local(IntegerType);
  TacAddr const* d = t.Local(DoubleType);
  TacAddr const* c = t.Local(DoubleType);
  TacAddr const* r = t.Local(DoubleType);
  t.Line(Store, t.I(0), nullptr, count);
  t.Line(Label, t.I(1));
  t.Line(BeginTry);
  t.Line(PutParam, t.I(1));
  t.Line(Call, t.Str("RaiseDouble"), nullptr, d);
  t.Line(Jump, nullptr, nullptr, t.I(2));
  t.Line(HandleException);
  t.Line(AddI, count, t.I(1), count);
  t.Line(Label, t.I(2));
  t.Line(EndTry);
  t.Line(IfLTI, count, t.I(10), t.I(1));
  t.Line(AddD, t.D(1.25), t.D(2.5), r);
  t.Line(MulD, r, t.D(2.0), r);
  t.Line(ItoD, count, nullptr, c);
  t.Line(AddD, r, c, r);
  t.Line(PutRetval, r);
  t.Line(Return);
  auto f = Link<double (*)()>();
  ASSERT_TRUE(f);

  EXPECT_EQ(17.5, f());  // (1.25 + 2.5) * 2 + 10
  EXPECT_EQ(0, gUnhandled);
  EXPECT_EQ(objectsBefore, CountAllocatedObjects());
  // The caller's own float arithmetic is intact too.
  volatile double x = 0.1;
  EXPECT_FALSE(std::isnan(x * 3.0));
}

}  // namespace
