// Class blocks: the order of a class's functions, __Init and __Exit, the destructor choice, the
// clauses and their errors, classes in a Module.
#include "tests/classes/classes_fixture.h"

#include <algorithm>

namespace {

// Position of the function in the program, or -1.
int At(const std::vector<std::string>& functions, const std::string& name) {
  auto it = std::find(functions.begin(), functions.end(), name);
  return it == functions.end() ? -1 : static_cast<int>(it - functions.begin());
}

int CountOf(const std::vector<std::string>& functions, const std::string& name) {
  return static_cast<int>(std::count(functions.begin(), functions.end(), name));
}

}  // namespace

TEST_F(ClassesTest, FunctionsComeInTheirOrder) {
  ASSERT_EQ(0, Compile("Interface I\nSub A()\nEnd Interface\n"
                       "Interface J\nSub B()\nEnd Interface\n"
                       "Class P\nImplements J\nSub B()\nEnd Sub\nEnd Class\n"
                       "Class C\nInherits P\nDim s As String\nSub First()\nEnd Sub\nImplements I\n"
                       "Dim a(2) As Integer\nSub A()\nEnd Sub\nEnd Class\n"));
  EXPECT_TRUE(delegate.errors.empty());
  std::vector<std::string> f = Functions();
  int init = At(f, "C.__Init"), exit = At(f, "C.__Exit"), inherited = At(f, "C:J.__Lookup");
  int lookup = At(f, "C.__Lookup"), first = At(f, "C.First%%o<C>"), own = At(f, "C:I.__Lookup"), a = At(f, "C.A%%o<C>");
  ASSERT_TRUE(init >= 0 && exit >= 0 && inherited >= 0 && lookup >= 0 && first >= 0 && own >= 0 && a >= 0);
  EXPECT_TRUE(init < exit && exit < inherited && inherited < lookup && lookup < first && first < own && own < a);
}

TEST_F(ClassesTest, InitializerAllocatesPropertyArraysWithoutMethodProlog) {
  ASSERT_EQ(0, Compile("Class C\nDim a(10) As Integer\nDim b() As Integer\nDim n As Integer\nEnd Class\n"));
  std::string init = Anonymous(Function("C.__Init"));
  std::vector<std::string> lines = Lines(init);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ("Label \"C.__Init\"", lines[0]);
  EXPECT_EQ(0u, lines[1].find("Symbl "));
  EXPECT_EQ("GetP -, -, T", lines[2]);
  EXPECT_EQ("SetMe T, 24", lines[3]);
  EXPECT_TRUE(InOrder(init, {"PutP 1", "PutP 0", "PutP 10", "Intrn RuntimeCreateArray, -, T", "PutP 1", "PutP 0",
                             "PutP -1", "Intrn RuntimeCreateArray, -, T", "Retrn"}));
  // No zeroing, no stack check, no catch-all: the release of Integer arrays raises nothing.
  EXPECT_EQ(std::string::npos, init.find("Store 0, -, T"));
  EXPECT_EQ(std::string::npos, init.find("RuntimeCheckStack"));
  EXPECT_EQ(std::string::npos, init.find("Catch"));
}

// With an array of objects among the fields, a raise while one field is made resumes at the
// guarded release of every temporary: those of fields not made yet are nil by then, as are the
// block's own holder and spare.
TEST_F(ClassesTest, InitializerWithAnObjectArrayZeroesItsTemporariesBeforeTheFirstField) {
  ASSERT_EQ(0, Compile("Class D\nEnd Class\nClass C\nDim a(10) As Integer\nDim d(3) As D\nEnd Class\n"));
  std::string init = Anonymous(Function("C.__Init"));
  EXPECT_TRUE(InOrder(init, {"SetMe T, 24", "Store 0, -, T", "Store 0, -, T", "Store 0, -, T", "Store 0, -, T",
                             "PutP 10", "Intrn RuntimeCreateArray, -, T", "Unlck T", "Catch T, -, L",
                             "Intrn RuntimeReraiseException", "Retrn"}))
      << init;
  EXPECT_EQ(std::string::npos, init.find("RuntimeCheckStack"));
}

TEST_F(ClassesTest, FinalizerReleasesOnlyOwnCountedProperties) {
  ASSERT_EQ(0, Compile("Class A\nDim s As String\nEnd Class\n"
                       "Class B\nInherits A\nDim o As A\nDim n As Integer\nEnd Class\n"));
  std::string exit = Anonymous(Function("B.__Exit"));
  std::vector<std::string> lines = Lines(exit);
  ASSERT_EQ(6u, lines.size()) << exit;
  EXPECT_EQ("Label \"B.__Exit\"", lines[0]);
  EXPECT_EQ("GetP -, -, T", lines[2]);
  EXPECT_EQ("SetMe T, 24", lines[3]);
  EXPECT_EQ(0u, lines[4].find("Unlck o_"));
  EXPECT_NE(std::string::npos, lines[4].find("o"));
  EXPECT_EQ("Retrn", lines[5]);
}

TEST_F(ClassesTest, ClassesWithoutInitOrExitCode) {
  ASSERT_EQ(0, Compile("Class E\nEnd Class\nClass N\nDim i As Integer\nDim d As Double\nDim c As Color\nEnd Class\n"));
  std::vector<std::string> f = Functions();
  EXPECT_EQ(-1, At(f, "E.__Init"));
  EXPECT_EQ(-1, At(f, "E.__Exit"));
  EXPECT_EQ(-1, At(f, "N.__Init"));
  EXPECT_EQ(-1, At(f, "N.__Exit"));
  EXPECT_EQ(1, CountOf(f, "E.__Lookup"));
  EXPECT_EQ(1, CountOf(f, "N.__Lookup"));
}

