// New with several constructor arguments: the list reaches the constructor whole and once.
#include "compiler/expressions/Expressions.h"
#include "compiler/expressions/FunctionCalls.h"
#include "tests/expr1/expr_fixture.h"

namespace {

// Compiles one New expression with two arguments against a hand-declared class C and compares the
// dumped intermediate code as text, so the order of lookup, allocation, pushes and constructor
// call is part of the check.
IRDataType T(SimpleDataType t) { return IRDataType(t); }
IRDataType Obj(const char* cls) { return IRDataType(string(cls)); }

class NewArgumentsTest : public ExprTest {};

TEST_F(NewArgumentsTest, SeveralArgumentsFollowTheNewObject) {
  ClassDeclaration* c = AddClass("C");
  AddRetriever(c);
  // The new object is itself the first declared parameter, so the two written arguments fill the
  // second and third.
  FunctionDeclaration* f = Method("Constructor", T(NullType), {P(Obj("C")), P(T(IntegerType)), P(T(DoubleType))});
  f->SetName(string("C.Constructor"));
  c->AddMethod(f);
  Ref<SemBase> name = Ident("C", 3);
  name->SetType(Obj("C"));
  Ref<SemBase> args = List({Int(1), Int(2)});
  Ref<SemBase> made = CompileNew(name, args, true);
  EXPECT_EQ(Dump(made), Canon("Unlck t1\nCall \"C.__Lookup\", -, t2\nPutP t2\nIntrn RuntimeNewObject, -, t1\n"
                              "PutP t1\nPutP 1\nPutP 2\nCall \"C.Constructor\"\n"));  // 2 folded to a Double
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
