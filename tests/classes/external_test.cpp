// Declare statements and AddressOf.
#include "tests/classes/classes_fixture.h"

#include "compiler/model/SymbolUtilities.h"
#include "compiler/statements/ExternalDeclarations.h"
#include "compiler/statements/Functions.h"
#include "tests/support/TacDump.h"

namespace {

// Takes the first entry filed under a base name and gives null for a missing list as well as for
// an empty one, so callers can assert on the pointer. The owner may be a module, a class or a
// function, which is how the tests reach a Declare inside the method that holds it.
FunctionDeclaration* First(FunctionDeclarationListOwner* owner, const char* base) {
  Ref<SimpleVector<FunctionDeclaration*> > methods = owner->LookupMethodsByBase(string(base), AllMethods);
  return methods && methods->size() > 0 ? (*methods)[0] : nullptr;
}

// Copies the characters out, so that gtest compares text and can print both sides when they
// differ.
std::string Text(string s) { return std::string(s.CString()); }

}  // namespace

// ---- Declare ----

TEST_F(ClassesTest, DeclareInABodyIsBoundUnderItsName) {
  ASSERT_EQ(0, Compile("Sub F()\nDeclare Function Beep Lib \"snd\" (n As Short) As Integer\nEnd Sub\n"));
  EXPECT_TRUE(delegate.errors.empty());
  FunctionDeclaration* f = First(context->topLevelModule, "F");
  ASSERT_NE(nullptr, f);
  // The lookup goes through F and not through the module, because a Declare written in a body is
  // filed with the method that holds it.
  FunctionDeclaration* beep = First(f, "Beep");
  ASSERT_NE(nullptr, beep);
  EXPECT_EQ("Beep", Text(beep->GetBaseName()));
  EXPECT_EQ("snd", Text(beep->GetSourceLibrary()));
  ASSERT_EQ(1u, beep->CountParameters());
  EXPECT_EQ(IRDataType(ShortType), beep->GetParameter(0)->GetType());
  // The pre-scan's entry stays filed where it was.
  EXPECT_EQ(beep, First(f, "% declare"));
}

struct LibraryCase {
  const char* text;
  // Codes in the order they are reported; an empty list means the source must compile without
  // errors.
  std::vector<int> errors;
  // Whether a lookup of Beep inside F must find a declaration afterwards.
  bool bound;
};

class DeclareLibraryTest : public ClassesTest, public ::testing::WithParamInterface<LibraryCase> {};

TEST_P(DeclareLibraryTest, ByConstant) {
  // Compile returns 0 for the rows with errors too. A bad library constant is reported through the
  // delegate and does not change the return value, so both have to be checked.
  ASSERT_EQ(0, Compile(GetParam().text));
  EXPECT_EQ(GetParam().errors, Codes());
  FunctionDeclaration* f = First(context->topLevelModule, "F");
  ClassDeclaration* cls = Class("C");
  // In the class row F is a method of C, so the module lookup finds nothing and the class is
  // asked. The other rows have no class C, so F must come from topLevelModule there, even for the
  // row that puts it in Module M.
  if (!f && cls) f = First(cls, "F");
  ASSERT_NE(nullptr, f);
  FunctionDeclaration* beep = First(f, "Beep");
  EXPECT_EQ(GetParam().bound, beep != nullptr);
  if (beep) {
    EXPECT_EQ("snd", Text(beep->GetSourceLibrary()));
  }
}

// The first four rows put the string constant at top level, in the method itself, in the class and
// in a module, and the Declare must resolve it to snd from there. A constant of the wrong type (3)
// and an undeclared name both give 64, and Beep stays unbound.
INSTANTIATE_TEST_SUITE_P(
    Declares, DeclareLibraryTest,
    ::testing::Values(
        LibraryCase{"Const sound = \"snd\"\nSub F()\nDeclare Sub Beep Lib sound\nEnd Sub\n", {}, true},
        LibraryCase{"Sub F()\nConst sound = \"snd\"\nDeclare Sub Beep Lib sound\nEnd Sub\n", {}, true},
        LibraryCase{"Class C\nConst sound = \"snd\"\nSub F()\nDeclare Sub Beep Lib sound\nEnd Sub\nEnd Class\n", {}, true},
        LibraryCase{"Module M\nConst sound = \"snd\"\nSub F()\nDeclare Sub Beep Lib sound\nEnd Sub\nEnd Module\n", {}, true},
        LibraryCase{"Const sound = 3\nSub F()\nDeclare Sub Beep Lib sound\nEnd Sub\n", {64}, false},
        LibraryCase{"Sub F()\nDeclare Sub Beep Lib nowhere\nEnd Sub\n", {64}, false}));

