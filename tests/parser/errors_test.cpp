// Error numbers and lines of method heads, parameters, declarations and Return.
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/lexer.h"
#include "compiler/statements/Functions.h"
#include "tests/parser/missing_routines.h"
#include "tests/parser/parser_fixture.h"

namespace {

// One row of a table: parse `text`, with `f` declared under `linkName` and `result`, and expect
// exactly `errors`. An entry reads "number@line", and lines count from 0, so "73@1" is error 73 on
// the second line of the text.
struct ErrorCase {
  const char* text;
  const char* linkName;  // declared for the text's method; null when none is
  IRDataType result;
  std::vector<std::string> errors;
};

// googletest finds this overload through the namespace of `ErrorCase`, so a failing row is
// reported by its source text and not as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.text; }

class ErrorTableTest : public ParserTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorTableTest, ReportsTheNumbersAtTheLines) {
  const ErrorCase& c = GetParam();
  // The head compiler looks the method up by link name, so a row without a matching declaration
  // also gets error 11.
  if (c.linkName) Declare(c.linkName, "f", c.result);
  // The parse returns 0 even for the faulty rows: errors go to the delegate and the parser carries
  // on to the end of the text.
  EXPECT_EQ(0, Parse(c.text));
  // The whole list is compared, so an additional error, a repeated one or a changed order fails
  // the row.
  EXPECT_EQ(c.errors, Errors());
}

// A default-constructed type stands for "no result". Both constants must stay above the tables,
// which copy them while the file's globals are initialized in order.
const IRDataType kSub;
const IRDataType kInteger(IntegerType);

// A link name is the method's name, then the result code between two percent signs, then the
// parameter codes: "f%i%" returns Integer and takes nothing. A Sub without parameters is the bare
// name. The Handles row shows that error 38 does not stop the lookup, which then fails with 11.
const ErrorCase kHeads[] = {
    {"Sub f()\nEnd Sub\n", nullptr, kSub, {"11@0"}},
    {"Sub f() Handles Event\nEnd Sub\n", nullptr, kSub, {"38@0", "11@0"}},
    {"Function f() As Integer\nEnd Function\n", "f%i%", kInteger, {}},
    {"Sub f(x As Integer)\nEnd Sub\n", "f", kSub, {"11@0"}},  // the parameter is in the link name
};
// The prefix keeps the three tables apart in the test names, since they all run the same test
// body.
INSTANTIATE_TEST_SUITE_P(Heads, ErrorTableTest, ::testing::ValuesIn(kHeads));

