// The class record retriever: the record's arguments, offsets and slot writes, and the cached path.
#include "tests/classes/classes_fixture.h"

#include "compiler/statements/Classes.h"

namespace {

// Base supplies what Box must inherit: a field, an event, a destructor and Area, which is the only
// implementation of Shape's method. Box adds two fields, one of them an array, three methods, one
// with an Assigns parameter, and a handler for Base's event.
const char kShapes[] =
    "Interface Shape\n"
    "Function Area() As Double\n"
    "End Interface\n"
    "Class Base\n"
    "Dim name As String\n"
    "New Event Changed()\n"
    "Sub Destructor()\n"
    "End Sub\n"
    "Function Area() As Double\n"
    "Return 1.0\n"
    "End Function\n"
    "End Class\n"
    "Class Box\n"
    "Inherits Base\n"
    "Implements Shape\n"
    "Dim count As Integer\n"
    "Dim items(3) As Integer\n"
    "Sub Foo(x As Integer)\n"
    "End Sub\n"
    "Function Bar() As String\n"
    "End Function\n"
    "Sub Baz(Assigns v As Integer)\n"
    "End Sub\n"
    "Sub Changed() Handles Event\n"
    "End Sub\n"
    "End Class\n";

// An extra of 0 gives the function word and 4 the name word: dispatch ID 2 gives offsets 16 and
// 20.
std::string Slot(FunctionDeclaration* method, int extra) { return std::to_string(method->GetDispatchID() * 8 + extra); }

// Takes the first entry without a null check, so the name must exist in the class or be inherited
// by it.
FunctionDeclaration* Method(ClassDeclaration* cls, const char* base) {
  return (*cls->LookupMethodsByBase(string(base), AllMethods))[0];
}

}  // namespace

TEST_F(ClassesTest, InterfaceRetrieverMakesAFlaggedRecordAndStops) {
  ASSERT_EQ(0, Compile("Interface I\nSub A()\nFunction B() As Integer\nEnd Interface\n"));
  EXPECT_TRUE(delegate.errors.empty());
  std::vector<std::string> lines = Lines(Anonymous(Function("I.__Lookup")));
  // Skips the lines in front of the cache test, so that the rest can be compared as a whole.
  size_t first = 0;
  while (first < lines.size() && lines[first].compare(0, 5, "IfNEi") != 0) ++first;
  ASSERT_LT(first, lines.size());
  std::vector<std::string> body(lines.begin() + first, lines.end());
  std::vector<std::string> expected = {
      "IfNEi g_I.__ctbl, 0, L",
      "PutP 0",  // no superclass
      "PutP 2",  // the two method slots
      "PutP 0",  // interfaces
      "PutP 0",  // events
      "PutP " + std::to_string(Class("I")->normalMethodCount),
      "PutP 0",  // properties
      "Intrn RuntimeNewClass, -, g_I.__ctbl",
      "IfEQi g_I.__ctbl, 0, L",  // refused: the record is not filled
      "PokeS \"I\", 4, g_I.__ctbl",
      "Lock \"I\"",
      "PokeI 1, 16, g_I.__ctbl",
      "Label L",
      "Rval g_I.__ctbl",
      "Retrn",
  };
  // A full comparison and not InOrder: an extra instruction must fail too, because an interface's
  // record ends after its name and the flag at 16. That flag is 1 here and 0 for a class.
  EXPECT_EQ(expected, body);
}

TEST_F(ClassesTest, SecondCallsSkipToTheCachedRecord) {
  ASSERT_EQ(0, Compile("Class C\nEnd Class\n"));
  // Normalized keeps the label numbers, which are needed here to show that the jump and the label
  // belong together.
  std::vector<std::string> lines = Lines(Normalized(Function("C.__Lookup")));
  std::string test;
  for (const std::string& l : lines) {
    if (l.compare(0, 5, "IfNEi") == 0) test = l;
  }
  ASSERT_FALSE(test.empty());
  // The label is the last word of the jump, whatever stands after the final space.
  std::string target = test.substr(test.rfind(' ') + 1);
  // Needed before the index arithmetic below: size_t would wrap round on a shorter list.
  ASSERT_GE(lines.size(), 3u);
  // The skip lands on the label right before the result: nothing else runs on later calls.
  EXPECT_EQ("Label " + target, lines[lines.size() - 3]);
  EXPECT_EQ("Rval g_C.__ctbl", lines[lines.size() - 2]);
  EXPECT_EQ(test, "IfNEi g_C.__ctbl, 0, " + target);
  // A class without parent, __Init, destructor or __Exit: superclass 0 and no function address.
  std::string dump = Anonymous(Function("C.__Lookup"));
  // An object without fields is 24 bytes, the header alone, and that is the size stored at 12.
  EXPECT_TRUE(InOrder(dump, {"PutP 0", "Intrn RuntimeNewClass, -, g_C.__ctbl", "PokeI 0, 16, g_C.__ctbl",
                             "PokeI 24, 12, g_C.__ctbl", "PeekI g_C.__ctbl, 36, T", "PeekI g_C.__ctbl, 60, T"}));
  EXPECT_EQ(std::string::npos, dump.find("&Func"));
  EXPECT_EQ(std::string::npos, dump.find(", 44, "));  // no events of its own, none handled
}

