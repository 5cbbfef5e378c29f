#include <gtest/gtest.h>

#include "compiler/model/Intrinsics.h"
#include "compiler/model/LabelUtilities.h"
#include "tests/model/model_fixture.h"
#include "tests/support/TacDump.h"

namespace {

using TacDumpTest = ContextTest;

TEST_F(TacDumpTest, SmallBlock) {
  NewSymTable(LocalStorage, string(""));
  SymbolID x = context->currentSymbolTable->Store(string("x"), IRDataType(IntegerType));
  TacAddr const* global = context->GetStaticSymbolAddr(IRDataType(StringType), string("M.name"));
  TacAddr const* field = context->GetObjectSymbolAddr(IRDataType(DoubleType), string("Width"), 4);
  TacAddr const* loop = NewLabel();

  TacBlock block;
  block.AddLine(Label, context->GetLiteral(string("Main%%")), nilTacAddr, nilTacAddr, 0);
  block.AddLine(Intrinsic, IntrinsicTacAddr(1), nilTacAddr, nilTacAddr, 0);
  block.AddLine(Label, loop, nilTacAddr, nilTacAddr, 1);
  block.AddLine(Store, context->GetLiteral(5L), nilTacAddr, x.GetAddr(), 1);
  block.AddLine(ModI, x.GetAddr(), context->GetLiteral(-3L), x.GetAddr(), 2);
  block.AddLine(Store, context->GetLiteral(string("hi")), nilTacAddr, global, 2);
  block.AddLine(Store, gTacFloatZero, nilTacAddr, field, 3);
  block.AddLine(IfEQI, x.GetAddr(), gTacFalse, loop, 3);
  block.AddLine(Jump, nilTacAddr, nilTacAddr, loop, 4);
  block.AddLine(BeginTry, nilTacAddr, nilTacAddr, nilTacAddr, 4);
  block.AddLine(Return, nilTacAddr, nilTacAddr, nilTacAddr, 5);

  EXPECT_EQ(DumpTac(block),
            "Label \"Main%%\"\n"
            "Intrn RuntimeInit\n"
            "Label L1\n"
            "Store 5, -, l_x\n"
            "Mod l_x, -3, l_x\n"
            "Store \"hi\", -, g_M.name\n"
            "Store 0, -, o_Width\n"
            "IfEQi l_x, False, L1\n"
            "Jump -, -, L1\n"
            "Try\n"
            "Retrn\n");
}

}  // namespace
