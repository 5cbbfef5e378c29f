// Member access rights, property access, events and property accessors.
#include "tests/classes/classes_fixture.h"

#include "compiler/model/SymbolUtilities.h"
#include "compiler/statements/Classes.h"
#include "compiler/statements/Functions.h"
#include "tests/support/TacDump.h"

namespace {

// A chain of three, G under B under A, and U, which is related to none of them.
const char kFamily[] =
    "Class A\nEnd Class\n"
    "Class B\nInherits A\nEnd Class\n"
    "Class G\nInherits B\nEnd Class\n"
    "Class U\nEnd Class\n";

}  // namespace

// The rows ask about a member of A. Public is open to module code too; protected needs a current
// class that is A or descends from it at any depth, as G does; private needs A itself, so even the
// direct subclass B is refused.
TEST_F(ClassesTest, AccessRights) {
  ASSERT_EQ(0, Compile(kFamily));
  ClassDeclaration* a = Class("A");
  struct Row {
    const char* current;  // null: module code
    ScopedDeclaration::Scope scope;
    bool allowed;
  } const rows[] = {
      {nullptr, ScopedDeclaration::PublicScope, true},
      {"U", ScopedDeclaration::PublicScope, true},
      {nullptr, ScopedDeclaration::ProtectedScope, false},
      {nullptr, ScopedDeclaration::PrivateScope, false},
      {"A", ScopedDeclaration::ProtectedScope, true},
      {"a", ScopedDeclaration::PrivateScope, true},  // by declared name, ignoring case
      {"B", ScopedDeclaration::ProtectedScope, true},
      {"G", ScopedDeclaration::ProtectedScope, true},
      {"U", ScopedDeclaration::ProtectedScope, false},
      {"B", ScopedDeclaration::PrivateScope, false},
  };
  for (const Row& row : rows) {
    // Both fields are set in every row, so no row inherits the class of the one before.
    context->inClass = row.current != nullptr;
    context->currentClass = row.current ? Class(row.current) : nullptr;
    EXPECT_EQ(row.allowed, CurrentlyHasPermissionToAccess(a, row.scope))
        << (row.current ? row.current : "module") << " scope " << row.scope;
  }
}

TEST_F(ClassesTest, ProtectedWalkEndsOnALoopingChain) {
  // The parents now run A, G, B and back to A.
  ASSERT_EQ(0, Compile(kFamily));
  // A chain not yet cut by its class's compile: the walk must end.
  Class("A")->SetParent(Class("G"));
  context->inClass = true;
  context->currentClass = Class("B");
  // U is not on the loop, so the walk from B passes A and G and comes back to B without a match.
  // It must notice this and refuse instead of going round again.
  EXPECT_FALSE(CurrentlyHasPermissionToAccess(Class("U"), ScopedDeclaration::ProtectedScope));
  // Reached only through the link that closes the loop: from B to A, then from A to G.
  EXPECT_TRUE(CurrentlyHasPermissionToAccess(Class("G"), ScopedDeclaration::ProtectedScope));
}

TEST_F(ClassesTest, ClassRecordOfAnyCaseCallsTheRetriever) {
  ASSERT_EQ(0, Compile("Interface Shape\nEnd Interface\nClass Box\nEnd Class\n"));
  struct Row {
    const char* name;
    const char* call;
  } const rows[] = {{"Box", "Call \"Box.__Lookup\", -, T1"}, {"bOX", "Call \"Box.__Lookup\", -, T1"},
                    {"Shape", "Call \"Shape.__Lookup\", -, T1"}};
  for (const Row& row : rows) {
    // The name may be written in any case, but the call has to use the declared spelling, since
    // that is how the retriever was named. Interfaces have a retriever of the same form.
    Ref<SemBase> record = LookupClassRecord(string(row.name));
    EXPECT_EQ(std::string(row.call) + "\n", Normalized(DumpTac(*record->Code())));
    EXPECT_EQ(IRDataType(PointerType), record->GetType());
  }
  EXPECT_TRUE(delegate.errors.empty());
  // An unknown name still gives a node that can be used without a null check; it has empty code
  // and a nil address, and the error is the only report.
  Ref<SemBase> none = LookupClassRecord(string("Nowhere"));
  EXPECT_TRUE(none->Code()->IsEmpty());
  EXPECT_EQ(nilTacAddr, none->GetAddr());
  EXPECT_EQ(std::vector<int>{11}, Codes());
}