TEST_F(ClassesTest, SameLinkNameTwiceBindsBothEachTime) {
  // The Alias gives Tone the link name Beep, which the first Declare already has through its own
  // name. Lookups under either name must then list two entries, so code that reads these lists has
  // to expect more than one.
  ASSERT_EQ(0, Compile("Sub F()\nDeclare Sub Beep Lib \"snd\"\nDeclare Sub Tone Lib \"snd\" Alias \"Beep\"\nEnd Sub\n"));
  EXPECT_TRUE(delegate.errors.empty());
  FunctionDeclaration* f = First(context->topLevelModule, "F");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(2u, f->LookupMethodsByBase(string("Beep"), AllMethods)->size());
  EXPECT_EQ(2u, f->LookupMethodsByBase(string("Tone"), AllMethods)->size());
}

struct TypeCase {
  // One Declare at top level, without its line end; the test adds that.
  const char* line;
  std::vector<int> errors;
};

class DeclareTypeTest : public ClassesTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(DeclareTypeTest, Legality) {
  ASSERT_EQ(0, Compile(std::string(GetParam().line) + "\n"));
  EXPECT_EQ(GetParam().errors, Codes());
}

// String gives 51 by value, by reference and as a result. Object and the unknown name Widget give
// 50. CString shows that parameters and results have different rules: it is accepted as a
// parameter but gives 50 as a result. The word Alias may have any case, while another word in its
// place gives 1.
INSTANTIATE_TEST_SUITE_P(
    Declares, DeclareTypeTest,
    ::testing::Values(TypeCase{"Declare Sub X Lib \"l\" (s As String)", {51}},
                      TypeCase{"Declare Sub X Lib \"l\" (ByRef s As String)", {51}},
                      TypeCase{"Declare Sub X Lib \"l\" (o As Object)", {50}},
                      TypeCase{"Declare Sub X Lib \"l\" (w As Widget)", {50}},
                      TypeCase{"Declare Sub X Lib \"l\" (p As CString, n As Short, h As WindowPtr, q As PString)", {}},
                      TypeCase{"Declare Sub X Lib \"l\" (t As OSType, i As Integer, d As Double, b As Boolean)", {}},
                      TypeCase{"Declare Function X Lib \"l\" () As CString", {50}},
                      TypeCase{"Declare Function X Lib \"l\" () As Ptr", {}},
                      TypeCase{"Declare Function X Lib \"l\" () As Short", {}},
                      TypeCase{"Declare Function X Lib \"l\" () As String", {51}},
                      // an empty library checks no type
                      TypeCase{"Declare Sub X Lib \"\" (s As String)", {}},
                      TypeCase{"Declare Sub X Lib \"l\" Alias \"Y\"", {}},
                      TypeCase{"Declare Sub X Lib \"l\" alias \"Y\"", {}},
                      TypeCase{"Declare Sub X Lib \"l\" Named \"Y\"", {1}}));

TEST_F(ClassesTest, DeclareTypesOfOtherOrigins) {
  // The types are built by hand and go straight to the check, with no source compiled first, so C
  // is only a type name here. An array gives 49 with or without the reference around it: the array
  // test has to look through the reference.
  struct Row {
    IRDataType type;
    std::vector<int> errors;
  } const rows[] = {
      {IRDataType(IntegerType).AsArray(1), {49}},
      {IRDataType(IntegerType).AsArray(1).AsReference(), {49}},
      {IRDataType(string("C")).AsReference(), {50}},
      {IRDataType(PointerType), {}},
      {IRDataType(ColorType), {}},
  };
  for (const Row& row : rows) {
    // Errors pile up in the delegate, so without this a row would also see the codes of the rows
    // before it.
    delegate.errors.clear();
    TestTypeForDeclareLegality(row.type);
    EXPECT_EQ(row.errors, Codes());
  }
}

