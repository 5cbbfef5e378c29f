// Statements compiled through the grammar and the IA-32 back end, then run: each script function
// answers what its loop, Select or handler did, and globals record the order of events.
#include <gtest/gtest.h>

#include <string>

#include "runtime/RuntimeArrayFoundation.h"
#include "runtime/RuntimeExceptionFoundation.h"
#include "runtime/RuntimeObjectFoundation.h"
#include "tests/support/IA32RunFixture.h"

namespace {

int gYields;
int gNilRaised;
int gUnhandled;
RuntimeClass* gExceptionClass;
RuntimeClass* gMyErrorClass;
RuntimeClass* gOtherErrorClass;

RuntimeClass* MyErrorRecord() { return gMyErrorClass; }

void Nothing() {}
// The end of the run's release of the globals makes one pass.
int NoSecondPass() { return 0; }
void Yield() { ++gYields; }
void NilObject() {
  ++gNilRaised;
  RuntimeObject* e = RuntimeNewObject(gExceptionClass);
  RuntimeRaiseException(e);
  RuntimeUnlockObject(e);
}
void Unhandled(RuntimeObject*) { ++gUnhandled; }

class RunTest : public IA32RunTest {
 protected:
  void SetUp() override {
    IA32RunTest::SetUp();
    gYields = gNilRaised = gUnhandled = 0;
    gExceptionClass = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    gExceptionClass->instanceSize = kRuntimeObjectHeaderSize;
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
        {"QUAVYieldToVQ", (void*)&Yield},
        {"RuntimeNilObject", (void*)&NilObject},
        {"RuntimeRaiseException", (void*)&RuntimeRaiseException},
        {"RuntimeReraiseException", (void*)&RuntimeReraiseException},
        {"RuntimeUnhandledException", (void*)&Unhandled},
        {"RuntimeLockObject", (void*)&RuntimeLockObject},
        {"RuntimeUnlockObject", (void*)&RuntimeUnlockObject},
        {"RuntimeLockUnlockObjects", (void*)&RuntimeLockUnlockObjects},
        {"RuntimeObjectIsa", (void*)&RuntimeObjectIsa},
        {"MyError.__Lookup", (void*)&MyErrorRecord},
        {"RuntimeLockArray", (void*)&RuntimeLockArray},
        {"RuntimeUnlockArray", (void*)&RuntimeUnlockArray},
        {"RuntimeLockUnlockArrays", (void*)&RuntimeLockUnlockArrays},
    };
  }
  void TearDown() override {
    EXPECT_EQ(objectsBefore, CountAllocatedObjects()) << "an object was left locked";
    SetEntryFrameMark(savedMark);
    SetUnhandledExceptionHook(savedHook);
    delete[] reinterpret_cast<char*>(gExceptionClass);
    IA32RunTest::TearDown();
  }

  void* savedMark = nullptr;
  RuntimeExceptionHook savedHook = nullptr;
  int32_t objectsBefore = 0;
};

// Each function records its passes as digits and answers them with what the loop left behind.
struct RunCase {
  const char* body;  // of Function F(p As Integer) As Integer, with locals i, r, c
  int argument;
  int expected;
};

class LoopRunTest : public RunTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(LoopRunTest, AnswersWhatItsStatementsDid) {
  RunCase const& c = GetParam();
  std::string text = std::string(
                         "Function Counted(ByRef c As Integer, v As Integer) As Integer\n"
                         "c = c + 1\n"
                         "Return v\n"
                         "End Function\n"
                         "Sub Leave(ByRef c As Integer)\n"
                         "c = 1\n"
                         "Exit\n"
                         "c = 2\n"
                         "End Sub\n"
                         "Function F(p As Integer) As Integer\n"
                         "Dim i, r, c As Integer\n") +
                     c.body + "End Function\n";
  ASSERT_TRUE(Build(text)) << c.body;
  EXPECT_EQ(c.expected, Call("F%i%i", c.argument)) << c.body;
}

