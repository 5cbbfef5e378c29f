// The block scans: top level, Module, Class and Interface blocks and method bodies; access scopes,
// dispatch, property layout, module qualification and the error flag.
#include "tests/miner/miner_fixture.h"

// Feeds short source texts to the declaration scanner and compares the tree it builds: which names
// were recorded, with what scope, dispatch id and property offset, and whether errorFlag was
// raised. Scan builds a new tree and leaves it in the fixture's root, while ScanInto adds to a
// module the test supplies. Class, Method and Property then find records by name, and MethodNames
// and PropertyNames join the names in stored order, so one string checks presence, order and
// absence together. Trees are lock counted, so a test that scans more than once has to release the
// extra tree itself.
TEST_F(MinerTest, EmptyTextsLeaveTheGivenModuleUnchanged) {
  const char* texts[] = {"", "\n\n\n", "' a comment\n// another\n\n  \t\n", "Rem only this\n"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ModuleDeclaration* given = ModuleDeclaration::New();
    // The test holds its own lock on the module it passes in, so the module outlives the scan and
    // the checks; the Unlock at the end of the loop body gives it up.
    given->Lock();
    FunctionDeclaration* existing = FunctionDeclaration::New();
    existing->SetName(string("Print"));
    existing->SetBaseName(string("Print"));
    given->AddMethod(existing);
    // errorFlag belongs to the fixture and outlives one pass of the loop, so it is cleared here; a
    // flag raised by an earlier text would otherwise be blamed on this one.
    errorFlag = false;
    EXPECT_EQ(ScanInto(text, given), given);
    EXPECT_FALSE(errorFlag);
    EXPECT_EQ(MethodNames(given), "Print");
    EXPECT_EQ(given->CountClasses() + given->CountModules() + given->CountProperties() + given->CountConstants(), 0u);
    given->Unlock();
  }
}

TEST_F(MinerTest, TopLevelSkipsWhatOnlyBlocksKnow) {
  ModuleDeclaration* module = Scan(
      "Private Sub F()\n"
      "  Dim y As Integer\n"
      "End Sub\n"
      "Dim a, b As Integer\n"
      "Print \"x\" _\n"
      "  Dim hidden As Integer\n"  // continued: part of the Print line
      "Sub G()\n"
      "  Dim local As Integer\n"
      "  Const LocalK = 1\n"
      "  Sub NotADeclaration()\n"
      "End Sub\n");
  EXPECT_EQ(MethodNames(module), "G");
  // "Private Sub F()" opens no method at top level, so the Dim under it is read as a top-level
  // property, y. One Dim gives both a and b. "hidden" is part of a continued line and "local" lies
  // in G's body, so neither counts.
  ASSERT_EQ(module->CountProperties(), 3u);
  EXPECT_EQ(Text(module->GetProperty(0)->GetName()), "y");
  EXPECT_EQ(Text(module->GetProperty(1)->GetName()), "a");
  EXPECT_EQ(Text(module->GetProperty(2)->GetName()), "b");
  EXPECT_EQ(module->CountConstants(), 0u);
  // F's End Sub is left over with no open block, and at top level that raises no flag.
  EXPECT_FALSE(errorFlag);
}

