// Connecting classes to their parents: slots, static ids, event and property slots, inherited
// members, exact signatures, the export of nested modules and the deletion of shared records.
#include "tests/miner/miner_fixture.h"

#include <string>

namespace {

// Scans texts in which classes inherit from one another and checks what the connect step makes of
// them. A class continues its parent's vtable slots, event slots, property slots and storage
// offsets, so a parent has to be numbered before its children, whatever the order of the text. The
// parent's public methods, properties and constants are then listed in the child as the same
// records with one more lock, except for methods the child overrides. Public members of a nested
// module are handed to the enclosing module in the same way, in a later step. The tests read the
// resulting numbers, names and lock counts from the tree.
const char kClassA[] =
    "Class A\n"
    "  Sub Run()\n"
    "  End Sub\n"
    "  Private Sub Tidy()\n"
    "  End Sub\n"
    "  Function Size() As Integer\n"
    "  End Function\n"
    "  New Event Changed()\n"
    "  x As Integer\n"
    "  d As Double\n"
    "  Private s As String\n"
    "End Class\n";

// Run has the same signature as A's and takes over its slot 0, while Extra needs a new one. Moved
// follows A's Changed as event 1, and y is stored behind A's three properties.
const char kClassB[] =
    "Class B\n"
    "  Inherits A\n"
    "  Sub Run()\n"
    "  End Sub\n"
    "  Sub Extra()\n"
    "  End Sub\n"
    "  Private Sub Hidden()\n"
    "  End Sub\n"
    "  New Event Moved()\n"
    "  y As Integer\n"
    "End Class\n";

}  // namespace

// The parameter picks the text order: true puts A before B, false puts the child first.
class WorkedExample : public MinerTest, public ::testing::WithParamInterface<bool> {};