struct DestructorCase {
  const char* text;
  const char* destructor;  // empty: the record names none
  std::vector<int> errors;
};

class DestructorTest : public ClassesTest, public ::testing::WithParamInterface<DestructorCase> {};

TEST_P(DestructorTest, Choice) {
  const DestructorCase& c = GetParam();
  ASSERT_EQ(0, Compile(c.text));
  EXPECT_EQ(c.errors, Codes());
  std::string dump = Anonymous(Function("C.__Lookup"));
  if (*c.destructor) {
    EXPECT_TRUE(InOrder(dump, {std::string("&Func \"") + c.destructor + "\", -, T", "PokeI T, 24, g_C.__ctbl"}));
  } else {
    EXPECT_EQ(std::string::npos, dump.find(", 24, g_C.__ctbl")) << dump;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, DestructorTest,
    ::testing::Values(
        DestructorCase{"Class C\nSub ~C()\nEnd Sub\nEnd Class\n", "C.~C%%o<C>", {}},
        // two equally good: 24, and the last candidate is taken
        DestructorCase{"Class C\nSub ~C()\nEnd Sub\nSub Destructor()\nEnd Sub\nEnd Class\n", "C.Destructor%%o<C>", {24}},
        DestructorCase{"Class C\nFunction Destructor() As Integer\nEnd Function\nEnd Class\n", "", {}},
        DestructorCase{"Class C\nSub Destructor(n As Integer)\nEnd Sub\nEnd Class\n", "", {}},
        // optional parameters besides self: a wrapper passes their defaults
        DestructorCase{"Class C\nSub Destructor(Optional n As Integer)\nEnd Sub\nEnd Class\n", "C.__Destroy", {}},
        // a Declare is called at the unbound raiser, never at what its Alias names
        DestructorCase{"Class C\nDeclare Sub Destructor Lib \"\" Alias \"RuntimeUnlockObject\" ()\nEnd Class\n",
                       "%__unbound", {}},
        // inherited and not overridden: the parent's record runs it
        DestructorCase{"Class A\nSub Destructor()\nEnd Sub\nEnd Class\nClass C\nInherits A\nEnd Class\n", "", {}},
        DestructorCase{"Class A\nSub Destructor()\nEnd Sub\nEnd Class\nClass C\nInherits A\nSub Destructor()\nEnd Sub\n"
                       "End Class\n",
                       "C.Destructor%%o<C>", {}}));

struct ClauseCase {
  const char* text;
  std::vector<std::string> errors;  // "code@line"
};

class ClauseErrorTest : public ClassesTest, public ::testing::WithParamInterface<ClauseCase> {};

TEST_P(ClauseErrorTest, Reports) {
  ASSERT_EQ(0, Compile(GetParam().text));
  EXPECT_EQ(GetParam().errors, delegate.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ClauseErrorTest,
    ::testing::Values(
        ClauseCase{"Class A\nEnd Class\nClass B\nInherits A\nEnd Class\n", {}},
        // a second, different parent; the name still resolves
        ClauseCase{"Class A\nEnd Class\nClass Z\nEnd Class\nClass B\nInherits A\nInherits Z\nEnd Class\n", {"25@6"}},
        // the clause, then the retriever's call of the parent's record at End Class
        ClauseCase{"Class B\nInherits Nowhere\nEnd Class\n", {"11@1", "11@2"}},
        ClauseCase{"Interface I\nEnd Interface\nClass B\nInherits I\nEnd Class\n", {"28@3"}},
        ClauseCase{"Class A\nEnd Class\nClass B\nImplements A\nEnd Class\n", {"27@3"}},
        ClauseCase{"Class B\nImplements Nowhere\nEnd Class\n", {"11@1"}},
        // one 29 per missing method, at the clause
        ClauseCase{"Interface I\nSub A()\nFunction B() As Integer\nSub C()\nEnd Interface\nClass K\nImplements I\n"
                   "Sub A()\nEnd Sub\nEnd Class\n",
                   {"29@6", "29@6"}},
        // the class compiled first loses its parent; the other's chain then ends
        ClauseCase{"Class A\nInherits B\nEnd Class\nClass B\nInherits A\nEnd Class\n", {"69@0"}}));

TEST_F(ClassesTest, CycleCutLeavesTheParentName) {
  ASSERT_EQ(0, Compile("Class A\nInherits B\nEnd Class\nClass B\nInherits A\nEnd Class\n"));
  EXPECT_EQ(nullptr, Class("A")->GetParent());
  EXPECT_EQ(std::string("B"), std::string(Class("A")->GetType().GetClass().CString()));
  EXPECT_EQ(Class("A"), Class("B")->GetParent());
}

TEST_F(ClassesTest, ClassInsideAModuleIsQualified) {
  ASSERT_EQ(0, Compile("Module M\nClass C\nDim a(1) As Integer\nDim s As String\nEnd Class\nEnd Module\n"));
  EXPECT_TRUE(delegate.errors.empty());
  std::string dump = Anonymous(Function("M.C.__Lookup"));
  ASSERT_FALSE(dump.empty());
  EXPECT_TRUE(InOrder(dump, {"IfNEi g_M.C.__ctbl, 0, L", "Intrn RuntimeNewClass, -, g_M.C.__ctbl",
                             "PokeS \"C\", 4, g_M.C.__ctbl",  // the record keeps the head's name
                             "&Func \"M.C.__Init\", -, T", "&Func \"M.C.__Exit\", -, T"}));
  EXPECT_FALSE(Function("M.C.__Init").empty());
  EXPECT_FALSE(Function("M.C.__Exit").empty());
}
