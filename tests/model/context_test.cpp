/*
 * Checks the compile context: the state a new one starts with, the operands and labels it hands
 * out, and how it is torn down. Most tests work on the fixture's context, which the global
 * gContext names. Deleting the context that gContext names sets the global to null, so a test that
 * installs a second one has to put the first back. Constant operands such as gTacZero are shared
 * by contexts, while label numbers are counted per context. The last test but one builds its own
 * context, fills it and deletes it.
 */
#include <gtest/gtest.h>

#include <string>

#include "compiler/model/Intrinsics.h"
#include "compiler/model/LabelUtilities.h"
#include "compiler/model/SrcContext.h"
#include "tests/model/model_fixture.h"

namespace {

using CompileContextTest = ContextTest;

TEST_F(CompileContextTest, Construction) {
  EXPECT_EQ(gContext, context);
  EXPECT_EQ(context->delegate, nullptr);
  ASSERT_EQ(context->symbolTables->GetTableCount(), 1u);  // the global table from the start
  Ref<SymbolTable> global = context->symbolTables->GetGlobalTable();
  EXPECT_TRUE(global == context->currentSymbolTable);
  EXPECT_EQ(global->GetStorageClass(), StaticStorage);
  EXPECT_EQ(Std(global->GetScopeName()), "");
  EXPECT_FALSE(global->GetParent());
  ASSERT_TRUE(context->programCode);
  EXPECT_TRUE(context->programCode->Code()->IsEmpty());
  // With no code yet, the result address is the shared nil operand and not a null pointer, so it
  // can be passed on as an operand.
  EXPECT_EQ(context->programCode->GetAddr(), nilTacAddr);
  EXPECT_FALSE(context->failed);
  EXPECT_EQ(context->CurrentModule(), nullptr);
  EXPECT_TRUE(context->languageOptions.boundsChecking);
  EXPECT_TRUE(context->languageOptions.backgroundTasks);
  EXPECT_TRUE(context->languageOptions.nilObjectChecking);
  EXPECT_TRUE(context->languageOptions.stackOverflowChecking);
  EXPECT_FALSE(context->languageOptions.debugCode);
  EXPECT_FALSE(context->languageOptions.autoWaitCursorDisabled);
  EXPECT_FALSE(context->debuggerSymbols);
}

TEST_F(CompileContextTest, SharedOperandsAreMadeOnce) {
  TacAddr* operands[6] = {gTacZero, gTacOne, gTacTrue, gTacFalse, gTacFloatZero, nilTacAddr};
  struct {
    SimpleDataType type;
    int value;
  } expect[6] = {{IntegerType, 0}, {IntegerType, 1}, {BooleanType, 1},
                 {BooleanType, 0}, {DoubleType, 0}, {NullType, 0}};
  // All six values are read as 32-bit integers, even that of the Double operand. This works for
  // 0.0 because its bytes are all zero; the line after the loop reads it as a double too.
  for (int i = 0; i < 6; ++i) {
    ASSERT_NE(operands[i], nullptr);
    EXPECT_TRUE(operands[i]->IsConstant());
    EXPECT_EQ(operands[i]->type.GetMainType(), expect[i].type) << i;
    EXPECT_EQ(operands[i]->GetValue().GetSInt32(), expect[i].value) << i;
  }
  EXPECT_EQ(gTacFloatZero->GetValue().GetDouble(), 0.0);
  SrcContext* second = new SrcContext;
  InitParserGlobals(second);
  EXPECT_EQ(gContext, second);
  // The globals are read again after the second InitParserGlobals. Equal pointers show that the
  // call kept the existing operands, so code that already refers to them stays valid.
  TacAddr* again[6] = {gTacZero, gTacOne, gTacTrue, gTacFalse, gTacFloatZero, nilTacAddr};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(again[i], operands[i]);
  EXPECT_NE(second->GetLiteral(0L), gTacZero);  // the pool's literal is its own
  delete second;
  EXPECT_EQ(gContext, nullptr);
  // The delete above cleared gContext, so the fixture's context is put back by hand for whatever
  // runs after this body.
  gContext = context;
}

TEST_F(CompileContextTest, LabelCountersArePerContext) {
  EXPECT_EQ(context->NewLabel(), 1);
  EXPECT_EQ(context->NewLabel(), 2);
  SrcContext* second = new SrcContext;
  // The first context has already handed out 1 and 2, yet this one starts at 1 again. A label
  // number therefore means something only together with its context.
  EXPECT_EQ(second->NewLabel(), 1);
  delete second;  // gContext names the first context: it stays
  EXPECT_EQ(gContext, context);
}

TEST_F(CompileContextTest, NamedLabelsIgnoreCase) {
  // Named and unnamed labels draw from one counter: Retry takes 1, the second spelling takes
  // nothing, Done takes 2 and the unnamed label at the end takes 3.
  TacAddr const* retry = context->NamedLabel(string("Retry"));
  EXPECT_EQ(retry->GetValue().GetSInt32(), 1);
  EXPECT_EQ(context->NamedLabel(string("retry")), retry);
  // nextLabel holds the number to be given out next, so it reads 2 after a single label.
  EXPECT_EQ(context->nextLabel, 2);  // the counter moved once
  TacAddr const* done = context->NamedLabel(string("Done"));
  EXPECT_EQ(done->GetValue().GetSInt32(), 2);
  EXPECT_NE(context->GetLiteral(1L), retry);  // not the pool's literal
  EXPECT_EQ(NewLabel()->GetValue().GetSInt32(), 3);
}

TEST_F(CompileContextTest, SymbolOperandCachesAreKeyedByNameAlone) {
  uint32_t owned = context->CountOwnedOperands();
  TacAddr const* field = context->GetObjectSymbolAddr(IRDataType(IntegerType), string("Width"), 4);
  EXPECT_EQ(field->GetStorageClass(), ObjectStorage);
  EXPECT_EQ(field->StorageOffset(), 4u);
  EXPECT_EQ(Std(field->LinkName()), "Width");
  // The first request fixes the operand. Asking for WIDTH as a Double at offset 12 returns the
  // Integer at offset 4, and the new type and offset are dropped. Names passed here must therefore
  // be distinct for distinct fields.
  EXPECT_EQ(context->GetObjectSymbolAddr(IRDataType(DoubleType), string("WIDTH"), 12), field);
  EXPECT_EQ(field->type.GetMainType(), IntegerType);

  TacAddr const* global = context->GetStaticSymbolAddr(IRDataType(StringType), string("M.Name"));
  EXPECT_EQ(global->GetStorageClass(), StaticStorage);
  EXPECT_EQ(global->StorageOffset(), 0u);
  EXPECT_EQ(context->GetStaticSymbolAddr(IRDataType(IntegerType), string("m.name")), global);
  // Four requests made two operands, one per distinct name; the repeated spellings added nothing
  // to the pool.
  EXPECT_EQ(context->CountOwnedOperands(), owned + 2);  // the pool owns them
}

TEST_F(CompileContextTest, CurrentModule) {
  ModuleDeclaration* top = ModuleDeclaration::New();
  ModuleDeclaration* nested = ModuleDeclaration::New();
  nested->SetParent(top);
  top->AddModule(nested);
  context->topLevelModule = top;
  EXPECT_EQ(context->CurrentModule(), top);
  context->inModule = true;
  context->openModule = nested;
  EXPECT_EQ(context->CurrentModule(), nested);
  // openModule still points to nested here, but it counts only while inModule is set, so the
  // answer falls back to the top-level module.
  context->inModule = false;
  EXPECT_EQ(context->CurrentModule(), top);
}

TEST(CompileContextLifeTest, FilledContextIsDeletedClean) {
  // Run under ASan/LeakSanitizer this checks that everything below is freed exactly once.
  SrcContext* context = new SrcContext;
  // This has to come before the calls below to NewSymTable, NewLabel and Error, which take no
  // context argument and work on the one gContext names.
  InitParserGlobals(context);
  // The delegate lives on the stack and is only lent to the context. It is still alive when the
  // context is deleted below.
  RecordingDelegate delegate;
  context->delegate = &delegate;

  // A declaration tree: a class held by two modules, a shared method, a nested module.
  ModuleDeclaration* top = ModuleDeclaration::New();
  ModuleDeclaration* nested = ModuleDeclaration::New();
  nested->SetName(string("Shapes"));
  nested->SetParent(top);
  top->AddModule(nested);
  ClassDeclaration* circle = ClassDeclaration::New();
  circle->SetName(string("Circle"));
  nested->AddClass(circle);
  // Circle now stands in two modules, and area below in a class and a module. Each record must be
  // freed once, when its last holder goes, and not once per holder.
  top->AddClass(circle);
  FunctionDeclaration* area = FunctionDeclaration::New();
  area->SetBaseName(string("Area"));
  ParameterDeclaration* self = ParameterDeclaration::New();
  area->AddParameter(self);
  circle->AddMethod(area);
  nested->AddMethod(area);
  PropertyDeclaration* radius = PropertyDeclaration::New();
  radius->SetName(string("Radius"));
  circle->AddProperty(radius);
  ConstantDeclaration* pi = ConstantDeclaration::New();
  pi->SetName(string("Pi"));
  top->AddConstant(pi);
  context->topLevelModule = top;

  // Nested tables, labels, cached operands and values with temporaries.
  NewSymTable(StaticStorage, string("Shapes"));
  NewSymTable(ObjectStorage, string("Circle"));
  context->GetObjectSymbolAddr(IRDataType(DoubleType), string("Radius"), 0);
  NewSymTable(LocalStorage, string(""));
  Ref<SemBase> body = SemCode::New(IRDataType(), nullptr);
  Ref<SemBase> sum = SemCode::New(IRDataType(StringType), nullptr);
  sum->AddLine(Store, context->GetLiteral(string("r")), nilTacAddr, sum->GetAddr());
  body = ConcatCode(body, sum);
  body->AddLine(Jump, nilTacAddr, nilTacAddr, context->GetLiteral(kFunctionReturnTarget));
  PatchReturnLabels(*body->Code(), NewLabel());
  body->AddLine(Jump, nilTacAddr, nilTacAddr, context->NamedLabel(string("again")));
  context->GetStaticSymbolAddr(IRDataType(IntegerType), string("Shapes.count"));
  context->GetLiteral(IRValue::Double(2.5), IRDataType(DoubleType));
  // Popping only moves the current table back outward. The three popped tables stay with the
  // context, which is why the count below is 4: these three and the global one.
  PopSymTable();
  PopSymTable();
  PopSymTable();
  // Both stacks are left with an entry on purpose, so that the delete also covers a context
  // dropped in the middle of a select or loop.
  EXPECT_TRUE(context->selectStack.push_back(SemValue::New(gTacOne, nullptr)));
  EXPECT_TRUE(context->loopExitStack.push_back(NewLabel()));
  context->programCode = ConcatCode(context->programCode, body);
  Error(kErrUnknownName, SourceLocation(1));

  EXPECT_EQ(context->symbolTables->GetTableCount(), 4u);
  EXPECT_TRUE(context->currentSymbolTable == context->symbolTables->GetGlobalTable());
  EXPECT_EQ(delegate.codes.size(), 1u);
  delete context;
  EXPECT_EQ(gContext, nullptr);
}

TEST_F(CompileContextTest, DumpCodeAndSymbols) {
  context->programCode->AddLine(Intrinsic, IntrinsicTacAddr(1), nilTacAddr, nilTacAddr);
  context->programCode->AddLine(ModI, gTacOne, gTacOne, nilTacAddr);
  context->currentSymbolTable->Store(string("g"), IRDataType(IntegerType));
  // One capture spans both dumps, so the expected text also fixes their order: code lines first,
  // numbered from 0, then the table.
  testing::internal::CaptureStdout();
  context->DumpCode();
  context->DumpSymbols();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "0\tIntrn\n"
            "1\t Mod \n"
            "TABLE 0\n"
            "[4 bytes total]\n"
            "    0. SYMBOL: g (type 5, offset 0)\n");
}

}  // namespace