// Both orders must give the same tables. With B first, A is still unknown while B's lines are
// read, so B can get its numbers only after A has been read too.
TEST_P(WorkedExample, NumbersDoNotDependOnTheTextOrder) {
  std::string text = GetParam() ? std::string(kClassA) + kClassB : std::string(kClassB) + kClassA;
  ModuleDeclaration* module = Scan(text.c_str());
  ClassDeclaration* a = Class(module, "A");
  ClassDeclaration* b = Class(module, "B");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->GetParent(), a);
  EXPECT_EQ(a->GetParent(), nullptr);

  // In B both normal methods show id 0, unlike A's 0 and 1, so these ids do not tell Hidden and
  // __Lookup apart.
  struct Row {
    ClassDeclaration* owner;
    const char* method;
    FunctionDeclaration::DispatchMethod dispatch;
    int id;
  } methods[] = {
      {a, "A.Run%%o<A>", FunctionDeclaration::VtableDispatch, 0},
      {a, "A.Size%i%o<A>", FunctionDeclaration::VtableDispatch, 1},
      {a, "A.Tidy%%o<A>", FunctionDeclaration::NormalDispatch, 0},
      {a, "A.__Lookup", FunctionDeclaration::NormalDispatch, 1},
      {b, "B.Run%%o<B>", FunctionDeclaration::VtableDispatch, 0},
      {b, "B.Extra%%o<B>", FunctionDeclaration::VtableDispatch, 2},
      {b, "B.Hidden%%o<B>", FunctionDeclaration::NormalDispatch, 0},
      {b, "B.__Lookup", FunctionDeclaration::NormalDispatch, 0},
  };
  for (const Row& row : methods) {
    SCOPED_TRACE(row.method);
    FunctionDeclaration* m = Method(row.owner, row.method);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetDispatchMethod(), row.dispatch);
    EXPECT_EQ(m->GetDispatchID(), row.id);
  }
  EXPECT_EQ(a->vtableSlotCount, 2);
  EXPECT_EQ(a->normalMethodCount, 2);
  // A's 2 slots plus one for Extra; Run adds none because it reuses slot 0.
  EXPECT_EQ(b->vtableSlotCount, 3);
  EXPECT_EQ(b->normalMethodCount, 2);
  // The mark is set on the parent's record, so connecting a child changes the parent.
  EXPECT_TRUE(Method(a, "A.Run%%o<A>")->overridden);
  EXPECT_FALSE(Method(a, "A.Size%i%o<A>")->overridden);
  // A class's own methods come first, closed by its __Lookup, then the inherited ones. A.Run is
  // left out because B overrides it, A.Tidy and A.__Lookup because they are private.
  EXPECT_EQ(MethodNames(b), "B.Run%%o<B> B.Extra%%o<B> B.Hidden%%o<B> B.__Lookup A.Size%i%o<A>");
  EXPECT_EQ(Method(b, "A.Size%i%o<A>"), Method(a, "A.Size%i%o<A>"));  // shared, not copied

  EXPECT_EQ(a->GetEvent(0)->GetDispatchID(), 0);
  EXPECT_EQ(a->GetEventTableSlotCount(), 1u);
  ASSERT_EQ(b->CountEvents(), 1u);  // events are not copied
  EXPECT_EQ(b->GetEvent(0)->GetDispatchID(), 1);
  // The table also has room for A's event, so it is larger than B's own event count: 1 + 1 = 2.
  EXPECT_EQ(b->GetEventTableSlotCount(), 2u);

  // A's private s keeps its place in B: it fills bytes 12 to 15 and slot 2, so y starts at 16 with
  // slot 3.
  struct Layout {
    ClassDeclaration* owner;
    const char* property;
    int offset;
    int slot;
  } layout[] = {
      {a, "x", 0, 0}, {a, "d", 4, 1}, {a, "s", 12, 2}, {b, "y", 16, 3}, {b, "x", 0, 0}, {b, "d", 4, 1},
  };
  for (const Layout& row : layout) {
    SCOPED_TRACE(row.property);
    PropertyDeclaration* p = Property(row.owner, row.property);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->storageOffset, row.offset);
    EXPECT_EQ(p->slot, row.slot);
  }
  EXPECT_EQ(a->GetStorageSize(), 16);
  EXPECT_EQ(a->propertySlotCount, 3);
  EXPECT_EQ(b->GetStorageSize(), 20);
  EXPECT_EQ(b->propertySlotCount, 4);
  EXPECT_EQ(PropertyNames(b), "y x d");
  // s cannot be found through B, although its bytes are part of B's 20.
  EXPECT_EQ(Property(b, "s"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, WorkedExample, ::testing::Values(true, false));

TEST_F(MinerTest, OverridesByExactSignature) {
  ModuleDeclaration* module = Scan(
      "Class P\n"
      "  Function F() As Integer\n  End Function\n"
      "  Sub G(x As Double)\n  End Sub\n"
      "  Sub H(x As Integer)\n  End Sub\n"
      "  Private Sub K()\n  End Sub\n"
      "  Sub Run()\n  End Sub\n"
      "  Function Operator_Convert() As Integer\n  End Function\n"
      "  Sub Value(Assigns v As Integer)\n  End Sub\n"
      "End Class\n"
      "Class C\n"
      "  Inherits P\n"
      "  Function F() As String\n  End Function\n"        // results are not compared
      "  Sub G(x As Integer)\n  End Sub\n"                 // another type: no override
      "  Sub H(ByRef x As Integer)\n  End Sub\n"           // ByRef is another type
      "  Sub K()\n  End Sub\n"                             // P's K is private
      "  Private Sub Run()\n  End Sub\n"                   // a private override takes the slot
      "  Function Operator_Convert() As String\n  End Function\n"  // here the results count
      "  Sub Value(v As Integer)\n  End Sub\n"             // modifiers differ
      "End Class\n");
  ClassDeclaration* p = Class(module, "P");
  ClassDeclaration* c = Class(module, "C");
  // P's vtable: F 0, G 1, H 2, Run 3, Operator_Convert 4, Value 5.
  EXPECT_EQ(p->vtableSlotCount, 6);
  // F and Run match methods of P and reuse slots 0 and 3. C's five other methods match none and
  // take new slots from 6 upwards in text order.
  struct Row {
    const char* method;
    FunctionDeclaration::DispatchMethod dispatch;
    int id;
  } rows[] = {
      {"C.F%s%o<C>", FunctionDeclaration::VtableDispatch, 0},
      {"C.G%%o<C>i", FunctionDeclaration::VtableDispatch, 6},
      {"C.H%%o<C>&i", FunctionDeclaration::VtableDispatch, 7},
      {"C.K%%o<C>", FunctionDeclaration::VtableDispatch, 8},
      {"C.Run%%o<C>", FunctionDeclaration::VtableDispatch, 3},
      {"C.Operator_Convert%s%o<C>", FunctionDeclaration::VtableDispatch, 9},
      {"C.Value%%o<C>i", FunctionDeclaration::VtableDispatch, 10},
      {"P.G%%o<P>d", FunctionDeclaration::VtableDispatch, 1},  // inherited beside C's G
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    FunctionDeclaration* m = Method(c, row.method);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetDispatchMethod(), row.dispatch);
    EXPECT_EQ(m->GetDispatchID(), row.id);
  }
  // P's 6 slots plus 5 new ones, for G, H, K, Operator_Convert and Value.
  EXPECT_EQ(c->vtableSlotCount, 11);
  EXPECT_TRUE(Method(p, "P.F%i%o<P>")->overridden);
  EXPECT_TRUE(Method(p, "P.Run%%o<P>")->overridden);
  EXPECT_FALSE(Method(p, "P.G%%o<P>d")->overridden);
  EXPECT_FALSE(Method(p, "P.H%%o<P>i")->overridden);
  EXPECT_FALSE(Method(p, "P.K%%o<P>")->overridden);
  EXPECT_FALSE(Method(p, "P.Operator_Convert%i%o<P>")->overridden);
  // An Assigns parameter puts = before the method name in the full name, so the method has to be
  // looked up as "=Value".
  EXPECT_FALSE(Method(p, "P.=Value%%o<P>i")->overridden);
  EXPECT_EQ(Method(c, "P.K%%o<P>"), nullptr);  // private: not inherited
  EXPECT_EQ(Method(c, "P.F%i%o<P>"), nullptr);  // overridden: not inherited
  // P's conversion to Integer stays available beside C's conversion to String, because their
  // results differ and neither overrides the other.
  EXPECT_NE(Method(c, "P.Operator_Convert%i%o<P>"), nullptr);
}

