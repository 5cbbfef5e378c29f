/*
 * Checks the declaration records, the owners that hold them and the lookups by name. Adding a
 * record to an owner takes a lock on it and the owner gives that lock up when it is destroyed, so
 * a record in several lists lives until the last owner goes. Tests therefore delete the owners and
 * leave the added records alone. Name lookups ignore case; modules go on to the modules around
 * them, while classes do not go on to their parent. Method names are also indexed, and the index
 * has to follow later additions and renames.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "compiler/model/DeclarationTable.h"
#include "tests/model/model_fixture.h"

namespace {

// Counts destructions so that sharing by lock counts can be observed.
int sDestroyed = 0;

// Deleting through the base type reaches this destructor because the base declares it virtual, so
// the count is right even when an owner does the freeing.
class CountedConstant : public ConstantDeclaration {
 public:
  ~CountedConstant() override { ++sDestroyed; }
};

// The base name is set before the record is handed out, because AddMethod files a method under the
// base name it has at that moment. Each modifier in the list becomes one otherwise empty
// parameter.
FunctionDeclaration* Method(const char* name, const char* baseName,
                            std::initializer_list<ParameterModifier> modifiers = {}) {
  FunctionDeclaration* f = FunctionDeclaration::New();
  f->SetName(string(name));
  f->SetBaseName(string(baseName));
  for (ParameterModifier m : modifiers) {
    ParameterDeclaration* p = ParameterDeclaration::New();
    p->modifier = m;
    f->AddParameter(p);
  }
  return f;
}

// Returns the record with its own type, so that it can be created, named and stored in one
// expression.
template <class T>
T* Named(T* record, const char* name) {
  record->SetName(string(name));
  return record;
}

TEST(DeclarationTest, NewRecordsAreEmpty) {
  FunctionDeclaration* f = FunctionDeclaration::New();
  // A new record has no holder, which is why it can be deleted directly here. Once an owner has
  // added it, the owner must do the freeing.
  EXPECT_EQ(f->lockCount, 0);
  EXPECT_TRUE(f->GetType().Null());
  EXPECT_EQ(f->GetScope(), ScopedDeclaration::PublicScope);
  EXPECT_EQ(f->GetDispatchMethod(), FunctionDeclaration::NormalDispatch);
  EXPECT_EQ(f->GetDispatchID(), 0);
  EXPECT_FALSE(f->External());
  EXPECT_FALSE(f->overridden);
  EXPECT_EQ(f->CountParameters(), 0u);
  EXPECT_FALSE(f->LookupMethodsByBase(string("x"), AllMethods));
  f->SetSourceLibrary(string("libc"));
  EXPECT_TRUE(f->External());  // a library makes it external without the flag
  delete f;

  PropertyDeclaration* p = PropertyDeclaration::New();
  EXPECT_EQ(p->slot, -1);
  EXPECT_EQ(p->storageOffset, 0);
  EXPECT_FALSE(p->computed);
  delete p;

  ParameterDeclaration* param = ParameterDeclaration::New();
  EXPECT_EQ(param->modifier, NoModifier);
  EXPECT_EQ(param->GetMode(), ParameterDeclaration::NormalParameter);
  delete param;

  ClassDeclaration* c = ClassDeclaration::New();
  EXPECT_FALSE(c->IsInterface());
  EXPECT_FALSE(c->IsAbstract());
  EXPECT_EQ(c->GetParent(), nullptr);
  EXPECT_EQ(c->GetStorageSize(), 0);
  delete c;
}

TEST(DeclarationTest, OverloadGroupsAndFilters) {
  ModuleDeclaration* owner = ModuleDeclaration::New();
  FunctionDeclaration* area = Method("Area%%i", "Area", {NoModifier});
  FunctionDeclaration* areaUpper = Method("AREA%%", "AREA");
  FunctionDeclaration* setter = Method("=Area%%i", "Area", {AssignsModifier});
  FunctionDeclaration* extension = Method("$Area%%o<Shape>", "Area", {ExtendsModifier});
  FunctionDeclaration* both = Method("=$Area%%o<Shape>i", "Area", {ExtendsModifier, AssignsModifier});
  // The order of adding matters: the expected lists below name the methods in this order.
  for (FunctionDeclaration* f : {area, areaUpper, setter, extension, both}) owner->AddMethod(f);

  // Setter, extension and combined forms are kept apart. The method with both modifiers passes
  // only AllMethods and ExtendsAssignsMethods, not the filters for one modifier alone, and a
  // parameter without a modifier still counts as plain. A filter value outside the named ones lets
  // nothing through.
  struct {
    MethodFilter filter;
    std::vector<FunctionDeclaration*> expect;
  } cases[] = {
      {AllMethods, {area, areaUpper, setter, extension, both}},
      {PlainMethods, {area, areaUpper}},
      {ExtendsMethods, {extension}},
      {AssignsMethods, {setter}},
      {ExtendsAssignsMethods, {both}},
      {static_cast<MethodFilter>(5), {}},
  };
  for (auto& c : cases) {
    Ref<SimpleVector<FunctionDeclaration*> > found = owner->LookupMethodsByBase(string("area"), c.filter);
    ASSERT_TRUE(found) << "filter " << c.filter;  // bound even when nothing passes
    ASSERT_EQ(found->size(), c.expect.size()) << "filter " << c.filter;
    for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ((*found)[i], c.expect[i]);
  }
  // An unknown base name gives an unbound reference, whereas a known one with no match for the
  // filter gives an empty list. Callers must test the reference before asking for its size.
  EXPECT_FALSE(owner->LookupMethodsByBase(string("Perimeter"), AllMethods));

  // A method filed under its base name at AddMethod time stays there.
  area->SetBaseName(string("Other"));
  EXPECT_FALSE(owner->LookupMethodsByBase(string("Other"), AllMethods));
  // The group still has five entries, so the renamed method is still found under its old base
  // name.
  EXPECT_EQ(owner->LookupMethodsByBase(string("Area"), AllMethods)->size(), 5u);

  EXPECT_EQ(owner->LookupMethod(string("area%%I")), area);
  EXPECT_EQ(owner->LookupMethod(string("nothing")), nullptr);
  EXPECT_EQ(owner->CountMethods(), 5u);
  EXPECT_EQ(owner->GetMethod(2), setter);
  delete owner;
}

// Beep and BEEP are equal when case is ignored, and the one added first wins. Properties of a
// class do the opposite, as the class lookups below show.
TEST(DeclarationTest, LookupMethodFindsTheFirstOfEqualNames) {
  FunctionDeclaration* owner = FunctionDeclaration::New();
  FunctionDeclaration* a = Method("Beep", "Beep");
  FunctionDeclaration* b = Method("BEEP", "Beep");
  owner->AddMethod(a);
  owner->AddMethod(b);
  EXPECT_EQ(owner->LookupMethod(string("beep")), a);
  a->SetName(string("Renamed"));
  EXPECT_EQ(owner->LookupMethod(string("renamed")), a);  // by the current name
  delete owner;
}

// The name index is made at the first lookup: methods added or renamed after it must still be found
// by their current names, in every list that holds them, and an old name must no longer match.
TEST(DeclarationTest, LookupMethodFollowsAdditionsAndRenamesAfterALookup) {
  ModuleDeclaration* module = ModuleDeclaration::New();
  ClassDeclaration* cls = ClassDeclaration::New();
  FunctionDeclaration* first = Method("Run", "Run");
  FunctionDeclaration* second = Method("RUN", "Run");
  // Both records go into both owners, so that a single rename has to reach two separate indexes.
  for (FunctionDeclaration* f : {first, second}) {
    module->AddMethod(f);
    cls->AddMethod(f);
  }
  // These two lookups make the indexes, one by a hit and one by a miss. Without them the steps
  // below would not test an index that is already built.
  EXPECT_EQ(module->LookupMethod(string("run")), first);
  EXPECT_EQ(cls->LookupMethod(string("walk")), nullptr);

  FunctionDeclaration* later = Method("Walk", "Walk");
  module->AddMethod(later);
  EXPECT_EQ(module->LookupMethod(string("WALK")), later);

  first->SetName(string("Tools.Run"));
  // The casts give both list entries one common type, which the braced list needs in order to be
  // deduced.
  for (FunctionDeclarationListOwner* owner : {static_cast<FunctionDeclarationListOwner*>(module),
                                              static_cast<FunctionDeclarationListOwner*>(cls)}) {
    EXPECT_EQ(owner->LookupMethod(string("tools.run")), first);
    EXPECT_EQ(owner->LookupMethod(string("Run")), second);  // the old name is the other's now
  }
  second->SetName(string("Tools.Run2"));
  // Both records have been renamed by now, so nothing answers to Run any more.
  EXPECT_EQ(cls->LookupMethod(string("run")), nullptr);
  // The class drops its hold on the shared methods first and the module, which still holds them,
  // frees them after that.
  delete cls;
  delete module;
}

TEST(DeclarationTest, ParametersAndConstants) {
  FunctionDeclaration* f = FunctionDeclaration::New();
  ParameterDeclaration* first = Named(ParameterDeclaration::New(), "a");
  ParameterDeclaration* second = Named(ParameterDeclaration::New(), "b");
  ParameterDeclaration* hidden = Named(ParameterDeclaration::New(), "engine");
  f->AddParameter(first);
  f->AddParameter(second);
  // Inserting at 0 moves a and b up by one, so positions noted before the call no longer fit.
  f->InsertParameter(0, hidden);
  ASSERT_EQ(f->CountParameters(), 3u);
  EXPECT_EQ(f->GetParameter(0), hidden);
  EXPECT_EQ(f->GetParameter(1), first);
  EXPECT_EQ(f->GetParameter(2), second);
  // InsertParameter takes one lock, just as adding does; without it the parameter would not be
  // held by the function.
  EXPECT_EQ(hidden->lockCount, 1);

  ConstantDeclaration* k = Named(ConstantDeclaration::New(), "Limit");
  k->SetValue(IRValue::SInt32(10));
  f->AddConstant(k);
  EXPECT_EQ(f->LookupConstant(string("LIMIT")), k);
  EXPECT_EQ(f->LookupConstant(string("other")), nullptr);
  EXPECT_EQ(k->GetValue().GetSInt32(), 10);
  delete f;
}

TEST(DeclarationTest, RecordHeldByTwoOwnersLivesUntilTheSecondGoes) {
  // The counter is shared by the whole program, so it is reset here and not assumed to be zero.
  sDestroyed = 0;
  ClassDeclaration* parent = ClassDeclaration::New();
  ClassDeclaration* child = ClassDeclaration::New();
  CountedConstant* shared = new CountedConstant;
  shared->SetName(string("Sides"));
  parent->AddConstant(shared);
  child->AddConstant(shared);
  EXPECT_EQ(shared->lockCount, 2);
  // The owner starts with a count of 0, so a Lock and Unlock pair takes it to 1 and back to 0, and
  // reaching 0 destroys it. The shared constant goes from 2 to 1 and survives.
  parent->Lock();
  parent->Unlock();  // the first owner goes
  EXPECT_EQ(sDestroyed, 0);
  EXPECT_EQ(child->LookupConstant(string("sides")), shared);
  EXPECT_EQ(shared->lockCount, 1);
  child->Lock();
  child->Unlock();
  EXPECT_EQ(sDestroyed, 1);
}

TEST(DeclarationTest, ClassLookups) {
  ClassDeclaration* c = ClassDeclaration::New();
  EXPECT_EQ(c->LookupProperty(string("Width")), nullptr);
  PropertyDeclaration* width = Named(PropertyDeclaration::New(), "Width");
  PropertyDeclaration* width2 = Named(PropertyDeclaration::New(), "width");
  c->AddProperty(width);
  c->AddProperty(width2);
  EXPECT_EQ(c->CountProperties(), 2u);
  // Both properties stay in the list and can be reached by position, so the count is 2, but the
  // name leads to the second one only.
  EXPECT_EQ(c->LookupProperty(string("WIDTH")), width2);  // the later takes the name
  EXPECT_EQ(c->GetProperty(0), width);

  FunctionDeclaration* changed = Method("Changed%%o<C>", "Changed");
  c->AddEvent(changed);
  EXPECT_EQ(c->LookupEvent(string("changed")), changed);
  EXPECT_EQ(c->LookupEvent(string("Changed%%o<C>")), nullptr);  // by base name

  // The lookup key is the name of the handled event; the record it finds carries the full name of
  // the method that handles it.
  c->AddHandledEvent(HandledEvent::New(string("Click"), string("C.#Click%%o<C>")));
  EXPECT_EQ(Std(c->LookupHandledEvent(string("click"))->GetHandlerName()), "C.#Click%%o<C>");
  EXPECT_EQ(c->LookupHandledEvent(string("Tap")), nullptr);

  c->AddImplementedInterface(string("A"));
  // The insert puts the new name ahead of those already there, so A moves from position 0 to 1.
  c->InsertImplementedInterface(0, string("Parent"));
  EXPECT_EQ(c->CountImplementedInterfaces(), 2u);
  EXPECT_EQ(Std(c->GetImplementedInterface(0)), "Parent");
  EXPECT_EQ(Std(c->GetImplementedInterface(1)), "A");
  EXPECT_TRUE(c->LookupImplementedInterface(string("a")));
  EXPECT_FALSE(c->LookupImplementedInterface(string("B")));

  ClassDeclaration* sub = ClassDeclaration::New();
  // Setting the parent only links the two classes. Code that wants inherited members has to walk
  // GetParent itself.
  sub->SetParent(c);
  EXPECT_EQ(sub->LookupEvent(string("Changed")), nullptr);  // a class never climbs to its parent
  EXPECT_EQ(sub->LookupProperty(string("Width")), nullptr);
  delete sub;
  delete c;
}

// Builds a small tree for the lookup tests: top holds Outer, and Outer holds Inner and Sibling.
// Each module is linked both ways: SetParent lets lookups climb, and AddModule lets the parent
// find and own it. Leaving out either call breaks one of the two directions.
class ModuleTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top = ModuleDeclaration::New();
    outer = Named(ModuleDeclaration::New(), "Outer");
    inner = Named(ModuleDeclaration::New(), "Inner");
    sibling = Named(ModuleDeclaration::New(), "Sibling");
    outer->SetParent(top);
    top->AddModule(outer);
    inner->SetParent(outer);
    outer->AddModule(inner);
    sibling->SetParent(outer);
    outer->AddModule(sibling);
  }
  // Deleting top releases the modules below it through their owners, so a test must not delete any
  // of them or the records it has added to them.
  void TearDown() override { delete top; }

  ModuleDeclaration* top;
  ModuleDeclaration* outer;
  ModuleDeclaration* inner;
  ModuleDeclaration* sibling;
};

TEST_F(ModuleTreeTest, LookupsClimbToEnclosingModules) {
  ConstantDeclaration* pi = Named(ConstantDeclaration::New(), "Pi");
  top->AddConstant(pi);
  ConstantDeclaration* hidden = Named(ConstantDeclaration::New(), "Hidden");
  sibling->AddConstant(hidden);
  // Inner and Outer have no Pi, so the search goes on to top. Hidden is not found because Sibling
  // lies beside the path from Inner to top, not on it.
  EXPECT_EQ(inner->LookupConstant(string("PI")), pi);
  EXPECT_EQ(inner->LookupConstant(string("Hidden")), nullptr);

  ClassDeclaration* shape = Named(ClassDeclaration::New(), "Shape");
  outer->AddClass(shape);
  EXPECT_EQ(inner->LookupClass(string("shape")), shape);
  // The search goes outward only: Shape is in Outer, which top contains but does not look into.
  EXPECT_EQ(top->LookupClass(string("Shape")), nullptr);
  EXPECT_EQ(inner->LookupClass(string("")), nullptr);

  PropertyDeclaration* g = Named(PropertyDeclaration::New(), "Counter");
  top->AddProperty(g);
  EXPECT_EQ(inner->LookupProperty(string("counter")), g);

  // Each step searches the modules directly inside the current one. Inner contains none, so the
  // search moves to Outer, which lists both Sibling and Inner. That is also how Inner finds
  // itself, and why top, which lists only Outer, does not find it.
  EXPECT_EQ(inner->LookupModule(string("sibling")), sibling);
  EXPECT_EQ(inner->LookupModule(string("Inner")), inner);
  EXPECT_EQ(top->LookupModule(string("Inner")), nullptr);
  EXPECT_EQ(outer->CountModules(), 2u);
}

TEST_F(ModuleTreeTest, MethodsByBaseInnermostFirst) {
  FunctionDeclaration* topDraw = Method("Draw", "Draw");
  FunctionDeclaration* innerDraw = Method("Outer.Inner.Draw%%i", "Draw", {NoModifier});
  FunctionDeclaration* onlyTop = Method("Reset", "Reset");
  top->AddMethod(topDraw);
  top->AddMethod(onlyTop);
  inner->AddMethod(innerDraw);

  // Neither Inner nor Outer has a method with this base name, and such levels add nothing to the
  // result.
  Ref<SimpleVector<FunctionDeclaration*> > reset = inner->LookupMethodsByBase(string("reset"), AllMethods);
  ASSERT_TRUE(reset);
  ASSERT_EQ(reset->size(), 1u);
  EXPECT_EQ((*reset)[0], onlyTop);

  Ref<SimpleVector<FunctionDeclaration*> > draw = inner->LookupMethodsByBase(string("Draw"), AllMethods);
  ASSERT_TRUE(draw);
  ASSERT_EQ(draw->size(), 2u);
  // Matches from all levels are joined, nearest module first, so an inner method does not hide an
  // outer one of the same base name.
  EXPECT_EQ((*draw)[0], innerDraw);
  EXPECT_EQ((*draw)[1], topDraw);

  // A record copied outward stands once per module it is in.
  top->AddMethod(innerDraw);
  // Inner gives one entry and top now gives two, 1 + 2 = 3. The same record appears twice, so code
  // that counts candidates must expect repeats.
  EXPECT_EQ(inner->LookupMethodsByBase(string("Draw"), AllMethods)->size(), 3u);
  EXPECT_FALSE(inner->LookupMethodsByBase(string("Nothing"), AllMethods));
}

TEST_F(ModuleTreeTest, UnlinkClearsBackReferences) {
  ClassDeclaration* base = Named(ClassDeclaration::New(), "Base");
  ClassDeclaration* derived = Named(ClassDeclaration::New(), "Derived");
  derived->SetParent(base);
  inner->AddClass(base);
  inner->AddClass(derived);
  // One call on the root is enough: it clears the parent of modules two levels down and of the
  // classes inside them. Ownership through the lists is kept, so TearDown still frees the tree.
  top->Unlink();
  EXPECT_EQ(outer->GetParent(), nullptr);
  EXPECT_EQ(inner->GetParent(), nullptr);
  EXPECT_EQ(derived->GetParent(), nullptr);
  // With the parent cleared the climb ends at Inner itself, and the lookup answers null instead of
  // following a missing link.
  EXPECT_EQ(inner->LookupConstant(string("x")), nullptr);
}

}  // namespace