struct PropertyAccess : ClassesTest {
  PropertyDeclaration* property = nullptr;
  Ref<SemBase> object;

  void Make(IRDataType objectType) {
    // Made by hand and added to no class, so the fixture has to release it itself in TearDown.
    property = PropertyDeclaration::New();
    property->SetName(string("Size"));
    property->SetType(IRDataType(StringType));
    // Counted from the start of the fields, not of the object. The expected 32 in the storage test
    // is this 8 plus the 24 bytes in front of the first field.
    property->storageOffset = 8;
    NewSymTable(LocalStorage, string(""));
    Ref<SemBase> name = SemIdentifier::New(string("o"));
    name->SetType(objectType);
    AddSymbol(name);
    object = FindLocalSymbol(SemIdentifier::New(string("o")));
  }
  void TearDown() override {
    // Null when a test fails before Make, or never calls it.
    if (property) {
      property->Lock();
      property->Unlock();
    }
    ClassesTest::TearDown();
  }
};

TEST_F(PropertyAccess, StorageReferenceThroughAByRefObject) {
  Make(IRDataType(string("C")).AsReference());
  Ref<SemBase> reference = CreatePropertyStorageReference(object, property);
  // The local holds a reference, so the object is loaded first and the offset added to the result.
  // Adding it to l_o would give an address near the variable instead.
  EXPECT_EQ("PeekO l_o, -, T1\nAddI T1, 32, T2\n", Normalized(DumpTac(*reference->Code())));
  EXPECT_EQ(IRDataType(StringType).AsReference(), reference->GetType());
}

TEST_F(PropertyAccess, AccessorCallsPassTheSelector) {
  Make(IRDataType(string("C")));
  property->computed = true;
  // The result type stands between the percent signs, then come self and the integer selector. The
  // setter has no result type and ends in s for the new value.
  property->getterName = string("C.Size.Get%s%o<C>i");
  property->setterName = string("C.Size.Set%%o<C>is");
  property->setterLibrary = string("lib");
  Ref<SemBase> get = CallPropertyGetter(object, property);
  // The arguments are self and then the selector, which is the 8 from storageOffset without the 24
  // added for direct storage. The setter passes the new value last, and its library name becomes
  // the second operand of the call.
  EXPECT_EQ("PutP l_o\nPutP 8\nCall \"C.Size.Get%s%o<C>i\", -, T1\n", Normalized(DumpTac(*get->Code())));
  EXPECT_EQ(IRDataType(StringType), get->GetType());
  Ref<SemBase> value = SemValue::New(context->GetLiteral(string("x")), nullptr);
  Ref<SemBase> set = CallPropertySetter(object, property, value);
  EXPECT_EQ("PutP l_o\nPutP 8\nPutP \"x\"\nCall \"C.Size.Set%%o<C>is\", \"lib\"\n", Normalized(DumpTac(*set->Code())));
  EXPECT_TRUE(delegate.errors.empty());
}

TEST_F(PropertyAccess, MissingAccessorsReport70And71) {
  Make(IRDataType(string("C")));
  property->computed = true;
  // The property is marked computed but has neither accessor name. The getter runs first, so 71 is
  // expected before 70.
  CallPropertyGetter(object, property);
  CallPropertySetter(object, property, SemValue::New(context->GetLiteral(string("x")), nullptr));
  EXPECT_EQ((std::vector<int>{71, 70}), Codes());
}

struct EventCase {
  const char* text;
  // Each entry is the code, an @ and the line, counted from 0.
  std::vector<std::string> errors;
};

