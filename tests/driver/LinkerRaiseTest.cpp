// Raises through the linker's stubs against the runtime's real frame walk: a routine reached
// through a stub (push, ret) sees the generated caller's return address as its own, so the walk
// finds the caller's handler. The unbound row raises the same way.
#include <gtest/gtest.h>

#include "codegen/minilinker.h"
#include "runtime/RuntimeExceptionFoundation.h"
#include "runtime/RuntimeObjectFoundation.h"
#include "tests/codegen/TacBuilder.h"

namespace {

RuntimeClass* gExceptionClass;
int gUnhandled;
int gRaises;
int gKept;

void Keep(int v) { gKept = v; }

void Unhandled(RuntimeObject*) { ++gUnhandled; }

__attribute__((noinline)) void Raise() {
  ++gRaises;
  RuntimeObject* e = RuntimeNewObject(gExceptionClass);
  RuntimeRaiseException(e);
  RuntimeUnlockObject(e);  // the handler's variable holds its own reference
}

class LinkRaise : public ::testing::Test {
 protected:
  void SetUp() override {
    gExceptionClass = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    ASSERT_TRUE(gExceptionClass);
    gExceptionClass->instanceSize = kRuntimeObjectHeaderSize;
    gUnhandled = 0;
    gRaises = 0;
    gKept = -1;
    savedMark = GetEntryFrameMark();
    savedHook = GetUnhandledExceptionHook();
    SetEntryFrameMark(nullptr);
    SetUnhandledExceptionHook(&Unhandled);
    objectsBefore = CountAllocatedObjects();
    EXPECT_TRUE(table.AddEntry(string("Raise"), reinterpret_cast<void*>(&Raise)));
    EXPECT_TRUE(table.AddEntry(string(kUnboundRoutineKey), reinterpret_cast<void*>(&Raise)));
    EXPECT_TRUE(table.AddEntry(string("RuntimeUnlockObject"), reinterpret_cast<void*>(&RuntimeUnlockObject)));
  }
  void TearDown() override {
    SetEntryFrameMark(savedMark);
    SetUnhandledExceptionHook(savedHook);
    delete[] reinterpret_cast<char*>(gExceptionClass);
  }

  TacBuilder t;
  RuntimeFunctionTable table;
  void* savedMark = nullptr;
  RuntimeExceptionHook savedHook = nullptr;
  int32_t objectsBefore = 0;
};

// out := 10 * (handled) + (skipped) for each callee, from the main program.
TEST_F(LinkRaise, HandlersCatchRaisesBehindStubsAndTheUnboundRow) {
  TacAddr const* out = t.Global(IntegerType, "out");
  t.Line(Symbols, t.I(t.frameNumber));
  TacAddr const* e = t.Local(ObjectType);
  t.Line(Store, t.Typed(0, ObjectType), nullptr, e);
  t.Line(Store, t.I(0), nullptr, out);
  long label = 1;
  for (const char* callee : {"Raise", "NoSuchRoutine"}) {
    t.Line(BeginTry);
    t.Line(PutParam, t.I(5));
    t.Line(Call, t.Str(callee));
    t.Line(AddI, out, t.I(1), out);  // skipped when the raise is caught
    t.Line(Jump, nullptr, nullptr, t.I(label));
    t.Line(HandleException, e);
    t.Line(AddI, out, t.I(10), out);
    t.Line(Label, t.I(label++));
    t.Line(EndTry);
    t.Line(Unlock, e);
    t.Line(Store, t.Typed(0, ObjectType), nullptr, e);
  }
  t.Line(PutParam, out);
  t.Line(Call, t.Str("Keep"));
  t.Line(Stop);
  EXPECT_TRUE(table.AddEntry(string("Keep"), reinterpret_cast<void*>(&Keep)));

  Ref<CodeModule> module = t.Generate();
  ASSERT_TRUE(module);
  RunReadyCode* r = MiniLink(module, &table);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Run(nullptr));
  delete r;
  EXPECT_EQ(2, gRaises);
  EXPECT_EQ(20, gKept) << "both raises caught, neither fall-through ran";
  EXPECT_EQ(0, gUnhandled);
  EXPECT_EQ(objectsBefore, CountAllocatedObjects());
}

}  // namespace
