// The conversion pipeline, its legality and cost rules and the common type of two operands.
#include <limits.h>
#include <string.h>

#include "compiler/expressions/TypeConversions.h"
#include "compiler/model/SymbolUtilities.h"
#include "tests/expr1/expr_fixture.h"

namespace {

// Runs values through CompileRefAs and checks the rules beside it, IsLegalConversion,
// ComputeCommonType and IsImplicitUpcast. CompileRefAs takes a value, a target type and a code
// buffer: the lines it needs go into the buffer, and the value it returns stands for the result. A
// ByRef source is read first, the Variant step comes ahead of nil and Operator_Convert handling,
// and a mismatch reports code 2 but still hands back a value. Where a table's rows declare the
// same local or expect errors, each row opens its own symbol table or replaces the delegate, so
// nothing carries over.
IRDataType T(SimpleDataType t) { return IRDataType(t); }
IRDataType Obj(const char* cls) { return IRDataType(string(cls)); }

class ConversionTest : public ExprTest {
 protected:
  void SetUp() override {
    ExprTest::SetUp();
    animal = AddClass("Animal");
    dog = AddClass("Dog", animal);
    // The interface is listed by name, so Pet can be added as a class further down. Only Dog lists
    // it; Puppy inherits from Dog but has no list of its own, which the interface rows rely on.
    dog->AddImplementedInterface(string("Pet"));
    puppy = AddClass("Puppy", dog);
    AddClass("Cat", animal);
    ClassDeclaration* pet = AddClass("Pet");
    pet->SetInterfaceFlag(true);
    AddClass("Variant");
    AddRetriever(dog);
  }
  ClassDeclaration* animal = nullptr;
  ClassDeclaration* dog = nullptr;
  ClassDeclaration* puppy = nullptr;
};

TEST_F(ConversionTest, CommonTypeOfTwoOperandTypes) {
  // NullType in the last column means there is no common type. Numbers are widened, so two Shorts
  // give Integer and two Singles give Double, while Color and Boolean do not mix with Integer. A
  // Variant yields to a plain String or Integer on the other side but not to an array, and arrays
  // must agree in their number of dimensions.
  struct Row {
    IRDataType a, b, common;
  } rows[] = {
      {T(IntegerType), T(ShortType), T(IntegerType)},
      {T(ShortType), T(ShortType), T(IntegerType)},
      {T(SingleType), T(SingleType), T(DoubleType)},
      {T(IntegerType), T(SingleType), T(DoubleType)},
      {T(DoubleType), T(ShortType), T(DoubleType)},
      {T(ColorType), T(ColorType), T(ColorType)},
      {T(ColorType), T(IntegerType), T(NullType)},
      {T(IntegerType), T(BooleanType), T(NullType)},
      {T(StringType), T(IntegerType), T(NullType)},
      {T(BooleanType), T(BooleanType), T(BooleanType)},
      {Obj("Dog"), Obj("Cat"), T(ObjectType)},
      {Obj("Variant"), T(StringType), T(StringType)},
      {T(IntegerType), Obj("variant"), T(IntegerType)},
      {T(IntegerType).AsArray(1), T(IntegerType).AsArray(1), T(IntegerType).AsArray(1)},
      {T(IntegerType).AsArray(1), T(IntegerType).AsArray(2), T(NullType)},
      {T(IntegerType).AsArray(1), Obj("Variant"), T(NullType)},
      {T(DoubleType).AsReference(), T(IntegerType), T(DoubleType)},
      {T(PtrType), T(PtrType), T(NullType)},
  };
  for (Row const& r : rows) {
    IRDataType common = ComputeCommonType(r.a, r.b);
    EXPECT_TRUE(common == r.common) << Std(r.a.ToString()) << " with " << Std(r.b.ToString()) << " gave "
                                    << Std(common.ToString());
    if (r.common.GetMainType() == ObjectType) {
      // Dog and Cat share the parent Animal, yet the result is Object with no class name.
      EXPECT_EQ(Std(common.GetClass()), "");
    }
  }
}

TEST_F(ConversionTest, LegalityAndCost) {
  // The cost is 0 when the types match once a ByRef source is read and the case of class names is
  // ignored. It is 1 for the other value targets, even when the answer is no. A ByRef Integer
  // target takes an Integer but not a Double, and leaves the cost alone.
  struct Row {
    IRDataType target, source;
    bool legal;
    int cost;  // -7: left as the caller set it
  } rows[] = {
      {T(IntegerType), T(IntegerType), true, 0},
      {Obj("dog"), Obj("Dog"), true, 0},
      {T(DoubleType), T(IntegerType), true, 1},
      {T(ShortType), T(DoubleType), true, 1},
      {T(IntegerType), T(DoubleType).AsReference(), true, 1},
      {T(IntegerType), T(IntegerType).AsReference(), true, 0},
      {T(CStringType), T(StringType), true, 1},
      {T(ArrayDataType), T(StringType).AsArray(2), true, 1},  // the untyped array
      {Obj("Variant"), T(StringType), true, 1},
      {T(ShortType), Obj("Variant"), true, 1},
      {T(ObjectType), Obj("Dog"), true, 1},
      {Obj("Animal"), Obj("Puppy"), true, 1},
      {Obj("Dog"), Obj("Animal"), false, 1},
      {Obj("Pet"), Obj("Dog"), true, 1},
      {Obj("Pet"), Obj("Puppy"), false, 1},  // listed by its parent only
      {Obj("Animal").AsArray(1), Obj("Dog").AsArray(1), true, 1},
      {T(IntegerType), T(StringType), false, 1},
      {T(IntegerType), T(ColorType), false, 1},
      {T(BooleanType), T(IntegerType), false, 1},
      {T(IntegerType).AsReference(), T(IntegerType), true, -7},
      {T(IntegerType).AsReference(), T(DoubleType), false, -7},
  };
  for (Row const& r : rows) {
    // The start value is one no row expects as a computed cost, so an untouched variable can be
    // told from 0 or 1.
    int cost = -7;
    EXPECT_EQ(IsLegalConversion(r.target, r.source, &cost), r.legal)
        << Std(r.source.ToString()) << " to " << Std(r.target.ToString());
    EXPECT_EQ(cost, r.cost) << Std(r.source.ToString()) << " to " << Std(r.target.ToString());
  }
  EXPECT_TRUE(IsLegalConversion(T(DoubleType), T(IntegerType), nullptr));
}

TEST_F(ConversionTest, EmittedLines) {
  // A counted String read through a reference needs three steps: release the temporary's old
  // content, read, then lock the new one. ByRef Integer to Double takes two temporaries, t1 for
  // the value read and t2 for the converted one. Single to Double and Integer to Short use a plain
  // Store into a temporary of the target type. The array cast looks up the class of the source
  // elements, Dog, and passes it to the wrapper.
  struct Row {
    const char* what;
    IRDataType source;
    IRDataType target;
    const char* dump;
  } rows[] = {
      {"ByRef Integer read", T(IntegerType).AsReference(), T(IntegerType), "PeekI l_v, -, t1\n"},
      {"ByRef String read", T(StringType).AsReference(), T(StringType),
       "Unlck t1\nPeekS l_v, -, t1\nLock t1\n"},
      {"ByRef Integer as Double", T(IntegerType).AsReference(), T(DoubleType),
       "PeekI l_v, -, t1\nItoD t1, -, t2\n"},
      {"Integer to Double", T(IntegerType), T(DoubleType), "ItoD l_v, -, t1\n"},
      {"Double to Integer", T(DoubleType), T(IntegerType), "DtoI l_v, -, t1\n"},
      {"Single to Double", T(SingleType), T(DoubleType), "Store l_v, -, t1\n"},
      {"Integer to Short", T(IntegerType), T(ShortType), "Store l_v, -, t1\n"},
      {"String to CString", T(StringType), T(CStringType), "PutP l_v\nIntrn StringToCString, -, t1\n"},
      {"String to PString", T(StringType), T(PStringType), "PutP l_v\nIntrn StringToPString, -, t1\n"},
      {"Dog to Animal", Obj("Dog"), Obj("Animal"), ""},
      {"Dog to Pet", Obj("Dog"), Obj("Pet"), ""},
      {"array to untyped array", T(IntegerType).AsArray(1), T(ArrayDataType), ""},
      {"Dog() to Animal()", Obj("Dog").AsArray(1), Obj("Animal").AsArray(1),
       "Unlck t1\nCall \"Dog.__Lookup\", -, t2\nPutP l_v\nPutP t2\nIntrn RuntimeCreateArrayCastWrapper, -, t1\n"},
  };
  for (Row const& r : rows) {
    NewSymTable(LocalStorage, string("row"));  // a fresh v for each row
    Ref<SemBase> v = Local("v", r.source);
    Ref<SemBase> code = SemCode::New(IRDataType(NullType), nullptr);
    Ref<SemBase> converted = CompileRefAs(v, r.target, code);
    EXPECT_EQ(Dump(code), r.dump) << r.what;
    // Upcasts and interface casts hand the same value on, typed as it was.
    EXPECT_TRUE(converted->GetType() == (r.dump[0] ? r.target : r.source)) << r.what;
    // The lines are in the buffer passed in, so the returned value must carry none; otherwise they
    // could be emitted twice.
    EXPECT_FALSE(converted->Code()) << r.what;
    PopSymTable();
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ConversionTest, ConstantsFoldWithTruncation) {
  // 16777217 is 2^24 + 1, which a float's 24-bit significand cannot hold exactly, so it becomes
  // 16777216. Doubles are cut toward zero: 2.9 gives 2 and -2.9 gives -2. The range is judged
  // after the cut, so 2147483647.9 still gives INT_MAX, while 1e10 and NaN both give INT_MIN.
  struct Row {
    Ref<SemBase> value;
    IRDataType target;
    double expected;
  } rows[] = {
      {Int(3), T(SingleType), 3.0},
      {Int(16777217), T(SingleType), 16777216.0},  // rounds to the nearest float
      {Int(-5), T(DoubleType), -5.0},
      {Dbl(2.9), T(IntegerType), 2},
      {Dbl(-2.9), T(IntegerType), -2},
      {Dbl(1e10), T(IntegerType), INT_MIN},
      {Dbl(-2147483648.9), T(IntegerType), INT_MIN},
      {Dbl(2147483647.9), T(IntegerType), INT_MAX},
      {Dbl(0.0 / 0.0), T(IntegerType), INT_MIN},
      {Sgl(2.5f), T(IntegerType), 2},
      {Sgl(2.5f), T(ShortType), 2},  // an Integer literal also for a Short target
  };
  for (Row const& r : rows) {
    Ref<SemBase> code = SemCode::New(IRDataType(NullType), nullptr);
    Ref<SemBase> c = CompileRefAs(r.value, r.target, code);
    ASSERT_TRUE(c->IsConstant());
    EXPECT_EQ(Dump(code), "");
    IRValue v = c->GetValue();
    if (r.target.IsFloat()) {
      EXPECT_TRUE(c->GetType() == r.target);
      EXPECT_EQ(r.target.GetMainType() == SingleType ? v.GetSingle() : v.GetDouble(), r.expected);
    } else {
      EXPECT_EQ(c->GetType().GetMainType(), IntegerType);
      EXPECT_EQ(v.GetSInt32(), static_cast<int32_t>(r.expected));
    }
  }
  // Integer to Short is never folded.
  Ref<SemBase> code = SemCode::New(IRDataType(NullType), nullptr);
  // Unlike the Single 2.5 above, which folded to an Integer literal for a Short target, an Integer
  // constant goes through a temporary.
  CompileRefAs(Int(5), T(ShortType), code);
  EXPECT_EQ(Dump(code), "Store 5, -, t1\n");
}

TEST_F(ConversionTest, NilAndVariantRoads) {
  Ref<SemBase> code = SemCode::New(IRDataType(NullType), nullptr);
  Ref<SemBase> nil = Nil();
  // Comparing the addresses proves that the very same node comes back, not an equal copy.
  EXPECT_EQ(&*CompileRefAs(nil, Obj("Dog"), code), &*nil);
  EXPECT_EQ(Dump(code), "");
  // Nil to a Variant goes to the Variant step, which comes first: a Variant holding nil.
  CompileRefAs(Nil(), Obj("Variant"), code);
  EXPECT_NE(Dump(code).find("Intrn objectToVariant"), std::string::npos);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ConversionTest, VariantConversions) {
  // An empty error list means the row must convert without a report; otherwise it holds the
  // target's type name and then the source's. Single goes through Double in both directions, with
  // a Store for the change of width. Results that are counted, such as a String, an Object or a
  // Variant, have their temporary released first.
  struct Row {
    const char* what;
    IRDataType source, target;
    const char* dump;
    std::vector<std::string> error;
  } rows[] = {
      {"to Integer", Obj("Variant"), T(IntegerType), "PutP l_v\nIntrn variantToInt, -, t1\n", {}},
      {"to Color", Obj("variant"), T(ColorType), "PutP l_v\nIntrn variantToColor, -, t1\n", {}},
      {"to String", Obj("Variant"), T(StringType), "Unlck t1\nPutP l_v\nIntrn variantToString, -, t1\n", {}},
      {"to Boolean", Obj("Variant"), T(BooleanType), "PutP l_v\nIntrn variantToBoolean, -, t1\n", {}},
      {"to Single through Double", Obj("Variant"), T(SingleType),
       "PutP l_v\nIntrn variantToDouble, -, t2\nStore t2, -, t1\n", {}},
      {"to plain Object: unwrapped", Obj("Variant"), T(ObjectType), "Unlck t1\nPutP l_v\nIntrn variantToObject, -, t1\n", {}},
      // What the Variant holds is cast, not the Variant itself.
      {"to a class", Obj("Variant"), Obj("Dog"),
       "Unlck t1\nUnlck t2\nUnlck t3\nPutP l_v\nIntrn variantToObject, -, t3\nCall \"Dog.__Lookup\", -, t4\n"
       "PutP t3\nPutP t4\nIntrn RuntimeCheckCast, -, t2\n", {}},
      {"ByRef Variant", Obj("Variant").AsReference(), T(IntegerType),
       "Unlck t1\nPeekO l_v, -, t1\nLock t1\nPutP t1\nIntrn variantToInt, -, t2\n", {}},
      {"to Short", Obj("Variant"), T(ShortType), "", {"Short", "Variant"}},
      {"to an unknown class", Obj("Variant"), Obj("Zed"), "Unlck t1\n", {"Zed", "Variant"}},
      {"from Integer", T(IntegerType), Obj("Variant"), "Unlck t1\nPutP l_v\nIntrn intToVariant, -, t1\n", {}},
      {"from Single through Double", T(SingleType), Obj("Variant"),
       "Store l_v, -, t1\nUnlck t2\nPutP t1\nIntrn doubleToVariant, -, t2\n", {}},
      {"from an object", Obj("Dog"), Obj("Variant"), "Unlck t1\nPutP l_v\nIntrn objectToVariant, -, t1\n", {}},
      {"from an Integer array", T(IntegerType).AsArray(1), Obj("Variant"), "", {"Variant", "Integer()"}},
      {"from Short", T(ShortType), Obj("Variant"), "", {"Variant", "Short"}},
  };
  for (Row const& r : rows) {
    delegate = RecordingDelegate();
    NewSymTable(LocalStorage, string("row"));
    Ref<SemBase> code = SemCode::New(IRDataType(NullType), nullptr);
    CompileRefAs(Local("v", r.source), r.target, code);
    EXPECT_EQ(Dump(code), Canon(r.dump)) << r.what;
    if (r.error.empty()) {
      EXPECT_TRUE(Errors().empty()) << r.what;
    } else {
      EXPECT_EQ(Errors(), std::vector<int>{2}) << r.what;
      ASSERT_EQ(delegate.params.size(), 1u) << r.what;
      EXPECT_EQ(delegate.params[0], r.error) << r.what;
    }
    PopSymTable();
  }
  EXPECT_TRUE(IsVariant(Obj("VARIANT")));
  EXPECT_TRUE(IsVariant(Obj("Variant").AsReference()));
  EXPECT_FALSE(IsVariant(Obj("Variant").AsArray(1)));
}

TEST_F(ConversionTest, MismatchesReportBothTypeNames) {
  // Array type names leave out the number of dimensions, so the last row reports Integer() against
  // Integer() for one dimension against two.
  struct Row {
    IRDataType source, target;
    std::vector<std::string> params;
  } rows[] = {
      {T(StringType), T(IntegerType), {"Integer", "String"}},
      {T(ColorType), T(IntegerType), {"Integer", "Color"}},
      {Obj("Animal"), Obj("Dog"), {"Dog", "Animal"}},
      {Obj("Puppy"), Obj("Pet"), {"Pet", "Puppy"}},
      {T(IntegerType).AsArray(1), T(IntegerType).AsArray(2), {"Integer()", "Integer()"}},
  };
  for (Row const& r : rows) {
    delegate = RecordingDelegate();
    NewSymTable(LocalStorage, string("row"));
    Ref<SemBase> code = SemCode::New(IRDataType(NullType), nullptr);
    SourceLocation at(4);
    // The local is wrapped again with a location, because the report takes its line from the value
    // being converted.
    Ref<SemBase> v = SemValue::New(Local("v", r.source)->GetAddr(), &at);
    Ref<SemBase> out = CompileRefAs(v, r.target, code);
    EXPECT_EQ(delegate.codes, std::vector<int>{2});
    EXPECT_EQ(delegate.lines, std::vector<int>{4});
    ASSERT_EQ(delegate.params.size(), 1u);
    EXPECT_EQ(delegate.params[0], r.params);
    EXPECT_TRUE(out->GetType() == r.source);  // unconverted
    PopSymTable();
  }
}

TEST_F(ConversionTest, ValuesWithoutTypeOrWithoutValue) {
  // A value of NullType comes back unflattened.
  Ref<SemBase> typeless = SemCode::New(IRDataType(NullType), nullptr);
  // The Noop gives the node a line of its own; the empty dump below shows that this line was not
  // moved into the buffer.
  typeless->AddLine(Noop, nilTacAddr, nilTacAddr, nilTacAddr);
  Ref<SemBase> code = SemCode::New(IRDataType(NullType), nullptr);
  EXPECT_EQ(&*CompileRefAs(typeless, T(IntegerType), code), &*typeless);
  EXPECT_EQ(Dump(code), "");
  // Empty parentheses: no value at all, and a temporary of the target in its place.
  Ref<SemBase> stand = CompileRefAs(Ref<SemBase>(), T(DoubleType), code);
  ASSERT_TRUE(stand);
  EXPECT_EQ(stand->GetType().GetMainType(), DoubleType);
  EXPECT_EQ(delegate.codes, (std::vector<int>{2, 2}));
  EXPECT_EQ(delegate.params[0], (std::vector<std::string>{"Integer", "Unknown Type"}));
  EXPECT_EQ(delegate.params[1], (std::vector<std::string>{"Double", "Unknown Type"}));
}

TEST_F(ConversionTest, TwoDimensionalArrayCastReports20AndStillCasts) {
  Ref<SemBase> code = SemCode::New(IRDataType(NullType), nullptr);
  CompileRefAs(Local("v", Obj("Dog").AsArray(2)), Obj("Animal").AsArray(2), code);
  EXPECT_EQ(Errors(), std::vector<int>{20});
  EXPECT_NE(Dump(code).find("RuntimeCreateArrayCastWrapper"), std::string::npos);
}

TEST_F(ConversionTest, LoopingParentChainEnds) {
  ClassDeclaration* a = AddClass("A");
  ClassDeclaration* b = AddClass("B", a);
  // A and B are now each other's parent. Looking for Zed from A would go round A, B, A without end
  // unless the walk stops itself, and B must still be found as A's parent.
  a->SetParent(b);
  EXPECT_FALSE(IsImplicitUpcast(Obj("Zed"), Obj("A")));
  EXPECT_TRUE(IsImplicitUpcast(Obj("B"), Obj("A")));
}

}  // namespace

namespace {

// Covers classes that convert through their own Operator_Convert methods. There are two forms: a
// Function on the source class that returns the new value, and a Sub on the target class that
// fills a new object from the value. The helpers build both with the receiver as an explicit first
// parameter.
class OperatorConvertTest : public ExprTest {
 protected:
  ClassDeclaration* Class(const char* name) {
    ClassDeclaration* c = AddClass(name);
    AddRetriever(c);
    return c;
  }
  // A Function Operator_Convert of the class returning the type.
  FunctionDeclaration* From(ClassDeclaration* cls, IRDataType result, const char* link) {
    FunctionDeclaration* f = Method("Operator_Convert", result, {P(Obj(Std(cls->GetName()).c_str()))});
    // SetName supplies the name that the call line prints, so short labels such as first and
    // second tell which candidate was chosen.
    f->SetName(string(link));
    cls->AddMethod(f);
    return f;
  }
  // A Sub Operator_Convert of the class taking one value.
  FunctionDeclaration* Into(ClassDeclaration* cls, IRDataType param, const char* link) {
    FunctionDeclaration* f = Method("Operator_Convert", T(NullType), {P(Obj(Std(cls->GetName()).c_str())), P(param)});
    f->SetName(string(link));
    cls->AddMethod(f);
    return f;
  }
  // Returns just the dump of the buffer and drops the converted value; reports stay in the
  // delegate for the caller to check.
  std::string Convert(Ref<SemBase> value, IRDataType target) {
    Ref<SemBase> code = SemCode::New(IRDataType(NullType), nullptr);
    CompileRefAs(value, target, code);
    return Dump(code);
  }
};

TEST_F(OperatorConvertTest, FromTheSourceClass) {
  ClassDeclaration* money = Class("Money");
  From(money, T(StringType), "Money.Operator_Convert%s%o<Money>");
  Ref<SemBase> m = Local("m", Obj("Money"));
  // Nil checking is on here, so the object is tested before its method is called on it.
  EXPECT_EQ(Convert(m, T(StringType)),
            "Unlck t1\nIfNEi l_m, 0, L1\nIntrn RuntimeNilObject\nLabel L1\nPutP l_m\n"
            "Call \"Money.Operator_Convert%s%o<Money>\", -, t1\n");
  EXPECT_TRUE(Errors().empty());
  Convert(m, T(IntegerType));  // String does not convert to Integer
  EXPECT_EQ(Errors(), std::vector<int>{2});
  EXPECT_FALSE(IsLegalConversion(T(IntegerType), Obj("Money"), nullptr));
  int cost = 0;
  EXPECT_TRUE(IsLegalConversion(T(StringType), Obj("Money"), &cost));
  EXPECT_EQ(cost, 1);
}

TEST_F(OperatorConvertTest, ResultConvertedFurther) {
  ClassDeclaration* money = Class("Money");
  From(money, T(IntegerType), "Money.Operator_Convert%i%o<Money>");
  context->languageOptions.nilObjectChecking = false;
  EXPECT_EQ(Convert(Local("m", Obj("Money")), T(DoubleType)),
            "PutP l_m\nCall \"Money.Operator_Convert%i%o<Money>\", -, t1\nItoD t1, -, t2\n");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(OperatorConvertTest, IntoTheTargetClass) {
  ClassDeclaration* money = Class("Money");
  Into(money, T(StringType), "Money.Operator_Convert%%o<Money>s");
  Ref<SemBase> code = SemCode::New(IRDataType(NullType), nullptr);
  // The receiver has just been created, so no nil test is emitted although nil checking has not
  // been switched off here.
  Ref<SemBase> made = CompileRefAs(Local("s", T(StringType)), Obj("Money"), code);
  // A new Money without its constructor, then the Sub on it.
  EXPECT_EQ(Dump(code), "Unlck t1\nCall \"Money.__Lookup\", -, t2\nPutP t2\nIntrn RuntimeNewObject, -, t1\n"
                        "PutP t1\nPutP l_s\nCall \"Money.Operator_Convert%%o<Money>s\"\n");
  EXPECT_EQ(Operand(made), "t1");  // the new object is the value
  EXPECT_EQ(Std(made->GetType().GetClass()), "Money");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(OperatorConvertTest, CandidatesAndAmbiguity) {
  ClassDeclaration* money = Class("Money");
  From(money, T(StringType), "first");
  From(money, T(DoubleType), "second");
  From(money, Obj("Money"), "self");  // never a candidate for a Money source
  context->languageOptions.nilObjectChecking = false;
  Ref<SemBase> m = Local("m", Obj("Money"));
  // The String from first cannot become a Double, which leaves second as the one match.
  EXPECT_EQ(Convert(m, T(DoubleType)), "PutP l_m\nCall \"second\", -, t1\n");
  EXPECT_TRUE(Errors().empty());
  // To a Variant the Variant step comes first: the Money is wrapped.
  EXPECT_EQ(Convert(m, Obj("Variant")), "Unlck t1\nPutP l_m\nIntrn objectToVariant, -, t1\n");
  // An Integer also converts to Double, so two candidates now fit. That is reported as 24, and the
  // call to second is still emitted.
  From(money, T(IntegerType), "third");
  EXPECT_EQ(Convert(m, T(DoubleType)), "PutP l_m\nCall \"second\", -, t1\n");
  EXPECT_EQ(Errors(), std::vector<int>{24});
  // A from-form candidate wins over a to-form one.
  ClassDeclaration* euro = Class("Euro");
  Into(euro, Obj("Money"), "Euro.From");
  From(money, Obj("Euro"), "Money.ToEuro");
  delegate = RecordingDelegate();
  EXPECT_EQ(Convert(m, Obj("Euro")), "Unlck t1\nPutP l_m\nCall \"Money.ToEuro\", -, t1\n");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(OperatorConvertTest, ChainsConvertAndCyclesEnd) {
  ClassDeclaration* a = Class("A");
  ClassDeclaration* b = Class("B");
  Class("C");
  From(a, Obj("B"), "A.ToB");
  From(b, Obj("C"), "B.ToC");
  context->languageOptions.nilObjectChecking = false;
  // A has no operator that returns C. Its B result, in t1, goes through conversion again, and that
  // finds B.ToC.
  EXPECT_EQ(Convert(Local("x", Obj("A")), Obj("C")),
            "Unlck t1\nPutP l_x\nCall \"A.ToB\", -, t1\nUnlck t2\nPutP t1\nCall \"B.ToC\", -, t2\n");
  EXPECT_TRUE(Errors().empty());
  From(b, Obj("A"), "B.ToA");  // A and B now convert into each other
  // The search for an Integer runs from A to B and from there on to C or back to A. It has to
  // notice the repeat and answer false instead of recursing without end.
  EXPECT_FALSE(IsLegalConversion(T(IntegerType), Obj("A"), nullptr));
  Convert(Local("y", Obj("A")), T(IntegerType));
  EXPECT_EQ(Errors(), std::vector<int>{2});
}

}  // namespace
