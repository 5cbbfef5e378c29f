// Variant objects as generated code makes and reads them, inside one run's bracket.
#include <gtest/gtest.h>

#include <functional>

#include "engine/VQScriptInterface.h"
#include "engine/VQScriptIntrinsics.h"
#include "foundation/TextEncodingUtil.h"

namespace {

// Counts reports and ignores their code and argument, so the tests can say how often an error
// reached the hook but not which error it was.
struct ErrorRecorder : VqScriptCorrespondent {
  int errors = 0;
  void ScriptError(RuntimeErrorCode, unsigned long) override { errors++; }
};

// Raised exceptions find no handler here and reach the hook: one report each.
class Variant : public ::testing::Test {
 protected:
  // Opens the run that TearDown closes. The run begins before RuntimeInit is called, and the
  // recorder is handed over at that point, so it is in place for whatever the test raises.
  void SetUp() override {
    BeginVqScriptRun(&mSaved, &mRecorder);
    RuntimeInit();
    SetEntryFrameMark(__builtin_frame_address(0));
  }
  void TearDown() override { EndVqScriptRun(&mSaved); }
  // Reports since this test began: the framework builds a new fixture for each test, so the count
  // starts at zero.
  int Raised() const { return mRecorder.errors; }

  ErrorRecorder mRecorder;
  // Filled when the run begins and handed back when it ends, so it has to live as long as the test
  // does.
  VqScriptRunState mSaved;
};

TEST_F(Variant, OneRecordPerRunOfFortyBytes) {
  RuntimeClass* c = VariantLookup();
  ASSERT_NE(c, nullptr);
  // A second lookup must give the same record, not make another; the search by name must reach it
  // too.
  EXPECT_EQ(VariantLookup(), c);
  EXPECT_EQ(FindNamedClass(string("variant")), c);
  EXPECT_EQ(c->instanceSize, 40);
  EXPECT_EQ(c->superclass, nullptr);
  EXPECT_EQ(c->initializer, &InitializeVariant);
  EXPECT_EQ(c->finalizer, &UninitializeVariant);
}

TEST_F(Variant, ValuesRoundTrip) {
  RuntimeVariant* i = VariantFromInteger(-7);
  // 2.5 has an exact binary form, so the plain equality below is sound.
  RuntimeVariant* d = VariantFromDouble(2.5);
  RuntimeVariant* b = VariantFromBoolean(1);
  RuntimeVariant* c = VariantFromColor(0x00FF8000);
  ASSERT_TRUE(i && d && b && c);
  // A new variant starts with one reference, which belongs to the caller; the loop at the end
  // gives each one up.
  EXPECT_EQ(i->header.referenceCount, 1);
  EXPECT_EQ(Variant_IntegerValue(i), -7);
  EXPECT_EQ(Variant_DoubleValue(d), 2.5);
  EXPECT_EQ(Variant_BooleanValue(b), 1);
  EXPECT_EQ(Variant_ColorValue(c), 0x00FF8000);
  EXPECT_EQ(Variant_Type(i), 2);
  EXPECT_EQ(Variant_Type(d), 5);
  EXPECT_EQ(Variant_Type(b), 11);
  EXPECT_EQ(Variant_Type(c), 16);
  EXPECT_TRUE(Variant_IsNumeric(i));
  EXPECT_FALSE(Variant_IsNull(i));
  EXPECT_EQ(Raised(), 0);
  for (RuntimeVariant* v : {i, d, b, c}) RuntimeUnlockObject(&v->header);
}

// A null pointer is a legal argument to these reads: it gives zero and type 1, and raises nothing.
TEST_F(Variant, NilReadsAsANilRecord) {
  EXPECT_EQ(Variant_IntegerValue(nullptr), 0);
  EXPECT_TRUE(Variant_IsNull(nullptr));
  EXPECT_EQ(Variant_Type(nullptr), 1);
  EXPECT_EQ(Raised(), 0);
}

TEST_F(Variant, AStringIsHeldWhileTheVariantLives) {
  string s("text");
  s.SetEncoding(kEncodingUTF8);
  // Fixes the starting count at one, held by s, so each later step can be told from the numbers.
  ASSERT_EQ(s.Storage()->refCount, 1u);
  RuntimeVariant* v = VariantFromString(s.Storage());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(s.Storage()->refCount, 2u);
  stringStorage* read = Variant_StringValue(v);
  EXPECT_EQ(read, s.Storage());
  // Three holders now: s, the variant and the caller of the read. Releasing the read leaves two,
  // and freeing the variant leaves s alone.
  EXPECT_EQ(s.Storage()->refCount, 3u);
  stringStorage::Release(read);
  RuntimeUnlockObject(&v->header);
  EXPECT_EQ(s.Storage()->refCount, 1u);
}

TEST_F(Variant, AnObjectIsHeldAndReadWithAReferenceForTheCaller) {
  RuntimeObject* o = RuntimeNewObject(RuntimeExceptionLookup());
  ASSERT_NE(o, nullptr);
  RuntimeVariant* v = VariantFromObject(o);
  ASSERT_NE(v, nullptr);
  // One reference is the test's and one the variant's; the read below adds a third, which the
  // caller must unlock.
  EXPECT_EQ(o->referenceCount, 2);
  RuntimeObject* read = Variant_ObjectValue(v);
  EXPECT_EQ(read, o);
  EXPECT_EQ(o->referenceCount, 3);
  RuntimeUnlockObject(read);
  RuntimeUnlockObject(&v->header);
  EXPECT_EQ(o->referenceCount, 1);
  RuntimeUnlockObject(o);

  RuntimeVariant* nil = VariantFromObject(nullptr);
  ASSERT_NE(nil, nullptr);
  // A variant made from a nil object keeps the object type 9, unlike a null variant pointer, which
  // reads as type 1.
  EXPECT_EQ(Variant_Type(nil), 9);
  EXPECT_EQ(Variant_ObjectValue(nil), nullptr);
  EXPECT_EQ(Raised(), 0);
  RuntimeUnlockObject(&nil->header);
}

TEST_F(Variant, AReadThatCannotConvertRaisesTypeMismatch) {
  RuntimeObject* o = RuntimeNewObject(RuntimeExceptionLookup());
  RuntimeVariant* v = VariantFromObject(o);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Variant_StringValue(v), nullptr);
  // The raise is counted and control still comes back here, with null as the result.
  EXPECT_EQ(Raised(), 1);
  RuntimeUnlockObject(&v->header);
  RuntimeUnlockObject(o);
}

TEST_F(Variant, ClassTestsAndCastsOfVariantsGiveNothing) {
  RuntimeVariant* v = VariantFromInteger(1);
  // Gives 0 even when the class asked for is the variant's own record.
  EXPECT_EQ(VariantIsA(v, VariantLookup()), 0);
  EXPECT_EQ(VariantTypecast(v, VariantLookup()), nullptr);
  RuntimeUnlockObject(&v->header);
}

TEST_F(Variant, ArrayCastHandsBackTheSameArrayWithOneMoreReference) {
  RuntimeArrayObject* a = CreateArray(1, kArrayOfInteger, 3);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(RuntimeCreateArrayCastWrapper(a), a);
  EXPECT_EQ(a->referenceCount, 2);
  // Both names point to one array holding two references, so it is unlocked twice.
  RuntimeUnlockArray(a);
  RuntimeUnlockArray(a);
}

}  // namespace