const RunCase kLoops[] = {
    // For: the passes, then the variable's value after the loop.
    {"For i = 1 To 3\nr = r * 10 + i\nNext\nReturn r * 10 + i\n", 0, 1234},
    {"For i = 3 DownTo 1\nr = r * 10 + i\nNext\nReturn r * 10 + i\n", 0, 3210},
    {"For i = 1 To 0\nr = r * 10 + i\nNext\nReturn r * 10 + i\n", 0, 1},
    {"For i = 5 To 1\nr = r * 10 + i\nNext\nReturn r * 10 + i\n", 0, 5},
    {"For i = 10 DownTo 1 Step 2\nr = r * 100 + i\nNext\nReturn r\n", 0, 1008060402},
    {"For i = 10 DownTo 1 Step 2\nNext\nReturn i\n", 0, 0},
    // A negative constant step makes no pass and keeps the start value, in To and DownTo alike;
    // a computed one is tested at the increment: one pass, and the variable keeps its value.
    {"For i = 10 To 1 Step -1\nr = r + 1\nNext\nReturn r * 100 + i\n", 0, 10},
    {"For i = 1 To 10 Step -1\nr = r + 1\nNext\nReturn r * 100 + i\n", 0, 1},
    {"For i = 1 DownTo 10 Step -1\nr = r + 1\nNext\nReturn r * 100 + i\n", 0, 1},
    {"For i = 10 DownTo 1 Step -1\nr = r + 1\nNext\nReturn r * 100 + i\n", 0, 10},
    {"For i = 1 To 10 Step p\nr = r + 1\nNext\nReturn r * 100 + i\n", -2, 101},
    {"For i = 10 DownTo 1 Step p\nr = r + 1\nNext\nReturn r * 100 + i\n", -2, 110},
    {"For i = 1 To 10 Step p\nr = r + 1\nNext\nReturn r * 100 + i\n", 3, 413},
    // Double loops: the arithmetic follows the types; a negative constant step by its own type.
    {"Dim d As Double\nFor d = 0 To 1 Step 0.5\nr = r + 1\nNext\nReturn r\n", 0, 3},
    {"Dim d As Double\nFor d = 0 DownTo -1 Step 0.5\nr = r + 1\nNext\nReturn r\n", 0, 3},
    {"Dim d As Double\nFor d = 1 To 0 Step -0.5\nr = r + 1\nNext\nReturn r * 10 + d\n", 0, 1},
    // The step is computed at each increment; the limit once per pass and once more for the
    // final test.
    {"For i = 1 To 3 Step Counted(c, 1)\nNext\nReturn c * 10 + i\n", 0, 34},
    {"For i = 1 To Counted(c, 3)\nNext\nReturn c * 10 + i\n", 0, 44},
    {"For i = 1 To p\np = 2\nr = r + 1\nNext\nReturn r\n", 5, 2},
    // The increment never wraps the variable: the loop ends with it at the last value it had.
    {"For i = 2147483646 To 2147483647\nr = r + 1\nNext\nReturn r * 10 + (i - 2147483640)\n", 0, 27},
    {"For i = 1 To 2147483647 Step p\nr = r + 1\nNext\nReturn r * 10 + (i - 1073741820)\n", 1073741824, 25},
    {"For i = -2147483647 DownTo -2147483648\nr = r + 1\nNext\nReturn r * 10 + (i + 2147483640)\n", 0, 12},
    {"For i = 2147483640 To p\nr = r + 1\nNext\nReturn r * 10 + (i - 2147483640)\n", 2147483647, 87},
    {"For i = -2147483640 DownTo p\nr = r + 1\nNext\nReturn r * 10 + (i + 2147483640)\n", -2147483647 - 1, 82},
    {"For i = 1 To 10\nr = r + 1\nIf i = 2 Then i = 2147483647\nNext\nReturn r * 10 + (i - 2147483640)\n", 0, 27},
    {"For i = 1 To 10\nr = r + 1\nIf i = 2 Then i = 5\nNext\nReturn r * 100 + i\n", 0, 711},
    // The next value tested against a constant limit, and a limit that is the variable itself.
    {"For i = 1 To 10 Step 4\nr = r * 10 + i\nNext\nReturn r * 100 + i\n", 0, 15913},
    {"For i = 10 DownTo 1 Step 4\nr = r * 100 + i\nNext\nReturn r * 10 + i\n", 0, 1006018},
    {"For i = 3 To i\nr = r + 1\nIf r = 5 Then Exit\nNext\nReturn r * 10 + i\n", 0, 57},
    // Both layouts with a step above 1 at the ends of the Integers: counted (constant limit) and
    // general (a variable limit); the last increment is made when the sum is still an Integer.
    {"For i = 2147483640 To 2147483647 Step 2\nr = r + 1\nNext\nReturn r * 10 + (i - 2147483640)\n", 0, 46},
    {"For i = 2147483640 To p Step 2\nr = r + 1\nNext\nReturn r * 10 + (i - 2147483640)\n", 2147483647, 46},
    {"For i = -2147483640 DownTo -2147483647 Step 3\nr = r + 1\nNext\nReturn r * 10 + (i + 2147483640)\n", 0, 24},
    {"For i = -2147483640 DownTo p Step 3\nr = r + 1\nNext\nReturn r * 10 + (i + 2147483640)\n", -2147483647 - 1, 24},
    {"For i = 2147483640 To 2147483643 Step 4\nr = r + 1\nNext\nReturn r * 10 + (i - 2147483640)\n", 0, 14},
    {"For i = -2147483640 DownTo p Step 4\nr = r + 1\nNext\nReturn r * 10 + (i + 2147483640)\n", -2147483643, 6},
    // A Double sum is narrowed while it truncates into the Integers.
    {"For i = 2147483640 To 2147483647 Step 7.5\nr = r + 1\nNext\nReturn r * 10 + (i - 2147483640)\n", 0, 27},
    {"For i = -2147483640 DownTo -2147483648 Step 8.5\nr = r + 1\nNext\nReturn r * 10 + (i + 2147483640)\n", 0, 12},
    // While, Do with Until at either end.
    {"While i < 3\ni = i + 1\nWend\nReturn i\n", 0, 3},
    {"While i > 3\ni = i + 1\nWend\nReturn i\n", 0, 0},
    {"Do Until True\nr = 1\nLoop\nReturn r\n", 0, 0},
    {"Do\nr = r + 1\nLoop Until True\nReturn r\n", 0, 1},
    {"Do Until i = 3\ni = i + 1\nLoop Until i = 10\nReturn i\n", 0, 3},
    {"Do\ni = i + 1\nIf i = 5 Then Exit\nLoop\nReturn i\n", 0, 5},
    // Exit leaves the innermost loop; after the inner loop's Next it leaves the outer one.
    {"For i = 1 To 3\nDo\nr = r + 1\nExit\nLoop\nr = r * 10\nNext\nReturn r\n", 0, 1110},
    {"For i = 1 To 3\nFor c = 1 To 3\nNext\nr = r + 1\nExit\nNext\nReturn r * 100 + i * 10 + c\n", 0, 114},
    // Exit outside loops leaves the method; a Function so left returns its default result.
    {"Leave(r)\nReturn r\n", 0, 1},
    {"If p = 1 Then Exit\nReturn 9\n", 1, 0},
    {"If p = 1 Then Exit\nReturn 9\n", 2, 9},
    // GoTo both ways.
    {"GoTo Skip\nr = 5\nSkip:\nReturn r\n", 0, 0},
    {"Again:\ni = i + 1\nIf i < 4 Then GoTo Again\nReturn i\n", 0, 4},
    // If, ElseIf, Else: the first branch that holds, no fall-through.
    {"If p < 0 Then\nr = 1\nElseIf p < 10 Then\nr = 2\nElseIf p < 100 Then\nr = 3\nElse\nr = 4\nEnd If\nReturn r\n", 50, 3},
    {"If p < 0 Then\nr = 1\nElseIf p < 10 Then\nr = 2\nElse\nr = 4\nEnd If\nReturn r\n", 5, 2},
    {"If p < 0 Then r = 1 Else r = 4\nReturn r\n", -1, 1},
};