TEST_F(MinerTest, OverridingANonVirtualMethodKeepsItsOwnDispatch) {
  ModuleDeclaration* module = Scan(
      "Class P\n"
      "  Declare Sub Beep Lib \"snd\" ()\n"
      "End Class\n"
      "Class C\n"
      "  Inherits P\n"
      "  Sub Beep()\n  End Sub\n"
      "End Class\n");
  ClassDeclaration* p = Class(module, "P");
  ClassDeclaration* c = Class(module, "C");
  FunctionDeclaration* beep = p->GetMethod(0);
  EXPECT_EQ(beep->GetDispatchMethod(), FunctionDeclaration::NormalDispatch);
  // The mark depends on the matching signature and not on the dispatch: it is set although Beep
  // has no vtable slot. The match also holds although a Declare has no self parameter and C's Beep
  // has one.
  EXPECT_TRUE(beep->overridden);
  FunctionDeclaration* own = Method(c, "C.Beep%%o<C>");
  EXPECT_EQ(own->GetDispatchMethod(), FunctionDeclaration::VtableDispatch);
  EXPECT_EQ(own->GetDispatchID(), 0);  // a new slot after P's none
  EXPECT_EQ(c->vtableSlotCount, 1);
  // P's Beep is missing here: an overridden method is not inherited, even when it was not virtual.
  EXPECT_EQ(MethodNames(c), "C.Beep%%o<C> C.__Lookup");
}

