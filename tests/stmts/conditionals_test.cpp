#include "compiler/statements/FlowControlStructures.h"
#include "compiler/expressions/Expressions.h"
#include "compiler/frontend/Parser.h"
#include "compiler/model/DeclarationTable.h"
#include "tests/stmts/stmts_fixture.h"

namespace {

using ConditionalsTest = StatementTest;

TEST_F(ConditionalsTest, IfWithoutElseTestsStraightToTheEnd) {
  Ref<SemBase> c = Local("c", IRDataType(BooleanType));
  Ref<SemBase> code = CompileEndIf(c, CompileIf(c), Statement("Then"), Ref<SemBase>(), Ref<SemBase>());
  EXPECT_EQ(Shape(code),
            "IfEQi l_c, False, L1\n"
            "Call \"Then\"\n"
            "Label L1\n");
}

TEST_F(ConditionalsTest, ElseIfChainFallsThroughAndTakenBranchesJumpToTheEnd) {
  Ref<SemBase> a = Local("a", IRDataType(BooleanType));
  Ref<SemBase> b = Local("b", IRDataType(BooleanType));
  Ref<SemBase> c = Local("c", IRDataType(BooleanType));
  Ref<SemBase> head = CompileIf(a);
  Ref<SemBase> elseIfs = ConcatCode(CompileElseIf(b, Statement("B")), CompileElseIf(c, Statement("C")));
  Ref<SemBase> code = CompileEndIf(a, head, Statement("A"), elseIfs, Statement("Else"));
  EXPECT_EQ(Shape(code),
            "IfEQi l_a, False, L1\n"
            "Call \"A\"\n"
            "Jump -, -, L2\n"
            "Label L1\n"
            "IfEQi l_b, False, L3\n"
            "Call \"B\"\n"
            "Jump -, -, L2\n"
            "Label L3\n"
            "IfEQi l_c, False, L4\n"
            "Call \"C\"\n"
            "Jump -, -, L2\n"
            "Label L4\n"
            "Call \"Else\"\n"
            "Label L2\n");
}

TEST_F(ConditionalsTest, ElseIfClausesGivenAsAListArePatchedEach) {
  Ref<SemBase> a = Local("a", IRDataType(BooleanType));
  Ref<SemBase> list = ConcatList(CompileElseIf(a, Statement("B")), CompileElseIf(a, Statement("C")));
  Ref<SemBase> code = CompileEndIf(a, CompileIf(a), Ref<SemBase>(), list, Ref<SemBase>());
  std::string shape = Shape(code);
  EXPECT_EQ(shape.find("L-1"), std::string::npos) << shape;
  EXPECT_NE(shape.find("Call \"B\"\nJump -, -, L2\n"), std::string::npos) << shape;
  EXPECT_NE(shape.find("Call \"C\"\nJump -, -, L2\n"), std::string::npos) << shape;
}

TEST_F(ConditionalsTest, SingleLineFormMatchesTheBlockForm) {
  Ref<SemBase> c = Local("c", IRDataType(BooleanType));
  std::string single =
      Shape(CompileEndIf(c, Ref<SemBase>(), Statement("Y"), Ref<SemBase>(), Statement("Z")));
  std::string block = Shape(CompileEndIf(c, CompileIf(c), Statement("Y"), Ref<SemBase>(), Statement("Z")));
  EXPECT_EQ(single, block);
  EXPECT_EQ(single,
            "IfEQi l_c, False, L1\n"
            "Call \"Y\"\n"
            "Jump -, -, L2\n"
            "Label L1\n"
            "Call \"Z\"\n"
            "Label L2\n");
}

TEST_F(ConditionalsTest, MissingConditionReportsAtTheHeadAndKeepsOnlyTheHead) {
  SetCurrentLine(4);
  Ref<SemBase> head = CompileIf(Ref<SemBase>());
  SetCurrentLine(6);
  Ref<SemBase> code = CompileEndIf(Ref<SemBase>(), head, Statement("Then"), Ref<SemBase>(), Ref<SemBase>());
  EXPECT_EQ(delegate.codes, std::vector<int>{kErrIfWithoutCondition});
  EXPECT_EQ(delegate.lines, std::vector<int>{4});
  EXPECT_EQ(&*code, &*head);
  EXPECT_EQ(Shape(code), "");
}

// Case 1, Case 2, Case Else over a selector that is a call: the call runs once, in the header.
TEST_F(ConditionalsTest, SelectEvaluatesItsSelectorOnceAndEveryClauseJumpsToTheEnd) {
  Ref<SemBase> header = CompileSelectCase(CallValue("Pick%i", IRDataType(IntegerType)));
  Ref<SemBase> clauses =
      CompileCase(CompileBinop(PeekSelectExpr(), kOpEqual, Int(1)), CompileDebugEntry(SemCode::New(IRDataType(), nullptr)),
                  Statement("One"));
  clauses = ConcatCode(clauses, CompileCase(CompileBinop(PeekSelectExpr(), kOpEqual, Int(2)),
                                            SemCode::New(IRDataType(), nullptr), Ref<SemBase>()));
  clauses = ConcatCode(clauses, CompileCaseElse(SemCode::New(IRDataType(), nullptr), Statement("Other")));
  Ref<SemBase> code = CompileEndSelect(header, clauses);
  EXPECT_EQ(Shape(code),
            "Call \"Pick%i\", -, t1\n"
            "EQi t1, 1, t2\n"
            "IfEQi t2, False, L1\n"
            "Call \"One\"\n"
            "Jump -, -, L2\n"
            "Label L1\n"
            "EQi t1, 2, t3\n"
            "IfEQi t3, False, L3\n"
            "Jump -, -, L2\n"
            "Label L3\n"
            "Call \"Other\"\n"
            "Jump -, -, L2\n"
            "Label L2\n");
  EXPECT_EQ(context->selectStack.size(), 0u);
  EXPECT_TRUE(delegate.codes.empty());
}

TEST_F(ConditionalsTest, PlainVariableSelectorIsReadAtEachTest) {
  Ref<SemBase> x = Local("x", IRDataType(IntegerType));
  Ref<SemBase> header = CompileSelectCase(x);
  EXPECT_EQ(PeekSelectExpr()->GetAddr(), x->GetAddr());
  EXPECT_EQ(Shape(CompileEndSelect(header, Ref<SemBase>())), "Label L1\n");
}

TEST_F(ConditionalsTest, SelectorWithoutTypeComparesAnIntegerTemporary) {
  Ref<SemBase> header = CompileSelectCase(SemCode::New(IRDataType(), nullptr));
  Ref<SemBase> selector = PeekSelectExpr();
  EXPECT_EQ(selector->GetType().GetMainType(), IntegerType);
  EXPECT_FALSE(selector->IsConstant());
  CompileEndSelect(header, Ref<SemBase>());
}

TEST_F(ConditionalsTest, CaseAfterCaseElseAndASecondCaseElseReport90) {
  Ref<SemBase> x = Local("x", IRDataType(IntegerType));
  Ref<SemBase> header = CompileSelectCase(x);
  SetCurrentLine(3);
  Ref<SemBase> clauses = CompileCaseElse(SemCode::New(IRDataType(), nullptr), Statement("Else"));
  EXPECT_TRUE(delegate.codes.empty());
  SetCurrentLine(5);
  Ref<SemBase> late = PeekSelectExpr();  // the test of a Case after the Case Else
  EXPECT_EQ(delegate.codes, std::vector<int>{kErrCaseWithoutSelect});
  EXPECT_EQ(delegate.lines, std::vector<int>{5});
  EXPECT_TRUE(late->Code() && late->Code()->IsEmpty());
  SetCurrentLine(7);
  Ref<SemBase> second = CompileCaseElse(SemCode::New(IRDataType(), nullptr), Statement("Again"));
  EXPECT_EQ(delegate.codes, (std::vector<int>{kErrCaseWithoutSelect, kErrCaseWithoutSelect}));
  EXPECT_EQ(delegate.lines, (std::vector<int>{5, 7}));
  // Both bodies compiled, each leaving for the end.
  std::string shape = Shape(CompileEndSelect(header, ConcatCode(clauses, second)));
  EXPECT_EQ(shape, "Call \"Else\"\nJump -, -, L1\nCall \"Again\"\nJump -, -, L1\nLabel L1\n");
}

TEST_F(ConditionalsTest, NestedSelectRestoresTheOuterSelector) {
  Ref<SemBase> outer = Local("outer", IRDataType(IntegerType));
  Ref<SemBase> inner = Local("inner", IRDataType(IntegerType));
  Ref<SemBase> outerHeader = CompileSelectCase(outer);
  Ref<SemBase> innerHeader = CompileSelectCase(inner);
  EXPECT_EQ(PeekSelectExpr()->GetAddr(), inner->GetAddr());
  CompileCaseElse(SemCode::New(IRDataType(), nullptr), Ref<SemBase>());
  CompileEndSelect(innerHeader, Ref<SemBase>());
  EXPECT_EQ(PeekSelectExpr()->GetAddr(), outer->GetAddr());
  CompileEndSelect(outerHeader, Ref<SemBase>());
  EXPECT_TRUE(delegate.codes.empty());
}

TEST_F(ConditionalsTest, ExitLeavesTheInnermostLoopElseTheMethod) {
  EXPECT_EQ(Shape(CompileExit()), "Jump -, -, L-2\n");
  Ref<SemBase> outer = CompileWhileLoop(Ref<SemBase>());
  TacAddr const* outerExit = context->loopExitStack.peek_back();
  Ref<SemBase> inner = CompileDoLoop(Ref<SemBase>());
  TacAddr const* innerExit = context->loopExitStack.peek_back();
  // Inside a Select inside the inner loop, Exit still aims at the loop.
  Ref<SemBase> header = CompileSelectCase(Local("x", IRDataType(IntegerType)));
  Ref<SemBase> exitInSelect = CompileExit();
  Ref<SemBase> select = CompileEndSelect(header, CompileCaseElse(SemCode::New(IRDataType(), nullptr), exitInSelect));
  EXPECT_EQ(select->Code()->first->c, innerExit);
  CompileLoopUntil(Ref<SemBase>(), inner, select, Ref<SemBase>());
  EXPECT_EQ(CompileExit()->Code()->first->c, outerExit);
  CompileWend(Local("c", IRDataType(BooleanType)), outer, Ref<SemBase>());
  EXPECT_EQ(Shape(CompileExit()), "Jump -, -, L-2\n");
}

// The default result is set after the body, before the return point: a Function left by Exit
// sets it on its way out.
TEST_F(ConditionalsTest, ExitFromAFunctionSetsItsDefaultResult) {
  FunctionDeclaration* method = FunctionDeclaration::New();
  method->Lock();
  context->currentMethod = method;
  EXPECT_EQ(Shape(CompileExit()), "Jump -, -, L-2\n");  // a Sub
  method->SetType(IRDataType(IntegerType));
  EXPECT_EQ(Shape(CompileExit()), "Rval 0\nJump -, -, L-2\n");
  method->SetType(IRDataType(DoubleType));
  Ref<SemBase> exit = CompileExit();
  EXPECT_EQ(exit->Code()->first->a, gTacFloatZero);
  // Inside a loop Exit only leaves the loop.
  Ref<SemBase> head = CompileWhileLoop(Ref<SemBase>());
  EXPECT_EQ(Shape(CompileExit()), "Jump -, -, L1\n");
  CompileWend(Local("c", IRDataType(BooleanType)), head, Ref<SemBase>());
  context->currentMethod = nullptr;
  method->Unlock();
}

TEST_F(ConditionalsTest, LabelNamesIgnoreCaseAndGotoMayComeFirst) {
  Ref<SemBase> jump = CompileGoto(Name("Done"));
  Ref<SemBase> label = CompileLabel(Name("done"));
  Ref<SemBase> other = CompileLabel(Name("Other"));
  EXPECT_EQ(jump->Code()->first->opcode, Jump);
  EXPECT_EQ(label->Code()->first->opcode, Label);
  EXPECT_EQ(jump->Code()->first->c, label->Code()->first->a);
  EXPECT_NE(other->Code()->first->a, label->Code()->first->a);
  EXPECT_GT(jump->Code()->first->c->GetValue().GetSInt32(), 0);
}

}  // namespace
