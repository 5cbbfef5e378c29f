// Array elements, literals and creation as name lookup and calls use them.
#include "compiler/expressions/Arrays.h"
#include "compiler/model/SymbolUtilities.h"
#include "tests/expr1/expr_fixture.h"

namespace {

// Builds array expressions from local symbols, compares the emitted lines with expected text and
// then checks the reported error codes. The expected lines fix a calling contract: an array keeps
// its accessor table at offset 4, where entry 0 reads an element, entry 4 writes one and entry 12
// fills a new literal. The array goes in first, and a write passes the value before the index.
// Errors pile up in the delegate within a test, so the order of the failing calls matters.
IRDataType T(SimpleDataType t) { return IRDataType(t); }

class ArrayTest : public ExprTest {
 protected:
  void SetUp() override {
    ExprTest::SetUp();
    // Keeps nil tests out of the dumps; the last test turns them back on.
    context->languageOptions.nilObjectChecking = false;
  }
};

TEST_F(ArrayTest, ElementReadsAndWrites) {
  Ref<SemBase> s = Local("s", T(StringType).AsArray(2));
  // A counted element: the temporary is released before the call writes it.
  EXPECT_EQ(Dump(GetArrayElement(s, List({Int(1), Local("i", T(DoubleType))}))),
            Canon("Unlck t1\nPeekI l_s, 4, t2\nPeekI t2, 0, t2\nDtoI l_i, -, t3\nPutP l_s\nPutP 1\nPutP t3\n"
                  "CllVA t2, -, t1\n"));
  Ref<SemBase> r = Local("r", T(IntegerType).AsArray(1).AsReference());
  EXPECT_EQ(Dump(GetArrayElement(r, Int(0))),
            Canon("Unlck t2\nPeekO l_r, -, t2\nLock t2\nPeekI t2, 4, t3\nPeekI t3, 0, t3\nPutP t2\nPutP 0\n"
                  "CllVA t3, -, t1\n"));
  EXPECT_TRUE(Errors().empty());
  GetArrayElement(s, Int(1, 4));
  GetArrayElement(s, List({Int(1, 5), Int(2, 5), Int(3, 5)}));
  GetArrayElement(Local("n", T(IntegerType)), Int(1));
  // One index on a two-dimensional array gives 17, three give 18, and indexing a plain Integer
  // gives 16.
  EXPECT_EQ(Errors(), (std::vector<int>{17, 18, 16}));
  EXPECT_EQ(delegate.lines[0], 4);
}

TEST_F(ArrayTest, Literals) {
  Ref<SemBase> mixed = CompileArrayFactory(List({Int(1), Dbl(2.5)}), T(NullType));
  EXPECT_EQ(Std(mixed->GetType().ToString()), "Double()");
  // The header is one dimension, element code 2 for Double and upper bound 1 for two elements. Int
  // 1 is folded to Double, so no ItoD appears.
  EXPECT_EQ(Dump(mixed), "Unlck t1\nPutP 1\nPutP 2\nPutP 1\nIntrn RuntimeCreateArray, -, t1\nPeekI t1, 4, t2\nPeekI t2, 12, t2\n"
                         "PutP t1\nPutP 1\nPutP 0\nCllVA t2\nPutP t1\nPutP 2.5\nPutP 1\nCllVA t2\n");
  AddClass("Variant");
  EXPECT_EQ(Std(CompileArrayFactory(List({Int(1), Str("s")}), T(NullType))->GetType().ToString()), "Variant()");
  EXPECT_EQ(Std(CompileArrayFactory(Int(7), T(NullType))->GetType().ToString()), "Integer()");
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(CompileArrayFactory(Ref<SemBase>(), T(NullType))->GetType().Null());
  EXPECT_EQ(Errors(), std::vector<int>{7});
}

TEST_F(ArrayTest, Creation) {
  SimpleVector<Ref<SemBase> > bounds;
  EXPECT_TRUE(bounds.push_back(Int(3)));
  EXPECT_TRUE(bounds.push_back(Int(4)));
  EXPECT_EQ(Dump(AllocateNewArray(bounds, T(DoubleType))),
            "Unlck t1\nPutP 2\nPutP 2\nPutP 3\nPutP 4\nIntrn RuntimeCreateArray, -, t1\n");
  SimpleVector<Ref<SemBase> > none;
  EXPECT_EQ(Dump(AllocateNewArray(none, T(StringType))),
            "Unlck t1\nPutP 1\nPutP 3\nPutP -1\nIntrn RuntimeCreateArray, -, t1\n");
  // The call appended its -1 bound to the caller's vector, so the next call starts with one bound
  // in it.
  EXPECT_EQ(none.size(), 1u);
  // A frame that is never zeroed has nothing to release, and garbage must not be unlocked.
  EXPECT_EQ(Dump(AllocateNewArray(none, T(IntegerType), ResultTemp::Fresh)),
            "PutP 1\nPutP 0\nPutP -1\nIntrn RuntimeCreateArray, -, t1\n");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ArrayTest, NilArraysAreTestedWhenNilCheckingIsOn) {
  context->languageOptions.nilObjectChecking = true;
  Ref<SemBase> a = Local("a", T(IntegerType).AsArray(1));
  Ref<SemBase> code = SemCode::New(T(NullType), nullptr);
  SetArrayElementValue(a, Int(2), Int(9), code);
  EXPECT_EQ(Dump(code), "IfNEi l_a, 0, L1\nIntrn RuntimeNilObject\nLabel L1\nPeekI l_a, 4, t1\nPeekI t1, 4, t1\n"
                        "PutP l_a\nPutP 9\nPutP 2\nCllVA t1\n");
}

}  // namespace
