// Code of the operators: operand order, opcodes by common type, String routines, And and Or
// layouts, Not, unary minus, and the refusals.
#include <regex>

#include "compiler/expressions/Expressions.h"
#include "compiler/model/SymbolUtilities.h"
#include "tests/expr1/expr_fixture.h"

namespace {

IRDataType T(SimpleDataType t) { return IRDataType(t); }

// Labels renumbered by appearance, for dumps made after others in one compile.
std::string Labels(std::string const& text) {
  static const std::regex kLabel("\\bL([0-9]+)\\b");
  std::vector<std::string> names;
  std::string out;
  size_t last = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), kLabel), end; it != end; ++it) {
    out += text.substr(last, it->position() - last);
    size_t n = 0;
    while (n < names.size() && names[n] != (*it)[1]) ++n;
    if (n == names.size()) names.push_back((*it)[1]);
    out += "L" + std::to_string(n + 1);
    last = it->position() + it->length();
  }
  return out + text.substr(last);
}

class OperatorTest : public ExprTest {
 protected:
  // A fresh scope, so each case declares its own variables under the same names.
  void Fresh() {
    PopSymTable();
    NewSymTable(LocalStorage, string("case"));
    delegate = RecordingDelegate();
  }
};

TEST_F(OperatorTest, BinaryOperatorCode) {
  struct Row {
    SimpleDataType left, right;
    BinaryOperatorCode op;
    const char* dump;
    SimpleDataType result;
  } rows[] = {
      // The right operand's code comes first, except for > and >=, whose operands swap.
      {ReferenceType, ReferenceType, kOpSubtract, "PeekI l_b, -, t1\nPeekI l_a, -, t2\nSubI t2, t1, t3\n", IntegerType},
      {ReferenceType, ReferenceType, kOpGreater, "PeekI l_a, -, t1\nPeekI l_b, -, t2\nLTi t2, t1, t3\n", BooleanType},
      {ReferenceType, ReferenceType, kOpGreaterEqual, "PeekI l_a, -, t1\nPeekI l_b, -, t2\nLEi t2, t1, t3\n", BooleanType},
      {IntegerType, IntegerType, kOpLess, "LTi l_a, l_b, t1\n", BooleanType},
      {IntegerType, IntegerType, kOpGreater, "LTi l_b, l_a, t1\n", BooleanType},
      {IntegerType, IntegerType, kOpEqual, "EQi l_a, l_b, t1\n", BooleanType},
      {IntegerType, IntegerType, kOpNotEqual, "NEi l_a, l_b, t1\n", BooleanType},
      {IntegerType, IntegerType, kOpLessEqual, "LEi l_a, l_b, t1\n", BooleanType},
      {IntegerType, IntegerType, kOpAdd, "AddI l_a, l_b, t1\n", IntegerType},
      {IntegerType, IntegerType, kOpMultiply, "MulI l_a, l_b, t1\n", IntegerType},
      {IntegerType, IntegerType, kOpDivide, "ItoD l_b, -, t2\nItoD l_a, -, t3\nDivD t3, t2, t1\n", DoubleType},
      {IntegerType, IntegerType, kOpPower, "ItoD l_b, -, t2\nItoD l_a, -, t3\nPow t3, t2, t1\n", DoubleType},
      {IntegerType, IntegerType, kOpIntegerDivide, "DivI l_a, l_b, t1\n", IntegerType},
      {IntegerType, IntegerType, kOpModulo, "Mod l_a, l_b, t1\n", IntegerType},
      {DoubleType, DoubleType, kOpIntegerDivide, "DtoI l_b, -, t2\nDtoI l_a, -, t3\nDivI t3, t2, t1\n", IntegerType},
      {DoubleType, DoubleType, kOpModulo, "DtoI l_b, -, t2\nDtoI l_a, -, t3\nMod t3, t2, t1\n", IntegerType},
      {DoubleType, DoubleType, kOpGreaterEqual, "LEd l_b, l_a, t1\n", BooleanType},
      {DoubleType, IntegerType, kOpSubtract, "ItoD l_b, -, t2\nSubD l_a, t2, t1\n", DoubleType},
      {SingleType, SingleType, kOpAdd, "Store l_b, -, t2\nStore l_a, -, t3\nAddD t3, t2, t1\n", DoubleType},
      {ShortType, IntegerType, kOpAdd, "Store l_a, -, t2\nAddI t2, l_b, t1\n", IntegerType},
      {BooleanType, BooleanType, kOpEqual, "EQi l_a, l_b, t1\n", BooleanType},
      {ColorType, ColorType, kOpNotEqual, "NEi l_a, l_b, t1\n", BooleanType},
      {StringType, StringType, kOpLess,
       "PutP l_a\nPutP l_b\nIntrn RuntimeStringCompare, -, t2\nLTi t2, 0, t1\n", BooleanType},
      {StringType, StringType, kOpGreater,
       "PutP l_a\nPutP l_b\nIntrn RuntimeStringCompare, -, t2\nLTi 0, t2, t1\n", BooleanType},
      {StringType, StringType, kOpGreaterEqual,
       "PutP l_a\nPutP l_b\nIntrn RuntimeStringCompare, -, t2\nLEi 0, t2, t1\n", BooleanType},
      {StringType, StringType, kOpNotEqual,
       "PutP l_a\nPutP l_b\nIntrn RuntimeStringCompare, -, t2\nNEi t2, 0, t1\n", BooleanType},
      {StringType, StringType, kOpAdd, "Unlck t1\nPutP l_a\nPutP l_b\nIntrn RuntimeAddString, -, t1\n", StringType},
  };
  for (Row const& r : rows) {
    Fresh();
    IRDataType lt = r.left == ReferenceType ? T(IntegerType).AsReference() : T(r.left);
    IRDataType rt = r.right == ReferenceType ? T(IntegerType).AsReference() : T(r.right);
    Ref<SemBase> a = Local("a", lt);
    Ref<SemBase> b = Local("b", rt);
    Ref<SemBase> result = CompileBinop(a, r.op, b);
    EXPECT_EQ(Dump(result), Canon(r.dump)) << std::hex << r.op << " on " << Std(lt.ToString());
    EXPECT_EQ(result->GetType().GetMainType(), r.result) << std::hex << r.op;
    EXPECT_TRUE(Errors().empty()) << std::hex << r.op;
  }
}

