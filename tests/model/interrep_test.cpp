#include <gtest/gtest.h>

#include <cstring>

#include "compiler/model/InterRep.h"
#include "compiler/model/LabelUtilities.h"
#include "tests/model/model_fixture.h"

namespace {

TEST(TacOpcodeTest, MnemonicsOfAllSixtyOneOpcodes) {
  static const char* const kExpected[61] = {
      "No Op", "Debug", "Store", " Ref ", "PeekI", "PeekB", "PeekF", "PeekD", "PeekS", "PeekO",
      "PokeI", "PokeB", "PokeF", "PokeD", "PokeS", "PokeO", "AddI ", "AddD ", "SubI ", "SubD ",
      "MulI ", "MulD ", "DivI ", "DivD ", " Mod ", " Pow ", "NegI ", "NegD ", " EQd ", " EQi ",
      " NEd ", " NEi ", " LTd ", " LTi ", " LEd ", " LEi ", "ItoD ", "DtoI ", "Label", "Jump ",
      "IfEQi", "IfNEi", "IfLTi", "Lock ", "Unlck", "SwpLx", "PutP ", "GetP ", "Intrn", "Call ",
      "Call*", "CllVA", "&Func", "Symbl", "SetMe", "Retrn", "Rval ", "Catch", "Try  ", "UnTry",
      "Stop ",
  };
  for (int op = 0; op < 61; ++op) {
    EXPECT_STREQ(kOpMnemonics[op], kExpected[op]) << "opcode " << op;
    TacLine line(static_cast<TacOpcode>(op), nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(Std(line.toString()), kExpected[op]) << "opcode " << op;
  }
  // The numbering the back ends dispatch on.
  EXPECT_EQ(Store, 2);
  EXPECT_EQ(ModI, 24);
  EXPECT_EQ(Label, 38);
  EXPECT_EQ(Jump, 39);
  EXPECT_EQ(IfLTI, 42);
  EXPECT_EQ(Intrinsic, 48);
  EXPECT_EQ(Return, 55);
  EXPECT_EQ(HandleException, 57);
  EXPECT_EQ(Stop, 60);
}

TEST(TacBlockTest, AppendMovesLines) {
  TacBlock a, b, empty;
  a.Append(empty);
  EXPECT_TRUE(a.IsEmpty());

  b.AddLine(Store, nullptr, nullptr, nullptr, 1);
  b.AddLine(Jump, nullptr, nullptr, nullptr, 2);
  TacLine* bFirst = b.first;
  TacLine* bLast = b.last;
  a.Append(b);  // into an empty block: takes over first and last
  EXPECT_EQ(a.first, bFirst);
  EXPECT_EQ(a.last, bLast);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.last, nullptr);

  TacBlock c;
  c.AddLine(Return, nullptr, nullptr, nullptr, 3);
  a.Append(c);
  a.Append(empty);
  int lines[3];
  int n = 0;
  TacBlockIterator it(&a);
  EXPECT_EQ(it.Value(), nullptr);
  while (it.Next()) lines[n++] = it.Value()->line;
  ASSERT_EQ(n, 3);
  EXPECT_EQ(lines[0], 1);
  EXPECT_EQ(lines[2], 3);
  EXPECT_EQ(a.last->opcode, Return);
  EXPECT_EQ(a.last->next, nullptr);
  // Past the end the iterator starts over.
  EXPECT_TRUE(it.Next());
  EXPECT_EQ(it.Value(), a.first);
}

TEST(TacBlockTest, DestroyingAnEmptiedBlockKeepsTheLinesElsewhere) {
  TacBlock a;
  {
    TacBlock b;
    b.AddLine(Noop, nullptr, nullptr, nullptr, 9);
    a.Append(b);
  }
  ASSERT_FALSE(a.IsEmpty());
  EXPECT_EQ(a.first->line, 9);  // ASan catches a use after free here
}

TEST(TacBlockTest, AddLineCopyIsIndependent) {
  TacBlock a, b;
  a.AddLine(Store, nullptr, nullptr, nullptr, 1);
  a.AddLine(Stop, nullptr, nullptr, nullptr, 2);
  b.AddLine(*a.first);
  EXPECT_NE(b.first, a.first);
  EXPECT_EQ(b.first->next, nullptr);
  EXPECT_EQ(b.first->opcode, Store);
  TacLine copy(*a.first);
  EXPECT_EQ(copy.next, a.first->next);  // the copy constructor copies all six fields
}

class PlainAddr : public TacAddr {
 public:
  bool IsConstant() const override { return false; }
};

TEST(TacAddrTest, BaseAndKinds) {
  PlainAddr base;
  IRValue const& v = base.GetValue();
  string const& name = base.LinkName();
  EXPECT_EQ(v.GetSInt32(), 0);
  EXPECT_EQ(v.GetDouble(), 0.0);
  EXPECT_EQ(name.Length(), 0);
  EXPECT_EQ(base.StorageOffset(), 0u);
  EXPECT_EQ(base.GetStorageClass(), 0);
  EXPECT_TRUE(base.type.Null());

  SymbolAddr sym(ObjectStorage, IRDataType(IntegerType), string("x"), 8);
  EXPECT_FALSE(sym.IsConstant());
  EXPECT_EQ(sym.StorageOffset(), 8u);
  EXPECT_EQ(sym.GetStorageClass(), 2);
  EXPECT_EQ(Std(sym.LinkName()), "x");

  ConstAddr i(42);
  EXPECT_TRUE(i.IsConstant());
  EXPECT_EQ(i.type.GetMainType(), IntegerType);
  EXPECT_EQ(i.GetValue().GetSInt32(), 42);
  ConstAddr s(string("hi"));
  EXPECT_EQ(s.type.GetMainType(), StringType);
  EXPECT_EQ(Std(s.GetValue().text), "hi");
  EXPECT_EQ(Std(s.LinkName()), "");
}

using LiteralPoolTest = ContextTest;

TEST_F(LiteralPoolTest, IntegersAndTextsAreShared) {
  TacAddr* five = context->GetLiteral(5L);
  EXPECT_EQ(context->GetLiteral(5L), five);
  EXPECT_EQ(five->GetValue().GetSInt32(), 5);
  EXPECT_NE(context->GetLiteral(1029L), five);  // same integer bin, another key
  EXPECT_EQ(context->GetLiteral(-1L)->GetValue().GetSInt32(), -1);

  TacAddr* abc = context->GetLiteral(string("abc"));
  EXPECT_EQ(context->GetLiteral(string("abc")), abc);
  EXPECT_NE(context->GetLiteral(string("ABC")), abc);  // exact text

  IRValue fiveValue = IRValue::SInt32(5);
  EXPECT_EQ(context->GetLiteral(fiveValue, IRDataType(IntegerType)), five);
  IRValue abcValue;
  abcValue.text = string("abc");
  EXPECT_EQ(context->GetLiteral(abcValue, IRDataType(StringType)), abc);
}

TEST_F(LiteralPoolTest, BooleansAreTheSharedOperands) {
  uint32_t owned = context->CountOwnedOperands();
  EXPECT_EQ(context->GetLiteral(IRValue::SInt32(1), IRDataType(BooleanType)), gTacTrue);
  EXPECT_EQ(context->GetLiteral(IRValue::SInt32(7), IRDataType(BooleanType)), gTacTrue);
  EXPECT_EQ(context->GetLiteral(IRValue::SInt32(0), IRDataType(BooleanType)), gTacFalse);
  EXPECT_EQ(context->CountOwnedOperands(), owned);
}

TEST_F(LiteralPoolTest, OtherTypesAreNeverCached) {
  uint32_t owned = context->CountOwnedOperands();
  TacAddr* a = context->GetLiteral(IRValue::Double(0.5), IRDataType(DoubleType));
  TacAddr* b = context->GetLiteral(IRValue::Double(0.5), IRDataType(DoubleType));
  EXPECT_NE(a, b);
  EXPECT_EQ(context->CountOwnedOperands(), owned + 2);
  EXPECT_EQ(b->type.GetMainType(), DoubleType);
  EXPECT_DOUBLE_EQ(b->GetValue().GetDouble(), 0.5);
}

TEST_F(LiteralPoolTest, LabelsAreThePoolsIntegers) {
  context->nextLabel = 5;
  TacAddr* five = context->GetLiteral(5L);
  EXPECT_EQ(NewLabel(), five);
  EXPECT_EQ(NewLabel()->GetValue().GetSInt32(), 6);
}

TEST_F(LiteralPoolTest, PatchRewritesOnlyPlaceholderJumps) {
  TacAddr const* exit = context->GetLiteral(kUnresolvedExitTarget);
  TacAddr const* ret = context->GetLiteral(kFunctionReturnTarget);
  TacAddr const* end = NewLabel();
  TacAddr const* other = NewLabel();
  SymbolAddr local(LocalStorage, IRDataType(IntegerType), string("x"), 0);

  TacBlock block;
  block.AddLine(Jump, nilTacAddr, nilTacAddr, exit, 0);
  block.AddLine(IfEQI, gTacZero, gTacZero, exit, 0);
  block.AddLine(Jump, nilTacAddr, nilTacAddr, ret, 0);
  block.AddLine(Jump, nilTacAddr, nilTacAddr, &local, 0);  // not a constant: reads as 0
  PatchExitLabels(block, end);
  TacLine* l = block.first;
  EXPECT_EQ(l->c, end);
  EXPECT_EQ(l->next->c, exit);
  EXPECT_EQ(l->next->next->c, ret);
  EXPECT_EQ(l->next->next->next->c, &local);

  // Once patched, a line no longer aims at the placeholder.
  PatchExitLabels(block, other);
  EXPECT_EQ(block.first->c, end);

  PatchReturnLabels(block, other);
  EXPECT_EQ(block.first->next->next->c, other);
  PatchLabels(block, 0, end);  // a symbol target reads as 0: only the number 0 catches it
  EXPECT_EQ(block.last->c, end);
}

}  // namespace
