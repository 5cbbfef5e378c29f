// The prefix module every script is compiled against: the engine's functions by their link
// names and script names, and the built-in classes with their class-lookup functions.
#include <gtest/gtest.h>

#include "compiler/model/DeclarationTable.h"
#include "engine/VQScriptIntrinsics.h"

namespace {

// One expected function of the prefix. base is the name a script writes and link the name the
// engine's routine is linked by; several rows may share either one.
struct FunctionRow {
  const char* base;
  const char* link;
  SimpleDataType returns;
  // NullType marks an unused slot, and in returns it marks a function without a result, as for
  // Print.
  SimpleDataType params[2];
  const char* paramClass;  // of an object parameter: "Variant"
};

// Rows are matched to the module's methods by index, so their order is part of the contract.
// Ubound appears as one base name with two link names, and VarType as one link name under two base
// names.
const FunctionRow kFunctions[] = {
    {"Input", "Input", StringType, {StringType, NullType}, ""},
    {"Print", "Print", NullType, {StringType, NullType}, ""},
    {"Ubound", "RuntimeUbound", IntegerType, {ArrayDataType, NullType}, ""},
    {"Ubound", "RuntimeUbound2Param", IntegerType, {ArrayDataType, IntegerType}, ""},
    {"VarType", "VarType", IntegerType, {ObjectType, NullType}, "Variant"},
    {"Type", "VarType", IntegerType, {ObjectType, NullType}, "Variant"},
    {"IsNumeric", "IsNumeric", BooleanType, {ObjectType, NullType}, "Variant"},
    {"IsNull", "IsNull", BooleanType, {ObjectType, NullType}, "Variant"},
    {"Hash", "VariantHash", IntegerType, {ObjectType, NullType}, "Variant"},
    {"Equals", "VariantEqual", BooleanType, {ObjectType, ObjectType}, "Variant"},
    {"IntegerValue", "variantToInt", IntegerType, {ObjectType, NullType}, "Variant"},
    {"ColorValue", "variantToColor", ColorType, {ObjectType, NullType}, "Variant"},
    {"DoubleValue", "variantToDouble", DoubleType, {ObjectType, NullType}, "Variant"},
    {"ObjectValue", "variantToObject", ObjectType, {ObjectType, NullType}, "Variant"},
    {"StringValue", "variantToString", StringType, {ObjectType, NullType}, "Variant"},
    {"BooleanValue", "variantToBoolean", BooleanType, {ObjectType, NullType}, "Variant"},
};

// One expected class. lookup is the link name of the class's single method, whose base name is
// "__Lookup" in every row.
struct ClassRow {
  const char* name;
  const char* parent;  // "" for none
  int storageSize;
  const char* lookup;
};

// Also matched by index. Seven of the eight are exceptions with no storage of their own, and six
// of those descend directly from RuntimeException; Variant alone has storage, 16.
const ClassRow kClasses[] = {
    {"Variant", "", 16, "VariantClassLookup"},
    {"RuntimeException", "", 0, "RuntimeExceptionLookup"},
    {"OutOfMemoryException", "RuntimeException", 0, "OutOfMemoryExceptionLookup"},
    {"NilObjectException", "RuntimeException", 0, "NilObjectExceptionLookup"},
    {"IllegalCastException", "RuntimeException", 0, "IllegalCastExceptionLookup"},
    {"TypeMismatchException", "RuntimeException", 0, "TypeMismatchExceptionLookup"},
    {"OutOfBoundsException", "RuntimeException", 0, "OutOfBoundsExceptionLookup"},
    {"StackOverflowException", "RuntimeException", 0, "StackOverflowExceptionLookup"},
};

class Prefix : public ::testing::Test {
 protected:
  void SetUp() override {
    mModule = MakeVqScriptRuntimeDeclarations();
    ASSERT_NE(mModule, nullptr);
    // The fixture keeps a raw pointer, so it takes a reference here and TearDown gives it back.
    mModule->Lock();
  }
  void TearDown() override { mModule->Unlock(); }
  ModuleDeclaration* mModule = nullptr;
};

TEST_F(Prefix, FunctionsCarryLinkNameBaseNameAndTypes) {
  ASSERT_EQ(mModule->CountMethods(), 16u);
  for (unsigned i = 0; i < 16; i++) {
    const FunctionRow& r = kFunctions[i];
    FunctionDeclaration* f = mModule->GetMethod(i);
    SCOPED_TRACE(r.link);
    EXPECT_STREQ(f->GetName().CString(), r.link);
    EXPECT_STREQ(f->GetBaseName().CString(), r.base);
    EXPECT_EQ(f->GetType().GetMainType(), r.returns);
    EXPECT_EQ(f->GetDispatchMethod(), FunctionDeclaration::NormalDispatch);
    EXPECT_EQ(f->GetScope(), ScopedDeclaration::PublicScope);
    // Each comparison adds 1 for a slot in use: {StringType, NullType} gives 1 and {ObjectType,
    // ObjectType} gives 2. This works because used slots come first in the table.
    unsigned expectedParams = (r.params[0] != NullType) + (r.params[1] != NullType);
    ASSERT_EQ(f->CountParameters(), expectedParams);
    for (unsigned p = 0; p < expectedParams; p++) {
      ParameterDeclaration* d = f->GetParameter(p);
      EXPECT_STREQ(d->GetName().CString(), p == 0 ? "Parameter1" : "Parameter2");
      EXPECT_EQ(d->GetType().GetMainType(), r.params[p]);
      // A class name is checked just for object parameters; the other types have none in the
      // table.
      if (r.params[p] == ObjectType) {
        EXPECT_STREQ(d->GetType().GetClass().CString(), r.paramClass);
      }
      EXPECT_EQ(d->modifier, NoModifier);
      EXPECT_EQ(d->GetMode(), ParameterDeclaration::NormalParameter);
    }
  }
  // The result of ObjectValue is any object.
  EXPECT_STREQ(mModule->GetMethod(13)->GetType().GetClass().CString(), "");
}

TEST_F(Prefix, ClassesWithTheirLookupFunctions) {
  ASSERT_EQ(mModule->CountClasses(), 8u);
  for (unsigned i = 0; i < 8; i++) {
    const ClassRow& r = kClasses[i];
    ClassDeclaration* c = mModule->GetClass(i);
    SCOPED_TRACE(r.name);
    EXPECT_STREQ(c->GetName().CString(), r.name);
    EXPECT_EQ(c->GetType().GetMainType(), ObjectType);
    // The type of a class declaration names its parent, not the class itself: it reads
    // "RuntimeException" for NilObjectException and is empty for Variant.
    EXPECT_STREQ(c->GetType().GetClass().CString(), r.parent);
    if (*r.parent) {
      // The parent must also be resolved to a declaration, not merely named.
      ASSERT_NE(c->GetParent(), nullptr);
      EXPECT_STREQ(c->GetParent()->GetName().CString(), r.parent);
    } else {
      EXPECT_EQ(c->GetParent(), nullptr);
    }
    EXPECT_EQ(c->GetStorageSize(), r.storageSize);
    // The lookup function is all a built-in class declares: it takes no parameters and returns a
    // pointer, and there are no properties or events beside it.
    ASSERT_EQ(c->CountMethods(), 1u);
    FunctionDeclaration* lookup = c->GetMethod(0);
    EXPECT_STREQ(lookup->GetBaseName().CString(), "__Lookup");
    EXPECT_STREQ(lookup->GetName().CString(), r.lookup);
    EXPECT_EQ(lookup->GetType().GetMainType(), PointerType);
    EXPECT_EQ(lookup->CountParameters(), 0u);
    EXPECT_EQ(c->CountProperties(), 0u);
    EXPECT_EQ(c->CountEvents(), 0u);
  }
}

TEST_F(Prefix, UboundIsOneOverloadGroup) {
  // The lower-case name finds functions declared as "Ubound", so lookup by base name ignores case.
  // The group keeps declaration order, the one-parameter form first.
  Ref<SimpleVector<FunctionDeclaration*> > group = mModule->LookupMethodsByBase(string("ubound"), AllMethods);
  ASSERT_TRUE(group);
  ASSERT_EQ(group->size(), 2u);
  EXPECT_STREQ((*group)[0]->GetName().CString(), "RuntimeUbound");
  EXPECT_STREQ((*group)[1]->GetName().CString(), "RuntimeUbound2Param");
  // VarType and Type: two names, one routine.
  ASSERT_NE(mModule->LookupMethod(string("vartype")), nullptr);
  Ref<SimpleVector<FunctionDeclaration*> > type = mModule->LookupMethodsByBase(string("Type"), AllMethods);
  ASSERT_TRUE(type);
  // Groups go by base name, so the row for VarType is not part of this one although both share the
  // link name.
  ASSERT_EQ(type->size(), 1u);
  EXPECT_STREQ((*type)[0]->GetName().CString(), "VarType");
}

TEST(VariantMethod, CalledThroughTheMethodTableWithSelfFirst) {
  // 3 is the slot in the method table. The closing NullType means no second parameter, so the
  // declaration ends up with two: the self that is put in front, and Parameter1.
  FunctionDeclaration* f = MakeVariantMethodDeclaration(string("Plus"), 3, IRDataType(IntegerType),
                                                        IRDataType(IntegerType), IRDataType(NullType));
  ASSERT_NE(f, nullptr);
  f->Lock();
  EXPECT_EQ(f->GetDispatchMethod(), FunctionDeclaration::VtableDispatch);
  EXPECT_EQ(f->GetDispatchID(), 3);
  ASSERT_EQ(f->CountParameters(), 2u);
  EXPECT_STREQ(f->GetParameter(0)->GetName().CString(), "self");
  EXPECT_STREQ(f->GetParameter(0)->GetType().GetClass().CString(), "Variant");
  EXPECT_STREQ(f->GetParameter(1)->GetName().CString(), "Parameter1");
  EXPECT_STREQ(f->GetBaseName().CString(), "Plus");
  // Compares the 12 characters of "Variant.Plus" and leaves open what follows them in the link
  // name.
  EXPECT_EQ(strncmp(f->GetName().CString(), "Variant.Plus", 12), 0) << f->GetName().CString();
  f->Unlock();
}

}  // namespace
