// Assignment, local declarations, the statement wrappers and the release of counted values.
#include <algorithm>

#include "compiler/frontend/LocalDeclarations.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/lexer.h"
#include "compiler/model/SymbolUtilities.h"
#include "compiler/statements/Assignments.h"
#include "compiler/statements/Finalization.h"
#include "compiler/statements/Initialization.h"
#include "tests/parser/missing_routines.h"
#include "tests/parser/parser_fixture.h"
#include "tests/support/TacDump.h"

namespace {

class LocalsTest : public ParserTest {
 protected:
  void SetUp() override {
    ParserTest::SetUp();
    InitLexer("");
    NewSymTable(LocalStorage, string(""));
  }
  TacAddr const* Local(const char* name, IRDataType type) {
    Ref<SemBase> id = SemIdentifier::New(string(name));
    id->SetType(type);
    return AddSymbol(id).GetAddr();
  }
  Ref<SemBase> Value(TacAddr const* operand) { return SemValue::New(operand, nullptr); }
  std::vector<std::string> Dump(Ref<SemBase> code) { return Lines(Normalized(DumpTac(*code->Code()))); }
};

struct StoreCase {
  IRDataType target;  // the value is a local of the target's own type, or of its element's
  const char* store;  // the instruction that puts the new value into the target; null for none
  bool counted;       // the old value is released
};

class StoreTest : public LocalsTest, public ::testing::WithParamInterface<StoreCase> {};

// The store is chosen by the target's own main type; a ByRef target writes through the reference.
// A counted value is locked before the old one goes (they may be one and the same storage), and
// the target holds it before the release, which can run a destructor that raises.
TEST_P(StoreTest, PicksTheStoreByTheTargetsType) {
  const StoreCase& c = GetParam();
  TacAddr const* target = Local("t", c.target);
  IRDataType valueType = c.target.GetMainType() == ReferenceType ? c.target.AsElement() : c.target;
  Ref<SemBase> code = SemCode::New(IRDataType(), nullptr);
  AssignToSymbol(target, Value(Local("v", valueType)), code);
  EXPECT_TRUE(recorder.errors.empty());
  std::vector<std::string> lines = Dump(code);
  if (!c.store) {
    EXPECT_TRUE(lines.empty());
    return;
  }
  EXPECT_EQ("", StoreFault(lines, "l_v", "l_t", c.counted));
  std::vector<std::string> writes;
  for (const std::string& line : lines) {
    if (line.find(", l_t") != std::string::npos && line.compare(0, 4, "Peek") != 0) writes.push_back(line);
  }
  ASSERT_EQ(1u, writes.size());
  EXPECT_EQ(c.store, writes[0].substr(0, writes[0].find(' ')));
}

const StoreCase kStores[] = {
    {IRDataType(IntegerType), "Store", false},
    {IRDataType(BooleanType), "Store", false},
    {IRDataType(DoubleType), "Store", false},
    {IRDataType(ColorType), "Store", false},
    {IRDataType(StringType), "SwpLx", true},
    {IRDataType(string("Dog")), "SwpLx", true},
    {IRDataType(IntegerType).AsArray(1), "SwpLx", true},
    {IRDataType(IntegerType).AsReference(), "PokeI", false},
    {IRDataType(ColorType).AsReference(), "PokeI", false},
    {IRDataType(BooleanType).AsReference(), "PokeB", false},
    {IRDataType(SingleType).AsReference(), "PokeF", false},
    {IRDataType(DoubleType).AsReference(), "PokeD", false},
    // through a ByRef: the old value is read through the reference before the caller's variable
    // takes the new one
    {IRDataType(StringType).AsReference(), "PokeS", true},
    {IRDataType(string("Dog")).AsReference(), "PokeO", true},
    {IRDataType(IntegerType).AsArray(1).AsReference(), "PokeO", true},
    {IRDataType(PtrType), nullptr, false},
};
INSTANTIATE_TEST_SUITE_P(Targets, StoreTest, ::testing::ValuesIn(kStores));

TEST_F(LocalsTest, AssigningAVariableToItself) {
  TacAddr const* s = Local("s", IRDataType(StringType));
  TacAddr const* i = Local("i", IRDataType(IntegerType));
  Ref<SemBase> code = SemCode::New(IRDataType(), nullptr);
  AssignToSymbol(s, Value(s), code);
  EXPECT_TRUE(code->Code()->IsEmpty());
  AssignToSymbol(i, Value(i), code);
  EXPECT_EQ(std::vector<std::string>{"Store l_i, -, l_i"}, Dump(code));
}

TEST_F(LocalsTest, AConstantCannotBeAssigned) {
  Ref<SemBase> code = SemCode::New(IRDataType(), nullptr);
  Ref<SemBase> value = SemCode::New(IRDataType(IntegerType), nullptr);
  value->AddLine(Store, gTacOne, nilTacAddr, value->GetAddr());
  AssignToSymbol(gTacOne, value, code);
  EXPECT_EQ(std::vector<std::string>{"10@0"}, recorder.errors);
  EXPECT_TRUE(code->Code()->IsEmpty());  // not even the value's own code
}

// One evaluation of the initial value for every name of the clause.
TEST_F(LocalsTest, DimComputesTheInitialValueOnce) {
  Ref<SemBase> value = SemCode::New(IRDataType(IntegerType), nullptr);
  value->AddLine(Call, context->GetLiteral(string("f%i%")), nilTacAddr, value->GetAddr());
  Ref<SemBase> names = ConcatList(SemIdentifier::New(string("a")), SemIdentifier::New(string("b")));
  Ref<SemBase> code = CompileDeclaration(names, BasicType(Token::INTEGER), value);
  std::vector<std::string> expected = {"Call \"f%i%\", -, T1", "Store T1, -, l_a", "Store T1, -, l_b"};
  EXPECT_EQ(expected, Dump(code));
  EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(LocalsTest, DimWithoutValueDeclaresAndEmitsNothing) {
  Ref<SemBase> names = ConcatList(SemIdentifier::New(string("a")), SemIdentifier::New(string("b")));
  Ref<SemBase> code = CompileDeclaration(names, BasicType(Token::STRING), Ref<SemBase>());
  EXPECT_TRUE(code->Code()->IsEmpty());
  for (const char* name : {"a", "b"}) {
    Ref<SemBase> symbol = FindLocalSymbol(SemIdentifier::New(string(name)));
    ASSERT_TRUE(symbol) << name;
    EXPECT_EQ(IRDataType(StringType), symbol->GetType());
  }
  EXPECT_EQ(IRDataType(StringType), BasicType(Token::STRING)->GetType());  // the shared node untouched
}

// Each name gets its own bounds: a(10), b(2, 3), c gives a 1- and a 2-dimensional array and an Integer.
TEST_F(LocalsTest, DimBoundsBelongToTheNameBeforeThem) {
  Ref<SemBase> names = SemIdentifier::New(string("a"));
  names = ConcatList(names, SemValue::New(context->GetLiteral(10L), nullptr));
  names = ConcatList(names, SemIdentifier::New(string("b")));
  names = ConcatList(names, SemValue::New(context->GetLiteral(2L), nullptr));
  names = ConcatList(names, SemValue::New(context->GetLiteral(3L), nullptr));
  names = ConcatList(names, SemIdentifier::New(string("c")));
  Ref<SemBase> code = CompileDeclaration(names, BasicType(Token::INTEGER), Ref<SemBase>());
  EXPECT_EQ(IRDataType(IntegerType).AsArray(1), FindLocalSymbol(SemIdentifier::New(string("a")))->GetType());
  EXPECT_EQ(IRDataType(IntegerType).AsArray(2), FindLocalSymbol(SemIdentifier::New(string("b")))->GetType());
  EXPECT_EQ(IRDataType(IntegerType), FindLocalSymbol(SemIdentifier::New(string("c")))->GetType());
  // the two arrays are made as they are declared: dimension count, element code 0, the bounds;
  // each temporary is released first (a GoTo may run the declaration again), then stored
  struct Made {
    std::vector<std::string> creation;
    const char* temporary;
    const char* target;
  } made[] = {
      {{"Unlck T1", "PutP 1", "PutP 0", "PutP 10", "Intrn RuntimeCreateArray, -, T1"}, "T1", "l_a"},
      {{"Unlck T2", "PutP 2", "PutP 0", "PutP 2", "PutP 3", "Intrn RuntimeCreateArray, -, T2"}, "T2", "l_b"},
  };
  std::vector<std::string> lines = Dump(code);
  size_t second = std::find(lines.begin(), lines.end(), made[1].creation[0]) - lines.begin();
  ASSERT_LT(second, lines.size());
  std::vector<std::string> pieces[] = {{lines.begin(), lines.begin() + second}, {lines.begin() + second, lines.end()}};
  for (int i = 0; i < 2; ++i) {
    const std::vector<std::string>& piece = pieces[i];
    size_t n = made[i].creation.size();
    ASSERT_LT(n, piece.size()) << made[i].target;
    EXPECT_EQ(made[i].creation, std::vector<std::string>(piece.begin(), piece.begin() + n));
    EXPECT_EQ("", StoreFault(std::vector<std::string>(piece.begin() + n, piece.end()), made[i].temporary,
                             made[i].target, true));
  }
  EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(LocalsTest, TypeNodes) {
  EXPECT_EQ(BasicType(Token::INTEGER), BasicType(Token::INTEGER));
  EXPECT_FALSE(BasicType(Token::IDENT));
  EXPECT_EQ(IRDataType(PointerType), BasicType(Token::CLASS)->GetType());
  EXPECT_EQ(IRDataType(ObjectType), BasicType(Token::OBJECT)->GetType());
  EXPECT_EQ(string("Object"), BasicType(Token::OBJECT)->toString());
  // (,) is two dimensions: the commas and one
  Ref<SemBase> commas = ConcatList(SemValue::New(gTacOne, nullptr), SemValue::New(gTacOne, nullptr));
  EXPECT_EQ(3, ArrayRank(commas)->GetValue().GetSInt32());
  EXPECT_EQ(1, ArrayRank(Ref<SemBase>())->GetValue().GetSInt32());
  Ref<SemBase> matrix = ArrayType(BasicType(Token::DOUBLE), ArrayRank(SemValue::New(gTacOne, nullptr)));
  EXPECT_EQ(IRDataType(DoubleType).AsArray(2), matrix->GetType());
  EXPECT_EQ(IRDataType(DoubleType), BasicType(Token::DOUBLE)->GetType());
}

TEST_F(LocalsTest, ClassTypeNamesAKnownClassOrAnyObject) {
  ClassDeclaration* dog = ClassDeclaration::New();
  dog->SetName(string("Dog"));
  context->topLevelModule->AddClass(dog);
  EXPECT_EQ(IRDataType(string("Dog")), ClassType(SemIdentifier::New(string("dog")))->GetType());
  EXPECT_TRUE(recorder.errors.empty());
  Ref<SemBase> widget = ClassType(SemIdentifier::New(string("Widget"), SourceLocation(3, 4, 3, 10)));
  EXPECT_EQ(IRDataType(ObjectType), widget->GetType());
  EXPECT_EQ(std::vector<std::string>{"63@3"}, recorder.errors);
}

// The temporaries of a statement are released right after it; the statement's own list empties.
TEST_F(LocalsTest, StatementTemporariesAreReleasedAfterTheStatement) {
  Ref<SemBase> call = SemCode::New(IRDataType(StringType), nullptr);
  call->AddLine(Call, context->GetLiteral(string("f%s%")), nilTacAddr, call->GetAddr());
  call->NewTemp(IRDataType(IntegerType), nullptr);
  Ref<SemBase> statement = FilterTemporaryVariables(call);
  EXPECT_NE(call, statement);
  EXPECT_EQ(call->GetAddr(), statement->GetAddr());
  EXPECT_EQ((std::vector<std::string>{"Call \"f%s%\", -, T1", "Unlck T1"}), Dump(statement));
  EXPECT_EQ(0u, call->Temporaries()->size());
  EXPECT_EQ(2u, statement->Temporaries()->size());

  Ref<SemBase> plain = SemCode::New(IRDataType(), nullptr);
  plain->AddLine(Return, nilTacAddr, nilTacAddr, nilTacAddr);
  EXPECT_EQ(plain, FilterTemporaryVariables(plain));
  EXPECT_FALSE(FilterTemporaryVariables(Ref<SemBase>()));
}

TEST_F(LocalsTest, DebugEntriesOnlyWithATargetAndTheOption) {
  SourceLocation line7(7);
  Ref<SemBase> statement = SemCode::New(IRDataType(), &line7);
  statement->AddLine(Return, nilTacAddr, nilTacAddr, nilTacAddr);
  context->languageOptions.debugCode = true;
  EXPECT_EQ(statement, CompileDebugEntry(statement));  // no debugger target
  context->debuggerSymbols.BindNewObject(new DebuggerSymbols);
  context->languageOptions.debugCode = false;
  EXPECT_EQ(statement, CompileDebugEntry(statement));
  context->languageOptions.debugCode = true;
  Ref<SemBase> entry = CompileDebugEntry(statement);
  EXPECT_EQ((std::vector<std::string>{"PutP 7", "Intrn RuntimeDebugEntry", "Retrn"}), Dump(entry));
  EXPECT_EQ(7, entry->Code()->first->line);
  EXPECT_EQ(7, entry->Code()->first->next->line);
}

TEST_F(LocalsTest, ZeroingAndReleaseOfATable) {
  unsigned long number = NewSymTable(LocalStorage, string(""));
  Local("d", IRDataType(DoubleType));
  Local("s", IRDataType(StringType));
  Ref<SemBase> parameter = SemIdentifier::New(string("n"));
  parameter->SetType(IRDataType(IntegerType));
  AddSymbol(parameter);
  ProhibitSymbolInitialization(parameter);
  Ref<SemBase> code = SemCode::New(IRDataType(), nullptr);
  InitializeSymbols(SemValue::New(context->GetLiteral(static_cast<long>(number)), nullptr), code);
  FinalizeSymbols(context->currentSymbolTable, code);
  FinalizeSymbols(Ref<SymbolTable>(), code);
  std::vector<std::string> expected = {"Store 0, -, l_d", "Store 0, -, l_s", "Unlck l_s"};
  EXPECT_EQ(expected, Dump(code));
  EXPECT_EQ(gTacFloatZero, code->Code()->first->a);  // the Double zero
  EXPECT_EQ(gTacZero, code->Code()->first->next->a);
}

// A class releases the counted properties it stores itself, not those it inherits or computes.
TEST_F(LocalsTest, ClassReleasesItsOwnStoredProperties) {
  ClassDeclaration* parent = ClassDeclaration::New();
  parent->propertySlotCount = 2;
  context->topLevelModule->AddClass(parent);
  ClassDeclaration* cls = ClassDeclaration::New();
  context->topLevelModule->AddClass(cls);
  cls->SetParent(parent);
  struct Row { const char* link; IRDataType type; int slot; bool computed; } rows[] = {
      {"P.a", IRDataType(StringType), 0, false},
      {"P.b", IRDataType(StringType), 1, false},
      {"C.c", IRDataType(StringType), 2, false},
      {"C.d", IRDataType(IntegerType), 3, false},
      {"C.e", IRDataType(string("Dog")), 4, true},
      {"C.f", IRDataType(IntegerType).AsArray(1), 5, false},
  };
  for (const Row& row : rows) {
    PropertyDeclaration* property = PropertyDeclaration::New();
    property->SetName(string(row.link + 2));
    property->SetType(row.type);
    property->linkName = string(row.link);
    property->slot = row.slot;
    property->storageOffset = 4 * row.slot;
    property->computed = row.computed;
    cls->AddProperty(property);
  }
  Ref<SemBase> code = SemCode::New(IRDataType(), nullptr);
  FinalizeClassProperties(cls, code);
  EXPECT_EQ((std::vector<std::string>{"Unlck o_C.c", "Unlck o_C.f"}), Dump(code));
}

}  // namespace
