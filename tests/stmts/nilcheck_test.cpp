/*
 * Checks the nil test that CheckForNilObject builds for a receiver: compare it with 0, call
 * RuntimeNilObject if it is nil, then continue at a label. The returned value carries that code
 * but keeps the receiver's address, so it can stand in for the receiver; when no test is due, the
 * same node comes back.
 */
#include "compiler/statements/FlowControlStructures.h"
#include "tests/stmts/stmts_fixture.h"

namespace {

using NilCheckTest = StatementTest;

TEST_F(NilCheckTest, ObjectReceiverIsTestedAndStaysTheResult) {
  Ref<SemBase> shape = Local("s", IRDataType(string("Shape")));
  Ref<SemBase> checked = CheckForNilObject(shape);
  EXPECT_EQ(Shape(checked),
            "IfNEi l_s, 0, L1\n"
            "Intrn RuntimeNilObject\n"
            "Label L1\n");
  EXPECT_EQ(checked->GetAddr(), shape->GetAddr());
  EXPECT_TRUE(delegate.codes.empty());
}

TEST_F(NilCheckTest, NoTestWhenCheckingIsOffOrForAVariant) {
  Ref<SemBase> shape = Local("s", IRDataType(string("Shape")));
  Ref<SemBase> variant = Local("v", IRDataType(string("variant")));
  EXPECT_EQ(&*CheckForNilObject(variant), &*variant);  // class names ignore case
  context->languageOptions.nilObjectChecking = false;
  EXPECT_EQ(&*CheckForNilObject(shape), &*shape);
}

TEST_F(NilCheckTest, ByRefReceiverIsTestedThroughItsObject) {
  Ref<SemBase> ref = Local("p", IRDataType(string("Shape")).AsReference());
  Ref<SemBase> checked = CheckForNilObject(ref);
  std::string shape = Shape(checked);
  // The test reads the dereferenced object, not the reference's own slot.
  EXPECT_EQ(shape.find("IfNEi l_p,"), std::string::npos) << shape;
  EXPECT_NE(shape.find("IfNEi t1, 0, L1\nIntrn RuntimeNilObject\nLabel L1\n"), std::string::npos)
      << shape;
  // Only the test uses the loaded object in t1; the result still refers to the reference itself.
  EXPECT_EQ(checked->GetAddr(), ref->GetAddr());
}

TEST_F(NilCheckTest, ValueCodeMovesInFrontAndEachTestHasItsOwnLabel) {
  Ref<SemBase> call = SemCode::New(IRDataType(string("Shape")), nullptr);
  call->AddLine(Call, context->GetLiteral(string("MakeShape%o<Shape>")), nilTacAddr,
                call->GetAddr());
  Ref<SemBase> first = CheckForNilObject(call);
  Ref<SemBase> second = CheckForNilObject(Local("s", IRDataType(string("Shape"))));
  EXPECT_EQ(Shape(first),
            "Call \"MakeShape%o<Shape>\", -, t1\n"
            "IfNEi t1, 0, L1\n"
            "Intrn RuntimeNilObject\n"
            "Label L1\n");
  // The call's code was moved, not copied, so using both values cannot call MakeShape twice.
  EXPECT_TRUE(call->Code()->IsEmpty());
  EXPECT_EQ(first->GetAddr(), call->GetAddr());
  TacLine* firstLabel = first->Code()->last;
  TacLine* secondLabel = second->Code()->last;
  // Compares the label addresses directly, because Shape numbers each text afresh and would print
  // both labels as L1.
  EXPECT_NE(firstLabel->a, secondLabel->a);
}

}  // namespace
