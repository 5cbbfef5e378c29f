// Object creation: the allocation, the constructor chosen up the class chain, and the refusals.
#include "compiler/expressions/Expressions.h"
#include "tests/expr1/expr_fixture.h"

namespace {

IRDataType T(SimpleDataType t) { return IRDataType(t); }
IRDataType Obj(const char* cls) { return IRDataType(string(cls)); }

class NewTest : public ExprTest {
 protected:
  ClassDeclaration* Class(const char* name, ClassDeclaration* parent = nullptr) {
    ClassDeclaration* c = AddClass(name, parent);
    AddRetriever(c);
    return c;
  }
  FunctionDeclaration* Constructor(ClassDeclaration* cls, const char* base, const char* link, std::vector<Param> params,
                                   IRDataType result = IRDataType(NullType)) {
    params.insert(params.begin(), P(Obj(Std(cls->GetName()).c_str())));
    FunctionDeclaration* f = Method(base, result, params);
    f->SetName(string(link));
    cls->AddMethod(f);
    return f;
  }
  Ref<SemBase> New(const char* cls, Ref<SemBase> args, bool runConstructor = true) {
    Ref<SemBase> name = Ident(cls, 3);
    name->SetType(Obj(cls));
    return CompileNew(name, args, runConstructor);
  }
};

const char* const kAllocation = "Unlck t1\nCall \"C.__Lookup\", -, t2\nPutP t2\nIntrn RuntimeNewObject, -, t1\n";

TEST_F(NewTest, WithoutConstructors) {
  Class("C");
  Ref<SemBase> made = New("C", Ref<SemBase>());
  EXPECT_EQ(Dump(made), kAllocation);
  EXPECT_EQ(Std(made->GetType().GetClass()), "C");
  EXPECT_TRUE(Errors().empty());
  New("C", Int(1));
  EXPECT_EQ(Errors(), std::vector<int>{9});
}

TEST_F(NewTest, ConstructorsUpTheChain) {
  ClassDeclaration* parent = Class("P");
  ClassDeclaration* c = Class("C", parent);
  Constructor(c, "Constructor", "C.Constructor%%o<C>s", {P(T(StringType))});
  Constructor(c, "C", "C.C%i%o<C>i", {P(T(IntegerType))}, T(IntegerType));  // a function is never chosen
  Constructor(parent, "Constructor", "P.Constructor%%o<P>i", {P(T(IntegerType))});
  EXPECT_EQ(Dump(New("C", Int(5))), std::string(kAllocation) + "PutP t1\nPutP 5\nCall \"P.Constructor%%o<P>i\"\n");
  EXPECT_EQ(Dump(New("C", Str("s"))), std::string(kAllocation) + "PutP t1\nPutP \"s\"\nCall \"C.Constructor%%o<C>s\"\n");
  // Named like the class comes before Constructor at one level.
  Constructor(c, "C", "C.C%%o<C>i", {P(T(IntegerType))});
  EXPECT_EQ(Dump(New("C", Int(5))), std::string(kAllocation) + "PutP t1\nPutP 5\nCall \"C.C%%o<C>i\"\n");
  EXPECT_TRUE(Errors().empty());
  // Without the flag nothing is chosen, nothing reported.
  EXPECT_EQ(Dump(New("C", Int(5), false)), kAllocation);
  // Constructors exist but none takes no argument: 9.
  New("C", Ref<SemBase>());
  EXPECT_EQ(Errors(), std::vector<int>{9});
}

TEST_F(NewTest, AccessAndRefusals) {
  ClassDeclaration* c = Class("C");
  FunctionDeclaration* hidden = Constructor(c, "Constructor", "C.Constructor", {});
  hidden->SetScope(ScopedDeclaration::PrivateScope);
  New("C", Ref<SemBase>());
  EXPECT_EQ(Errors(), std::vector<int>{54});  // reported, and called all the same
  delegate = RecordingDelegate();
  New("Zed", Ref<SemBase>());
  EXPECT_EQ(Errors(), (std::vector<int>{11, 63}));
  delegate = RecordingDelegate();
  ClassDeclaration* i = Class("I");
  i->SetInterfaceFlag(true);
  New("I", Ref<SemBase>());
  EXPECT_EQ(Errors(), std::vector<int>{26});
}

TEST_F(NewTest, AllocationMethod) {
  Class("C");
  FunctionDeclaration* alloc = Method("New", Obj("C"), {P(T(PointerType))});
  alloc->SetName(string("New%o<C>%x"));
  module->AddMethod(alloc);
  // The reference moves from the call's temporary to T.
  EXPECT_EQ(Dump(New("C", Ref<SemBase>())),
            "Unlck t1\nUnlck t2\nCall \"C.__Lookup\", -, t3\nPutP t3\nCall \"New%o<C>%x\", -, t2\n"
            "Store t2, -, t1\nStore 0, -, t2\n");
  EXPECT_TRUE(Errors().empty());
}

}  // namespace

namespace {

class TypeTestTest : public ExprTest {};

TEST_F(TypeTestTest, IsAIsAndClassReferences) {
  ClassDeclaration* c = AddClass("C");
  AddRetriever(c);
  Ref<SemBase> x = Local("x", IRDataType(string("C")));
  EXPECT_EQ(Dump(CompileIsA(x, Ident("C"))),
            Canon("Call \"C.__Lookup\", -, t2\nPutP l_x\nPutP t2\nIntrn RuntimeObjectIsa, -, t1\n"));
  EXPECT_EQ(Dump(CompileIsA(x, Ref<SemBase>())), "PutP l_x\nPutP 0\nIntrn RuntimeObjectIsa, -, t1\n");
  Ref<SemBase> y = Local("y", IRDataType(string("C")).AsReference());
  EXPECT_EQ(Dump(CompileIs(x, y)), "Unlck t1\nPeekO l_y, -, t1\nLock t1\nEQi l_x, t1, t2\n");
  EXPECT_EQ(Dump(CompileClassReference(Ident("c"))), "Call \"C.__Lookup\", -, t1\n");
  EXPECT_TRUE(Errors().empty());
  CompileIs(Int(5, 4), x);
  CompileIsA(Int(6, 5), Ref<SemBase>());
  CompileClassReference(Ident("Nowhere"));
  EXPECT_EQ(Errors(), (std::vector<int>{2, 2, 11}));
  EXPECT_EQ(delegate.lines[0], 4);
}

}  // namespace
