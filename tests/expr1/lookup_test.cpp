// Name lookup through method, class and module scopes, then class and module names; the access
// routines' refusals; Self, Me, Super and casts; and the nil test, class records and access rights.
#include "compiler/expressions/FunctionCalls.h"
#include "compiler/expressions/Namespaces.h"
#include "compiler/expressions/TypeConversions.h"
#include "compiler/model/SymbolUtilities.h"
#include "compiler/statements/Classes.h"
#include "compiler/statements/FlowControlStructures.h"
#include "tests/expr1/expr_fixture.h"

namespace {

IRDataType T(SimpleDataType t) { return IRDataType(t); }
// Makes an object type from the class name alone; the class itself is declared separately with
// AddClass.
IRDataType Obj(const char* cls) { return IRDataType(string(cls)); }

class LookupTest : public ExprTest {
 protected:
  Ref<SemBase> Lookup(const char* name, Ref<SemBase> args, Ref<SemBase> assigned, FunctionResultMode mode,
                      CompileErrorCode defaultError = kErrUnknownName, bool valueOnly = false) {
    return CompileLookup(Ident(name), args, assigned, mode, defaultError, valueOnly);
  }
  // Makes the new method the current one, so that constants and local Declares added to it are
  // found ahead of the module's.
  FunctionDeclaration* OpenMethod(const char* name) {
    FunctionDeclaration* f = Method(name, T(NullType), {});
    module->AddMethod(f);
    context->currentMethod = f;
    return f;
  }
  // A class method's body: the class current, self a local.
  ClassDeclaration* OpenClassMethod(const char* cls) {
    ClassDeclaration* c = AddClass(cls);
    AddRetriever(c);
    // Both fields are needed to stand inside a class. The open method itself goes into the module,
    // not the class, and the local self supplies the receiver for members used by their bare
    // names.
    context->inClass = true;
    context->currentClass = c;
    OpenMethod("body");
    Local("self", Obj(cls));
    return c;
  }
  // The qualified name becomes the link name that dumps show after g_ or o_, and the offset is
  // what the storage operand or an accessor call carries. The caller adds the property to a module
  // or class; Keep holds it in either case.
  PropertyDeclaration* Property(const char* name, IRDataType type, const char* qualified, int offset) {
    PropertyDeclaration* p = PropertyDeclaration::New();
    Keep(p);
    p->SetName(string(name));
    p->SetType(type);
    p->linkName = string(qualified);
    p->storageOffset = offset;
    return p;
  }
};

TEST_F(LookupTest, UndeclaredNamesAndPlaceholders) {
  Ref<SemBase> v = Lookup("z", Ref<SemBase>(), Ref<SemBase>(), ValueRequired);
  EXPECT_EQ(Errors(), std::vector<int>{11});
  EXPECT_EQ(delegate.lines, std::vector<int>{2});  // at the name
  EXPECT_EQ(v->GetType().GetMainType(), IntegerType);  // so z + 1 reports nothing more
  // Without a need for a value the placeholder has no type, unlike the Integer one above.
  EXPECT_TRUE(Lookup("z", Ref<SemBase>(), Ref<SemBase>(), NoValue)->GetType().Null());
  delegate = RecordingDelegate();
  Lookup("z", Ref<SemBase>(), Ref<SemBase>(), ValueOptional, kNoCompileError, true);  // Call z
  // The Call form reports 89 even though its default error is kNoCompileError.
  EXPECT_EQ(Errors(), std::vector<int>{89});
}

TEST_F(LookupTest, ConstantsRefuseEveryUseButAValue) {
  FunctionDeclaration* m = OpenMethod("M");
  m->AddConstant(Constant("c", 42));
  Ref<SemBase> a = Lookup("c", Ref<SemBase>(), Ref<SemBase>(), ValueRequired);
  // Names match without regard to case, so C finds the constant c and gives the same operand.
  Ref<SemBase> b = Lookup("C", Ref<SemBase>(), Ref<SemBase>(), ValueRequired);
  EXPECT_EQ(a->GetAddr(), context->GetLiteral(42L));  // the shared literal
  EXPECT_EQ(b->GetAddr(), a->GetAddr());
  EXPECT_TRUE(Errors().empty());
  // Each row departs from a plain read in one way: a value assigned, an argument given, or the
  // result left unused. Each must give exactly one error of its own.
  struct Row {
    Ref<SemBase> args, assigned;
    FunctionResultMode mode;
    int error;
  } rows[] = {
      {Ref<SemBase>(), Int(5), NoValue, 70},
      {Int(1), Ref<SemBase>(), ValueRequired, 6},
      {Ref<SemBase>(), Ref<SemBase>(), NoValue, 15},
  };
  for (Row const& r : rows) {
    delegate = RecordingDelegate();
    Lookup("c", r.args, r.assigned, r.mode);
    EXPECT_EQ(Errors(), std::vector<int>{r.error});
  }
}

TEST_F(LookupTest, LocalsShadowAndRefuseSubscripts) {
  OpenMethod("M");
  // Three things are called x: a module property, a module constant and a local. The address check
  // below shows that the local wins, and the Double property would show up as a wrong type or a g_
  // name.
  PropertyDeclaration* p = Property("x", T(DoubleType), "x", 0);
  module->AddProperty(p);
  module->AddConstant(Constant("x", 1));
  Ref<SemBase> x = Local("x", T(IntegerType));
  EXPECT_EQ(Lookup("x", Ref<SemBase>(), Ref<SemBase>(), ValueRequired)->GetAddr(), x->GetAddr());
  EXPECT_EQ(Dump(Lookup("x", Ref<SemBase>(), Int(5), NoValue)), "Store 5, -, l_x\n");
  EXPECT_TRUE(Errors().empty());
  Lookup("x", Ref<SemBase>(), Ref<SemBase>(), NoValue);
  EXPECT_EQ(Errors(), std::vector<int>{15});
  // a(2) on an Integer local: 16, unless a later scope takes the argument.
  delegate = RecordingDelegate();
  Local("a", T(IntegerType));
  Lookup("a", Int(2), Ref<SemBase>(), ValueRequired);
  EXPECT_EQ(Errors(), std::vector<int>{16});
  FunctionDeclaration* f = Method("a", T(IntegerType), {P(T(IntegerType))});
  // Lookup matches the base name "a", while the Call line shows this full name; the two must
  // differ for the dump to prove which one is used.
  f->SetName(string("a%i%i"));
  module->AddMethod(f);
  delegate = RecordingDelegate();
  // The same a(2) that gave 16 now compiles as a call. The local's refusal is therefore only held
  // back, and reported if no later scope accepts the arguments.
  EXPECT_EQ(Dump(Lookup("a", Int(2), Ref<SemBase>(), ValueRequired)), "PutP 2\nCall \"a%i%i\", -, t1\n");
  EXPECT_TRUE(Errors().empty());
  // Subscripts on an array local read an element.
  Local("v", T(IntegerType).AsArray(1));
  // The array is tested for nil before anything is read through it. The accessor's address is then
  // fetched in two steps, from offset 4 of the array and offset 0 of what is found there, and
  // called with the array and the index.
  EXPECT_EQ(Dump(Lookup("v", Int(1), Ref<SemBase>(), ValueRequired)),
            Canon("IfNEi l_v, 0, L1\nIntrn RuntimeNilObject\nLabel L1\nPeekI l_v, 4, t2\nPeekI t2, 0, t2\n"
                  "PutP l_v\nPutP 1\nCllVA t2, -, t1\n"));
  context->languageOptions.boundsChecking = false;
  context->languageOptions.nilObjectChecking = false;
  // With both checks off, no nil test comes first. The store fetches its accessor from offset 12
  // where the read above used 0, and passes the array, the value and then the index.
  EXPECT_EQ(Dump(Lookup("v", Int(1), Int(5), NoValue)),
            "PeekI l_v, 4, t1\nPeekI t1, 12, t1\nPutP l_v\nPutP 5\nPutP 1\nCllVA t1\n");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(LookupTest, MethodLocalDeclares) {
  FunctionDeclaration* m = OpenMethod("M");
  FunctionDeclaration* local = Method("F", T(NullType), {P(T(StringType))});
  local->SetName(string("F_local"));
  m->AddMethod(local);
  // Nothing fits and nothing else is there: 9, not the default 11.
  Lookup("F", Int(1), Ref<SemBase>(), NoValue);
  EXPECT_EQ(Errors(), std::vector<int>{9});
  // A second F, in the module, takes the Integer that the local Declare refuses. F(1) must now go
  // on to it without leaving the earlier error 9 behind, while F("s") still stops at the Declare.
  FunctionDeclaration* global = Method("F", T(NullType), {P(T(IntegerType))});
  global->SetName(string("F%%i"));
  module->AddMethod(global);
  delegate = RecordingDelegate();
  EXPECT_EQ(Dump(Lookup("F", Int(1), Ref<SemBase>(), NoValue)), "PutP 1\nCall \"F%%i\"\n");
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(Dump(Lookup("F", Str("s"), Ref<SemBase>(), NoValue)), "PutP \"s\"\nCall \"F_local\"\n");
}

TEST_F(LookupTest, ResultUseOfMethods) {
  FunctionDeclaration* sub = Method("S", T(NullType), {});
  FunctionDeclaration* fn = Method("G", T(IntegerType), {});
  module->AddMethod(sub);
  module->AddMethod(fn);
  // A method without a result used as a value gives 67, and a function whose result is dropped
  // gives 31.
  Lookup("S", Ref<SemBase>(), Ref<SemBase>(), ValueRequired);
  Lookup("G", Ref<SemBase>(), Ref<SemBase>(), NoValue);
  EXPECT_EQ(Errors(), (std::vector<int>{67, 31}));
  delegate = RecordingDelegate();
  Lookup("S", Ref<SemBase>(), Ref<SemBase>(), ValueOptional, kNoCompileError, true);
  Lookup("G", Ref<SemBase>(), Ref<SemBase>(), ValueOptional, kNoCompileError, true);
  EXPECT_TRUE(Errors().empty());  // Call accepts both
}

TEST_F(LookupTest, ClassAndModuleNames) {
  ClassDeclaration* c = AddClass("C");
  AddRetriever(c);
  ModuleDeclaration* m = ModuleDeclaration::New();
  m->SetName(string("Mo"));
  module->AddModule(m);
  m->SetParent(module);
  Ref<SemBase> name = Ident("C");
  // Compares nodes, not values: a class or module name used as a value comes back as the very
  // identifier passed in, for the caller to resolve further.
  EXPECT_EQ(&*CompileLookup(name, Ref<SemBase>(), Ref<SemBase>(), ValueRequired, kErrUnknownName, false), &*name);
  Ref<SemBase> mo = Ident("mo");
  EXPECT_EQ(&*CompileLookup(mo, Ref<SemBase>(), Ref<SemBase>(), ValueRequired, kErrUnknownName, false), &*mo);
  EXPECT_TRUE(Errors().empty());
  // A class name can't stand as a statement, with or without an argument, and a module name takes
  // no arguments at all. In the Call form both give 89, as an undeclared name does.
  struct Row {
    const char* name;
    Ref<SemBase> args;
    FunctionResultMode mode;
    bool valueOnly;
    int error;
  } rows[] = {
      {"C", Ref<SemBase>(), NoValue, false, 31},
      {"C", Int(1), NoValue, false, 31},
      {"C", Ref<SemBase>(), ValueOptional, true, 89},
      {"Mo", Int(1), ValueRequired, false, 6},
      {"Mo", Ref<SemBase>(), NoValue, false, 31},
      {"Mo", Ref<SemBase>(), ValueOptional, true, 89},
  };
  for (Row const& r : rows) {
    delegate = RecordingDelegate();
    Lookup(r.name, r.args, Ref<SemBase>(), r.mode, kErrUnknownName, r.valueOnly);
    EXPECT_EQ(Errors(), std::vector<int>{r.error}) << r.name;
  }
  // A class name with one argument casts, tested at run time.
  delegate = RecordingDelegate();
  AddClass("Base");
  // C does not derive from Base here, and the cast still compiles. The object and the class record
  // fetched through C.__Lookup go to RuntimeCheckCast, and the result is typed as C.
  Ref<SemBase> cast = Lookup("C", Local("b", Obj("Base")), Ref<SemBase>(), ValueRequired);
  EXPECT_EQ(Dump(cast), "Unlck t1\nCall \"C.__Lookup\", -, t2\nPutP l_b\nPutP t2\nIntrn RuntimeCheckCast, -, t1\n");
  EXPECT_EQ(Std(cast->GetType().GetClass()), "C");
  Lookup("C", Int(5), Ref<SemBase>(), ValueRequired);
  Lookup("C", List({Local("b", Obj("Base")), Int(1)}), Ref<SemBase>(), ValueRequired);
  // A non-object argument is a type mismatch, 2, and a second argument makes the count wrong, 6.
  EXPECT_EQ(Errors(), (std::vector<int>{2, 6}));
}

TEST_F(LookupTest, ModulesNestedAndEnclosing) {
  ModuleDeclaration* outer = ModuleDeclaration::New();
  outer->SetName(string("Outer"));
  module->AddModule(outer);
  outer->SetParent(module);
  ModuleDeclaration* inner = ModuleDeclaration::New();
  inner->SetName(string("Inner"));
  outer->AddModule(inner);
  inner->SetParent(outer);
  // K lives in Outer while the open module is Inner, so finding it depends on the parent links set
  // above: the search goes from the open module outward.
  AddClass("K", nullptr, outer);
  context->inModule = true;
  context->openModule = inner;
  Ref<SemBase> k = Ident("K");
  EXPECT_EQ(&*CompileLookup(k, Ref<SemBase>(), Ref<SemBase>(), ValueRequired, kErrUnknownName, false), &*k);
  EXPECT_TRUE(Errors().empty());
  Lookup("Inner", Ref<SemBase>(), Ref<SemBase>(), ValueRequired);  // only top-level modules by bare name
  EXPECT_EQ(Errors(), std::vector<int>{11});
}

TEST_F(LookupTest, ModuleProperties) {
  PropertyDeclaration* count = Property("count", T(IntegerType), "M.count", 0);
  module->AddProperty(count);
  Ref<SemBase> a = Lookup("count", Ref<SemBase>(), Ref<SemBase>(), ValueRequired);
  Ref<SemBase> b = Lookup("COUNT", Ref<SemBase>(), Ref<SemBase>(), ValueRequired);
  // Both spellings must reach one operand; with two, a store through one name could be missed by a
  // read through the other.
  EXPECT_EQ(a->GetAddr(), b->GetAddr());
  EXPECT_EQ(a->GetAddr()->GetStorageClass(), StaticStorage);
  EXPECT_EQ(Dump(Lookup("count", Ref<SemBase>(), Int(3), NoValue)), "Store 3, -, g_M.count\n");
  EXPECT_TRUE(Errors().empty());
  Lookup("count", Int(1), Ref<SemBase>(), ValueRequired);
  EXPECT_EQ(Errors(), std::vector<int>{16});
}

TEST_F(LookupTest, ClassMembersInsideAClassMethod) {
  ClassDeclaration* shape = OpenClassMethod("Shape");
  shape->AddProperty(Property("Value", T(IntegerType), "Shape.Value", 4));
  EXPECT_EQ(Dump(Lookup("Value", Ref<SemBase>(), Int(3), NoValue)), "Store 3, -, o_Shape.Value\n");
  Ref<SemBase> read = Lookup("value", Ref<SemBase>(), Ref<SemBase>(), ValueRequired);
  EXPECT_EQ(read->GetAddr()->GetStorageClass(), ObjectStorage);
  // The operand carries the property's storageOffset unchanged, 4 here.
  EXPECT_EQ(read->GetAddr()->StorageOffset(), 4u);

  // An event raised by its bare name, self as the receiver.
  FunctionDeclaration* changed = Method("Changed", T(NullType), {P(Obj("Shape")), P(T(IntegerType))});
  changed->SetName(string("Shape.Changed"));
  changed->SetDispatchMethod(FunctionDeclaration::EventDispatch);
  changed->SetDispatchID(1);
  shape->AddEvent(changed);
  // Only the argument 1 is passed; self is put in front to fill the event's first parameter. The
  // target is read through self, and a zero there jumps past the call, so raising an event with
  // nothing to call does nothing.
  EXPECT_EQ(Dump(Lookup("Changed", Int(1), Ref<SemBase>(), NoValue)),
            Canon("PeekI l_self, 8, t2\nPeekI t2, 8, t1\nIfEQi t1, 0, L1\nPutP l_self\nPutP 1\nCall* t1\nLabel L1\n"));

  // An Assigns method stands for a name that is assigned.
  FunctionDeclaration* setter = Method("Size", T(NullType), {P(Obj("Shape")), P(T(IntegerType))});
  setter->SetName(string("Shape.=Size%%o<Shape>i"));
  // Parameter 0 is the receiver, so the assigned value belongs to parameter 1. The modifier is
  // what lets Size = 3 reach this method as a call with self and 3.
  setter->GetParameter(1)->modifier = AssignsModifier;
  shape->AddMethod(setter);
  EXPECT_EQ(Dump(Lookup("Size", Ref<SemBase>(), Int(3), NoValue)), "PutP l_self\nPutP 3\nCall \"Shape.=Size%%o<Shape>i\"\n");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(LookupTest, TheCallersArgumentListIsLeftAlone) {
  ClassDeclaration* shape = OpenClassMethod("Shape");
  // This Put is met first and fails, since its String parameters don't take Integers. Trying it
  // means placing self before the arguments and the assigned value after them, and the module's
  // Put must then be tried with the plain 1, 2 and 3.
  FunctionDeclaration* a = Method("Put", T(NullType), {P(Obj("Shape")), P(T(StringType)), P(T(StringType)), P(T(StringType))});
  a->GetParameter(3)->modifier = AssignsModifier;
  shape->AddMethod(a);
  FunctionDeclaration* b = Method("Put", T(NullType), {P(T(IntegerType)), P(T(IntegerType)), P(T(IntegerType))});
  b->SetName(string("Put_module"));
  b->GetParameter(2)->modifier = AssignsModifier;
  module->AddMethod(b);
  Ref<SemBase> args = List({Int(1), Int(2)});
  Ref<SemBase> value = Int(3);
  EXPECT_EQ(Dump(Lookup("Put", args, value, NoValue)), "PutP 1\nPutP 2\nPutP 3\nCall \"Put_module\"\n");
  EXPECT_TRUE(Errors().empty());
  int items = 0;
  // Walks the caller's own list: a try that linked self or the value into it would leave more than
  // two items, and the second candidate would have seen them too.
  for (Ref<SemBase> i = args->GetContents(); i; i = i->GetNext()) ++items;
  EXPECT_EQ(items, 2);
  EXPECT_FALSE(value->GetNext());
}

TEST_F(LookupTest, InstanceProperties) {
  AddClass("Shape");
  Ref<SemBase> o = Local("o", Obj("Shape"));
  PropertyDeclaration* p = Property("p", T(IntegerType), "Shape.p", 8);
  CompileErrorCode error = kErrUnknownName;
  Ref<SemBase> read = AccessInstanceProperty(o, p, Ref<SemBase>(), Ref<SemBase>(), ValueRequired, &error);
  // Reading gives a reference to the property's place in the object, not its value. The
  // storageOffset of 8 becomes 32 here, 24 more.
  EXPECT_EQ(Dump(read), "AddI l_o, 32, t1\n");
  EXPECT_EQ(read->GetType().GetMainType(), ReferenceType);
  Ref<SemBase> store = AccessInstanceProperty(o, p, Ref<SemBase>(), Int(3), NoValue, &error);
  EXPECT_EQ(Dump(store), "AddI l_o, 32, t1\nPokeI 3, -, t1\n");
  // Computed, with a setter but no getter. The store therefore becomes a call that passes the
  // object, the storageOffset 2 and the value, while the read further down has nothing to call.
  PropertyDeclaration* q = Property("q", T(IntegerType), "Shape.q", 2);
  q->computed = true;
  q->setterName = string("Shape.SetQ");
  EXPECT_EQ(Dump(AccessInstanceProperty(o, q, Ref<SemBase>(), Int(3), NoValue, &error)),
            "PutP l_o\nPutP 2\nPutP 3\nCall \"Shape.SetQ\"\n");
  EXPECT_TRUE(Errors().empty());
  // A missing getter is reported to the delegate at once, and error keeps its old value.
  Ref<SemBase> get = AccessInstanceProperty(o, q, Ref<SemBase>(), Ref<SemBase>(), ValueRequired, &error);
  EXPECT_EQ(Errors(), std::vector<int>{71});
  EXPECT_TRUE(get);  // still the getter call's code
  EXPECT_EQ(error, kErrUnknownName);
  // These refusals work the other way: the result is null and the reason is written to error,
  // which leaves the reporting to the caller.
  EXPECT_FALSE(AccessInstanceProperty(o, p, Ref<SemBase>(), Ref<SemBase>(), NoValue, &error));
  EXPECT_EQ(error, kErrValueAsStatement);
  EXPECT_FALSE(AccessInstanceProperty(o, p, Int(1), Ref<SemBase>(), ValueRequired, &error));
  EXPECT_EQ(error, kErrNotAnArray);
}

// No grammar rule declares a property with Get and Set yet: a computed property of the class is
// reached by its bare name through its accessors, self as the receiver, never through storage.
TEST_F(LookupTest, ComputedSelfPropertyGoesThroughItsAccessors) {
  ClassDeclaration* shape = OpenClassMethod("Shape");
  PropertyDeclaration* q = Property("Q", T(IntegerType), "Shape.Q", 8);
  q->computed = true;
  q->getterName = string("Shape.Q.Get%i%o<Shape>i");
  q->setterName = string("Shape.Q.Set%%o<Shape>ii");
  shape->AddProperty(q);
  // Has a getter but no setter, so assigning to one of its elements can succeed only if no setter
  // is asked for.
  PropertyDeclaration* list = Property("List", T(IntegerType).AsArray(1), "Shape.List", 12);
  list->computed = true;
  list->getterName = string("Shape.List.Get%Ai%o<Shape>i");
  shape->AddProperty(list);
  // Has neither accessor; both reading and assigning it must be refused, not fall back to storage.
  PropertyDeclaration* blind = Property("Blind", T(IntegerType), "Shape.Blind", 16);
  blind->computed = true;
  shape->AddProperty(blind);

  Ref<SemBase> read = Lookup("q", Ref<SemBase>(), Ref<SemBase>(), ValueRequired);
  EXPECT_EQ(Dump(read), "PutP l_self\nPutP 8\nCall \"Shape.Q.Get%i%o<Shape>i\", -, t1\n");
  EXPECT_EQ(read->GetType().GetMainType(), IntegerType);
  EXPECT_EQ(Dump(Lookup("Q", Ref<SemBase>(), Int(3), NoValue)),
            "PutP l_self\nPutP 8\nPutP 3\nCall \"Shape.Q.Set%%o<Shape>ii\"\n");
  EXPECT_TRUE(Errors().empty());

  // With subscripts the getter answers the array, whose element is read or stored.
  std::string element = Dump(Lookup("List", Int(2), Ref<SemBase>(), ValueRequired));
  // A position of 0 means the dump starts with the getter call. The element access that follows is
  // left open here.
  EXPECT_EQ(element.find("PutP l_self\nPutP 12\nCall \"Shape.List.Get%Ai%o<Shape>i\", -, t1\n"), 0u) << element;
  std::string stored = Dump(Lookup("List", Int(2), Int(5), NoValue));
  EXPECT_EQ(stored.find("PutP l_self\nPutP 12\nCall \"Shape.List.Get%Ai%o<Shape>i\", -, t1\n"), 0u) << stored;
  EXPECT_NE(stored.find("PutP 5"), std::string::npos) << stored;
  // Storing an element changes the array that the getter answered, so the property's setter plays
  // no part.
  EXPECT_EQ(stored.find("Shape.List.Set"), std::string::npos) << stored;
  // An o_Shape operand would mean that the property was read straight from the object's storage.
  EXPECT_EQ(element.find("o_Shape"), std::string::npos) << element;
  EXPECT_TRUE(Errors().empty());

  // The refusals of a stored property hold too; an accessor that is missing is reported.
  Lookup("Q", Ref<SemBase>(), Ref<SemBase>(), NoValue);
  EXPECT_EQ(Errors(), std::vector<int>{15});
  delegate = RecordingDelegate();
  Lookup("Q", Int(1), Ref<SemBase>(), ValueRequired);
  EXPECT_EQ(Errors(), std::vector<int>{16});
  delegate = RecordingDelegate();
  Lookup("Blind", Ref<SemBase>(), Ref<SemBase>(), ValueRequired);
  Lookup("Blind", Ref<SemBase>(), Int(1), NoValue);
  // A read without a getter gives 71, and an assignment without a setter gives 70, the code a
  // constant gives when assigned.
  EXPECT_EQ(Errors(), (std::vector<int>{71, 70}));
}

TEST_F(LookupTest, SelfMeSuper) {
  // With no class open, each of the three reports its own error, in the order called.
  CompileSelf();
  CompileMe();
  CompileSuper();
  EXPECT_EQ(Errors(), (std::vector<int>{32, 33, 41}));
  // The refused calls still return a named value, so the caller has something to go on with. They
  // report again, which is why the delegate is replaced before the next part.
  EXPECT_EQ(Std(CompileSelf()->toString()), "self");
  EXPECT_EQ(Std(CompileSuper()->toString()), "Object");
  delegate = RecordingDelegate();
  ClassDeclaration* child = OpenClassMethod("Child");
  // Inside a class that has no parent Super gives 42, not the 41 it gives outside a class.
  CompileSuper();
  EXPECT_EQ(Errors(), std::vector<int>{42});
  child->SetParent(AddClass("Parent"));
  EXPECT_EQ(Std(CompileSuper()->toString()), "Parent");
  EXPECT_TRUE(CompileSuper()->IsIdentifier());
  Ref<SemBase> self = CompileSelf();
  // Me stands for self until a local named me exists; from then on that local is used.
  EXPECT_EQ(CompileMe()->GetAddr(), self->GetAddr());
  Ref<SemBase> me = Local("me", Obj("Child"));
  EXPECT_EQ(CompileMe()->GetAddr(), me->GetAddr());
  // Still the single 42 from above: none of the calls since has reported anything.
  EXPECT_EQ(Errors(), std::vector<int>{42});
}

TEST_F(LookupTest, NilChecksRecordsAndAccessRights) {
  AddClass("Variant");
  AddClass("Dog");
  Ref<SemBase> d = Local("d", Obj("Dog"));
  EXPECT_EQ(Dump(CheckForNilObject(d)), "IfNEi l_d, 0, L1\nIntrn RuntimeNilObject\nLabel L1\n");
  Ref<SemBase> r = Local("r", Obj("Dog").AsReference());
  Ref<SemBase> checked = CheckForNilObject(r);
  // A reference has to be loaded before it can be tested, so the object is fetched into a
  // temporary and locked there. Labels are not renumbered by Dump: L2 follows the L1 of the check
  // above, so another check placed earlier in this test would change this text.
  EXPECT_EQ(Dump(checked), "Unlck t1\nPeekO l_r, -, t1\nLock t1\nIfNEi t1, 0, L2\nIntrn RuntimeNilObject\nLabel L2\n");
  EXPECT_EQ(checked->GetAddr(), r->GetAddr());  // the wrapper's result is the value passed in
  Ref<SemBase> v = Local("v", Obj("Variant"));
  // A Variant gets no test, and with the option off a Dog gets none either; in both cases the same
  // node comes back.
  EXPECT_EQ(&*CheckForNilObject(v), &*v);
  context->languageOptions.nilObjectChecking = false;
  EXPECT_EQ(&*CheckForNilObject(d), &*d);

  LookupClassRecord(string("Nowhere"));
  EXPECT_EQ(Errors(), std::vector<int>{11});

  ClassDeclaration* a = AddClass("A");
  ClassDeclaration* b = AddClass("B", a);
  ClassDeclaration* other = AddClass("Other");
  EXPECT_TRUE(CurrentlyHasPermissionToAccess(a, ScopedDeclaration::PublicScope));
  // No class is open yet, so only public members are within reach.
  EXPECT_FALSE(CurrentlyHasPermissionToAccess(a, ScopedDeclaration::ProtectedScope));  // module code
  context->inClass = true;
  context->currentClass = b;
  // B derives from A: from within B the protected members of A can be reached but its private ones
  // can't, while B's own private members can.
  EXPECT_TRUE(CurrentlyHasPermissionToAccess(a, ScopedDeclaration::ProtectedScope));
  EXPECT_FALSE(CurrentlyHasPermissionToAccess(a, ScopedDeclaration::PrivateScope));
  EXPECT_TRUE(CurrentlyHasPermissionToAccess(b, ScopedDeclaration::PrivateScope));
  context->currentClass = other;
  // Being inside some class is not enough: Other has no tie to A, so A's protected members stay
  // closed to it.
  EXPECT_FALSE(CurrentlyHasPermissionToAccess(a, ScopedDeclaration::ProtectedScope));
}

}  // namespace