// Each pair is parsed into two declarations and compared in both directions, so the answer cannot
// depend on which side is the parent. Of two Functions, the result types matter just for
// Operator_Convert, but a Function still differs from a Sub. Method and class names match without
// regard to case.
TEST_F(MinerTest, SignaturesMatchExactly) {
  struct Row {
    const char* a;
    const char* b;
    bool match;
  } rows[] = {
      {"Sub F(x As Integer)", "Sub F(y As Integer)", true},  // names are not compared
      {"Function F() As Integer", "Function F() As String", true},
      {"Function F() As Integer", "Sub F()", false},
      {"Sub F(x As Integer)", "Sub F(x As Integer, y As Integer)", false},
      {"Sub F(x As Integer)", "Sub F(x As Double)", false},
      {"Sub F(ByRef x As Integer)", "Sub F(x As Integer)", false},
      {"Sub F(Assigns x As Integer)", "Sub F(x As Integer)", false},
      {"Sub F(Optional x As Integer)", "Sub F(x As Integer = 3)", true},  // modes and defaults do not count
      {"Function Operator_Convert() As Integer", "Function Operator_Convert() As String", false},
      {"Function operator_convert() As Integer", "Function Operator_Convert() As Integer", true},
      {"Sub F(s As Shape)", "Sub F(s As shape)", true},
  };
  // The two classes serve as owners for the parsed methods. Their locks keep them alive through
  // the whole loop and are given up after it.
  ClassDeclaration* c = ClassDeclaration::New();
  c->Lock();
  c->SetName(string("C"));
  ClassDeclaration* d = ClassDeclaration::New();
  d->Lock();
  d->SetName(string("D"));  // self is not compared
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " / " + row.b);
    FunctionDeclaration* a = ExtractMethodDeclaration(string(row.a), c);
    FunctionDeclaration* b = ExtractMethodDeclaration(string(row.b), d);
    // A new declaration has no lock yet, so this Lock and the Unlock at the end of the pass
    // together delete it.
    a->Lock();
    b->Lock();
    EXPECT_EQ(SignaturesMatchExactly(a, b), row.match);
    EXPECT_EQ(SignaturesMatchExactly(b, a), row.match);
    a->Unlock();
    b->Unlock();
  }
  c->Unlock();
  d->Unlock();
}

// The text gives the grandchild C first, then A, then B. The ids 0, 1 and 2 below come out only if
// A is numbered first, then B, then C.
TEST_F(MinerTest, ThreeLevelsAndInterfaceNames) {
  ModuleDeclaration* module = Scan(
      "Class C\n  Inherits B\n  Implements I3\n  Sub Third()\n  End Sub\n  Const K = 3\nEnd Class\n"
      "Class A\n  Implements I1\n  Sub First()\n  End Sub\n  Const K = 1\n  Private Const P = 9\nEnd Class\n"
      "Class B\n  Inherits A\n  Implements I2\n  Sub Second()\n  End Sub\nEnd Class\n");
  ClassDeclaration* a = Class(module, "A");
  ClassDeclaration* b = Class(module, "B");
  ClassDeclaration* c = Class(module, "C");
  EXPECT_EQ(Method(a, "A.First%%o<A>")->GetDispatchID(), 0);
  EXPECT_EQ(Method(b, "B.Second%%o<B>")->GetDispatchID(), 1);
  EXPECT_EQ(Method(c, "C.Third%%o<C>")->GetDispatchID(), 2);
  EXPECT_EQ(c->vtableSlotCount, 3);
  // Inherited methods run from the nearest ancestor outwards: B's, then A's.
  EXPECT_EQ(MethodNames(c), "C.Third%%o<C> C.__Lookup B.Second%%o<B> A.First%%o<A>");
  // Interface names run the other way: the farthest ancestor's come first and the class's own
  // last.
  ASSERT_EQ(c->CountImplementedInterfaces(), 3u);
  EXPECT_EQ(Text(c->GetImplementedInterface(0)), "I1");
  EXPECT_EQ(Text(c->GetImplementedInterface(1)), "I2");
  EXPECT_EQ(Text(c->GetImplementedInterface(2)), "I3");
  // Constants: the class's own first, then the parent's, even under the same name; private ones stay.
  ASSERT_EQ(c->CountConstants(), 2u);
  EXPECT_EQ(c->GetConstant(0)->GetValue().GetSInt32(), 3);
  EXPECT_EQ(c->GetConstant(1)->GetValue().GetSInt32(), 1);
  // B declares no constant itself. The one it has is A's K; the private P stays in A.
  EXPECT_EQ(b->CountConstants(), 1u);
}