TEST_F(OperatorTest, RefusedOperatorsAndTypes) {
  struct Row {
    IRDataType left, right;
    BinaryOperatorCode op;
    std::vector<int> errors;
    SimpleDataType result;
  } rows[] = {
      {T(BooleanType), T(BooleanType), kOpLess, {12}, BooleanType},
      {T(BooleanType), T(BooleanType), kOpAdd, {12}, BooleanType},
      {T(ColorType), T(ColorType), kOpMultiply, {12}, ColorType},
      {T(StringType), T(StringType), kOpSubtract, {12}, StringType},
      {T(StringType), T(StringType), kOpMultiply, {12}, StringType},
      {T(IntegerType).AsArray(1), T(IntegerType).AsArray(1), kOpEqual, {12}, BooleanType},
      {T(IntegerType).AsArray(1), T(DoubleType).AsArray(1), kOpEqual, {2}, NullType},
      {T(IntegerType), T(StringType), kOpAdd, {2}, NullType},
      {T(IntegerType), T(IntegerType), 0x26, {12}, IntegerType},  // no such operator
      {T(BooleanType), T(BooleanType), kOpIntegerDivide, {2, 2}, IntegerType},
  };
  for (Row const& r : rows) {
    Fresh();
    Ref<SemBase> result = CompileBinop(Local("a", r.left), r.op, Local("b", r.right));
    EXPECT_EQ(Errors(), r.errors) << std::hex << r.op << " on " << Std(r.left.ToString());
    EXPECT_EQ(result->GetType().GetMainType(), r.result) << std::hex << r.op;
  }
  Fresh();
  CompileBinop(Int(1), kOpAdd, Str("x"));
  EXPECT_EQ(delegate.params[0], (std::vector<std::string>{"Integer", "String"}));
}