TEST_F(ClassesTest, AliasValueIsKeptWhateverTheWord) {
  Ref<SemBase> text = SemValue::New(context->GetLiteral(string("Y")), nullptr);
  // Comparing addresses shows that the very node passed in comes back, not an equal copy. The
  // wrong word still costs an error, but the alias is not lost.
  EXPECT_EQ(&*text, &*CompileExternAlias(SemIdentifier::New(string("Nickname")), text));
  // A null word is a legal argument and is treated like a wrong one: error 1, and the value is
  // returned.
  EXPECT_EQ(&*text, &*CompileExternAlias(Ref<SemBase>(), text));
  EXPECT_EQ((std::vector<int>{1, 1}), Codes());
}

// ---- AddressOf ----

namespace {

const char kTargets[] =
    "Interface I\nSub Run()\nEnd Interface\n"
    "Class C\nImplements I\n"
    "Sub Run()\nEnd Sub\n"
    "Sub Over(n As Integer)\nEnd Sub\nSub Over(s As String)\nEnd Sub\n"
    "Private Sub Quiet()\nEnd Sub\n"
    "Sub Setter(Assigns v As Integer)\nEnd Sub\n"
    "Declare Sub Ring Lib \"\" Alias \"RuntimeUnlockObject\" ()\n"
    "End Class\n"
    "Sub Top()\nEnd Sub\n"
    "Sub Setter(x As Integer)\nEnd Sub\n"
    "Sub F()\nDeclare Function Run Lib \"snd\" () As Integer\nEnd Sub\n";

}  // namespace

class AddressOfTest : public ClassesTest {
 protected:
  void SetUp() override {
    ClassesTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can take for granted
    // that C, I, Top and F exist.
    ASSERT_EQ(0, Compile(kTargets));
    ASSERT_TRUE(delegate.errors.empty());
    // Opened after the compile, so that the symbols added by Local and EnterClass land in a table
    // of their own.
    NewSymTable(LocalStorage, string(""));
  }
  // Inside a method of C: self is declared.
  void EnterClass() {
    context->inClass = true;
    context->currentClass = Class("C");
    AddSelfParameter();
  }
  // Declares a local and returns the symbol found by lookup, not the identifier it was made from.
  // The difference matters: CompileAddressOf refuses a bare identifier as its object with error 1,
  // even when a local of that name exists. The type must be set before AddSymbol files the
  // identifier.
  Ref<SemBase> Local(const char* name, IRDataType type) {
    Ref<SemBase> id = SemIdentifier::New(string(name));
    id->SetType(type);
    AddSymbol(id);
    return FindLocalSymbol(SemIdentifier::New(string(name)));
  }
  std::string Slot(const char* base) {
    // A table slot takes 8 bytes, the function address at 0 and the name at 4. A method with
    // dispatch ID 3 therefore has its address at offset 24.
    return std::to_string(First(Class("C"), base)->GetDispatchID() * 8);
  }
  // Temporaries and labels come out as plain T and L, without numbers, so the expected texts do
  // not depend on how many were handed out before.
  static std::string Dump(Ref<SemBase> code) { return Anonymous(DumpTac(*code->Code())); }
};

TEST_F(AddressOfTest, VirtualMethodOfSelfIsReadFromItsTableAfterANilTest) {
  EnterClass();
  Ref<SemBase> address = CompileAddressOf(SemIdentifier::New(string("Run")));
  EXPECT_EQ(IRDataType(PtrType), address->GetType());
  // The nil test has to come before the first peek, which reads the table pointer from offset 0 of
  // the object. The second peek takes the function address from the slot of Run in that table.
  EXPECT_EQ("IfNEi l_self, 0, L\nIntrn RuntimeNilObject\nLabel L\nPeekI l_self, 0, T\nPeekI T, " + Slot("Run") + ", T\n",
            Dump(address));
  EXPECT_TRUE(delegate.errors.empty());
}

