// Interface implementation functions: the entry they fill, the slots, inherited interfaces.
#include "tests/classes/classes_fixture.h"

#include <algorithm>

#include "compiler/statements/Classes.h"

namespace {

// The tests put this in front of their own source. It fixes the slots, A in 0 and B in 1, and
// takes four lines, which shifts the line numbers in expected errors.
const char kInterfaceAB[] = "Interface I\nSub A()\nFunction B() As Integer\nEnd Interface\n";

}  // namespace

TEST_F(ClassesTest, ImplementationFillsTheEntry) {
  ASSERT_EQ(0, Compile(std::string(kInterfaceAB) +
                       "Class C\nImplements I\nSub A()\nEnd Sub\nFunction B() As Integer\nEnd Function\nEnd Class\n"));
  EXPECT_TRUE(delegate.errors.empty());
  std::string dump = Anonymous(Function("C:I.__Lookup"));
  // An entry has three words: the interface's record at 0, the method count at 4 and the new table
  // at 8. The table has 8 bytes per method, so A is written at 0 and 4 and B at 8 and 12. Each
  // name is locked after it is stored.
  EXPECT_TRUE(InOrder(dump, {
                                "Label \"C:I.__Lookup\"",
                                "GetP -, -, l_C:I",  // the address of the entry to fill
                                "Call \"I.__Lookup\", -, T",
                                "PokeI T, 0, l_C:I",
                                "PokeI 2, 4, l_C:I",
                                "PutP 2",
                                "Intrn RuntimeNewVtable, -, T",
                                "PokeI T, 8, l_C:I",
                                "&Func \"C.A%%o<C>\", -, T",
                                "PokeI T, 0, T",
                                "PokeS \"A%%o<C>\", 4, T",
                                "Lock \"A%%o<C>\"",
                                "&Func \"C.B%i%o<C>\", -, T",
                                "PokeI T, 8, T",
                                "PokeS \"B%i%o<C>\", 12, T",
                                "Lock \"B%i%o<C>\"",
                                "Retrn",
                            }));
  // The function returns nothing; its whole result is what it writes through the address it was
  // given.
  EXPECT_EQ(std::string::npos, dump.find("Rval"));
  // The class side of the same contract: one interface is announced to the runtime, the entries
  // start 68 bytes into the record, and the pointer moves on by 12, the size of one entry.
  EXPECT_TRUE(InOrder(Anonymous(Function("C.__Lookup")), {"PutP 1", "AddI g_C.__ctbl, 68, T", "PutP T",
                                                          "Call \"C:I.__Lookup\"", "AddI T, 12, T"}));
}

TEST_F(ClassesTest, ReturnTypeIsNotComparedWhenMatching) {
  ASSERT_EQ(0, Compile(std::string(kInterfaceAB) +
                       "Class C\nImplements I\nSub A()\nEnd Sub\nFunction B() As String\nEnd Function\nEnd Class\n"));
  // The method compiler's own check reports 36; the slot is still written.
  EXPECT_EQ(std::vector<int>{36}, Codes());
  EXPECT_TRUE(Has(Anonymous(Function("C:I.__Lookup")), "&Func \"C.B%s%o<C>\", -, T"));
}

TEST_F(ClassesTest, EmptyInterfaceGetsAnEmptyTable) {
  ASSERT_EQ(0, Compile("Interface E\nEnd Interface\nClass C\nImplements E\nEnd Class\n"));
  std::string dump = Anonymous(Function("C:E.__Lookup"));
  EXPECT_TRUE(InOrder(dump, {"PokeI 0, 4, l_C:E", "PutP 0", "Intrn RuntimeNewVtable, -, T", "PokeI T, 8, l_C:E", "Retrn"}));
  // With no methods there is a table of length 0 and not a null pointer, and no function address
  // is taken.
  EXPECT_EQ(std::string::npos, dump.find("&Func"));
}

TEST_F(ClassesTest, SubclassFillsInheritedInterfacesWithItsOverrides) {
  ASSERT_EQ(0, Compile(std::string(kInterfaceAB) +
                       "Class C\nImplements I\nSub A()\nEnd Sub\nFunction B() As Integer\nEnd Function\nEnd Class\n"
                       "Class D\nInherits C\nSub A()\nEnd Sub\nEnd Class\n"
                       "Class G\nInherits D\nEnd Class\n"));
  EXPECT_TRUE(delegate.errors.empty());
  std::string d = Anonymous(Function("D:I.__Lookup"));
  // D overrides only A, so slot 0 gets D's method and slot 1 still gets the one from C. D has no
  // Implements clause of its own; the interface comes from C.
  EXPECT_TRUE(InOrder(d, {"&Func \"D.A%%o<D>\", -, T", "PokeS \"A%%o<D>\", 4, T", "&Func \"C.B%i%o<C>\", -, T"}));
  // The grandparent's interface reaches the grandchild through the parent's list.
  std::string g = Anonymous(Function("G:I.__Lookup"));
  // G declares no method at all, so each slot takes the nearest ancestor's: A from D, B from C.
  EXPECT_TRUE(InOrder(g, {"&Func \"D.A%%o<D>\", -, T", "&Func \"C.B%i%o<C>\", -, T"}));
  EXPECT_TRUE(Has(Anonymous(Function("G.__Lookup")), "Call \"G:I.__Lookup\""));
}