TEST_F(MinerTest, UnknownParentLeavesTheClassUnnumbered) {
  ModuleDeclaration* module = Scan(
      "Class C\n  Inherits Missing\n  Sub F()\n  End Sub\n  New Event E()\n  x As Integer\nEnd Class\n"
      "Class D\n  Inherits C\n  Sub G()\n  End Sub\nEnd Class\n");
  ClassDeclaration* c = Class(module, "C");
  EXPECT_EQ(c->GetParent(), nullptr);
  // A class whose named parent cannot be found is not numbered at all, so its counts stay 0
  // although it has a method and an event.
  EXPECT_EQ(c->vtableSlotCount, 0);
  EXPECT_EQ(c->normalMethodCount, 0);
  EXPECT_EQ(c->GetEventTableSlotCount(), 0u);
  // This 0 means that no number was given, not that F holds slot 0: the vtable count is 0 as well.
  EXPECT_EQ(Method(c, "C.F%%o<C>")->GetDispatchID(), 0);
  EXPECT_EQ(Property(c, "x")->slot, 0);  // its own layout stays
  // A class below it is connected to it as it stands.
  ClassDeclaration* d = Class(module, "D");
  EXPECT_EQ(d->GetParent(), c);
  // D goes on from C's vtable count of 0, so G gets 0, the same id that C's F shows.
  EXPECT_EQ(Method(d, "D.G%%o<D>")->GetDispatchID(), 0);
}

// The scan has already numbered A, so the two further runs must start again from zero. If the
// counters ran on instead, Size would move from 1 to 3 and then to 5.
TEST_F(MinerTest, BaseNumberingRunsAgainWithTheSameNumbers) {
  ModuleDeclaration* module = Scan(kClassA);
  ClassDeclaration* a = Class(module, "A");
  ComputeBaseClass(a);
  ComputeBaseClass(a);
  EXPECT_EQ(Method(a, "A.Size%i%o<A>")->GetDispatchID(), 1);
  EXPECT_EQ(Method(a, "A.__Lookup")->GetDispatchID(), 1);
  EXPECT_EQ(a->vtableSlotCount, 2);
  EXPECT_EQ(a->normalMethodCount, 2);
  EXPECT_EQ(a->GetEventTableSlotCount(), 1u);
}

// Getting past Scan is itself a check: the connect step has to stop on classes that are their own
// ancestors.
TEST_F(MinerTest, SelfAndMutualInheritanceEnd) {
  ModuleDeclaration* module = Scan(
      "Class S\n  Inherits S\n  Implements I\n  Sub F()\n  End Sub\n  x As Integer\n  Const K = 1\n"
      "  New Event E()\nEnd Class\n"
      "Class A\n  Inherits B\n  Sub FA()\n  End Sub\n  a As Integer\nEnd Class\n"
      "Class B\n  Inherits A\n  Sub FB()\n  End Sub\n  b As Integer\nEnd Class\n");
  ClassDeclaration* s = Class(module, "S");
  EXPECT_EQ(s->GetParent(), s);
  // One pass over itself: the counts were taken before it grew.
  EXPECT_EQ(s->CountImplementedInterfaces(), 2u);
  // K is taken over from S itself and so is listed twice, like the interface name. The property x
  // and the method F are not doubled.
  EXPECT_EQ(s->CountConstants(), 2u);
  EXPECT_EQ(s->CountProperties(), 1u);
  EXPECT_EQ(s->CountMethods(), 2u);
  ClassDeclaration* a = Class(module, "A");
  ClassDeclaration* b = Class(module, "B");
  // The cycle stays in the tree: GetParent leads from A to B and back to A, so a walk that waits
  // for null does not end here.
  EXPECT_EQ(a->GetParent(), b);
  EXPECT_EQ(b->GetParent(), a);
}

