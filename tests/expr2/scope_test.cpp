// left.member through class names, module names, objects and values of built-in types: what each
// scope finds, in which order, and the refusals reported at the member.
#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/Namespaces.h"
#include "compiler/model/SymbolUtilities.h"
#include "tests/expr1/expr_fixture.h"

namespace {

IRDataType T(SimpleDataType t) { return IRDataType(t); }
IRDataType Obj(const char* cls) { return IRDataType(string(cls)); }

constexpr int kLeftLine = 2;
constexpr int kMemberLine = 5;

Param Extends(IRDataType type) { return Param{type, ParameterDeclaration::NormalParameter, 0, ExtendsModifier}; }
Param Assigns(IRDataType type) { return Param{type, ParameterDeclaration::NormalParameter, 0, AssignsModifier}; }

class ScopeTest : public ExprTest {
 protected:
  void SetUp() override {
    ExprTest::SetUp();
    context->languageOptions.nilObjectChecking = false;
  }
  Ref<SemBase> Member(Ref<SemBase> left, const char* member, Ref<SemBase> args = Ref<SemBase>(),
                      Ref<SemBase> assigned = Ref<SemBase>(), FunctionResultMode mode = ValueRequired) {
    return CompileScopeLookup(left, Ident(member, kMemberLine), args, assigned, mode);
  }
  FunctionDeclaration* AddMethodTo(FunctionDeclarationListOwner* owner, const char* name, IRDataType result,
                                   std::vector<Param> params,
                                   ScopedDeclaration::Scope scope = ScopedDeclaration::PublicScope) {
    FunctionDeclaration* f = Method(name, result, params);
    f->SetScope(scope);
    owner->AddMethod(f);
    return f;
  }
  PropertyDeclaration* Property(const char* name, ScopedDeclaration::Scope scope) {
    PropertyDeclaration* p = PropertyDeclaration::New();
    Keep(p);
    p->SetName(string(name));
    p->SetType(T(IntegerType));
    p->SetScope(scope);
    p->linkName = string(name);
    p->storageOffset = 4;
    return p;
  }
  // Errors with the lines they were reported at.
  std::vector<std::pair<int, int> > Reports() const {
    std::vector<std::pair<int, int> > r;
    for (size_t i = 0; i < delegate.codes.size(); ++i) r.push_back({delegate.codes[i], delegate.lines[i]});
    return r;
  }
  static std::vector<std::pair<int, int> > At(int code, int line = kMemberLine) { return {{code, line}}; }
};

TEST_F(ScopeTest, InstanceMembersInOrderAndTheirRefusals) {
  ClassDeclaration* shape = AddClass("Shape");
  Ref<SemBase> o = Local("o", Obj("Shape"));
  shape->AddProperty(Property("Count", ScopedDeclaration::PrivateScope));
  AddMethodTo(shape, "Hidden", T(IntegerType), {P(Obj("Shape"))}, ScopedDeclaration::PrivateScope);
  AddMethodTo(shape, "Area", T(DoubleType), {P(Obj("Shape"))});

  Member(o, "Count");
  EXPECT_EQ(Reports(), At(53));
  delegate = RecordingDelegate();
  Ref<SemBase> hidden = Member(o, "Hidden");
  EXPECT_EQ(Reports(), At(54));
  EXPECT_EQ(hidden->GetType().GetMainType(), IntegerType);  // the placeholder where a value is needed
  delegate = RecordingDelegate();
  EXPECT_TRUE(Member(o, "Hidden", Ref<SemBase>(), Ref<SemBase>(), NoValue)->GetType().Null());
  delegate = RecordingDelegate();
  Ref<SemBase> area = Member(o, "area");
  EXPECT_EQ(area->GetType().GetMainType(), DoubleType);
  EXPECT_EQ(Dump(area), "PutP l_o\nCall \"Area\", -, t1\n");
  Member(o, "Missing");
  EXPECT_EQ(Reports(), At(11));

  // The refusal of the Private property only records its reason: an extension method still applies.
  delegate = RecordingDelegate();
  AddMethodTo(module, "Count", T(IntegerType), {Extends(Obj("Shape"))});
  EXPECT_EQ(Dump(Member(o, "Count")), "PutP l_o\nCall \"Count\", -, t1\n");
  EXPECT_TRUE(Errors().empty());
}

// A call's code joins the accepted call once, after a refused candidate: overload choice reads
// stand-ins, so neither the left value nor the caller's arguments are chained or copied by it.
TEST_F(ScopeTest, RefusedMethodLeavesTheLeftValueAndArgumentsWhole) {
  ClassDeclaration* bag = AddClass("Bag");
  Ref<SemBase> o = Local("o", Obj("Bag"));
  AddMethodTo(bag, "Again", Obj("Bag"), {P(Obj("Bag"))});
  AddMethodTo(bag, "Pair", T(IntegerType), {P(Obj("Bag")), P(T(StringType)), P(T(StringType))});
  AddMethodTo(module, "Pair", T(IntegerType), {Extends(Obj("Bag")), P(T(IntegerType)), P(T(IntegerType))});
  Ref<SemBase> args = List({Int(1), Int(2)});
  Ref<SemBase> call = Member(Member(o, "Again"), "Pair", args);
  EXPECT_EQ(Dump(call),
            "Unlck t1\nPutP l_o\nCall \"Again\", -, t1\nPutP t1\nPutP 1\nPutP 2\nCall \"Pair\", -, t2\n");
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(ArgumentItems(args).size(), 2u);  // the caller's list stays as it was
  // The same list again, for a chain of two such steps.
  Ref<SemBase> twice = Member(Member(Member(o, "Again"), "Again"), "Pair", args);
  EXPECT_EQ(Dump(twice), "Unlck t1\nUnlck t2\nPutP l_o\nCall \"Again\", -, t2\nPutP t2\nCall \"Again\", -, t1\n"
                         "PutP t1\nPutP 1\nPutP 2\nCall \"Pair\", -, t3\n");
  EXPECT_TRUE(Errors().empty());
}

// Who may call a variant is decided before the call takes its operands: after the refusal of the
// Private method, which fits, the extension method takes the left value and the arguments once.
TEST_F(ScopeTest, AccessRefusalLeavesTheLeftValueAndArgumentsWhole) {
  ClassDeclaration* bag = AddClass("Bag");
  Ref<SemBase> o = Local("o", Obj("Bag"));
  AddMethodTo(bag, "Again", Obj("Bag"), {P(Obj("Bag"))});
  AddMethodTo(bag, "Pair", T(IntegerType), {P(Obj("Bag")), P(T(IntegerType)), P(T(IntegerType))},
              ScopedDeclaration::PrivateScope);
  FunctionDeclaration* extension =
      Method("Pair", T(IntegerType), {Extends(Obj("Bag")), P(T(IntegerType)), P(T(IntegerType))});
  extension->SetName(string("Two"));  // its link name tells which of the two was called
  module->AddMethod(extension);
  Ref<SemBase> args = List({Int(1), Int(2)});
  Ref<SemBase> call = Member(Member(o, "Again"), "Pair", args);
  EXPECT_EQ(Dump(call),
            "Unlck t1\nPutP l_o\nCall \"Again\", -, t1\nPutP t1\nPutP 1\nPutP 2\nCall \"Two\", -, t2\n");
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(ArgumentItems(args).size(), 2u);
}

TEST_F(ScopeTest, OperatorLookupReceivesTheMemberName) {
  ClassDeclaration* bag = AddClass("Bag");
  Ref<SemBase> o = Local("o", Obj("Bag"));
  Ref<SemBase> v = Local("v", T(IntegerType));
  AddMethodTo(bag, "Operator_Lookup", T(NullType),
              {P(Obj("Bag")), P(T(StringType)), P(T(IntegerType)), P(T(IntegerType)), Assigns(T(IntegerType))});
  Ref<SemBase> args = List({Int(1), Int(2)});
  Ref<SemBase> store = Member(o, "Missing", args, v, NoValue);
  EXPECT_EQ(Dump(store), "PutP l_o\nPutP \"Missing\"\nPutP 1\nPutP 2\nPutP l_v\nCall \"Operator_Lookup\"\n");
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(ArgumentItems(args).size(), 2u);  // the caller's list stays as it was
  // Without an assigned value only a method without Assigns would do.
  Member(o, "Missing", List({Int(1), Int(2)}));
  EXPECT_EQ(Reports(), At(11));
}

TEST_F(ScopeTest, NilTestPrecedesTheAccess) {
  context->languageOptions.nilObjectChecking = true;
  ClassDeclaration* shape = AddClass("Shape");
  AddMethodTo(shape, "Area", T(DoubleType), {P(Obj("Shape"))});
  Ref<SemBase> o = Local("o", Obj("Shape"));
  EXPECT_EQ(Dump(Member(o, "Area")).substr(0, 15), "IfNEi l_o, 0, L");
  context->languageOptions.nilObjectChecking = false;
  EXPECT_EQ(Dump(Member(o, "Area")), "PutP l_o\nCall \"Area\", -, t1\n");
}

TEST_F(ScopeTest, ModuleMembers) {
  ModuleDeclaration* m = ModuleDeclaration::New();
  m->SetName(string("M"));
  m->SetParent(module);  // as the pre-scan links a nested module
  module->AddModule(m);
  m->AddProperty(Property("Secret", ScopedDeclaration::PrivateScope));
  m->AddProperty(Property("Open", ScopedDeclaration::PublicScope));
  AddMethodTo(module, "f", T(IntegerType), {});
  AddMethodTo(m, "g", T(IntegerType), {}, ScopedDeclaration::PrivateScope);

  Member(Ident("M", kLeftLine), "Secret");
  EXPECT_EQ(Reports(), At(53));
  // Private is refused from the module's own code too.
  delegate = RecordingDelegate();
  context->inModule = true;
  context->openModule = m;
  Member(Ident("M", kLeftLine), "Secret");
  EXPECT_EQ(Reports(), At(53));
  context->inModule = false;
  delegate = RecordingDelegate();
  Member(Ident("M", kLeftLine), "g");
  EXPECT_EQ(Reports(), At(54));
  delegate = RecordingDelegate();
  // f lies at the top level: module groups include the enclosing modules.
  EXPECT_EQ(Dump(Member(Ident("M", kLeftLine), "F")), "Call \"f\", -, t1\n");
  EXPECT_EQ(Member(Ident("M", kLeftLine), "Open")->GetType().GetMainType(), IntegerType);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ScopeTest, ClassNames) {
  ClassDeclaration* parent = AddClass("Parent");
  ClassDeclaration* child = AddClass("Child", parent);
  Keep(parent);
  AddMethodTo(parent, "Speak", T(NullType), {P(Obj("Parent"))});
  AddMethodTo(child, "Speak", T(NullType), {P(Obj("Child"))});
  ConstantDeclaration* k = Constant("Limit", 9);
  child->AddConstant(k);
  ConstantDeclaration* hidden = Constant("Hidden", 1);
  hidden->SetScope(ScopedDeclaration::PrivateScope);
  parent->AddConstant(hidden);
  context->inClass = true;
  context->currentClass = child;
  context->currentMethod = Method("body", T(NullType), {});
  Local("self", Obj("Child"));

  // Parent.Speak from the child: by link name with self first, no virtual dispatch.
  EXPECT_EQ(Dump(Member(Ident("Parent", kLeftLine), "Speak", Ref<SemBase>(), Ref<SemBase>(), NoValue)),
            "PutP l_self\nCall \"Speak\"\n");
  EXPECT_TRUE(Errors().empty());
  // The current class is no ancestor of itself: only its constants are reached by its name.
  Member(Ident("Child", kLeftLine), "Speak", Ref<SemBase>(), Ref<SemBase>(), NoValue);
  EXPECT_EQ(Reports(), At(11));
  delegate = RecordingDelegate();
  Ref<SemBase> limit = Member(Ident("Child", kLeftLine), "Limit");
  EXPECT_TRUE(limit->IsConstant());
  EXPECT_EQ(GetLongValue(limit), 9);
  Member(Ident("Parent", kLeftLine), "Hidden");
  EXPECT_EQ(Reports(), At(53));
}

TEST_F(ScopeTest, NeitherClassNorModuleGivesTwoErrors) {
  Ref<SemBase> r = Member(Ident("Nowhere", kLeftLine), "x");
  EXPECT_EQ(Reports(), (std::vector<std::pair<int, int> >{{11, kLeftLine}, {11, kMemberLine}}));
  EXPECT_TRUE(r->GetType().Null());
}

TEST_F(ScopeTest, BuiltInTypes) {
  Ref<SemBase> c = Local("c", T(ColorType));
  Ref<SemBase> one = Local("one", T(IntegerType).AsArray(1));
  Ref<SemBase> two = Local("two", T(IntegerType).AsArray(2));
  Ref<SemBase> n = Local("n", T(IntegerType));
  struct Case {
    Ref<SemBase> left;
    const char* member;
    Ref<SemBase> args;
    Ref<SemBase> assigned;
    int error;  // 0: compiled
  } cases[] = {
      {c, "Red", Ref<SemBase>(), Ref<SemBase>(), 0},
      {c, "Red", Int(1), Ref<SemBase>(), 6},
      {c, "Red", Ref<SemBase>(), Int(5), 70},
      {c, "Alpha", Ref<SemBase>(), Ref<SemBase>(), 11},
      {one, "Sort", Ref<SemBase>(), Ref<SemBase>(), 0},
      {one, "Sort", Ref<SemBase>(), Int(1), 11},
      {two, "Sort", Ref<SemBase>(), Ref<SemBase>(), 19},
      {two, "Shuffle", Ref<SemBase>(), Ref<SemBase>(), 0},
      {one, "Ubound", Ref<SemBase>(), Ref<SemBase>(), 11},
      {n, "Twice", Ref<SemBase>(), Ref<SemBase>(), 11},
  };
  for (Case const& k : cases) {
    delegate = RecordingDelegate();
    Member(k.left, k.member, k.args, k.assigned, k.assigned ? NoValue : ValueRequired);
    if (k.error) {
      EXPECT_EQ(Reports(), At(k.error)) << k.member;
    } else {
      EXPECT_TRUE(Errors().empty()) << k.member;
    }
  }
}

TEST_F(ScopeTest, ExtensionMethodsOfBuiltInTypes) {
  Ref<SemBase> n = Local("n", T(IntegerType));
  Ref<SemBase> c = Local("c", T(ColorType));
  AddMethodTo(module, "Twice", T(IntegerType), {Extends(T(IntegerType))});
  AddMethodTo(module, "Twice", T(NullType), {Extends(T(IntegerType)), Assigns(T(IntegerType))});
  AddMethodTo(module, "Red", T(NullType), {Extends(T(ColorType)), Assigns(T(IntegerType))});
  EXPECT_EQ(Dump(Member(n, "Twice")), "PutP l_n\nCall \"Twice\", -, t1\n");
  EXPECT_EQ(Dump(Member(n, "Twice", Ref<SemBase>(), Int(3), NoValue)), "PutP l_n\nPutP 3\nCall \"Twice\"\n");
  // c.Red = 5 would be refused with 70, but an extension method with Assigns applies.
  EXPECT_EQ(Dump(Member(c, "Red", Ref<SemBase>(), Int(5), NoValue)), "PutP l_c\nPutP 5\nCall \"Red\"\n");
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