INSTANTIATE_TEST_SUITE_P(Statements, LoopRunTest, ::testing::ValuesIn(kLoops));

TEST_F(RunTest, EveryPassYieldsOnce) {
  ASSERT_TRUE(Build("Function F() As Integer\nDim i, n As Integer\nFor i = 1 To 3\nWhile n < i\nn = n + 1\nWend\nNext\nReturn n\nEnd Function\n"));
  EXPECT_EQ(Call("F%i%"), 3);
  EXPECT_EQ(gYields, 6);  // three For passes, three While passes
}

TEST_F(RunTest, SelectTestsInOrderAndFallsIntoNoOtherClause) {
  ASSERT_TRUE(Build("Function S(x As Integer) As Integer\n"
                    "Select Case x\n"
                    "Case 1 To 5\n"
                    "Return 1\n"
                    "Case 7, 9, Is > 20\n"
                    "Return 2\n"
                    "Case 6\n"
                    "Case Else\n"
                    "Return 3\n"
                    "End Select\n"
                    "Return 4\n"
                    "End Function\n"));
  struct {
    int x, expected;
  } cases[] = {{0, 3}, {1, 1}, {5, 1}, {6, 4}, {7, 2}, {9, 2}, {10, 3}, {20, 3}, {21, 2}};
  for (auto const& c : cases) EXPECT_EQ(Call("S%i%i", c.x), c.expected) << c.x;
}