class EventTest : public ClassesTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventTest, Redeclaration) {
  ASSERT_EQ(0, Compile(GetParam().text));
  EXPECT_EQ(GetParam().errors, delegate.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, EventTest,
    ::testing::Values(EventCase{"Class A\nNew Event Changed()\nEnd Class\n", {}},
                      EventCase{"Class A\nNew Event Changed()\nNew Event Changed()\nEnd Class\n", {"58@1", "58@2"}},
                      EventCase{"Class A\nNew Event Changed()\nEnd Class\nClass B\nInherits A\nNew Event Changed()\n"
                                "End Class\n",
                                {"58@5"}},
                      // handling the parent's event frees the name
                      EventCase{"Class A\nNew Event Changed()\nEnd Class\nClass B\nInherits A\nNew Event Changed()\n"
                                "Sub Changed() Handles Event\nEnd Sub\nEnd Class\n",
                                {}}));

TEST_F(ClassesTest, AccessorWords) {
  struct Row {
    const char* word;
    bool get;
    bool set;
    std::vector<int> errors;
  } const rows[] = {{"Get", true, false, {}}, {"set", false, true, {}}, {"Let", false, false, {91}}};
  for (const Row& row : rows) {
    delegate.errors.clear();
    // Both flags start as the opposite of what is expected, so the function has to write both,
    // including the ones that must become false.
    bool isGet = !row.get, isSet = !row.set;
    CheckAccessorType(SemIdentifier::New(string(row.word)), isGet, isSet);
    EXPECT_EQ(row.get, isGet) << row.word;
    EXPECT_EQ(row.set, isSet) << row.word;
    EXPECT_EQ(row.errors, Codes()) << row.word;
  }
}

TEST_F(ClassesTest, AccessorMethodsCompileUnderTheirHeads) {
  ASSERT_EQ(0, Compile("Class C\nDim Size As Integer\nEnd Class\n"));
  ClassDeclaration* cls = Class("C");
  // The pre-scan's accessor records, as a property block leaves them.
  const char* links[] = {"C.Size.Get%i%o<C>i", "C.Size.Set%%o<C>ii"};
  for (const char* link : links) {
    FunctionDeclaration* accessor = FunctionDeclaration::New();
    accessor->SetName(string(link));
    cls->AddMethod(accessor);
  }
  // Only Get returns a value; the Set record keeps the type it was made with.
  cls->LookupMethod(string(links[0]))->SetType(IRDataType(IntegerType));
  context->inClass = true;
  context->currentClass = cls;
  CompilePropertyBlock(SemIdentifier::New(string("Size")));
  // The open property is kept in the context, which is how the accessors below know that they
  // belong to Size.
  ASSERT_EQ(cls->LookupProperty(string("Size")), context->currentProperty);

  // The opening word and the word after End. The second pair does not match on purpose.
  const char* words[][2] = {{"Get", "Get"}, {"Set", "Get"}};
  for (const char* const* pair : words) {
    // Every accessor gets a fresh local table. Its number is passed on to the End statement as a
    // literal, so it has to be kept until then.
    unsigned long table = NewSymTable(LocalStorage, string(""));
    AddSelfParameter();
    CompilePropertyAccessor(SemIdentifier::New(string(pair[0])));
    Ref<SemBase> method = CompileEndPropertyAccessor(SemIdentifier::New(string(pair[0])),
                                                     SemIdentifier::New(string(pair[1])),
                                                     SemValue::New(context->GetLiteral(static_cast<long>(table)), nullptr),
                                                     Ref<SemBase>());
    std::string link = std::string("C.Size.") + pair[0] + (pair[0][0] == 'G' ? "%i%o<C>i" : "%%o<C>ii");
    // Position 0 means that the label is the very first instruction. The mismatched End must not
    // keep the Set accessor from getting its head.
    EXPECT_EQ(0u, DumpTac(*method->Code()).find("Label \"" + link + "\"\n")) << DumpTac(*method->Code());
  }
  // The Set block closed with End Get.
  EXPECT_EQ(std::vector<int>{92}, Codes());
  // Closing the block clears currentProperty, so later code is not taken for part of Size.
  CompileEndPropertyBlock(Ref<SemBase>(), Ref<SemBase>());
  EXPECT_EQ(nullptr, context->currentProperty);
}
