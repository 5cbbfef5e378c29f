#include <gtest/gtest.h>

#include "compiler/model/Intrinsics.h"
#include "tests/model/model_fixture.h"

namespace {

TEST(IntrinsicsTest, LinkNamesOfAllFiftySevenSlots) {
  static const char* const kExpected[57] = {
      "",
      "RuntimeInit",
      "RuntimeExit",
      "RuntimeStringCompare",
      "RuntimeAddString",
      "StringToPString",
      "StringToCString",
      "StringToOSType",
      "RuntimeShortToInteger",
      "RuntimePow",
      "RuntimeNewObject",
      "RuntimeNewClass",
      "RuntimeNewVtable",
      "RuntimeObjectIsa",
      "RuntimeCheckCast",
      "RuntimeLookupInterfaceVtable",
      "variantToInt",
      "variantToColor",
      "variantToDouble",
      "variantToObject",
      "variantToString",
      "variantToBoolean",
      "intToVariant",
      "colorToVariant",
      "doubleToVariant",
      "objectToVariant",
      "stringToVariant",
      "booleanToVariant",
      "RuntimeCreateArray",
      "RuntimeCreateArrayCastWrapper",
      "RuntimeNilObject",
      "RuntimeRaiseException",
      "RuntimeReraiseException",
      "readColorRed",
      "readColorGreen",
      "readColorBlue",
      "readColorHue",
      "readColorSaturation",
      "readColorValue",
      "readColorCyan",
      "readColorMagenta",
      "readColorYellow",
      "QUAVYieldToVQ",
      "RuntimeDebugEntry",
      "",
      "RuntimeCheckStack",
      "DisableAutoWaitCursor",
      "EnableAutoWaitCursor",
      "RuntimeLockArray",
      "RuntimeUnlockArray",
      "RuntimeLockUnlockArrays",
      "RuntimeLockString",
      "RuntimeUnlockString",
      "RuntimeLockUnlockStrings",
      "RuntimeLockObject",
      "RuntimeUnlockObject",
      "RuntimeLockUnlockObjects",
  };
  SimpleVector<string>& names = IntrinsicFunctionNames();
  ASSERT_EQ(names.size(), 57u);
  for (unsigned long n = 0; n < 57; ++n) EXPECT_EQ(Std(names[n]), kExpected[n]) << "slot " << n;
  EXPECT_EQ(&IntrinsicFunctionNames(), &names);
  EXPECT_EQ(IntrinsicFunctionNames().size(), 57u);
  EXPECT_EQ(kIntrinsic_RuntimeInit, 1);
  EXPECT_EQ(kIntrinsic_YieldToHost, 42);
  EXPECT_EQ(kIntrinsic_RuntimeCheckStack, 45);
}

using IntrinsicOperandTest = ContextTest;

TEST_F(IntrinsicOperandTest, OperandsArePerProcessNotThePools) {
  TacAddr const* a = IntrinsicTacAddr(31);
  EXPECT_EQ(IntrinsicTacAddr(31), a);
  EXPECT_TRUE(a->IsConstant());
  EXPECT_EQ(a->type.GetMainType(), IntegerType);
  EXPECT_EQ(a->GetValue().GetSInt32(), 31);
  EXPECT_NE(context->GetLiteral(31L), a);
  // They outlive every compile.
  delete context;
  context = new SrcContext;
  InitParserGlobals(context);
  EXPECT_EQ(IntrinsicTacAddr(31), a);
  EXPECT_EQ(IntrinsicTacAddr(0)->GetValue().GetSInt32(), 0);
  EXPECT_EQ(IntrinsicTacAddr(56)->GetValue().GetSInt32(), 56);
}

TEST(IntrinsicsTest, RaisesExceptionsFlags) {
  EXPECT_FALSE(IntrinsicFunctionRaisesExceptions(54));
  EXPECT_TRUE(IntrinsicFunctionRaisesExceptions(4));  // a sum that cannot be made
  EXPECT_TRUE(IntrinsicFunctionRaisesExceptions(55));
  EXPECT_TRUE(IntrinsicFunctionRaisesExceptions(10));
  EXPECT_FALSE(IntrinsicFunctionRaisesExceptions(1));
  EXPECT_TRUE(IntrinsicFunctionRaisesExceptions(45));
  EXPECT_FALSE(IntrinsicFunctionRaisesExceptions(43));
}

}  // namespace