TEST_F(ClassesTest, SubclassRetrieverWritesItsRecord) {
  ASSERT_EQ(0, Compile(kShapes));
  // The streamed part is evaluated only when the check fails, so errors[0] is not read from an
  // empty list.
  EXPECT_TRUE(delegate.errors.empty()) << delegate.errors[0];
  ClassDeclaration* box = Class("Box");
  std::string dump = Anonymous(Function("Box.__Lookup"));
  // The arguments go in the order superclass, method slots, interfaces, events, methods,
  // properties. The parent's retriever has to run first, as its result is the first argument. The
  // property count includes the inherited one, so 3 and not 2.
  EXPECT_TRUE(InOrder(dump, {
                                "IfNEi g_Box.__ctbl, 0, L",
                                "Call \"Base.__Lookup\", -, T",  // the parent's record first
                                "PutP T",
                                "PutP " + std::to_string(box->vtableSlotCount),
                                "PutP 1",  // Shape
                                "PutP " + std::to_string(box->GetEventTableSlotCount()),
                                "PutP " + std::to_string(box->normalMethodCount),
                                "PutP 3",  // name, count, items
                                "Intrn RuntimeNewClass, -, g_Box.__ctbl",
                                "PokeS \"Box\", 4, g_Box.__ctbl",
                                "Lock \"Box\"",
                                "PokeI 0, 16, g_Box.__ctbl",
                                "PokeI 36, 12, g_Box.__ctbl",  // three 4-byte fields + 24
                                "&Func \"Box.__Init\", -, T",
                                "PokeI T, 20, g_Box.__ctbl",
                                "&Func \"Box.__Exit\", -, T",  // the items array is counted
                                "PokeI T, 28, g_Box.__ctbl",
                                "PeekI g_Box.__ctbl, 36, T",
                            }));
  // Base's destructor is inherited, not overridden: Box's record leaves it to Base's.
  EXPECT_EQ(std::string::npos, dump.find(", 24, g_Box.__ctbl"));

  FunctionDeclaration* foo = Method(box, "Foo");
  FunctionDeclaration* bar = Method(box, "Bar");
  FunctionDeclaration* baz = Method(box, "Baz");
  // Box does not declare Area, so this is Base's declaration, with the slot it also has in Box's
  // table.
  FunctionDeclaration* area = Method(box, "Area");
  // The address goes in the first word of the slot and the name in the second, which is then
  // locked. The stored name is the link name without its class prefix.
  EXPECT_TRUE(InOrder(dump, {"&Func \"" + std::string(foo->GetName()) + "\", -, T", "PokeI T, " + Slot(foo, 0) + ", T",
                             "PokeS \"Foo%%o<Box>i\", " + Slot(foo, 4) + ", T", "Lock \"Foo%%o<Box>i\""}));
  EXPECT_TRUE(Has(dump, "PokeS \"Bar%s%o<Box>\", " + Slot(bar, 4) + ", T"));
  // The Assigns parameter puts an equals sign in front of the name, so the method cannot be
  // confused with an ordinary Baz that takes an Integer.
  EXPECT_TRUE(Has(dump, "PokeS \"=Baz%%o<Box>i\", " + Slot(baz, 4) + ", T"));
  // The inherited method is written again with the ancestor's function and name.
  EXPECT_TRUE(InOrder(dump, {"&Func \"Base.Area%d%o<Base>\", -, T", "PokeI T, " + Slot(area, 0) + ", T",
                             "PokeS \"Area%d%o<Base>\", " + Slot(area, 4) + ", T"}));

  // The handled event: Base's slot 0 gets the handler; Box declares no event of its own.
  EXPECT_TRUE(InOrder(dump, {"PeekI g_Box.__ctbl, 44, T", "&Func \"Box.#Changed%%o<Box>\", -, T", "PokeI T, 0, T",
                             "PeekI g_Box.__ctbl, 60, T"}));
  EXPECT_EQ(std::string::npos, dump.find("PokeS \"Changed\""));
  // Own properties at 16 x slot; Base's name (slot 0) was copied with Base's table.
  EXPECT_TRUE(InOrder(dump, {"PeekI g_Box.__ctbl, 60, T", "PokeS \"count%i%\", 16, T", "PokeI 28, 20, T",
                             "PokeI 1, 24, T", "PokeI 1, 28, T", "PokeS \"items%Ai%\", 32, T", "PokeI 32, 36, T",
                             "PokeI 1, 40, T", "PokeI 1, 44, T"}));
  EXPECT_EQ(std::string::npos, dump.find("\"name%s%\""));
  // The interface entries start at 68 in the record and are filled last, just before the label
  // where later calls arrive.
  EXPECT_TRUE(InOrder(dump, {"AddI g_Box.__ctbl, 68, T", "PutP T", "Call \"Box:Shape.__Lookup\"", "AddI T, 12, T",
                             "Label L", "Rval g_Box.__ctbl", "Retrn"}));
}