TEST_F(MinerTest, ParentFromThePrefixModule) {
  ModuleDeclaration* prefix = ModuleDeclaration::New();
  prefix->Lock();
  bool prefixFlag = false;
  // The prefix text reports into its own flag, which keeps the fixture's errorFlag out of this
  // first scan.
  ExtractDeclarations(
      "Class RuntimeException\n  Function Message() As String\n  End Function\n  code As Integer\nEnd Class\n"
      "Class NilObjectException\n  Inherits RuntimeException\nEnd Class\n",
      prefixFlag, prefix);
  ClassDeclaration* nil = Class(prefix, "NilObjectException");
  // Taken before the second scan, so that the last check can show whether connecting again made
  // the list grow.
  unsigned int prefixMethods = nil->CountMethods();

  // The new text goes into the prefix module itself, and the same pointer comes back. MyError can
  // therefore find its parent among the classes scanned earlier.
  EXPECT_EQ(ScanInto("Class MyError\n  Inherits NilObjectException\n  Sub Extra()\n  End Sub\n"
                     "  detail As String\nEnd Class\n",
                     prefix),
            prefix);
  ClassDeclaration* mine = Class(prefix, "MyError");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->GetParent(), nil);
  // RuntimeException's Message holds slot 0 and NilObjectException adds none, so Extra gets 1.
  EXPECT_EQ(Method(mine, "MyError.Extra%%o<MyError>")->GetDispatchID(), 1);
  EXPECT_NE(Method(mine, "RuntimeException.Message%s%o<RuntimeException>"), nullptr);
  // The inherited code fills the first 4 bytes and slot 0, so detail follows at offset 4 with slot
  // 1.
  EXPECT_EQ(Property(mine, "detail")->storageOffset, 4);
  EXPECT_EQ(Property(mine, "detail")->slot, 1);
  EXPECT_EQ(nil->CountMethods(), prefixMethods);  // the second connect adds nothing to a connected class
  prefix->Unlock();
}

TEST_F(MinerTest, ExportOfNestedModules) {
  ModuleDeclaration* module = Scan(
      "Module M\n"
      "  Sub Go()\n  End Sub\n"
      "  Private Sub Quiet()\n  End Sub\n"
      "  Class Shape\n  End Class\n"
      "  Private Class Secret\n  End Class\n"
      "  Protected Class Guarded\n  End Class\n"
      "  Dim size As Integer\n"
      "  Private Dim hidden As Integer\n"
      "  Const K = 1\n"
      "  Protected Const L = 2\n"
      "End Module\n"
      "Sub Top()\nEnd Sub\n");
  // Exported methods are appended after the module's own, so Top comes first although M stands
  // earlier in the text. Quiet is private and stays inside.
  EXPECT_EQ(MethodNames(module), "Top M.Go");
  ClassDeclaration* shape = module->LookupClass(string("Shape"));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(Text(shape->qualifiedName), "M.Shape");
  EXPECT_EQ(shape, module->GetModule(0)->LookupClass(string("Shape")));
  EXPECT_EQ(module->LookupClass(string("Secret")), nullptr);
  // For the export Protected counts like Private: the class stays inside M.
  EXPECT_EQ(module->LookupClass(string("Guarded")), nullptr);
  ASSERT_EQ(module->CountProperties(), 1u);
  EXPECT_EQ(Text(module->GetProperty(0)->linkName), "M.size");
  ASSERT_EQ(module->CountConstants(), 1u);
  EXPECT_EQ(Text(module->GetConstant(0)->GetName()), "K");
  // One lock is held by M, the other by the enclosing module.
  EXPECT_EQ(shape->lockCount, 2);
  EXPECT_EQ(module->GetMethod(1)->lockCount, 2);
}