TEST_F(AddressOfTest, DirectlyCalledMethodsGiveTheirLinkName) {
  EnterClass();
  // Quiet is private, so its address is a link-time name: no object is read and no nil test is
  // needed. In the link name, the space between the percent signs is the empty result type and
  // o<C> is self.
  EXPECT_EQ("&Func \"C.Quiet%%o<C>\", \"\", T\n", Dump(CompileAddressOf(SemIdentifier::New(string("Quiet")))));
  // Leaving the class makes the next lookup run as module code.
  context->inClass = false;
  context->currentClass = nullptr;
  std::string top = Text(First(context->topLevelModule, "Top")->GetName());
  EXPECT_EQ("&Func \"" + top + "\", \"\", T\n", Dump(CompileAddressOf(SemIdentifier::New(string("Top")))));
  EXPECT_TRUE(delegate.errors.empty());
}

// Found before the class's Run; a Declare's address is the unbound raiser's, whatever it names.
TEST_F(AddressOfTest, MethodsOwnDeclareComesFirst) {
  EnterClass();
  // Set by hand to combine two scopes: the current class is C, which has a Run, and the current
  // method is F, which holds a Declare of the same name.
  context->currentMethod = First(context->topLevelModule, "F");
  EXPECT_EQ("&Func \"%__unbound\", \"\", T\n", Dump(CompileAddressOf(SemIdentifier::New(string("Run")))));
  context->currentMethod = nullptr;
}

TEST_F(AddressOfTest, AClassDeclareGivesTheUnboundRaiser) {
  const std::string unbound = "&Func \"%__unbound\", \"\", T\n";
  Ref<SemBase> o = Local("o", IRDataType(string("C")));
  // Even with an object in front there is no nil test, because the raiser's address does not
  // depend on o.
  EXPECT_EQ(unbound, Dump(CompileAddressOf(o, SemIdentifier::New(string("Ring")))));
  EnterClass();
  EXPECT_EQ(unbound, Dump(CompileAddressOf(SemIdentifier::New(string("Ring")))));
  EXPECT_TRUE(delegate.errors.empty());
}

TEST_F(AddressOfTest, NameErrors) {
  EnterClass();
  struct Row {
    const char* name;
    int error;
  } const rows[] = {
      {"Nowhere", 11},
      {"Setter", 11},  // only an Assigns method in the class: the search stops there
      {"Over", 24},    // two overloads, whatever their parameters
  };
  for (const Row& row : rows) {
    delegate.errors.clear();
    Ref<SemBase> address = CompileAddressOf(SemIdentifier::New(string(row.name)));
    EXPECT_EQ(std::vector<int>{row.error}, Codes()) << row.name;
    // Only a name that was not found must leave the code empty. For the ambiguous name the test
    // checks the error and nothing about the code.
    if (row.error == 11) {
      EXPECT_TRUE(address->Code()->IsEmpty()) << row.name;
    }
  }
}

TEST_F(AddressOfTest, MethodOfAnObject) {
  Ref<SemBase> o = Local("o", IRDataType(string("C")));
  EXPECT_EQ("IfNEi l_o, 0, L\nIntrn RuntimeNilObject\nLabel L\nPeekI l_o, 0, T\nPeekI T, " + Slot("Run") + ", T\n",
            Dump(CompileAddressOf(o, SemIdentifier::New(string("Run")))));
  // A ByRef object: the element type's class, the object loaded first.
  Ref<SemBase> r = Local("r", IRDataType(string("C")).AsReference());
  std::string byRef = Dump(CompileAddressOf(r, SemIdentifier::New(string("Run"))));
  // The plain local was peeked directly as l_o. Here r holds a reference, so the object is first
  // loaded into a temporary and the table pointer is read from that.
  EXPECT_TRUE(InOrder(byRef, {"Intrn RuntimeNilObject", "PeekI T, 0, T", "PeekI T, " + Slot("Run") + ", T"})) << byRef;
  EXPECT_TRUE(delegate.errors.empty());
}