TEST_F(MinerTest, ClassMembersScopesAndDispatch) {
  ModuleDeclaration* module = Scan(
      "Class C\n"
      "  Private\n"
      "  Sub F()\n"
      "  End Sub\n"
      "  Private Private Dim x As Integer\n"
      "  Protected Function G() As Integer\n"
      "  End Function\n"
      "  Private Sub H()\n"
      "  End Sub\n"
      "  Private Const K = 3\n"
      "  Const L = 4\n"
      "  Public y As Double\n"
      "End Class\n");
  ClassDeclaration* c = Class(module, "C");
  ASSERT_NE(c, nullptr);
  // The result type stands between the two % signs and the parameters follow the second: G returns
  // an Integer, hence %i%, while the Sub F has nothing there, hence %%. A class method takes its
  // object first, written o<C>. __Lookup is not in the text; the scan adds it after the class's
  // own methods.
  EXPECT_EQ(MethodNames(c), "C.F%%o<C> C.G%i%o<C> C.H%%o<C> C.__Lookup");
  // Vtable and normal methods are numbered separately, both from 0: F and G take vtable ids 0 and
  // 1, H and __Lookup take normal ids 0 and 1. A Private method goes to the normal series, a
  // Protected one stays in the vtable.
  struct Row {
    const char* name;
    ScopedDeclaration::Scope scope;
    FunctionDeclaration::DispatchMethod dispatch;
    int id;
  } rows[] = {
      // The line end after a lone "Private" resets the scope.
      {"C.F%%o<C>", ScopedDeclaration::PublicScope, FunctionDeclaration::VtableDispatch, 0},
      {"C.G%i%o<C>", ScopedDeclaration::ProtectedScope, FunctionDeclaration::VtableDispatch, 1},
      {"C.H%%o<C>", ScopedDeclaration::PrivateScope, FunctionDeclaration::NormalDispatch, 0},
      {"C.__Lookup", ScopedDeclaration::PrivateScope, FunctionDeclaration::NormalDispatch, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FunctionDeclaration* m = Method(c, row.name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetScope(), row.scope);
    EXPECT_EQ(m->GetDispatchMethod(), row.dispatch);
    EXPECT_EQ(m->GetDispatchID(), row.id);
  }
  EXPECT_EQ(c->vtableSlotCount, 2);
  EXPECT_EQ(c->normalMethodCount, 2);
  EXPECT_EQ(Property(c, "x")->GetScope(), ScopedDeclaration::PrivateScope);
  EXPECT_EQ(Property(c, "y")->GetScope(), ScopedDeclaration::PublicScope);
  ASSERT_EQ(c->CountConstants(), 2u);
  EXPECT_EQ(c->GetConstant(0)->GetScope(), ScopedDeclaration::PrivateScope);
  // The Private on K's line does not carry over, so L is public again.
  EXPECT_EQ(c->GetConstant(1)->GetScope(), ScopedDeclaration::PublicScope);
  EXPECT_EQ(c->GetScope(), ScopedDeclaration::PublicScope);
  EXPECT_EQ(Text(c->qualifiedName), "C");
  EXPECT_FALSE(c->IsInterface());
  EXPECT_TRUE(c->GetType().GetClass().Length() == 0);
}

TEST_F(MinerTest, ClassPropertyLayout) {
  ModuleDeclaration* module = Scan(
      "Class C\n"
      "  a As Integer\n"
      "  b As Double\n"
      "  Dim c As String\n"
      "  d(3), e As Double\n"
      "  Dim 5 As Integer\n"
      "End Class\n");
  ClassDeclaration* c = Class(module, "C");
  // Offsets run on without alignment padding: a takes 4 bytes, so the Double b starts at 4 and c
  // follows at 4 + 8 = 12. "Dim 5" has no name and takes neither an offset nor a slot.
  struct Row {
    const char* name;
    const char* linkName;
    int offset;
    int slot;
  } rows[] = {
      {"a", "C.a", 0, 0}, {"b", "C.b", 4, 1}, {"c", "C.c", 12, 2},
      {"d", "C.d", 16, 3},  // an array is 4 bytes whatever its element
      {"e", "C.e", 20, 4},
  };
  ASSERT_EQ(c->CountProperties(), 5u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PropertyDeclaration* p = Property(c, row.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Text(p->linkName), row.linkName);
    EXPECT_EQ(p->storageOffset, row.offset);
    EXPECT_EQ(p->slot, row.slot);
  }
  // e starts at 20 and is an 8-byte Double, which gives 28.
  EXPECT_EQ(c->GetStorageSize(), 28);
  EXPECT_EQ(c->propertySlotCount, 5);

  ClassDeclaration* three = Class(Scan("Class T\n a As Integer\n b As Double\n c As String\nEnd Class\n"), "T");
  EXPECT_EQ(three->GetStorageSize(), 16);
  EXPECT_EQ(Property(three, "c")->storageOffset, 12);
  // The second Scan made root point to T's tree. A fresh tree has no lock, so taking one and
  // giving it up brings the count back to zero and deletes the tree.
  root->Lock();
  root->Unlock();
  // The first tree goes back to the fixture, which deletes it at the end; without this, root would
  // still point to the deleted one.
  root = module;
}

TEST_F(MinerTest, InheritsImplementsAndNew) {
  ModuleDeclaration* module = Scan(
      "Class C\n"
      "  Inherits B\n"
      "  Inherits D\n"
      "  Implements I\n"
      "  Implements J\n"
      "  New Foo\n"
      "End Class\n"
      "Class O\n"
      "  Inherits Object\n"
      "End Class\n");
  ClassDeclaration* c = Class(module, "C");
  // The first Inherits wins and the second is dropped, while Implements lines add up in text
  // order.
  EXPECT_EQ(Text(c->GetType().GetClass()), "B");
  EXPECT_EQ(c->GetType().GetMainType(), ObjectType);
  ASSERT_EQ(c->CountImplementedInterfaces(), 2u);
  EXPECT_EQ(Text(c->GetImplementedInterface(0)), "I");
  EXPECT_EQ(Text(c->GetImplementedInterface(1)), "J");
  EXPECT_EQ(c->CountEvents(), 0u);
  EXPECT_EQ(c->CountProperties(), 0u);  // neither "D" nor "Foo" became a property
  EXPECT_EQ(c->GetParent(), nullptr);   // B is unknown
  // Naming Object as the parent is stored like naming no parent at all.
  EXPECT_EQ(Text(Class(module, "O")->GetType().GetClass()), "");
}

TEST_F(MinerTest, MethodBodiesRecordOnlyDeclares) {
  ModuleDeclaration* module = Scan(
      "Sub F()\n"
      "  If True Then\n"
      "  End If\n"
      "  Declare Function G Lib \"g\" () As Integer\n"
      "  Select Case 1\n"
      "  End Select\n"
      "End Sub\n"
      "Function H() As Integer\n"
      "End Function\n");
  EXPECT_EQ(MethodNames(module), "F H%i%");
  FunctionDeclaration* f = Method(module, "F");
  // The Declare stands after the End If, so finding it in F also shows that End If did not close
  // the method.
  ASSERT_EQ(f->CountMethods(), 1u);
  EXPECT_EQ(Text(f->GetMethod(0)->GetName()), "G");
  // The base name of a Declare in a body is this marker and not G, so code that compares base
  // names does not see it as G.
  EXPECT_EQ(Text(f->GetMethod(0)->GetBaseName()), "% declare");
  EXPECT_FALSE(errorFlag);
}

// A block has to meet the End of its own kind before the text stops; the End of another block
// kind, or the end of the text, raises the flag. End If is not such an End. A Sub in an interface
// has no body, so its End Sub meets the interface itself. In the last row #if is not evaluated, so
// F is still open when the text ends.
TEST_F(MinerTest, ErrorFlagForBlocksNotClosedByTheirOwnEnd) {
  struct Row {
    const char* text;
    bool flag;
  } rows[] = {
      {"Sub F()\nEnd Sub\nClass C\nEnd Class\nInterface I\nEnd Interface\nModule M\nEnd Module\n", false},
      {"Sub F()\nEnd Function\n", true},
      {"Function F()\nEnd Sub\n", true},
      {"Sub F()\nEnd Class\n", true},
      {"Sub F()\n  x = 1\n", true},
      {"Class C\n  x As Integer\n", true},
      {"Class C\nEnd Sub\n", true},
      {"Class C\nEnd Module\n", true},
      {"Class C\n  End If\nEnd Class\n", false},
      {"Interface I\n  Sub F()\nEnd Sub\n", true},
      {"Interface I\nEnd Class\n", true},
      {"Interface I\n", true},
      {"Module M\nEnd Interface\n", true},
      {"Module M\n  Sub F()\n  End Sub\n", true},
      {"Module M\nEnd Class\n", true},
      {"Class C\n  Sub F()\n  End Sub\nEnd Class", false},  // the end of the text right after End Class
      {"#if False\nSub F()\n#endif\n", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    errorFlag = false;
    Scan(row.text);
    EXPECT_EQ(errorFlag, row.flag);
    // Releases this row's tree before the next Scan overwrites root.
    root->Lock();
    root->Unlock();
    // Cleared so that the fixture does not touch the deleted tree after the last row.
    root = nullptr;
  }
}

TEST_F(MinerTest, ScanGoesOnWithTheEnclosingBlockAfterAMissingEnd) {
  ModuleDeclaration* module = Scan(
      "Class C\n"
      "  Sub F()\n"
      "End Class\n"  // closes F and sets the flag; the class runs on
      "  Sub G()\n"
      "  End Sub\n"
      "End Class\n");
  EXPECT_TRUE(errorFlag);
  // G is listed under C although the first End Class was spent on F, so a missing End Sub does not
  // cost the class its later members.
  EXPECT_EQ(MethodNames(Class(module, "C")), "C.F%%o<C> C.G%%o<C> C.__Lookup");
}

TEST_F(MinerTest, ClassInAModuleIsQualifiedByIt) {
  ModuleDeclaration* module = Scan(
      "Module M\n"
      "  Class C\n"
      "    Sub Draw()\n"
      "    End Sub\n"
      "    Sub Click() Handles Event\n"
      "    End Sub\n"
      "    Declare Sub Beep Lib \"snd\" ()\n"
      "    New Event Changed(v As Integer)\n"
      "    Const K = 1\n"
      "    x As Integer\n"
      "  End Class\n"
      "  Private Class Hidden\n"
      "  End Class\n"
      "End Module\n");
  ModuleDeclaration* m = module->GetModule(0);
  ClassDeclaration* c = Class(m, "C");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Text(c->GetName()), "C");
  EXPECT_EQ(Text(c->qualifiedName), "M.C");
  // The prefix is the qualified name M.C, but the self type in o<C> stays the bare class name. An
  // event handler gets # before its name, and a Declare keeps its bare name, with neither prefix
  // nor self.
  EXPECT_EQ(MethodNames(c), "M.C.Draw%%o<C> M.C.#Click%%o<C> Beep M.C.__Lookup");
  EXPECT_EQ(Text(c->GetMethod(1)->GetBaseName()), "#Click");
  ASSERT_EQ(c->CountHandledEvents(), 1u);
  // The event is named after the Sub that handles it, not after the word behind Handles.
  EXPECT_EQ(Text(c->GetHandledEvent(0)->GetEventName()), "Click");
  EXPECT_EQ(Text(c->GetHandledEvent(0)->GetHandlerName()), "M.C.#Click%%o<C>");
  // An event's name carries its parameters, here %%i for one Integer, but no self.
  EXPECT_EQ(Text(c->GetEvent(0)->GetName()), "Changed%%i");
  EXPECT_EQ(Text(c->GetConstant(0)->GetName()), "K");
  EXPECT_EQ(Text(Property(c, "x")->linkName), "M.C.x");
  EXPECT_EQ(Class(m, "Hidden")->GetScope(), ScopedDeclaration::PrivateScope);
  EXPECT_EQ(Text(Class(m, "Hidden")->qualifiedName), "M.Hidden");
}

TEST_F(MinerTest, ModuleMembers) {
  ModuleDeclaration* module = Scan(
      "Module M\n"
      "  Sub S(x As Integer)\n"
      "  End Sub\n"
      "  Private Function P() As Integer\n"
      "  End Function\n"
      "  Protected Dim count As Integer\n"
      "  total, other As Double\n"
      "  Const K = 2\n"
      "  Private\n"
      "  Const L = 3\n"
      "  Interface I\n"  // not recognised here: its lines count as the module's
      "    Sub InI()\n"
      "    End Sub\n"
      "  End Interface\n"
      "End Module\n"
      "Module\n"
      "End Module\n");
  ASSERT_EQ(module->CountModules(), 2u);
  ModuleDeclaration* m = module->GetModule(0);
  EXPECT_EQ(Text(m->GetName()), "M");
  EXPECT_EQ(m->GetParent(), module);
  // Module methods take no object, so S has just its i. InI lands in M because the Interface line
  // opened no block of its own.
  EXPECT_EQ(MethodNames(m), "M.S%%i M.P%i% M.InI");
  EXPECT_EQ(Text(m->GetMethod(0)->GetBaseName()), "S");
  EXPECT_EQ(m->GetMethod(0)->GetDispatchMethod(), FunctionDeclaration::NormalDispatch);
  EXPECT_EQ(m->GetMethod(1)->GetScope(), ScopedDeclaration::PrivateScope);
  ASSERT_EQ(m->CountProperties(), 3u);
  EXPECT_EQ(Text(m->GetProperty(0)->linkName), "M.count");
  EXPECT_EQ(m->GetProperty(0)->GetScope(), ScopedDeclaration::ProtectedScope);
  EXPECT_EQ(Text(m->GetProperty(2)->linkName), "M.other");
  ASSERT_EQ(m->CountConstants(), 2u);
  EXPECT_EQ(Text(m->GetConstant(0)->GetName()), "K");
  EXPECT_EQ(m->GetConstant(1)->GetScope(), ScopedDeclaration::PublicScope);
  EXPECT_TRUE(errorFlag);  // "End Interface" inside the module
  // A Module line without a name still opens a module, recorded under the empty name.
  EXPECT_EQ(Text(module->GetModule(1)->GetName()), "");
}

TEST_F(MinerTest, InterfaceBlocks) {
  ModuleDeclaration* module = Scan(
      "Interface I\n"
      "  Sub F()\n"
      "  Function G(a As Integer) As Integer\n"
      "  Private Sub H()\n"
      "  x As Integer\n"
      "End Interface\n");
  ClassDeclaration* i = Class(module, "I");
  ASSERT_NE(i, nullptr);
  EXPECT_TRUE(i->IsInterface());
  // An interface gets no qualified name, unlike a top-level class, though its methods carry the
  // "I." prefix.
  EXPECT_EQ(Text(i->qualifiedName), "");
  // The Private Sub and the property line are dropped, and neither raises the flag.
  EXPECT_EQ(MethodNames(i), "I.F%%o<I> I.G%i%o<I>i I.__Lookup");
  EXPECT_EQ(i->CountProperties(), 0u);
  EXPECT_EQ(i->GetMethod(0)->GetDispatchMethod(), FunctionDeclaration::VtableDispatch);
  EXPECT_EQ(i->GetMethod(0)->GetScope(), ScopedDeclaration::PublicScope);
  EXPECT_EQ(i->GetMethod(1)->GetDispatchID(), 1);
  EXPECT_EQ(i->GetMethod(2)->GetDispatchMethod(), FunctionDeclaration::NormalDispatch);
  EXPECT_EQ(i->GetMethod(2)->GetDispatchID(), 0);
  EXPECT_EQ(i->vtableSlotCount, 2);
  EXPECT_FALSE(errorFlag);
}

TEST_F(MinerTest, ConditionalBranchesAreAllRecorded) {
  ModuleDeclaration* module = Scan(
      "#if False\n"
      "Sub F()\n"
      "End Sub\n"
      "#else\n"
      "Sub G()\n"
      "End Sub\n"
      "#endif\n");
  // The condition is not evaluated, so the branch under False is recorded just like the #else
  // branch.
  EXPECT_EQ(MethodNames(module), "F G");
}

// Inside blocks the rest of a line goes over raw bytes, so a continuation does not carry on to the
// next line as it does at top level.
TEST_F(MinerTest, BlocksSkipLinesOverBytes) {
  ModuleDeclaration* module = Scan(
      "Class C\n"
      "  Return _\n"
      "  z As Integer\n"
      "  End If _\n"
      "  w As Integer\n"
      "End Class\n");
  EXPECT_EQ(PropertyNames(Class(module, "C")), "z w");
}

// A line of "End" alone has no rest: the line after it is read as usual.
TEST_F(MinerTest, BareEndDoesNotSwallowTheNextLine) {
  ModuleDeclaration* module = Scan(
      "Class C\n"
      "  End\n"
      "  z As Integer\n"
      "End Class\n");
  // The bare End does not close the class either: z is still recorded as C's property.
  EXPECT_EQ(PropertyNames(Class(module, "C")), "z");
}