// The link names show what the head compiler builds even from a faulty parameter: "&" for ByRef,
// "A" for ParamArray, and in front of the name "$" for Extends and "=" for Assigns, doubled when
// Assigns is given twice. An unknown type such as Widget counts as Object. Since the name still
// matches the declaration, the parameter's own error comes alone, without an 11.
const ErrorCase kParameters[] = {
    {"Sub f(x As Integer = \"a\")\nEnd Sub\n", "f%%i", kSub, {"10@0"}},
    {"Sub f(s As String = \"a\")\nEnd Sub\n", "f%%s", kSub, {}},
    {"Sub f(x As Integer = -5)\nEnd Sub\n", "f%%i", kSub, {}},
    {"Sub f(x As Integer = Nil)\nEnd Sub\n", "f%%i", kSub, {"10@0"}},
    {"Sub f(o As Object = Nil)\nEnd Sub\n", "f%%o<Object>", kSub, {}},
    {"Sub f(ByRef ByVal x As Integer)\nEnd Sub\n", "f%%&i", kSub, {"74@0"}},
    {"Sub f(Assigns Extends x As Integer)\nEnd Sub\n", "$=f%%i", kSub, {"74@0"}},
    {"Sub f(ByRef Extends x As Integer)\nEnd Sub\n", "$f%%&i", kSub, {}},
    {"Sub f(ByVal ByVal x As Integer)\nEnd Sub\n", "f%%i", kSub, {"75@0"}},
    {"Sub f(Optional ByRef x As Integer)\nEnd Sub\n", "f%%&i", kSub, {"76@0"}},
    {"Sub f(ByRef x As Integer = 5)\nEnd Sub\n", "f%%&i", kSub, {"76@0"}},
    {"Sub f(Optional ParamArray x As Integer)\nEnd Sub\n", "f%%Ai", kSub, {"77@0"}},
    {"Sub f(Assigns x As Integer = 1)\nEnd Sub\n", "=f%%i", kSub, {"78@0"}},
    {"Sub f(Optional Extends x As Integer)\nEnd Sub\n", "$f%%i", kSub, {"79@0"}},
    {"Sub f(Optional x As Integer = 1)\nEnd Sub\n", "f%%i", kSub, {}},
    {"Sub f(x As Integer, Extends y As Integer)\nEnd Sub\n", "$f%%ii", kSub, {"80@0"}},
    {"Sub f(Extends x As Integer, y As Integer)\nEnd Sub\n", "$f%%ii", kSub, {}},
    {"Sub f(Assigns a As Integer, b As Integer)\nEnd Sub\n", "=f%%ii", kSub, {"81@0"}},
    {"Sub f(a As Integer, Assigns b As Integer)\nEnd Sub\n", "=f%%ii", kSub, {}},
    {"Sub f(Assigns a As Integer, ParamArray b As Integer)\nEnd Sub\n", "=f%%iAi", kSub, {"81@0"}},
    {"Sub f(ParamArray a As Integer, b As Integer)\nEnd Sub\n", "f%%Aii", kSub, {"82@0"}},
    {"Sub f(Assigns a As Integer, Assigns b As Integer)\nEnd Sub\n", "==f%%ii", kSub, {"83@0"}},
    {"Sub f(ParamArray a As Integer, ParamArray b As Integer)\nEnd Sub\n", "f%%AiAi", kSub, {"84@0"}},
    {"Sub f(ParamArray a As Integer)\nEnd Sub\n", "f%%Ai", kSub, {}},
    {"Sub f(ParamArray a() As Integer)\nEnd Sub\n", "f%%Ai", kSub, {"85@0"}},
    {"Sub f(Catch As Integer)\nEnd Sub\n", "f%%i", kSub, {"62@0"}},
    {"Sub f(x As Widget)\nEnd Sub\n", "f%%o<Object>", kSub, {"63@0"}},
    {"Sub f(x As Integer, x As Integer)\nEnd Sub\n", "f%%ii", kSub, {"22@0"}},
};
INSTANTIATE_TEST_SUITE_P(Parameters, ErrorTableTest, ::testing::ValuesIn(kParameters));

// The main program counts as a method without a result, so `Return 5` outside a method gives the
// same error 34 as in a Sub. In the last row the open string is reported while its token is read,
// hence 68 before the 34 of the statement.
const ErrorCase kBodies[] = {
    {"Function f() As Integer\nReturn\nEnd Function\n", "f%i%", kInteger, {"73@1"}},
    {"Sub f()\n\nReturn 5\nEnd Sub\n", "f", kSub, {"34@2"}},
    {"Return 5\n", nullptr, kSub, {"34@0"}},
    {"Sub f()\nDim Each As Integer\nEnd Sub\n", "f", kSub, {"62@1"}},
    {"Sub f()\nDim w As Widget\nEnd Sub\n", "f", kSub, {"63@1"}},
    {"Sub f()\nDim a, a As Integer\nEnd Sub\n", "f", kSub, {"22@1"}},
    {"Sub f()\nConst k = 10\nEnd Sub\n", "f", kSub, {}},
    {"Sub f(v As Integer)\nConst k = v\nEnd Sub\n", "f%%i", kSub, {"88@1"}},
    {"Declare Function f Lib \"x\"\n", nullptr, kSub, {"65@0"}},
    {"If True\nEnd If\n", nullptr, kSub, {"86@0"}},
    {"Return \"open\n", nullptr, kSub, {"68@0", "34@0"}},
};
INSTANTIATE_TEST_SUITE_P(Bodies, ErrorTableTest, ::testing::ValuesIn(kBodies));

}  // namespace

TEST_F(ParserTest, LocalConstantsBelongToTheirMethod) {
  // The parser attaches constants to this declaration, so the pointer is kept to inspect them
  // after the parse.
  FunctionDeclaration* f = Declare("f", "f");
  ASSERT_EQ(0, Parse("Sub f()\nConst Limit = -10\nEnd Sub\nConst Top = 3\n"));
  // Declared as `Limit` and looked up as `limit`: constant names ignore case.
  ConstantDeclaration* limit = f->LookupConstant(string("limit"));
  ASSERT_TRUE(limit);
  // The minus sign is folded into the constant, which keeps the type Integer.
  EXPECT_EQ(-10, limit->GetValue().GetSInt32());
  EXPECT_EQ(IRDataType(IntegerType), limit->GetType());
  // `Top` comes after End Sub, so it belongs to the main program and must not be found in `f`.
  EXPECT_FALSE(f->LookupConstant(string("Top")));
}