TEST_F(RunTest, SelectorCallRunsOnceAndNestedSelectsKeepTheirOwn) {
  ASSERT_TRUE(Build("Function Counted(ByRef c As Integer, v As Integer) As Integer\nc = c + 1\nReturn v\nEnd Function\n"
                    "Function S(x As Integer) As Integer\n"
                    "Dim c, r As Integer\n"
                    "Select Case Counted(c, x)\n"
                    "Case 1\n"
                    "r = 1\n"
                    "Case 2\n"
                    "Select Case x * 10\n"
                    "Case 20\n"
                    "r = 20\n"
                    "End Select\n"
                    "Case 3\n"
                    "r = 3\n"
                    "Else\n"
                    "r = 9\n"
                    "End Select\n"
                    "Return r * 10 + c\n"
                    "End Function\n"));
  EXPECT_EQ(Call("S%i%i", 1), 11);
  EXPECT_EQ(Call("S%i%i", 2), 201);
  EXPECT_EQ(Call("S%i%i", 3), 31);
  EXPECT_EQ(Call("S%i%i", 4), 91);
}

// The upper bound is read before each pass, through the array's own method table.
TEST_F(RunTest, ForEachVisitsEachElementInIndexOrder) {
  ASSERT_TRUE(Build("Function Sum(a() As Integer) As Integer\n"
                    "Dim x, r As Integer\n"
                    "For Each x In a\n"
                    "r = r * 10 + x\n"
                    "Next\n"
                    "Return r\n"
                    "End Function\n"));
  auto sum = reinterpret_cast<int (*)(RuntimeArrayObject*)>(patcher.Function("Sum%i%Ai"));
  ASSERT_TRUE(sum);
  RuntimeArrayObject* three = CreateArray(1, 0, 2);
  RuntimeArrayObject* none = CreateArray(1, 0, -1);
  ASSERT_TRUE(three && none);
  ArrayMethodTable const* table = ChooseMethodTable(1, 0);
  for (int k = 0; k < 3; ++k) reinterpret_cast<void (*)(RuntimeArrayObject*, int, int)>(table->slots[kArraySlotSet])(three, k + 1, k);
  EXPECT_EQ(sum(three), 123);
  EXPECT_EQ(sum(none), 0);
  EXPECT_EQ(gYields, 3);
  RuntimeUnlockArray(three);
  RuntimeUnlockArray(none);
}

// A nil array raises NilObjectException instead of reading its table; with no handler the
// exception goes on through the method's own clean-up and the loop is left.
TEST_F(RunTest, ForEachOverANilArrayRaisesNilObjectException) {
  ASSERT_TRUE(Build("Function Sum(a() As Integer) As Integer\n"
                    "Dim x, r As Integer\n"
                    "r = 5\n"
                    "For Each x In a\n"
                    "r = r + 1\n"
                    "Next\n"
                    "Return r\n"
                    "End Function\n"
                    "Function Guarded(a() As Integer) As Integer\n"
                    "Dim x, r As Integer\n"
                    "Try\n"
                    "For Each x In a\n"
                    "r = r + 1\n"
                    "Next\n"
                    "r = 50\n"
                    "Catch\n"
                    "r = 7\n"
                    "End Try\n"
                    "Return r\n"
                    "End Function\n"));
  auto guarded = reinterpret_cast<int (*)(RuntimeArrayObject*)>(patcher.Function("Guarded%i%Ai"));
  ASSERT_TRUE(guarded);
  EXPECT_EQ(guarded(nullptr), 7);
  EXPECT_EQ(gNilRaised, 1);
  EXPECT_EQ(gUnhandled, 0);
}

