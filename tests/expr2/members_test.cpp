// The seven array members and the nine color members: their calling sequences, their argument
// errors with the places they are reported, and the nil test of the array.
#include "compiler/expressions/Arrays.h"
#include "compiler/expressions/Colors.h"
#include "compiler/model/SymbolUtilities.h"
#include "tests/expr1/expr_fixture.h"

namespace {

IRDataType T(SimpleDataType t) { return IRDataType(t); }

// Calls the member handlers directly with hand-built operands and compares the dumped code. The
// array, the member name and the arguments get different lines, so a reported line tells which of
// them the error was placed at.
class MemberTest : public ExprTest {
 protected:
  // The base SetUp has to come first because the options live in the context used here. Nil
  // checking is off so that the expected sequences hold just the member's own code; the nil test
  // turns it back on.
  void SetUp() override {
    ExprTest::SetUp();
    context->languageOptions.nilObjectChecking = false;
  }
  // A local array variable whose operand lies at that line, so errors at the array can be told
  // from errors at an argument.
  Ref<SemBase> Array(const char* name, IRDataType type, int line) {
    // Local supplies the variable, and its address is wrapped again in a value with the wanted
    // location.
    Ref<SemBase> local = Local(name, type);
    SourceLocation at(line);
    return SemValue::New(local->GetAddr(), &at);
  }
  Ref<SemBase> Call(Ref<SemBase> array, const char* member, Ref<SemBase> args) {
    return HandleArrayMethodCall(array, Ident(member, 9), args);
  }
};

TEST_F(MemberTest, AppendReadsTheUpperBoundThenInsertsAfterIt) {
  Ref<SemBase> a = Array("a", T(DoubleType).AsArray(1), 1);
  Ref<SemBase> x = Local("x", T(IntegerType));
  Ref<SemBase> r = Call(a, "append", x);
  EXPECT_TRUE(r->GetType().Null());
  // The value is converted to the element type before anything is called. Slot 40 is then called
  // with dimension 1 for the upper bound, and slot 20, the one Insert uses, receives that bound
  // plus 1: an upper bound of 4 inserts at 5.
  EXPECT_EQ(Dump(r), Canon("ItoD l_x, -, t1\n"
                           "PeekI l_a, 4, t2\nPeekI t2, 40, t2\nPutP l_a\nPutP 1\nCall* t2, -, t3\n"
                           "AddI t3, 1, t3\n"
                           "PeekI l_a, 4, t2\nPeekI t2, 20, t2\nPutP l_a\nPutP t3\nPutP t1\nCall* t2\n"));
  // Member names are matched without regard to case.
  EXPECT_EQ(Dump(Call(a, "APPEND", Int(5))), Dump(Call(a, "Append", Int(5))));
  EXPECT_TRUE(Errors().empty());
}

// The table pointer is read at offset 4 of the array, the member's slot is read from the table,
// and the array itself is pushed as the first parameter. These offsets are a contract with the
// runtime's table, so a change on one side breaks the calls.
TEST_F(MemberTest, OtherMembersCallTheirSlots) {
  Ref<SemBase> a = Array("a", T(IntegerType).AsArray(1), 1);
  EXPECT_EQ(Dump(Call(a, "Insert", List({Int(2), Int(7)}))),
            Canon("PeekI l_a, 4, t1\nPeekI t1, 20, t1\nPutP l_a\nPutP 2\nPutP 7\nCall* t1\n"));
  EXPECT_EQ(Dump(Call(a, "Remove", Int(3))), Canon("PeekI l_a, 4, t1\nPeekI t1, 24, t1\nPutP l_a\nPutP 3\nCall* t1\n"));
  EXPECT_EQ(Dump(Call(a, "Sort", Ref<SemBase>())), Canon("PeekI l_a, 4, t1\nPeekI t1, 28, t1\nPutP l_a\nCall* t1\n"));
  Ref<SemBase> found = Call(a, "IndexOf", Int(4));
  EXPECT_EQ(found->GetType().GetMainType(), IntegerType);
  // IndexOf with one argument pushes 0 for the second, so the runtime slot gets the same number of
  // parameters either way.
  EXPECT_EQ(Dump(found), Canon("PeekI l_a, 4, t1\nPeekI t1, 32, t1\nPutP l_a\nPutP 4\nPutP 0\nCall* t1, -, t2\n"));
  EXPECT_EQ(Operand(found), "t2");
  EXPECT_EQ(Dump(Call(a, "IndexOf", List({Int(4), Int(2)}))),
            Canon("PeekI l_a, 4, t1\nPeekI t1, 32, t1\nPutP l_a\nPutP 4\nPutP 2\nCall* t1, -, t2\n"));
  // Shuffle keeps the dimension count: no conversion of a two-dimensional array.
  Ref<SemBase> m = Array("m", T(StringType).AsArray(2), 1);
  EXPECT_EQ(Dump(Call(m, "Shuffle", Ref<SemBase>())),
            Canon("PeekI l_m, 4, t1\nPeekI t1, 36, t1\nPutP l_m\nCall* t1\n"));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(MemberTest, PopReadsTheTableOnceAndAlwaysUsesTheCheckedGet) {
  // Turning bounds checking off must not change the sequence below: Pop still fetches the element
  // through slot 0.
  context->languageOptions.boundsChecking = false;
  Ref<SemBase> s = Array("s", T(StringType).AsArray(1), 1);
  Ref<SemBase> r = Call(s, "Pop", Ref<SemBase>());
  EXPECT_EQ(r->GetType().GetMainType(), StringType);
  // The result's previous string is released before it is written again.
  EXPECT_EQ(Dump(r), Canon("Unlck t1\n"
                           "PeekI l_s, 4, t2\nPeekI t2, 40, t3\nPutP l_s\nPutP 1\nCall* t3, -, t4\n"
                           "PeekI t2, 0, t3\nPutP l_s\nPutP t4\nCllVA t3, -, t1\n"
                           "PeekI t2, 24, t3\nPutP l_s\nPutP t4\nCall* t3\n"));
  EXPECT_EQ(Operand(r), "t1");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(MemberTest, NilArraysRaiseBeforeTheTableIsRead) {
  context->languageOptions.nilObjectChecking = true;
  Ref<SemBase> a = Array("a", T(IntegerType).AsArray(1), 1);
  struct Case {
    const char* member;
    Ref<SemBase> args;
  } cases[] = {{"Append", Int(1)},  {"Insert", List({Int(0), Int(1)})}, {"Remove", Int(0)},
               {"Pop", Ref<SemBase>()}, {"Sort", Ref<SemBase>()},          {"IndexOf", Int(1)},
               {"Shuffle", Ref<SemBase>()}};
  for (Case const& c : cases) {
    std::string dump = Dump(Call(a, c.member, c.args));
    size_t at = dump.find("IfNEi");
    // This one is fatal because the position is used below: with npos, at + 1 would wrap to 0 and
    // the search for a second test would start over.
    ASSERT_NE(at, std::string::npos) << c.member;
    // The test comes before the first read of the table, and only once.
    EXPECT_LT(at, dump.find("PeekI l_a, 4")) << c.member;
    EXPECT_EQ(dump.find("IfNEi", at + 1), std::string::npos) << c.member;
  }
  std::string shuffle = Dump(Call(a, "Shuffle", Ref<SemBase>()));
  // The 15 characters end at the L, which leaves out the label's number. The branch jumps over the
  // RuntimeNilObject call when the array is not nil.
  EXPECT_EQ(shuffle.substr(0, 15), "IfNEi l_a, 0, L");
  EXPECT_NE(shuffle.find("\nIntrn RuntimeNilObject\nLabel L"), std::string::npos);
}

// The place of an error depends on the member and on the form of the arguments. Insert with a lone
// bare argument reports at that argument, but with a list of one it reports at the array. Three
// arguments are reported at the second for Insert and at the third for IndexOf. Sort and Shuffle
// report a surplus argument at the array.
TEST_F(MemberTest, ArgumentErrorsAndWhereTheyAreReported) {
  const int kArray = 3, kFirst = 4, kSecond = 5, kThird = 6;
  struct Case {
    const char* member;
    std::vector<int> args;  // the lines of the arguments; none for no argument
    // True passes the one argument inside a SemList instead of bare; the two forms are reported at
    // different lines.
    bool listOfOne;
    int error;
    int line;
  } cases[] = {
      {"Append", {}, false, 7, kArray},
      {"Append", {kFirst, kSecond}, false, 6, kFirst},
      {"Insert", {}, false, 7, kArray},
      {"Insert", {kFirst}, false, 7, kFirst},
      {"Insert", {kFirst}, true, 7, kArray},
      {"Insert", {kFirst, kSecond, kThird}, false, 6, kSecond},
      {"Remove", {}, false, 7, kArray},
      {"Remove", {kFirst, kSecond}, false, 6, kFirst},
      {"Pop", {kFirst}, false, 6, kFirst},
      {"Sort", {kFirst}, false, 6, kArray},
      {"Shuffle", {kFirst}, false, 6, kArray},
      {"IndexOf", {}, false, 7, kArray},
      {"IndexOf", {kFirst, kSecond, kThird}, false, 6, kThird},
      {"Ubound", {}, false, 11, 9},
  };
  for (Case const& c : cases) {
    // A new delegate per case keeps earlier errors out of the comparison and makes lines[0] belong
    // to this case.
    delegate = RecordingDelegate();
    Ref<SemBase> a = Array("a", T(IntegerType).AsArray(1), kArray);
    // Stays null when the case has no arguments, which is how an empty call is passed.
    Ref<SemBase> args;
    if (c.listOfOne) {
      SourceLocation at(c.args[0]);
      args = SemList::New(SemValue::New(context->GetLiteral(1L), &at));
    } else if (c.args.size() == 1) {
      args = Int(1, c.args[0]);
    } else if (!c.args.empty()) {
      SetCurrentLineForTest(c.args[0]);  // where the parser stands when it opens the list
      std::vector<Ref<SemBase> > items;
      for (int line : c.args) items.push_back(Int(1, line));
      args = List(items);
    }
    Ref<SemBase> r = Call(a, c.member, args);
    EXPECT_EQ(Errors(), std::vector<int>{c.error}) << c.member << " " << c.args.size();
    // Guards the index: if no error was recorded, the comparison above has already failed.
    if (!delegate.lines.empty()) {
      EXPECT_EQ(delegate.lines[0], c.line) << c.member << " " << c.args.size();
    }
  }
}

// After a wrong argument count the result still has the member's type, so an enclosing expression
// can go on being checked. An unknown member gives a null Ref instead, which a caller has to test.
// The delegate is not reset here, so the three codes add up in call order.
TEST_F(MemberTest, ResultsKeepTheirTypesAfterErrors) {
  Ref<SemBase> d = Array("d", T(DoubleType).AsArray(1), 1);
  EXPECT_EQ(Call(d, "Pop", Int(1))->GetType().GetMainType(), DoubleType);
  EXPECT_EQ(Call(d, "IndexOf", Ref<SemBase>())->GetType().GetMainType(), IntegerType);
  EXPECT_FALSE(Call(d, "Count", Ref<SemBase>()));
  EXPECT_EQ(Errors(), (std::vector<int>{6, 7, 11}));
}

TEST_F(MemberTest, SortRefusesElementTypesWithoutAnOrder) {
  AddClass("Shape");
  struct Case {
    IRDataType element;
    bool sorted;
  } cases[] = {{T(IntegerType), true},  {T(SingleType), true},  {T(DoubleType), true},
               {T(StringType), true},   {T(BooleanType), false}, {T(ColorType), false},
               {IRDataType(string("Shape")), false}};
  int n = 0;
  for (Case const& c : cases) {
    delegate = RecordingDelegate();
    // The names a1, a2 and so on keep the locals apart, as the cases share one context.
    std::string name = "a" + std::to_string(++n);
    Ref<SemBase> a = Array(name.c_str(), c.element.AsArray(1), 3);
    Ref<SemBase> r = Call(a, "Sort", Ref<SemBase>());
    // 28 is the offset of the sort slot, so its presence in the dump shows whether the call was
    // generated. A refused type gives error 52 at the array's line and no such call.
    EXPECT_EQ(Dump(r).find("28") != std::string::npos, c.sorted) << Std(c.element.ToString());
    EXPECT_EQ(Errors(), c.sorted ? std::vector<int>{} : std::vector<int>{52}) << Std(c.element.ToString());
    if (!c.sorted) {
      EXPECT_EQ(delegate.lines[0], 3);
    }
  }
}

TEST_F(MemberTest, ByRefArraysAreReadThroughTheReference) {
  Ref<SemBase> r = Local("r", T(IntegerType).AsArray(1).AsReference());
  Ref<SemBase> code = Call(r, "Remove", Int(0));
  // The reference is followed once into t1, which is locked while in use. The table read and the
  // pushed array then both use t1 and not l_r, which holds just the reference.
  EXPECT_EQ(Dump(code), Canon("Unlck t1\nPeekO l_r, -, t1\nLock t1\nPeekI t1, 4, t2\nPeekI t2, 24, t2\nPutP t1\nPutP 0\n"
                              "Call* t2\n"));
  EXPECT_TRUE(Errors().empty());
}

// The members map to runtime routines that take the color as their one parameter. Red, green and
// blue come back as Integer, the other six as Double. The spelling in the source may vary in case,
// while the routine name is fixed.
TEST_F(MemberTest, ColorMembers) {
  Ref<SemBase> c = Local("c", T(ColorType));
  struct Case {
    const char* member;
    const char* routine;
    SimpleDataType type;
  } cases[] = {{"Red", "readColorRed", IntegerType},       {"green", "readColorGreen", IntegerType},
               {"BLUE", "readColorBlue", IntegerType},     {"Hue", "readColorHue", DoubleType},
               {"Saturation", "readColorSaturation", DoubleType}, {"Value", "readColorValue", DoubleType},
               {"Cyan", "readColorCyan", DoubleType},      {"Magenta", "readColorMagenta", DoubleType},
               {"Yellow", "readColorYellow", DoubleType}};
  for (Case const& k : cases) {
    EXPECT_TRUE(IsPotentialColorMethodName(string(k.member))) << k.member;
    Ref<SemBase> r = HandleColorMethodCall(c, Ident(k.member));
    EXPECT_EQ(r->GetType().GetMainType(), k.type) << k.member;
    EXPECT_EQ(Dump(r), std::string("PutP l_c\nIntrn ") + k.routine + ", -, t1\n") << k.member;
  }
  EXPECT_FALSE(IsPotentialColorMethodName(string("Alpha")));
  // A ByRef Color is read through its reference first.
  Ref<SemBase> p = Local("p", T(ColorType).AsReference());
  // A Color is loaded with a plain PeekI, without the lock and unlock that an array needs.
  EXPECT_EQ(Dump(HandleColorMethodCall(p, Ident("Hue"))), Canon("PeekI l_p, -, t1\nPutP t1\nIntrn readColorHue, -, t2\n"));
  EXPECT_TRUE(Errors().empty());
}

// The check sees the name alone, not the array. Ubound is refused although arrays have an upper
// bound, and so is the empty name.
TEST_F(MemberTest, ArrayMemberNames) {
  for (const char* name : {"Append", "insert", "REMOVE", "Pop", "Sort", "IndexOf", "shuffle"}) {
    EXPECT_TRUE(IsPotentialArrayMethodName(string(name))) << name;
  }
  for (const char* name : {"Ubound", "Count", "Push", ""}) EXPECT_FALSE(IsPotentialArrayMethodName(string(name))) << name;
}

}  // namespace