// ---- class heads, set up by hand until classes compile ----

class ClassHeadTest : public ParserTest {
 protected:
  // Registers the class in the top-level module, where the walks over parents and interfaces can
  // find it by name. A null parent makes a root class.
  ClassDeclaration* AddClass(const char* name, ClassDeclaration* parent) {
    ClassDeclaration* cls = ClassDeclaration::New();
    cls->SetName(string(name));
    cls->SetParent(parent);
    context->topLevelModule->AddClass(cls);
    return cls;
  }
  // `link` must equal what the head compiler builds, or error 11 joins the expected ones. For a
  // class method that is the class, a dot, the base name, the result and then self's type:
  // "Child.Size%i%o<Child>". An override is given the slot of the method it replaces.
  FunctionDeclaration* AddMethod(ClassDeclaration* cls, const char* link, const char* base, IRDataType result,
                                 int slot) {
    FunctionDeclaration* method = FunctionDeclaration::New();
    method->SetName(string(link));
    method->SetBaseName(string(base));
    method->SetType(result);
    method->SetDispatchMethod(FunctionDeclaration::VtableDispatch);
    method->SetDispatchID(slot);
    cls->AddMethod(method);
    return method;
  }
  // Puts the context where the parser would be inside a class body. The flag and the class belong
  // together. The lexer gets an empty text because these tests call the compile routines directly.
  void EnterClass(ClassDeclaration* cls) {
    context->inClass = true;
    context->currentClass = cls;
    InitLexer("");
  }
  // Only the type on the node matters here; the identifier's name is a filler.
  Ref<SemBase> TypeNode(IRDataType type) {
    Ref<SemBase> node = SemIdentifier::New(string("t"));
    node->SetType(type);
    return node;
  }
  void Head(const char* name, IRDataType result, bool handles = false) {
    Ref<SemBase> none;
    CompileFunction(SemIdentifier::New(string(name), SourceLocation(4)), none,
                    result.Null() ? none : TypeNode(result), handles ? SemValue::New(gTacTrue, nullptr) : none);
  }
};

TEST_F(ClassHeadTest, OverrideMustReturnTheParentsTypeOrASubclass) {
  ClassDeclaration* base = AddClass("Base", nullptr);
  ClassDeclaration* child = AddClass("Child", base);
  // Covers slots 0 and 1, which the two methods of Base occupy.
  base->vtableSlotCount = 2;
  AddMethod(base, "Base.Make%o<Base>%o<Base>", "Make", IRDataType(string("Base")), 0);
  AddMethod(base, "Base.Size%d%o<Base>", "Size", IRDataType(DoubleType), 1);
  AddMethod(child, "Child.Make%o<Child>%o<Child>", "Make", IRDataType(string("Child")), 0);
  AddMethod(child, "Child.Size%i%o<Child>", "Size", IRDataType(IntegerType), 1);
  EnterClass(child);
  Head("Make", IRDataType(string("Child")));
  // Checked before the second head, so the error found at the end must come from `Size`.
  EXPECT_TRUE(recorder.errors.empty());
  Head("Size", IRDataType(IntegerType));
  // Integer for Double is refused: between scalar types the result must be the same, however
  // easily one converts to the other.
  EXPECT_EQ(std::vector<std::string>{"37@4"}, recorder.errors);
}

TEST_F(ClassHeadTest, InterfaceMethodsCheckTheirReturnType) {
  ClassDeclaration* shape = AddClass("Shape", nullptr);
  shape->SetInterfaceFlag(true);
  AddMethod(shape, "Shape.Area%d%o<Shape>", "Area", IRDataType(DoubleType), 0);
  ClassDeclaration* box = AddClass("Box", nullptr);
  // Box does not inherit from Shape, so the mismatch is found through the interface and has its
  // own number, 36 and not the 37 of an override.
  box->AddImplementedInterface(string("Shape"));
  AddMethod(box, "Box.Area%i%o<Box>", "Area", IRDataType(IntegerType), 0);
  EnterClass(box);
  Head("Area", IRDataType(IntegerType));
  EXPECT_EQ(std::vector<std::string>{"36@4"}, recorder.errors);
}