// Handlers by the runtime's forward scan: Raise of an exception object passed in from outside.
class HandlerRunTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    // As the prefix module declares it; its record here is the test's own.
    ClassDeclaration* declared = Declared("RuntimeException", nullptr);
    Declared("MyError", declared);
    Declared("OtherError", declared);
    gMyErrorClass = RuntimeNewClass(gExceptionClass, 0, 0, 0, 0, 0);
    gOtherErrorClass = RuntimeNewClass(gExceptionClass, 0, 0, 0, 0, 0);
    gMyErrorClass->instanceSize = gOtherErrorClass->instanceSize = kRuntimeObjectHeaderSize;
    exception = RuntimeNewObject(gExceptionClass);
  }
  void TearDown() override {
    RuntimeUnlockObject(exception);
    RunTest::TearDown();
    delete[] reinterpret_cast<char*>(gMyErrorClass);
    delete[] reinterpret_cast<char*>(gOtherErrorClass);
  }
  // A class as the pre-scan records it, with the record retriever that IsA calls (whose code
  // the test supplies by its link name).
  ClassDeclaration* Declared(const char* name, ClassDeclaration* parent) {
    ClassDeclaration* c = ClassDeclaration::New();
    c->SetName(string(name));
    c->SetParent(parent);
    context->topLevelModule->AddClass(c);
    FunctionDeclaration* lookup = FunctionDeclaration::New();
    lookup->SetName(string(name) + string(".__Lookup"));
    lookup->SetBaseName(string("__Lookup"));
    lookup->SetType(IRDataType(PointerType));
    lookup->SetScope(ScopedDeclaration::PrivateScope);
    c->AddMethod(lookup);
    return c;
  }
  int Run(const char* linkName, int flag) {
    auto f = reinterpret_cast<int (*)(RuntimeObject*, int)>(patcher.Function(linkName));
    if (!f) {
      ADD_FAILURE() << "no function " << linkName;
      return -1;
    }
    return f(exception, flag);
  }
  static std::string Program(const char* functions) {
    return std::string(
               "Sub Thrower(e As RuntimeException, ByRef trace As Integer)\n"
               "trace = trace * 10 + 1\n"
               "Raise e\n"
               "trace = trace * 10 + 9\n"  // never: nothing after the raise runs
               "End Sub\n"
               // Finally runs on its way out although no clause here takes the exception.
               "Sub Middle(e As RuntimeException, ByRef trace As Integer)\n"
               "Try\n"
               "Thrower(e, trace)\n"
               "Finally\n"
               "trace = trace * 10 + 2\n"
               "End Try\n"
               "trace = trace * 10 + 9\n"
               "End Sub\n") +
           functions;
  }
  RuntimeObject* exception = nullptr;
};

TEST_F(HandlerRunTest, FinallyRunsOnEveryRoad) {
  ASSERT_TRUE(Build(Program("Function F(e As RuntimeException, flag As Integer) As Integer\n"
                            "Dim trace As Integer\n"
                            "Try\n"
                            "If flag = 1 Then Thrower(e, trace)\n"
                            "trace = trace * 10 + 3\n"
                            "Catch x\n"
                            "trace = trace * 10 + 4\n"
                            "Finally\n"
                            "trace = trace * 10 + 5\n"
                            "End Try\n"
                            "Return trace\n"
                            "End Function\n")));
  EXPECT_EQ(Run("F%i%o<RuntimeException>i", 0), 35);   // normal end
  EXPECT_EQ(Run("F%i%o<RuntimeException>i", 1), 145);  // after the clause
  EXPECT_EQ(gUnhandled, 0);
}

TEST_F(HandlerRunTest, FinallyRunsBeforeAnExceptionNoClauseTookGoesOn) {
  ASSERT_TRUE(Build(Program("Function F(e As RuntimeException, unused As Integer) As Integer\n"
                            "Dim trace As Integer\n"
                            "Try\n"
                            "Middle(e, trace)\n"
                            "Catch\n"
                            "trace = trace * 10 + 4\n"
                            "End Try\n"
                            "Return trace\n"
                            "End Function\n")));
  EXPECT_EQ(Run("F%i%o<RuntimeException>i", 0), 124);
  EXPECT_EQ(gUnhandled, 0);
}