TEST_F(AddressOfTest, InterfaceTypedObjectUsesTheInterfaceTable) {
  Ref<SemBase> i = Local("i", IRDataType(string("I")));
  std::string dump = Dump(CompileAddressOf(i, SemIdentifier::New(string("Run"))));
  EXPECT_EQ("IfNEi l_i, 0, L\nIntrn RuntimeNilObject\nLabel L\nCall \"I.__Lookup\", -, T\nPutP l_i\nPutP T\n"
            "Intrn RuntimeLookupInterfaceVtable, -, T\nPeekI T, 0, T\n",
            dump);
}

TEST_F(AddressOfTest, ObjectErrors) {
  Ref<SemBase> n = Local("n", IRDataType(IntegerType));
  Ref<SemBase> plain = Local("p", IRDataType(ObjectType));
  Ref<SemBase> o = Local("o", IRDataType(string("C")));
  struct Row {
    Ref<SemBase> object;
    const char* name;
    std::vector<int> errors;
  } const rows[] = {
      {SemIdentifier::New(string("o")), "Run", {1}},  // a bare identifier
      {n, "Run", {1}},
      {plain, "Run", {}},  // Object names no class of the module: no address, no error
      {o, "Nowhere", {11}},
      {o, "Over", {24}},
  };
  for (const Row& row : rows) {
    delegate.errors.clear();
    Ref<SemBase> address = CompileAddressOf(row.object, SemIdentifier::New(string(row.name)));
    EXPECT_EQ(row.errors, Codes()) << row.name;
    // The row without an error must give empty code as well, so a caller cannot take the absence
    // of an error as proof that it got an address.
    if (row.errors.empty() || row.errors[0] != 24) {
      EXPECT_TRUE(address->Code()->IsEmpty()) << row.name;
    }
  }
}

TEST_F(AddressOfTest, EventsAndHostAddressesGiveNil) {
  FunctionDeclaration::DispatchMethod kinds[] = {FunctionDeclaration::EventDispatch,
                                                 FunctionDeclaration::HardCodedAddressDispatch};
  for (FunctionDeclaration::DispatchMethod kind : kinds) {
    FunctionDeclaration* method = FunctionDeclaration::New();
    method->SetName(string("E"));
    method->SetDispatchMethod(kind);
    Ref<SemBase> result = SemCode::New(IRDataType(PtrType), nullptr);
    // Both passes add to the same local table, so each needs its own variable name.
    AddressOfFunction(method, Local(kind == FunctionDeclaration::EventDispatch ? "a" : "b", IRDataType(string("C"))),
                      result);
    // The address is a constant 0, with no nil test and no read of the object.
    EXPECT_EQ("Store 0, -, T\n", Dump(result));
    // No Ref in this test holds the method, so the pair takes one reference and gives it back.
    method->Lock();
    method->Unlock();
  }
}

TEST_F(AddressOfTest, RepeatedEntriesAreNoAmbiguity) {
  FunctionDeclaration* x = First(Class("C"), "Run");
  FunctionDeclaration* y = First(Class("C"), "Quiet");
  struct Row {
    std::vector<FunctionDeclaration*> list;
    bool ambiguous;
    size_t left;
  } const rows[] = {{{x}, false, 1}, {{x, x}, false, 1}, {{x, x, x}, false, 1}, {{x, y}, true, 2}, {{x, x, y}, true, 2}};
  for (const Row& row : rows) {
    Ref<SimpleVector<FunctionDeclaration*> > list;
    list.BindNewObject(new (std::nothrow) SimpleVector<FunctionDeclaration*>());
    for (FunctionDeclaration* m : row.list) EXPECT_TRUE(list->push_back(m));
    // The call also changes the list: repeats of an entry are removed in place, and the answer is
    // whether more than one is left. For x, x, y the list shrinks to x, y and is ambiguous; for x,
    // x, x only x remains. The first entry must stay first.
    EXPECT_EQ(row.ambiguous, IsAmbiguousAddressOfOverload(list));
    EXPECT_EQ(row.left, list->size());
    EXPECT_EQ(x, (*list)[0]);
  }
}