TEST_F(OperatorTest, ObjectsWithoutOperatorMethods) {
  AddClass("Dog");
  AddClass("Variant");
  IRDataType dog(string("Dog"));
  struct Row {
    IRDataType left, right;
    BinaryOperatorCode op;
    const char* dump;
    std::vector<int> errors;
  } rows[] = {
      {dog, T(IntegerType), kOpAdd, "", {12}},
      {T(IntegerType), dog, kOpAdd, "", {12}},
      {dog.AsReference(), T(IntegerType), kOpAdd, "", {12}},
      {IRDataType(string("Variant")), IRDataType(string("Variant")), kOpAdd, "", {12}},
      // Comparisons fall back to the two references, signed.
      {dog, dog, kOpEqual, "EQi l_a, l_b, t1\n", {}},
      {dog, dog, kOpLess, "LTi l_a, l_b, t1\n", {}},
      {dog, dog, kOpGreaterEqual, "LEi l_b, l_a, t1\n", {}},
      {IRDataType(string("Variant")), IRDataType(string("Variant")), kOpNotEqual, "NEi l_a, l_b, t1\n", {}},
      {dog.AsReference(), dog, kOpEqual, "Unlck t2\nPeekO l_a, -, t2\nLock t2\nEQi t2, l_b, t1\n", {}},
      {dog, T(IntegerType), kOpEqual, "", {2, 12}},
  };
  for (Row const& r : rows) {
    Fresh();
    Ref<SemBase> result = CompileBinop(Local("a", r.left), r.op, Local("b", r.right));
    EXPECT_EQ(Dump(result), Canon(r.dump)) << Std(r.left.ToString()) << " " << r.op;
    EXPECT_EQ(Errors(), r.errors) << Std(r.left.ToString()) << " " << r.op;
  }
  // A Variant beside an Integer works in Integer; the Variant is converted.
  Fresh();
  Ref<SemBase> sum = CompileBinop(Local("a", IRDataType(string("Variant"))), kOpAdd, Local("b", T(IntegerType)));
  EXPECT_EQ(Dump(sum), "PutP l_a\nIntrn variantToInt, -, t1\nAddI t1, l_b, t2\n");
  EXPECT_EQ(sum->GetType().GetMainType(), IntegerType);
}

TEST_F(OperatorTest, ObjectOperatorMethods) {
  ClassDeclaration* money = AddClass("Money");
  IRDataType m(string("Money"));
  FunctionDeclaration* add = Method("Operator_Add", m, {P(m), P(T(IntegerType))});
  add->SetName(string("Money.Add"));
  money->AddMethod(add);
  FunctionDeclaration* addRight = Method("Operator_AddRight", m, {P(m), P(T(IntegerType))});
  addRight->SetName(string("Money.AddRight"));
  money->AddMethod(addRight);
  FunctionDeclaration* compare = Method("Operator_Compare", T(IntegerType), {P(m), P(T(IntegerType))});
  compare->SetName(string("Money.Compare"));
  money->AddMethod(compare);
  struct Row {
    bool moneyLeft;
    BinaryOperatorCode op;
    const char* dump;
  } rows[] = {
      {true, kOpAdd, "Unlck t1\nIfNEi l_a, 0, L1\nIntrn RuntimeNilObject\nLabel L1\nPutP l_a\nPutP l_b\nCall \"Money.Add\", -, t1\n"},
      {false, kOpAdd, "Unlck t1\nIfNEi l_a, 0, L1\nIntrn RuntimeNilObject\nLabel L1\nPutP l_a\nPutP l_b\nCall \"Money.AddRight\", -, t1\n"},
      {true, kOpLess, "IfNEi l_a, 0, L1\nIntrn RuntimeNilObject\nLabel L1\nPutP l_a\nPutP l_b\nCall \"Money.Compare\", -, t2\nLTi t2, 0, t1\n"},
      // Only the right operand has it: the pair is mirrored.
      {false, kOpLess, "IfNEi l_a, 0, L1\nIntrn RuntimeNilObject\nLabel L1\nPutP l_a\nPutP l_b\nCall \"Money.Compare\", -, t2\nLTi 0, t2, t1\n"},
      // = skips the call for a nil receiver and compares the references.
      {true, kOpEqual, "IfNEi l_a, 0, L2\nEQi l_a, l_b, t1\nJump -, -, L1\nLabel L2\nPutP l_a\nPutP l_b\n"
                       "Call \"Money.Compare\", -, t2\nEQi t2, 0, t1\nLabel L1\n"},
  };
  for (Row const& r : rows) {
    Fresh();
    Ref<SemBase> obj = Local("a", m);
    Ref<SemBase> n = Local("b", T(IntegerType));
    Ref<SemBase> result = r.moneyLeft ? CompileBinop(obj, r.op, n) : CompileBinop(n, r.op, obj);
    EXPECT_EQ(Labels(Dump(result)), Labels(Canon(r.dump))) << r.moneyLeft << " " << r.op;
    EXPECT_TRUE(Errors().empty());
  }
  // A Double answer is compared with 0.0.
  Fresh();
  compare->SetType(T(DoubleType));
  Ref<SemBase> lt = CompileBinop(Local("a", m), kOpLess, Local("b", T(IntegerType)));
  EXPECT_NE(Dump(lt).find("LTd t1, 0, t2"), std::string::npos) << Dump(lt);
}