TEST_F(HandlerRunTest, AClauseRaisingAgainReachesTheOuterHandler) {
  ASSERT_TRUE(Build(Program("Function F(e As RuntimeException, unused As Integer) As Integer\n"
                            "Dim trace As Integer\n"
                            "Try\n"
                            "Try\n"
                            "Thrower(e, trace)\n"
                            "Catch inner\n"
                            "trace = trace * 10 + 6\n"
                            "Raise inner\n"
                            "End Try\n"
                            "trace = trace * 10 + 9\n"
                            "Catch outer\n"
                            "trace = trace * 10 + 7\n"
                            "End Try\n"
                            "Return trace\n"
                            "End Function\n")));
  EXPECT_EQ(Run("F%i%o<RuntimeException>i", 0), 167);
  EXPECT_EQ(gUnhandled, 0);
}

// A typed clause takes only its class; one that does not match passes the exception on and leaves
// its variable nil, not holding an object of another class.
TEST_F(HandlerRunTest, TypedClauseTakesItsClassAndPassesOthersOnWithItsVariableNil) {
  ASSERT_TRUE(Build(Program("Function F(e As RuntimeException, unused As Integer) As Integer\n"
                            "Dim trace As Integer\n"
                            "Try\n"
                            "Try\n"
                            "Thrower(e, trace)\n"
                            "Catch m As MyError\n"
                            "trace = trace * 10 + 3\n"
                            "End Try\n"
                            "Catch other\n"
                            "trace = trace * 10 + 4\n"
                            "End Try\n"
                            "If m IsA Object Then trace = trace * 10 + 5\n"
                            "Return trace\n"
                            "End Function\n")));
  RuntimeUnlockObject(exception);
  exception = RuntimeNewObject(gMyErrorClass);
  EXPECT_EQ(Run("F%i%o<RuntimeException>i", 0), 135);
  RuntimeUnlockObject(exception);
  exception = RuntimeNewObject(gOtherErrorClass);
  EXPECT_EQ(Run("F%i%o<RuntimeException>i", 0), 14);
  EXPECT_EQ(gUnhandled, 0);
}

// The main program's handler variables lie in its frame, where the handler search stores the
// exception; its other variables are globals.
TEST_F(RunTest, MainProgramCatchesAndRunsItsFinally) {
  ASSERT_TRUE(Build("Function NoArray() As Integer()\n"  // the default result: nil
                    "End Function\n"
                    "Dim k, x As Integer\n"
                    "Try\n"
                    "k = 1\n"
                    "For Each x In NoArray()\n"
                    "k = 9\n"
                    "Next\n"
                    "k = 8\n"
                    "Catch e\n"
                    "k = k * 10 + 2\n"
                    "Finally\n"
                    "k = k * 10 + 3\n"
                    "End Try\n"));
  Call("% main");
  EXPECT_EQ(*static_cast<int*>(patcher.GlobalSlot("k")), 123);
  EXPECT_EQ(gNilRaised, 1);
  EXPECT_EQ(gUnhandled, 0);
}

// With no clause, the main program's Finally holds the exception in its frame slot and passes it
// on to main's own last handler: nothing after the Try runs.
TEST_F(RunTest, MainProgramFinallyPassesAnUncaughtExceptionOn) {
  ASSERT_TRUE(Build("Function NoArray() As Integer()\n"
                    "End Function\n"
                    "Dim k, x As Integer\n"
                    "Try\n"
                    "For Each x In NoArray()\n"
                    "Next\n"
                    "k = 8\n"
                    "Finally\n"
                    "k = k * 10 + 3\n"
                    "End Try\n"
                    "k = k * 10 + 4\n"));
  Call("% main");
  EXPECT_EQ(*static_cast<int*>(patcher.GlobalSlot("k")), 3);
  EXPECT_EQ(gUnhandled, 1);
}

// No handler anywhere: the hook hears of it once, and each method's clean-up still runs.
TEST_F(HandlerRunTest, AnUncaughtExceptionReachesTheHookOnce) {
  ASSERT_TRUE(Build(Program("Function F(e As RuntimeException, unused As Integer) As Integer\n"
                            "Dim trace As Integer\n"
                            "Middle(e, trace)\n"
                            "Return trace\n"
                            "End Function\n")));
  Run("F%i%o<RuntimeException>i", 0);
  EXPECT_EQ(gUnhandled, 1);
}

}  // namespace