// A public class of a nested module is visible outside only through the export, which runs after
// the connect step; the classes that name it from outside are connected to it all the same, and
// its own parent is looked up from its module.
TEST_F(MinerTest, ParentFromANestedModuleNamedOutside) {
  ModuleDeclaration* module = Scan(
      "Class Ring\n  Inherits Circle\n  Sub Spin()\n  End Sub\nEnd Class\n"
      "Class Circle\n  Inherits Shape\n  Sub Draw()\n  End Sub\n  Sub Fill()\n  End Sub\n  r As Double\nEnd Class\n"
      "Module M\n"
      "  Private Class Base\n    Sub A()\n    End Sub\n    w As Integer\n  End Class\n"
      "  Class Shape\n    Inherits Base\n    Sub Draw()\n    End Sub\n  End Class\n"
      "End Module\n");
  ModuleDeclaration* m = module->GetModule(0);
  ClassDeclaration* base = Class(m, "Base");
  ClassDeclaration* shape = Class(m, "Shape");
  ClassDeclaration* circle = Class(module, "Circle");
  ClassDeclaration* ring = Class(module, "Ring");
  // Base is private, so the export does not show it outside M. Shape finds it because its parent
  // is looked up from its own module.
  EXPECT_EQ(shape->GetParent(), base);
  EXPECT_EQ(circle->GetParent(), shape);
  EXPECT_EQ(ring->GetParent(), circle);
  EXPECT_EQ(Method(base, "M.Base.A%%o<Base>")->GetDispatchID(), 0);
  // Base's A holds slot 0 and Shape's Draw takes 1. Circle's Draw reuses 1 from outside the
  // module, then Fill gets 2 and Spin 3, which makes the four slots of Ring.
  EXPECT_EQ(Method(shape, "M.Shape.Draw%%o<Shape>")->GetDispatchID(), 1);
  EXPECT_EQ(Method(circle, "Circle.Draw%%o<Circle>")->GetDispatchID(), 1);
  EXPECT_EQ(Method(circle, "Circle.Fill%%o<Circle>")->GetDispatchID(), 2);
  EXPECT_EQ(Method(ring, "Ring.Spin%%o<Ring>")->GetDispatchID(), 3);
  EXPECT_TRUE(Method(shape, "M.Shape.Draw%%o<Shape>")->overridden);
  EXPECT_EQ(ring->vtableSlotCount, 4);
  // Base's w fills the first 4 bytes, so r starts at 4. With its 8 bytes the size is 12, which
  // Ring keeps because it adds no property.
  EXPECT_EQ(Property(circle, "r")->storageOffset, 4);
  EXPECT_EQ(ring->GetStorageSize(), 12);
  EXPECT_EQ(module->LookupClass(string("Shape")), shape);
}

TEST_F(MinerTest, SharedRecordsAreLockedByEachOwner) {
  ModuleDeclaration* module = Scan(
      (std::string(kClassA) + kClassB +
       "Module M\n  Class Shape\n    Sub Draw()\n    End Sub\n    Const K = 1\n    p As Integer\n  End Class\n"
       "  Sub Go()\n  End Sub\n  Dim v As Integer\n  Const C = 2\nEnd Module\n"
       "Class Circle\n  Inherits Shape\nEnd Class\n")
          .c_str());
  ClassDeclaration* a = Class(module, "A");
  ModuleDeclaration* m = module->GetModule(0);
  ClassDeclaration* shape = Class(m, "Shape");
  // A and B hold one lock each, since B lists the same record and not a copy.
  EXPECT_EQ(Method(a, "A.Size%i%o<A>")->lockCount, 2);
  EXPECT_EQ(Property(a, "x")->lockCount, 2);
  // B does not list the private s, so A's lock is the only one.
  EXPECT_EQ(Property(a, "s")->lockCount, 1);
  // The two locks are M's and the top module's. Circle's pointer to its parent adds none, so that
  // pointer alone does not keep a class alive.
  EXPECT_EQ(shape->lockCount, 2);
  // K, Draw and p are each held by Shape and by Circle, which inherits them across the module
  // border.
  EXPECT_EQ(shape->GetConstant(0)->lockCount, 2);
  EXPECT_EQ(Method(shape, "M.Shape.Draw%%o<Shape>")->lockCount, 2);
  EXPECT_EQ(Property(shape, "p")->lockCount, 2);
  // Go, v and C are held by M and, through the export, by the top module.
  EXPECT_EQ(m->GetMethod(0)->lockCount, 2);
  EXPECT_EQ(m->GetProperty(0)->lockCount, 2);
  EXPECT_EQ(m->GetConstant(0)->lockCount, 2);
  EXPECT_EQ(Class(module, "Circle")->GetParent(), shape);
  // The fixture deletes the tree; under the sanitizers a record freed twice or left behind fails.
}
