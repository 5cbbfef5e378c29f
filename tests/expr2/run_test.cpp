// Array and color members compiled through the grammar and the IA-32 back end, then run against
// the runtime's arrays: each function answers what the members left in the array.
#include <gtest/gtest.h>

#include <string>

#include "runtime/RuntimeArrayFoundation.h"
#include "runtime/RuntimeExceptionFoundation.h"
#include "runtime/RuntimeObjectFoundation.h"
#include "runtime/commonColorFunctions.h"
#include "tests/support/IA32RunFixture.h"

namespace {

int gNilRaised;
int gUnhandled;
RuntimeClass* gExceptionClass;

void Nothing() {}
// The end of the run's release of the globals makes one pass.
int NoSecondPass() { return 0; }
// Raises a real exception object after counting, so control can reach a Catch in the compiled
// code. The unlock pairs with RuntimeNewObject, because TearDown compares object counts.
void NilObject() {
  ++gNilRaised;
  RuntimeObject* e = RuntimeNewObject(gExceptionClass);
  RuntimeRaiseException(e);
  RuntimeUnlockObject(e);
}
void Unhandled(RuntimeObject*) { ++gUnhandled; }

class MemberRunTest : public IA32RunTest {
 protected:
  void SetUp() override {
    IA32RunTest::SetUp();
    gNilRaised = gUnhandled = 0;
    gExceptionClass = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    gExceptionClass->instanceSize = kRuntimeObjectHeaderSize;
    // The bounds class, frame mark and hook outlive a single test, so the values found here are
    // kept and put back in TearDown.
    savedBoundsClass = GetOutOfBoundsExceptionClass();
    SetOutOfBoundsExceptionClass(gExceptionClass);
    savedMark = GetEntryFrameMark();
    savedHook = GetUnhandledExceptionHook();
    SetEntryFrameMark(nullptr);
    SetUnhandledExceptionHook(&Unhandled);
    objectsBefore = CountAllocatedObjects();
    patcher.symbols = {
        {"RuntimeInit", (void*)&Nothing},
        {"RuntimeExit", (void*)&Nothing},
        {"RuntimeReleaseGlobalsAgain", (void*)&NoSecondPass},
        {"RuntimeCheckStack", (void*)&Nothing},
        {"QUAVYieldToVQ", (void*)&Nothing},
        {"RuntimeNilObject", (void*)&NilObject},
        {"RuntimeUnhandledException", (void*)&Unhandled},
        {"RuntimeRaiseException", (void*)&RuntimeRaiseException},
        {"RuntimeReraiseException", (void*)&RuntimeReraiseException},
        {"RuntimeObjectIsa", (void*)&RuntimeObjectIsa},
        {"RuntimeLockObject", (void*)&RuntimeLockObject},
        {"RuntimeUnlockObject", (void*)&RuntimeUnlockObject},
        {"RuntimeLockUnlockObjects", (void*)&RuntimeLockUnlockObjects},
        {"RuntimeCreateArray", (void*)&CreateArray},
        {"RuntimeLockArray", (void*)&RuntimeLockArray},
        {"RuntimeUnlockArray", (void*)&RuntimeUnlockArray},
        {"RuntimeLockUnlockArrays", (void*)&RuntimeLockUnlockArrays},
        {"readColorRed", (void*)&readColorRed},
        {"readColorGreen", (void*)&readColorGreen},
        {"readColorBlue", (void*)&readColorBlue},
    };
  }
  void TearDown() override {
    EXPECT_EQ(objectsBefore, CountAllocatedObjects()) << "an object was left locked";
    SetEntryFrameMark(savedMark);
    SetOutOfBoundsExceptionClass(savedBoundsClass);
    SetUnhandledExceptionHook(savedHook);
    // Freed only after the bounds setting has stopped pointing to it.
    delete[] reinterpret_cast<char*>(gExceptionClass);
    IA32RunTest::TearDown();
  }

  void* savedMark = nullptr;
  RuntimeClass* savedBoundsClass = nullptr;
  RuntimeExceptionHook savedHook = nullptr;
  int32_t objectsBefore = 0;
};

struct RunCase {
  const char* body;  // of Function F() As Integer
  int expected;
};

class ArrayMemberRunTest : public MemberRunTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ArrayMemberRunTest, AnswersWhatTheMembersLeft) {
  RunCase const& c = GetParam();
  // The body is joined to End Function with no separator, so each body has to end in a newline.
  std::string text = std::string("Function F() As Integer\n") + c.body + "End Function\n";
  ASSERT_TRUE(Build(text)) << c.body;
  // The linked name carries the result type and then the parameters: i for Integer, and nothing
  // after the last percent sign because F takes none.
  EXPECT_EQ(c.expected, Call("F%i%")) << c.body;
  EXPECT_EQ(gNilRaised, 0);
}