TEST_F(ClassHeadTest, HandlersNeedAnAncestorEventNotYetHandled) {
  ClassDeclaration* button = AddClass("Button", nullptr);
  FunctionDeclaration* action = FunctionDeclaration::New();
  // The event carries the plain name, while a method that handles it is declared with "#" in
  // front. The head compiler adds the "#" when it is told Handles, so the heads below are named
  // `Action`.
  action->SetName(string("Action"));
  action->SetBaseName(string("Action"));
  button->AddEvent(action);
  ClassDeclaration* child = AddClass("Child", button);
  ClassDeclaration* grandchild = AddClass("Grandchild", child);
  AddMethod(child, "Child.#Action%%o<Child>", "#Action", IRDataType(), 0);
  AddMethod(grandchild, "Grandchild.#Action%%o<Grandchild>", "#Action", IRDataType(), 0);

  EnterClass(child);
  Head("Action", IRDataType(), true);
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_TRUE(context->currentMethod);

  // From here on Child counts as handling the event. Grandchild has a matching method declared, so
  // the 39 that follows is due to the handler in its ancestor alone.
  child->AddHandledEvent(HandledEvent::New(string("Action"), string("Child.#Action%%o<Child>")));
  EnterClass(grandchild);
  Head("Action", IRDataType(), true);
  EXPECT_EQ(std::vector<std::string>{"39@4"}, recorder.errors);

  // The recorder gathers errors over the whole test, so it is emptied before the next case.
  recorder.errors.clear();
  EnterClass(button);  // a class cannot handle the event it declares
  Head("Action", IRDataType(), true);
  // Button has no "#Action" method either, so the lookup fails with 11 after the event check has
  // reported 39.
  EXPECT_EQ((std::vector<std::string>{"39@4", "11@4"}), recorder.errors);
}

// A parent chain that is still cyclic (its class not compiled yet) ends the walk: no hang.
TEST_F(ClassHeadTest, CyclicParentChainsEndTheWalks) {
  ClassDeclaration* a = AddClass("A", nullptr);
  ClassDeclaration* b = AddClass("B", a);
  a->SetParent(b);
  // C leads into the cycle without being part of it: the walk goes B, A, B, A. A guard that waits
  // only for the starting class to come round again would not end it.
  ClassDeclaration* c = AddClass("C", b);
  EnterClass(c);
  EXPECT_FALSE(CompareMethodReturnTypes(IRDataType(string("Other")), IRDataType(string("A"))));
  // The match is found before the chain repeats, so a cycle does not hide a real ancestor.
  EXPECT_TRUE(CompareMethodReturnTypes(IRDataType(string("B")), IRDataType(string("A"))));
  // Tick is declared by no class of the chain, so the walk for events has to run until its guard
  // ends it.
  ValidateMethodEventHandler(string("Tick"), SourceLocation(2));
  EXPECT_EQ(std::vector<std::string>{"39@2"}, recorder.errors);
}

TEST_F(ClassHeadTest, ReturnTypesAcceptTheSameTypeAndAncestorsOnly) {
  ClassDeclaration* animal = AddClass("Animal", nullptr);
  AddClass("Dog", animal);
  ClassDeclaration* pet = AddClass("Pet", nullptr);
  pet->SetInterfaceFlag(true);
  animal->AddImplementedInterface(string("Pet"));
  InitLexer("");
  // The first argument is the type the parent or interface asks for, the second the type the
  // method returns.
  EXPECT_TRUE(CompareMethodReturnTypes(IRDataType(IntegerType), IRDataType(IntegerType)));
  EXPECT_FALSE(CompareMethodReturnTypes(IRDataType(DoubleType), IRDataType(IntegerType)));
  // Class names compare without regard to case.
  EXPECT_TRUE(CompareMethodReturnTypes(IRDataType(string("animal")), IRDataType(string("Dog"))));
  EXPECT_FALSE(CompareMethodReturnTypes(IRDataType(string("Dog")), IRDataType(string("Animal"))));
  // Dog does not name Pet itself: the interface is reached through its parent Animal.
  EXPECT_TRUE(CompareMethodReturnTypes(IRDataType(string("Pet")), IRDataType(string("Dog"))));
  EXPECT_FALSE(CompareMethodReturnTypes(IRDataType(string("Animal")), IRDataType(string("Pet"))));
}