TEST_F(ClassesTest, BaseRetrieverNamesItsDestructorEventsAndFinalizer) {
  ASSERT_EQ(0, Compile(kShapes));
  std::string dump = Anonymous(Function("Base.__Lookup"));
  // One 4-byte field after the 24-byte header gives the size 28, and that field is at offset 24.
  // Base has no parent, so the first argument is 0. Unlike Box, it writes its destructor at 24,
  // because it declares one.
  EXPECT_TRUE(InOrder(dump, {"IfNEi g_Base.__ctbl, 0, L", "PutP 0", "PokeI 28, 12, g_Base.__ctbl",
                             "&Func \"Base.Destructor%%o<Base>\", -, T", "PokeI T, 24, g_Base.__ctbl",
                             "&Func \"Base.__Exit\", -, T", "PokeI T, 28, g_Base.__ctbl",
                             // an own event: the name word only, the function word stays 0
                             "PeekI g_Base.__ctbl, 44, T", "PokeS \"Changed\", 4, T", "Lock \"Changed\"",
                             "PokeS \"name%s%\", 0, T", "PokeI 24, 4, T"}));
  EXPECT_EQ(std::string::npos, dump.find(", 20, g_Base.__ctbl"));  // nothing to initialise
  // No interfaces, so the address of the entries is not even computed.
  EXPECT_EQ(std::string::npos, dump.find("AddI g_Base.__ctbl, 68"));
}

// Link and mangled names of the record's texts.
TEST(MangledNames, MethodsAndProperties) {
  // The form is the base name, the result type between percent signs, then the parameters with
  // self first. Foo returns nothing, so its signs touch; Bar has an s between them. An Assigns
  // parameter adds = in front and an Extends parameter adds $, while the parameter's own letter
  // stays the same.
  struct Row {
    const char* base;
    IRDataType result;
    std::vector<std::pair<IRDataType, ParameterModifier> > parameters;
    const char* mangled;
  } const rows[] = {
      {"Foo", IRDataType(), {{IRDataType(string("C")), NoModifier}, {IRDataType(IntegerType), NoModifier}}, "Foo%%o<C>i"},
      {"Bar", IRDataType(StringType), {{IRDataType(string("C")), NoModifier}}, "Bar%s%o<C>"},
      {"Baz", IRDataType(), {{IRDataType(string("C")), NoModifier}, {IRDataType(IntegerType), AssignsModifier}},
       "=Baz%%o<C>i"},
      {"Up", IRDataType(), {{IRDataType(string("C")), ExtendsModifier}}, "$Up%%o<C>"},
  };
  for (const Row& row : rows) {
    // Built by hand without compiling, so the mangled name can depend only on what is set here.
    FunctionDeclaration* method = FunctionDeclaration::New();
    method->SetBaseName(string(row.base));
    method->SetType(row.result);
    for (const auto& p : row.parameters) {
      ParameterDeclaration* parameter = ParameterDeclaration::New();
      parameter->SetType(p.first);
      parameter->modifier = p.second;
      method->AddParameter(parameter);
    }
    EXPECT_EQ(std::string(row.mangled), std::string(MangledMethodName(method).CString())) << row.base;
    method->Lock();
    method->Unlock();
  }
  PropertyDeclaration* count = PropertyDeclaration::New();
  count->SetName(string("Count"));
  count->SetType(IRDataType(IntegerType));
  // A property has no parameters, so the text ends at the second percent sign.
  EXPECT_EQ(std::string("Count%i%"), std::string(MangledPropertyName(count).CString()));
  count->Lock();
  count->Unlock();
}
