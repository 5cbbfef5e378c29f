// Member declarations: method heads and their link names, parameters, defaults, constants, events,
// Declare lines, property lists, the single-declaration entries and property blocks.
#include "tests/miner/miner_fixture.h"

#include "compiler/frontend/lexer.h"

#include <stdint.h>

namespace {

// A class record for heads parsed with an owner; freed by the test.
struct Owner {
  // The class name matters to the tests: it turns up in link names, both as the "C." in front and
  // inside the code o<C> of the implicit self.
  explicit Owner(const char* name) : cls(ClassDeclaration::New()) {
    // This lock is held for the whole life of the Owner and given back in the destructor, so the
    // record stays valid for each head parsed with it in between.
    cls->Lock();
    cls->SetName(string(name));
  }
  ~Owner() { cls->Unlock(); }
  ClassDeclaration* cls;
};

// Frees a head the test received with no owner.
struct Held {
  explicit Held(FunctionDeclaration* m) : method(m) {
    // A null head is accepted here and in the destructor, so a parse that yields nothing reaches
    // the test's own null check instead of crashing in the helper.
    if (method) method->Lock();
  }
  ~Held() {
    if (method) method->Unlock();
  }
  FunctionDeclaration* method;
};

}  // namespace

// A link name is the name, %, the result code, %, then the parameter codes: F(s As String) As
// Integer gives F%i%s. With no codes on either side both % signs go, so Sub S() stays S. ByRef
// puts & before the code, an array puts A, and an object reads o<Class>. A class adds its name and
// a dot in front and the code of self before the other parameters. The marks = for Assigns, $ for
// Extends and # for an event handler stand directly before the method's own name.
TEST_F(MinerTest, LinkNamesOfMethodHeads) {
  struct Row {
    const char* owner;  // "" for none
    const char* text;
    const char* linkName;
    const char* baseName;
  } rows[] = {
      {"", "Sub S()", "S", "S"},
      {"", "Function G() As Boolean", "G%b%", "G"},
      {"", "Function F(s As String) As Integer", "F%i%s", "F"},
      {"", "Function L() As Integer()", "L%Ai%", "L"},
      {"C", "Sub Draw(x As Integer, ByRef y As Double)", "C.Draw%%o<C>i&d", "Draw"},
      {"C", "Function Area() As Double", "C.Area%d%o<C>", "Area"},
      {"C", "Sub Value(Assigns v As Integer)", "C.=Value%%o<C>i", "Value"},
      {"", "Function Twice(Extends x As Integer) As Integer", "$Twice%i%i", "Twice"},
      {"Btn", "Sub Action() Handles Event", "Btn.#Action%%o<Btn>", "#Action"},
      {"", "Sub F(ByRef a As Integer, b As String)", "F%%&is", "F"},
      {"", "Sub F(a(,) As Double)", "F%%Ad", "F"},
      {"", "Sub F(n = 5)", "F", "F"},
      {"", "Function Count() As Integer", "Count%i%", "Count"},
      {"", "Sub F(Extends x)", "$F", "F"},  // no code without "As", the designator all the same
      {"", "Sub F(c As Class, o As Object)", "F%%xo<Object>", "F"},
      {"", "Function Make() As Shape", "Make%o<Shape>%", "Make"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // A record is made even for the rows with an empty owner name; those rows then pass null to
    // the parser, so it plays no part in them.
    Owner owner(row.owner);
    // Declared after owner and so destroyed before it: the head is released while the class it was
    // parsed with is still locked.
    Held head(ExtractMethodDeclaration(string(row.text), row.owner[0] ? owner.cls : nullptr));
    // ASSERT leaves the whole test at the first null head, since the checks below would
    // dereference it. The EXPECTs let the remaining rows run.
    ASSERT_NE(head.method, nullptr);
    EXPECT_EQ(Text(head.method->GetName()), row.linkName);
    // The base name drops the owner, the codes and the marks = and $, but keeps the # of a
    // handler: Btn.#Action%%o<Btn> has the base name #Action.
    EXPECT_EQ(Text(head.method->GetBaseName()), row.baseName);
    EXPECT_EQ(head.method->GetDispatchMethod(), FunctionDeclaration::NormalDispatch);
  }
}

TEST_F(MinerTest, ClassHeadsTakeSelfAndHandlersAreRecorded) {
  Owner owner("Btn");
  Held head(ExtractMethodDeclaration(string("Sub Action() Handles Event"), owner.cls));
  // The source text lists no parameters; the one counted here is the self that an owner class adds
  // in front.
  ASSERT_EQ(head.method->CountParameters(), 1u);
  EXPECT_EQ(Text(head.method->GetParameter(0)->GetName()), "self");
  EXPECT_EQ(Text(head.method->GetParameter(0)->GetType().GetClass()), "Btn");
  ASSERT_EQ(owner.cls->CountHandledEvents(), 1u);
  // The event is recorded under its plain name, without the # mark, while the handler is recorded
  // under its full link name, the same string that the method itself carries.
  EXPECT_EQ(Text(owner.cls->GetHandledEvent(0)->GetEventName()), "Action");
  EXPECT_EQ(Text(owner.cls->GetHandledEvent(0)->GetHandlerName()), "Btn.#Action%%o<Btn>");

  // "Handles" not followed by "Event" handles nothing; without a class it is not looked at.
  Held other(ExtractMethodDeclaration(string("Sub Other() Handles Click"), owner.cls));
  EXPECT_EQ(Text(other.method->GetName()), "Btn.Other%%o<Btn>");
  // Still 1, from the first head: both heads were parsed with the same owner, and this one added
  // no entry.
  EXPECT_EQ(owner.cls->CountHandledEvents(), 1u);
}

TEST_F(MinerTest, ParameterTypesModifiersAndModes) {
  Held byRef(ExtractMethodDeclaration(string("Sub F(ByRef a As Integer, b As String)"), nullptr));
  ASSERT_EQ(byRef.method->CountParameters(), 2u);
  // For a reference the main type tells only that it is one; the type referred to is the element
  // type. The link name shows both, as &i.
  IRDataType a = byRef.method->GetParameter(0)->GetType();
  EXPECT_EQ(a.GetMainType(), ReferenceType);
  EXPECT_EQ(a.GetElementType(), IntegerType);
  EXPECT_EQ(byRef.method->GetParameter(1)->GetType().GetMainType(), StringType);  // ByRef ends with the parameter

  Held twoDims(ExtractMethodDeclaration(string("Sub F(a(,) As Double)"), nullptr));
  IRDataType array = twoDims.method->GetParameter(0)->GetType();
  EXPECT_EQ(array.GetMainType(), ArrayDataType);
  // The number of dimensions is one more than the commas, so (,) is 2. The link name carries only
  // A and the element code: Integer() and Integer(,) as results both give %Ai%.
  EXPECT_EQ(array.GetDimensions(), 2);
  EXPECT_EQ(array.GetElementType(), DoubleType);

  // ParamArray makes the array by itself: v is written without parentheses, yet it has one
  // dimension and the same code Ai that a written array of Integer has.
  Held paramArray(ExtractMethodDeclaration(string("Sub F(ParamArray v As Integer)"), nullptr));
  ParameterDeclaration* v = paramArray.method->GetParameter(0);
  EXPECT_EQ(v->GetType().GetMainType(), ArrayDataType);
  EXPECT_EQ(v->GetType().GetDimensions(), 1);
  EXPECT_EQ(v->GetType().GetElementType(), IntegerType);
  EXPECT_EQ(v->modifier, ParamArrayModifier);
  EXPECT_EQ(Text(paramArray.method->GetName()), "F%%Ai");

  // Optional with no "=" still gets a default, the zero of its type, and like ByRef the word
  // covers just the parameter it precedes.
  Held optional(ExtractMethodDeclaration(string("Sub F(Optional n As Integer, m As Integer)"), nullptr));
  EXPECT_EQ(optional.method->GetParameter(0)->GetMode(), ParameterDeclaration::OptionalParameter);
  EXPECT_EQ(optional.method->GetParameter(0)->GetDefaultValue().GetSInt32(), 0);
  EXPECT_EQ(optional.method->GetParameter(1)->GetMode(), ParameterDeclaration::NormalParameter);

  Held untyped(ExtractMethodDeclaration(string("Sub F(n = 5)"), nullptr));
  ParameterDeclaration* n = untyped.method->GetParameter(0);
  // Without "As" there is no type to fit the 5 to, so the value is dropped and the parameter stays
  // required. It adds no code either, which is why the link name of this head is plain F.
  EXPECT_TRUE(n->GetType().Null());
  EXPECT_EQ(n->GetMode(), ParameterDeclaration::NormalParameter);

  Held selector(ExtractMethodDeclaration(string("Sub F(__Selector As Integer = 0)"), nullptr));
  // Not the OptionalParameter mode that another Integer with a value gets, such as n As Integer =
  // -7. Property accessors take a parameter of this name too.
  EXPECT_EQ(selector.method->GetParameter(0)->GetMode(), ParameterDeclaration::FixedDefaultParameter);

  Held assigns(ExtractMethodDeclaration(string("Sub F(i As Integer, Assigns v As String)"), nullptr));
  EXPECT_EQ(assigns.method->GetParameter(0)->modifier, NoModifier);
  EXPECT_EQ(assigns.method->GetParameter(1)->modifier, AssignsModifier);
  // The = goes in front of the name although Assigns stands on the last parameter; the codes keep
  // the order of the list, i and then s.
  EXPECT_EQ(Text(assigns.method->GetName()), "=F%%is");

  // The parentheses of a result follow its type, where those of a parameter follow its name; both
  // end up as the same kind of array type.
  Held result(ExtractMethodDeclaration(string("Function F() As Integer(,)"), nullptr));
  EXPECT_EQ(result.method->GetType().GetMainType(), ArrayDataType);
  EXPECT_EQ(result.method->GetType().GetDimensions(), 2);
  EXPECT_EQ(result.method->GetType().GetElementType(), IntegerType);
  EXPECT_EQ(Text(result.method->GetName()), "F%Ai%");
}

TEST_F(MinerTest, DefaultValuesByParameterType) {
  // A real given for an Integer is cut toward zero, so -2.9 becomes -2 and not -3. A Boolean takes
  // True or False but not -1, a Color takes a &c literal but not 5, and an object takes Nil but
  // not 0. Negating &H80000000 in 32 bits gives the same bits again, which is INT32_MIN.
  struct Row {
    const char* text;
    // False where the value does not fit the type: the value is ignored and the parameter stays
    // required, but the head still parses.
    bool recorded;
    int32_t integer;  // Integer, Boolean, Color
    double real;      // Single, Double
  } rows[] = {
      {"Sub F(n As Integer = -7)", true, -7, 0},
      {"Sub F(n As Integer = 2.9)", true, 2, 0},
      {"Sub F(n As Integer = -2.9)", true, -2, 0},
      {"Sub F(n As Integer = 1e20)", true, INT32_MAX, 0},  // saturated, not an undefined cast
      {"Sub F(n As Integer = -1e20)", true, INT32_MIN, 0},
      {"Sub F(n As Integer = -&H80000000)", true, INT32_MIN, 0},  // the negation wraps
      {"Sub F(n As Integer = True)", false, 0, 0},
      {"Sub F(b As Boolean = True)", true, 1, 0},
      {"Sub F(b As Boolean = False)", true, 0, 0},
      {"Sub F(b As Boolean = -1)", false, 0, 0},
      {"Sub F(c As Color = &cFF8000)", true, 0xFF8000, 0},
      {"Sub F(c As Color = 5)", false, 0, 0},
      {"Sub F(d As Double = -1.5)", true, 0, -1.5},
      {"Sub F(d As Double = 3)", true, 0, 3.0},
      {"Sub F(o As Shape = Nil)", true, 0, 0},
      {"Sub F(o As Object = 0)", false, 0, 0},
      {"Sub F(s As String = 5)", false, 0, 0},
      {"Sub F(a() As Integer = 5)", false, 0, 0},  // arrays take no default
      {"Sub F(ByRef n As Integer = 5)", false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Held head(ExtractMethodDeclaration(string(row.text), nullptr));
    // Holds for the rejected values as well: a default that is not taken must not cost the
    // parameter or add another one.
    ASSERT_EQ(head.method->CountParameters(), 1u);
    ParameterDeclaration* p = head.method->GetParameter(0);
    EXPECT_EQ(p->GetMode(), row.recorded ? ParameterDeclaration::OptionalParameter : ParameterDeclaration::NormalParameter);
    // A required parameter has no default to compare, so the number columns of such rows mean
    // nothing.
    if (!row.recorded) continue;
    // Double rows are compared exactly, which works because -1.5 and 3.0 have exact binary forms.
    // The other recorded rows are read as 32-bit integers, including the Nil default, which reads
    // as 0.
    if (p->GetType().GetMainType() == DoubleType)
      EXPECT_EQ(p->GetDefaultValue().GetDouble(), row.real);
    else
      EXPECT_EQ(p->GetDefaultValue().GetSInt32(), row.integer);
  }

  // Kept out of the table because a Single is read back through its own accessor; -2.5 is exact as
  // a float too.
  Held single(ExtractMethodDeclaration(string("Sub F(x As Single = -2.5)"), nullptr));
  EXPECT_EQ(single.method->GetParameter(0)->GetDefaultValue().GetSingle(), -2.5f);
  // The comma lies inside the quotes, so it must not end the parameter, and the recorded text
  // comes without the quotes.
  Held text(ExtractMethodDeclaration(string("Sub F(s As String = \"a,b\")"), nullptr));
  EXPECT_EQ(Text(text.method->GetParameter(0)->GetDefaultValue().text), "a,b");
}

// The built-in rows of Join and Split write "=" with no value: the list goes on to its ")" and the
// result type after it is kept; the delimiter is a required parameter.
TEST_F(MinerTest, JoinAndSplitRowsKeepTheirResultTypes) {
  struct Row {
    const char* text;
    const char* linkName;
    SimpleDataType result;
  } rows[] = {
      {"Function Join(fields() As String, delimiter As String=) As String", "Join%s%Ass", StringType},
      {"Function Join(Extends fields() As string, delimiter As String=) As String", "$Join%s%Ass", StringType},
      {"Function Split(source As String, delimiter As String=) As String()", "Split%As%ss", ArrayDataType},
      {"Function Split(Extends source As String, delimiter As String=) As String()", "$Split%As%ss", ArrayDataType},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Held head(ExtractMethodDeclaration(string(row.text), nullptr));
    ASSERT_NE(head.method, nullptr);
    // The Extends rows differ from the plain ones just by the leading $, and "As string" in lower
    // case gives the same code s. In Split%As%ss the result is an array of String and both
    // parameters are String.
    EXPECT_EQ(Text(head.method->GetName()), row.linkName);
    EXPECT_EQ(head.method->GetType().GetMainType(), row.result);
    ASSERT_EQ(head.method->CountParameters(), 2u);
    EXPECT_EQ(Text(head.method->GetParameter(1)->GetName()), "delimiter");
    EXPECT_EQ(head.method->GetParameter(1)->GetMode(), ParameterDeclaration::NormalParameter);
  }
  // "=" before "," and before the line end leave them for the list too.
  Held comma(ExtractMethodDeclaration(string("Sub F(a As Integer =, b As Double)"), nullptr));
  // The d shows that b was still read after the empty "=": had the comma been swallowed as the
  // value, its code would be missing or wrong.
  EXPECT_EQ(Text(comma.method->GetName()), "F%%id");
  EXPECT_EQ(comma.method->GetParameter(0)->GetMode(), ParameterDeclaration::NormalParameter);
  // A lone "-" is no value, and the ")" behind it must still close the list. The "As Integer" that
  // follows is then read as a result type even though the head says Sub, which puts the i between
  // the two % signs.
  Held minus(ExtractMethodDeclaration(string("Sub F(a As Integer = -) As Integer"), nullptr));
  EXPECT_EQ(Text(minus.method->GetName()), "F%i%i");
}

TEST_F(MinerTest, SingleDeclarationEntries) {
  Held count(ExtractMethodDeclaration(string("Function Count() As Integer"), nullptr));
  ASSERT_NE(count.method, nullptr);
  EXPECT_EQ(Text(count.method->GetName()), "Count%i%");
  // Public is what a head without a scope word gets.
  EXPECT_EQ(count.method->GetScope(), ScopedDeclaration::PublicScope);
  EXPECT_EQ(count.method->CountParameters(), 0u);

  Held x(ExtractMethodDeclaration(string("Private Sub X()"), nullptr));
  ASSERT_NE(x.method, nullptr);
  EXPECT_EQ(Text(x.method->GetName()), "X");
  EXPECT_EQ(x.method->GetScope(), ScopedDeclaration::PrivateScope);

  Held prot(ExtractMethodDeclaration(string("Protected Function P() As Double"), nullptr));
  EXPECT_EQ(prot.method->GetScope(), ScopedDeclaration::ProtectedScope);
  Held pub(ExtractMethodDeclaration(string("Public Sub Q(a As Integer)"), nullptr));
  EXPECT_EQ(Text(pub.method->GetName()), "Q%%i");

  EXPECT_EQ(ExtractMethodDeclaration(string("Dim y As Integer"), nullptr), nullptr);
  EXPECT_EQ(ExtractMethodDeclaration(string(""), nullptr), nullptr);
  // A scope word alone does not make a method: what follows it must be a Sub or Function head,
  // otherwise the result is null.
  EXPECT_EQ(ExtractMethodDeclaration(string("Private Dim y As Integer"), nullptr), nullptr);

  // The word Dim and a scope word may both be left out. From "Width, Height As Integer" just the
  // first name comes back, with the type of the As that ends the list.
  struct Row {
    const char* text;
    const char* name;  // null: no property
    ScopedDeclaration::Scope scope;
    SimpleDataType type;
  } rows[] = {
      {"Protected Width As Integer", "Width", ScopedDeclaration::ProtectedScope, IntegerType},
      {"Width, Height As Integer", "Width", ScopedDeclaration::PublicScope, IntegerType},
      {"Private Title As String", "Title", ScopedDeclaration::PrivateScope, StringType},
      {"Dim Ratio As Double", "Ratio", ScopedDeclaration::PublicScope, DoubleType},
      {"Public Items() As Integer", "Items", ScopedDeclaration::PublicScope, ArrayDataType},
      {"Sub F()", nullptr, ScopedDeclaration::PublicScope, NullType},
      {"Width", nullptr, ScopedDeclaration::PublicScope, NullType},  // no "As": nothing
      {"", nullptr, ScopedDeclaration::PublicScope, NullType},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    PropertyDeclaration* p = ExtractPropertyDeclaration(string(row.text));
    if (!row.name) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    // The result comes without an owner, so this Lock and the Unlock below free it. The checks
    // between them are EXPECTs, which go on after a failure, so the Unlock is reached.
    p->Lock();
    EXPECT_EQ(Text(p->GetName()), row.name);
    EXPECT_EQ(Text(p->linkName), row.name);  // no qualification, no layout
    EXPECT_EQ(p->GetScope(), row.scope);
    EXPECT_EQ(p->GetType().GetMainType(), row.type);
    EXPECT_EQ(p->slot, -1);
    p->Unlock();
  }
}

TEST_F(MinerTest, SingleEntriesLeaveTheLexerOnNothing) {
  // The list is never closed, so the text runs out in the middle of it. The string passed is a
  // temporary that ends with this statement, and the next token must not come from anything left
  // of it.
  Held head(ExtractMethodDeclaration(string("Sub F(a As Integer"), nullptr));
  EXPECT_EQ(GetToken(), kEndOfText);
}

TEST_F(MinerTest, ConstantsRecordOneValueToken) {
  // Not turns a Boolean round but leaves a number alone, so Not 5 records 5. The value stops after
  // one token, so 5 + 3 records 5 as well. A constant with no value, or with a name such as Foo
  // for its value, is still recorded, with the null type.
  struct Row {
    const char* text;
    const char* name;
    SimpleDataType type;
    int32_t integer;
    double real;
  } rows[] = {
      {"Const K = -5\n", "K", IntegerType, -5, 0},
      {"Const D = -1.5\n", "D", DoubleType, 0, -1.5},
      {"Const B = Not True\n", "B", BooleanType, 0, 0},
      {"Const T = True\n", "T", BooleanType, 1, 0},
      {"Const F = Not False\n", "F", BooleanType, 1, 0},
      {"Const N = Nil\n", "N", ObjectType, 0, 0},
      {"Const E = Not 5\n", "E", IntegerType, 5, 0},
      {"Const W\n", "W", NullType, 0, 0},
      {"Const S = 5 + 3\n", "S", IntegerType, 5, 0},
      {"Const C = &c00FF00\n", "C", ColorType, 0x00FF00, 0},
      {"Const M = -&c00FF00\n", "M", ColorType, 0x00FF00, 0},  // "-" has no effect on a color
      {"Const X = Foo\n", "X", NullType, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ModuleDeclaration* module = Scan(row.text);
    ASSERT_EQ(module->CountConstants(), 1u);
    ConstantDeclaration* c = module->GetConstant(0);
    EXPECT_EQ(Text(c->GetName()), row.name);
    EXPECT_EQ(c->GetType().GetMainType(), row.type);
    if (row.type == DoubleType)
      EXPECT_EQ(c->GetValue().GetDouble(), row.real);
    else
      EXPECT_EQ(c->GetValue().GetSInt32(), row.integer);
    // What is left on the line after the value token, such as "+ 3", must be skipped and not be
    // read as a property.
    EXPECT_EQ(module->CountProperties(), 0u);
    // Each Scan puts a new module into root, so the current one is freed here first. Clearing the
    // pointer keeps TearDown from freeing it again; c belongs to the module and must not be used
    // after this.
    root->Lock();
    root->Unlock();
    root = nullptr;
  }
  ModuleDeclaration* text = Scan("Const S = \"abc\"\n");
  EXPECT_EQ(text->GetConstant(0)->GetType().GetMainType(), StringType);
  EXPECT_EQ(Text(text->GetConstant(0)->GetValue().text), "abc");
}

TEST_F(MinerTest, PropertyListsShareTheirAs) {
  ModuleDeclaration* module = Scan(
      "Dim a(5), b As String\n"
      "Dim c, d As Integer, e As Double\n"
      "Dim g(2, 3) As Integer\n"
      "Dim pending\n");
  // Seven names are written but six are recorded: the text ends before an "As" gives pending a
  // type, so it is dropped.
  ASSERT_EQ(module->CountProperties(), 6u);
  const char* names[] = {"a", "b", "c", "d", "e", "g"};
  for (unsigned int i = 0; i < 6; ++i) EXPECT_EQ(Text(module->GetProperty(i)->GetName()), names[i]);
  // The bound in a(5) makes a one-dimensional array, and the element type comes from the As behind
  // b, while b itself stays a plain String.
  IRDataType a = module->GetProperty(0)->GetType();
  EXPECT_EQ(a.GetMainType(), ArrayDataType);
  EXPECT_EQ(a.GetDimensions(), 1);
  EXPECT_EQ(a.GetElementType(), StringType);
  EXPECT_EQ(module->GetProperty(1)->GetType().GetMainType(), StringType);
  // Index 3 is d and index 4 is e: an As settles the names waiting before it, so d keeps Integer
  // and e takes the Double that follows.
  EXPECT_EQ(module->GetProperty(3)->GetType().GetMainType(), IntegerType);
  EXPECT_EQ(module->GetProperty(4)->GetType().GetMainType(), DoubleType);
  // The comma in g(2, 3) separates bounds, so it adds a dimension and does not start another name.
  EXPECT_EQ(module->GetProperty(5)->GetType().GetDimensions(), 2);
  EXPECT_EQ(Text(module->GetProperty(0)->linkName), "a");  // top level: the plain name
}

// As New names the class made: the variable is of that class, and the constructor's arguments
// (one of them a call) neither add dimensions nor end the list.
TEST_F(MinerTest, PropertyAsNewHasTheClassType) {
  ModuleDeclaration* module = Scan(
      "Class Foo\n"
      "End Class\n"
      "Dim o, p As New Foo(1, F(2)), n As Integer\n");
  // The names are o, p and n. The arguments hold a comma and a nested pair of parentheses, so the
  // list may go on only after the ")" that matches the one behind Foo.
  ASSERT_EQ(module->CountProperties(), 3u);
  for (unsigned int i = 0; i < 2; ++i) {
    IRDataType t = module->GetProperty(i)->GetType();
    EXPECT_EQ(t.GetMainType(), ObjectType);
    EXPECT_EQ(Text(t.GetClass()), "Foo");
  }
  EXPECT_EQ(module->GetProperty(2)->GetType().GetMainType(), IntegerType);
}

TEST_F(MinerTest, EventsOfAClass) {
  ModuleDeclaration* module = Scan(
      "Class C\n"
      "  New Event Changed(v As Integer) As Boolean\n"
      "  New Event Closed\n"
      "End Class\n");
  ClassDeclaration* c = Class(module, "C");
  ASSERT_EQ(c->CountEvents(), 2u);
  FunctionDeclaration* changed = c->GetEvent(0);
  // Unlike a method's link name, an event's has no class in front, no code for the implicit first
  // parameter and no result code, although Changed returns a Boolean.
  EXPECT_EQ(Text(changed->GetName()), "Changed%%i");
  EXPECT_EQ(Text(changed->GetBaseName()), "Changed");
  ASSERT_EQ(changed->CountParameters(), 2u);
  // The implicit parameter of an event is called me, where a method's is called self; both have
  // the class as their type.
  EXPECT_EQ(Text(changed->GetParameter(0)->GetName()), "me");
  EXPECT_EQ(Text(changed->GetParameter(0)->GetType().GetClass()), "C");
  EXPECT_EQ(Text(changed->GetParameter(1)->GetName()), "v");
  EXPECT_EQ(changed->GetType().GetMainType(), BooleanType);
  EXPECT_EQ(changed->GetDispatchMethod(), FunctionDeclaration::EventDispatch);
  EXPECT_EQ(changed->GetScope(), ScopedDeclaration::PrivateScope);
  EXPECT_EQ(Text(c->GetEvent(1)->GetName()), "Closed");
  // The ID equals the event's index in the class: Closed is declared second and gets 1.
  EXPECT_EQ(c->GetEvent(1)->GetDispatchID(), 1);
  // The lookup ignores case and takes the plain event name, not the link name Changed%%i.
  EXPECT_EQ(c->LookupEvent(string("changed")), changed);
  // The text declares no method; the scan itself adds __Lookup to the class, so method counts for
  // a class include it.
  EXPECT_EQ(MethodNames(c), "C.__Lookup");  // events are no methods
}

TEST_F(MinerTest, DeclareLines) {
  ModuleDeclaration* module = Scan(
      "Sub F()\n"
      "  Declare Function Beep Lib \"snd\" (n As Short) As Ptr\n"
      "  Declare Sub Tone Lib SoundLib (p As CString, ByRef q As Short, r() As Ptr)\n"
      "End Sub\n"
      "Class C\n"
      "  Declare Sub Ping Lib \"net\" Alias \"net_ping\" ()\n"
      "  Declare Function Name Lib \"net\" () As CString\n"
      "  Declare Function Size Lib \"net\" () As Short\n"
      "  Declare Fishy\n"
      "End Class\n");
  FunctionDeclaration* f = Method(module, "F");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->CountMethods(), 2u);
  FunctionDeclaration* beep = f->GetMethod(0);
  // A Declare inside a method body has this fixed base name, with its own name as the link name.
  // One in a class keeps its own name as the base name.
  EXPECT_EQ(Text(beep->GetBaseName()), "% declare");
  EXPECT_EQ(Text(beep->GetName()), "Beep");
  // A local Declare keeps the quotes, which tell a library given as text from one given by a
  // constant such as SoundLib. The class Declares below record net without them.
  EXPECT_EQ(Text(beep->GetSourceLibrary()), "\"snd\"");
  ASSERT_EQ(beep->CountParameters(), 1u);
  EXPECT_EQ(beep->GetParameter(0)->GetType().GetMainType(), ShortType);
  EXPECT_EQ(beep->GetType().GetMainType(), PtrType);
  EXPECT_TRUE(beep->External());
  EXPECT_EQ(Text(f->GetMethod(1)->GetSourceLibrary()), "SoundLib");  // a constant's name as written
  FunctionDeclaration* tone = f->GetMethod(1);
  ASSERT_EQ(tone->CountParameters(), 3u);
  EXPECT_EQ(tone->GetParameter(0)->GetType().GetMainType(), CStringType);
  EXPECT_EQ(tone->GetParameter(1)->GetType().GetMainType(), ReferenceType);  // kept
  EXPECT_EQ(tone->GetParameter(2)->GetType().GetMainType(), ArrayDataType);
  EXPECT_EQ(Text(tone->GetName()), "Tone");  // the list's codes are dropped
  EXPECT_EQ(module->CountMethods(), 1u);  // a local Declare is no module method

  ClassDeclaration* c = Class(module, "C");
  // Three complete Declares, the unfinished one, which also leaves a record, and the added
  // __Lookup.
  ASSERT_EQ(c->CountMethods(), 5u);
  FunctionDeclaration* ping = c->GetMethod(0);
  // Alias supplies the link name, while the base name stays the one that the source text calls it
  // by.
  EXPECT_EQ(Text(ping->GetName()), "net_ping");
  EXPECT_EQ(Text(ping->GetBaseName()), "Ping");
  EXPECT_EQ(Text(ping->GetSourceLibrary()), "net");
  // A Declare in a class gets self like any other method there, although its list is empty.
  ASSERT_EQ(ping->CountParameters(), 1u);
  EXPECT_EQ(Text(ping->GetParameter(0)->GetName()), "self");
  EXPECT_EQ(ping->GetDispatchMethod(), FunctionDeclaration::NormalDispatch);
  FunctionDeclaration* name = c->GetMethod(1);
  // As a parameter type CString maps to CStringType, as in Tone above; as a result it is taken for
  // a class of that name.
  EXPECT_EQ(name->GetType().GetMainType(), ObjectType);  // only Ptr and Short map for results
  EXPECT_EQ(Text(name->GetType().GetClass()), "CString");
  EXPECT_EQ(c->GetMethod(2)->GetType().GetMainType(), ShortType);
  FunctionDeclaration* fishy = c->GetMethod(3);  // not followed by Sub or Function
  EXPECT_EQ(Text(fishy->GetName()), "");
  EXPECT_FALSE(fishy->External());
  // Last in the list: __Lookup comes after the members that the text declares.
  EXPECT_EQ(Text(c->GetMethod(4)->GetName()), "C.__Lookup");
}

TEST_F(MinerTest, DeclareInAModuleKeepsItsName) {
  ModuleDeclaration* module = Scan(
      "Declare Sub Top Lib \"x\" ()\n"  // top level: skipped with its line
      "Module M\n"
      "  Private Declare Function Get Lib \"lib\" (a As Integer) As Integer\n"
      "End Module\n");
  EXPECT_EQ(module->CountMethods(), 0u);
  ModuleDeclaration* m = module->GetModule(0);
  ASSERT_EQ(m->CountMethods(), 1u);
  // Get is also the word that opens a property accessor, but here it is just the name. It has
  // neither a module prefix nor type codes, though the Declare has a parameter and a result.
  EXPECT_EQ(Text(m->GetMethod(0)->GetName()), "Get");
  EXPECT_EQ(Text(m->GetMethod(0)->GetBaseName()), "Get");
  EXPECT_EQ(Text(m->GetMethod(0)->GetSourceLibrary()), "lib");
  EXPECT_EQ(m->GetMethod(0)->GetScope(), ScopedDeclaration::PrivateScope);
}

TEST_F(MinerTest, PropertyBlockWithAccessors) {
  ClassDeclaration* c = ClassDeclaration::New();
  c->Lock();
  c->SetName(string("C"));
  // The block parser reads from the lexer and takes no text, so the lexer is set up first. The
  // text starts at the property's name, with the word Property already behind it.
  PointLexerAt(
      "p As Integer\n"
      "  Get\n"
      "    If True Then\n"
      "    End If\n"
      "    Return 1\n"
      "  End Get\n"
      "  Set\n"
      "  End Set\n"
      "End Property\n");
  bool flag = false;
  // The If block inside Get has an End of its own. It must not close the accessor, or the Set that
  // follows would not be found.
  PropertyDeclaration* p = ParsePropertyBlockDeclaration(flag, c);
  p->Lock();
  EXPECT_FALSE(flag);  // the end of the text ends the block
  EXPECT_TRUE(p->computed);
  EXPECT_EQ(Text(p->GetName()), "p");
  EXPECT_EQ(p->GetType().GetMainType(), IntegerType);
  // Read as result i, self as o<C>, and i for __Selector. The setter has no result and a second i
  // for the value, so an Integer property gives %%o<C>ii.
  EXPECT_EQ(Text(p->getterName), "C.p.Get%i%o<C>i");
  EXPECT_EQ(Text(p->setterName), "C.p.Set%%o<C>ii");
  ASSERT_EQ(c->CountMethods(), 2u);
  FunctionDeclaration* getter = c->GetMethod(0);
  EXPECT_EQ(Text(getter->GetBaseName()), "p.Get");
  EXPECT_EQ(getter->GetType().GetMainType(), IntegerType);
  // Private although the block has no scope word.
  EXPECT_EQ(getter->GetScope(), ScopedDeclaration::PrivateScope);
  EXPECT_EQ(getter->GetDispatchMethod(), FunctionDeclaration::NormalDispatch);
  ASSERT_EQ(getter->CountParameters(), 2u);
  EXPECT_EQ(Text(getter->GetParameter(0)->GetName()), "self");
  EXPECT_EQ(Text(getter->GetParameter(1)->GetName()), "__Selector");
  FunctionDeclaration* setter = c->GetMethod(1);
  EXPECT_EQ(Text(setter->GetBaseName()), "p.Set");
  EXPECT_TRUE(setter->GetType().Null());
  ASSERT_EQ(setter->CountParameters(), 3u);
  EXPECT_EQ(Text(setter->GetParameter(2)->GetName()), "value");
  // The value parameter takes its type from the property, as the getter's result does.
  EXPECT_EQ(setter->GetParameter(2)->GetType().GetMainType(), IntegerType);
  p->Unlock();

  // An End of another block kind inside sets the flag and returns.
  PointLexerAt("q As Double\n  Get\n  End Get\nEnd Class\n");
  // Cleared again so that a true value can come only from the second block.
  flag = false;
  PropertyDeclaration* q = ParsePropertyBlockDeclaration(flag, c);
  q->Lock();
  EXPECT_TRUE(flag);
  // The d is the property's Double; the trailing i stays, because __Selector is an Integer
  // whatever the property's type.
  EXPECT_EQ(Text(q->getterName), "C.q.Get%d%o<C>i");
  // With no Set in the block the setter name stays empty, which marks that there is no setter to
  // call.
  EXPECT_EQ(Text(q->setterName), "");
  q->Unlock();
  // The class was handed to both parses and holds their accessors, so it is released after the
  // last check on either property.
  c->Unlock();
}