TEST_F(ClassesTest, ParentsPrivateImplementationFillsTheSubclassSlot) {
  ASSERT_EQ(0, Compile(std::string(kInterfaceAB) +
                       "Class C\nImplements I\nPrivate Sub A()\nEnd Sub\nFunction B() As Integer\nEnd Function\n"
                       "End Class\nClass D\nInherits C\nEnd Class\n"));
  EXPECT_TRUE(delegate.errors.empty());
  // D does not inherit the private A, but its slot must not keep what the allocation held.
  std::string d = Anonymous(Function("D:I.__Lookup"));
  // Function and name both come from C, so the slot describes the method that will really run.
  EXPECT_TRUE(InOrder(d, {"&Func \"C.A%%o<C>\", -, T", "PokeI T, 0, T", "PokeS \"A%%o<C>\", 4, T",
                          "&Func \"C.B%i%o<C>\", -, T", "PokeI T, 8, T"}));
}

TEST_F(ClassesTest, OwnClauseStillReportsAMissingMethodThatAParentHasPrivately) {
  ASSERT_EQ(0, Compile(std::string(kInterfaceAB) +
                       "Class C\nPrivate Sub A()\nEnd Sub\nFunction B() As Integer\nEnd Function\nEnd Class\n"
                       "Class D\nInherits C\nImplements I\nEnd Class\n"));
  EXPECT_EQ(std::vector<std::string>{"29@12"}, delegate.errors);
}

TEST_F(ClassesTest, ReimplementedInterfaceGetsTwoEntries) {
  ASSERT_EQ(0, Compile(std::string(kInterfaceAB) +
                       "Class C\nImplements I\nSub A()\nEnd Sub\nFunction B() As Integer\nEnd Function\nEnd Class\n"
                       "Class D\nInherits C\nImplements I\nEnd Class\n"));
  EXPECT_TRUE(delegate.errors.empty());
  std::vector<std::string> f = Functions();
  // One entry comes from C's list and one from D's own clause. They are not merged, so the
  // function is emitted twice under one name.
  EXPECT_EQ(2, std::count(f.begin(), f.end(), std::string("D:I.__Lookup")));
  std::string record = Anonymous(Function("D.__Lookup"));
  // The count passed to the runtime must agree with the number of entries filled, here two, 12
  // bytes apart.
  EXPECT_TRUE(InOrder(record, {"PutP 2", "Call \"D:I.__Lookup\"", "AddI T, 12, T", "Call \"D:I.__Lookup\""}));
}

TEST_F(ClassesTest, OverloadMatchTakesTheExactSignature) {
  ASSERT_EQ(0, Compile("Interface I\nSub A(s As String)\nEnd Interface\n"
                       "Class C\nImplements I\nSub A(n As Integer)\nEnd Sub\nSub A(s As String)\nEnd Sub\nEnd Class\n"));
  EXPECT_TRUE(delegate.errors.empty());
  // The trailing s is the String parameter. The Integer overload is declared first and would end
  // in i, so taking the first method named A would fail here.
  EXPECT_TRUE(Has(Anonymous(Function("C:I.__Lookup")), "&Func \"C.A%%o<C>s\", -, T"));
  ClassDeclaration* iface = Class("I");
  FunctionDeclaration* wanted = (*iface->LookupMethodsByBase(string("A"), AllMethods))[0];
  // Asks the matcher directly as well, so that a failure can be placed in the matching or in the
  // code that writes the slots.
  FunctionDeclaration* match = FindInterfaceMethodMatch(wanted, Class("C"));
  ASSERT_NE(nullptr, match);
  EXPECT_EQ(std::string("C.A%%o<C>s"), std::string(match->GetName().CString()));
}

TEST_F(ClassesTest, InterfaceInsideAModuleClassKeepsItsCacheName) {
  ASSERT_EQ(0, Compile(std::string(kInterfaceAB) +
                       "Module M\nClass C\nImplements I\nSub A()\nEnd Sub\nFunction B() As Integer\nEnd Function\n"
                       "End Class\nEnd Module\n"));
  EXPECT_TRUE(delegate.errors.empty());
  EXPECT_FALSE(Function("M.C:I.__Lookup").empty());
  EXPECT_TRUE(Has(Anonymous(Function("M.C.__Lookup")), "Call \"M.C:I.__Lookup\""));
  // Only the class's functions carry the prefix M. The interface stands outside the module, so its
  // retriever and its cached record keep the plain name.
  EXPECT_TRUE(Has(Anonymous(Function("I.__Lookup")), "IfNEi g_I.__ctbl, 0, L"));
}