// Digits read from the front: a(0) a(1) ...
const RunCase kArrayMembers[] = {
    {"Dim a(-1) As Integer\na.Append(4)\na.append(5)\na.APPEND(6)\nReturn a(0) * 100 + a(1) * 10 + a(2)\n", 456},
    {"Dim a(1) As Integer\na(0) = 1\na(1) = 3\na.Insert(1, 2)\nReturn a(0) * 100 + a(1) * 10 + a(2)\n", 123},
    {"Dim a(2) As Integer\na(0) = 1\na(1) = 2\na(2) = 3\na.Remove(0)\nReturn a(0) * 10 + a(1)\n", 23},
    {"Dim a(2) As Integer\nDim p As Integer\na(0) = 1\na(1) = 2\na(2) = 3\np = a.Pop()\nReturn p * 100 + a(0) * 10 + a(1)\n", 312},
    {"Dim a(2) As Integer\na(0) = 3\na(1) = 1\na(2) = 2\na.Sort()\nReturn a(0) * 100 + a(1) * 10 + a(2)\n", 123},
    {"Dim a(2) As Integer\na(0) = 7\na(1) = 8\na(2) = 7\nReturn a.IndexOf(7) * 100 + a.IndexOf(7, 1) * 10 + a.IndexOf(9) + 1\n", 20},
    {"Dim a(3) As Integer\nDim i, s As Integer\nFor i = 0 To 3\na(i) = i\nNext\na.Shuffle()\nFor i = 0 To 3\ns = s + a(i)\nNext\nReturn s\n", 6},
    // A Double array takes the Integer converted.
    {"Dim d(-1) As Double\nDim x As Integer\nx = 3\nd.Append(x)\nd.Append(0.5)\nReturn d(0) * 10 + d(1) * 2\n", 31},
    {"Dim c As Color\nc = &c102030\nReturn c.Red * 10000 + c.Green * 100 + c.Blue\n", 163248},
};

// The IndexOf row searches 7, 8, 7: the results 0, 2 and -1 give 0 * 100 + 2 * 10 - 1 + 1 = 20.
// The color row reads 16, 32 and 48, so 160000 + 3200 + 48 = 163248.
INSTANTIATE_TEST_SUITE_P(Members, ArrayMemberRunTest, ::testing::ValuesIn(kArrayMembers));

// Each member raises instead of reading the table of a nil array; Pop on an empty array raises
// from the bounds-checked Get. A handler in the function sees both.
TEST_F(MemberRunTest, NilAndEmptyArraysRaise) {
  // The result tells the path taken: 50 is set only when the chosen member returned normally, and
  // 7 only in the handler.
  ASSERT_TRUE(Build("Function Guarded(a() As Integer, which As Integer) As Integer\n"
                    "Dim r As Integer\n"
                    "Try\n"
                    "Select Case which\n"
                    "Case 0\n"
                    "a.Append(1)\n"
                    "Case 1\n"
                    "r = a.Pop()\n"
                    "Case 2\n"
                    "a.Sort()\n"
                    "Case 3\n"
                    "r = a.IndexOf(1)\n"
                    "End Select\n"
                    "r = 50\n"
                    "Catch\n"
                    "r = 7\n"
                    "End Try\n"
                    "Return r\n"
                    "End Function\n"));
  auto guarded = reinterpret_cast<int (*)(RuntimeArrayObject*, int)>(patcher.Function("Guarded%i%Aii"));
  ASSERT_TRUE(guarded);
  for (int which = 0; which < 4; ++which) EXPECT_EQ(guarded(nullptr, which), 7) << which;
  EXPECT_EQ(gNilRaised, 4);
  // The upper bound of -1, as in Dim a(-1), gives an array that exists but has no elements.
  RuntimeArrayObject* empty = CreateArray(1, 0, -1);
  EXPECT_EQ(guarded(empty, 1), 7);
  // IndexOf finds nothing in an empty array without raising, so the function runs on to 50. Pop
  // above raised through the bounds check, which is why the nil count below is still 4.
  EXPECT_EQ(guarded(empty, 3), 50);
  EXPECT_EQ(gNilRaised, 4);
  EXPECT_EQ(gUnhandled, 0);
  RuntimeUnlockArray(empty);
}

}  // namespace