TEST_F(OperatorTest, AndOrLayouts) {
  Ref<SemBase> x = Local("x", T(BooleanType));
  Ref<SemBase> y = Local("y", T(BooleanType));
  // Labels: the first made is the deciding one, then the end.
  EXPECT_EQ(Dump(CompileAnd(x, y)),
            "IfEQi l_x, False, L1\nIfEQi l_y, False, L1\nStore True, -, t1\nJump -, -, L2\n"
            "Label L1\nStore False, -, t1\nLabel L2\n");
  EXPECT_EQ(Dump(CompileOr(x, y)),
            "IfNEi l_x, False, L3\nIfNEi l_y, False, L3\nStore False, -, t1\nJump -, -, L4\n"
            "Label L3\nStore True, -, t1\nLabel L4\n");
  // The right operand's code lies after the first test: it runs only when the left does not decide.
  Ref<SemBase> p = Local("p", T(BooleanType).AsReference());
  EXPECT_EQ(Dump(CompileAnd(x, p)),
            Canon("IfEQi l_x, False, L5\nPeekB l_p, -, t2\nIfEQi t2, False, L5\nStore True, -, t1\nJump -, -, L6\n"
            "Label L5\nStore False, -, t1\nLabel L6\n"));
  EXPECT_EQ(Dump(CompileNot(x)), "EQi l_x, False, t1\n");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(OperatorTest, BooleanConstantsFold) {
  EXPECT_EQ(CompileAnd(Bool(true), Bool(false))->GetAddr(), gTacFalse);
  EXPECT_EQ(CompileAnd(Bool(true), Bool(true))->GetAddr(), gTacTrue);
  EXPECT_EQ(CompileOr(Bool(false), Bool(true))->GetAddr(), gTacTrue);
  EXPECT_EQ(CompileOr(Bool(false), Bool(false))->GetAddr(), gTacFalse);
  EXPECT_EQ(CompileNot(Bool(true))->GetAddr(), gTacFalse);
  EXPECT_EQ(CompileNot(Bool(false, 7))->Location().startLine, 7);
  // Only two constants fold: True Or x tests the constant.
  Ref<SemBase> r = CompileOr(Bool(true), Local("x", T(BooleanType)));
  EXPECT_EQ(Dump(r).substr(0, 22), "IfNEi True, False, L1\n");
  EXPECT_TRUE(Errors().empty());
  CompileAnd(Int(1, 4), Int(2, 5));  // no bitwise And
  EXPECT_EQ(delegate.codes, (std::vector<int>{2, 2}));
  EXPECT_EQ(delegate.lines, (std::vector<int>{4, 5}));
}

TEST_F(OperatorTest, UnaryMinusCode) {
  struct Row {
    IRDataType type;
    const char* dump;
    SimpleDataType result;
  } rows[] = {
      {T(IntegerType), "NegI l_x, -, t1\n", IntegerType},
      {T(SingleType), "NegD l_x, -, t1\n", SingleType},
      {T(DoubleType), "NegD l_x, -, t1\n", DoubleType},
      {T(IntegerType).AsReference(), "PeekI l_x, -, t2\nNegI t2, -, t1\n", IntegerType},
  };
  for (Row const& r : rows) {
    Fresh();
    Ref<SemBase> n = CompileNegation(Local("x", r.type));
    EXPECT_EQ(Dump(n), Canon(r.dump));
    EXPECT_EQ(n->GetType().GetMainType(), r.result);
  }
  // A call's code comes first, then the negation of its result.
  Fresh();
  Ref<SemBase> call = SemCode::New(T(IntegerType), nullptr);
  call->AddLine(Call, context->GetLiteral(string("F%i%")), nilTacAddr, call->GetAddr());
  EXPECT_EQ(Dump(CompileNegation(call)), "Call \"F%i%\", -, t1\nNegI t1, -, t2\n");
  for (SimpleDataType bad : {StringType, BooleanType, ColorType, ShortType}) {
    Fresh();
    Ref<SemBase> n = CompileNegation(Local("x", T(bad)));
    EXPECT_EQ(Errors(), std::vector<int>{12});
    EXPECT_EQ(Dump(n), "");
    EXPECT_EQ(n->GetType().GetMainType(), bad);
  }
}

TEST_F(OperatorTest, UnaryMinusOfObjects) {
  ClassDeclaration* money = AddClass("Money");
  FunctionDeclaration* negate = Method("Operator_Negate", IRDataType(string("Money")), {P(IRDataType(string("Money")))});
  negate->SetName(string("Money.Operator_Negate%o<Money>%o<Money>"));
  money->AddMethod(negate);
  AddClass("Plain");
  Ref<SemBase> m = Local("m", IRDataType(string("Money")));
  // The nil test, then the call on the receiver.
  EXPECT_EQ(Dump(CompileNegation(m)),
            "Unlck t1\nIfNEi l_m, 0, L1\nIntrn RuntimeNilObject\nLabel L1\nPutP l_m\n"
            "Call \"Money.Operator_Negate%o<Money>%o<Money>\", -, t1\n");
  context->languageOptions.nilObjectChecking = false;
  EXPECT_EQ(Dump(CompileNegation(m)), "Unlck t1\nPutP l_m\nCall \"Money.Operator_Negate%o<Money>%o<Money>\", -, t1\n");
  EXPECT_TRUE(Errors().empty());
  Ref<SemBase> n = CompileNegation(Local("p", IRDataType(string("Plain"))));
  EXPECT_EQ(Errors(), std::vector<int>{12});
  EXPECT_TRUE(n->GetType().Null());
}

TEST_F(OperatorTest, EmptyParenthesesAsOperand) {
  Ref<SemBase> none;
  Ref<SemBase> a = Local("a", T(IntegerType));
  EXPECT_TRUE(CompileBinop(a, kOpAdd, none)->GetType().Null());
  EXPECT_TRUE(CompileBinop(none, kOpLess, a)->GetType().Null());
  EXPECT_EQ(CompileNegation(none)->GetType().GetMainType(), NullType);
  EXPECT_EQ(CompileNot(none)->GetType().GetMainType(), BooleanType);
  EXPECT_EQ(CompileAnd(none, a)->GetType().GetMainType(), BooleanType);
  EXPECT_EQ(CompileOr(a, none)->GetType().GetMainType(), BooleanType);
  EXPECT_EQ(Errors(), (std::vector<int>{2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(delegate.params[0], (std::vector<std::string>{"Integer", "Unknown Type"}));
}

}  // namespace
