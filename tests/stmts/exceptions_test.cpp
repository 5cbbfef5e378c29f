#include "compiler/model/DeclarationTable.h"
#include "compiler/frontend/Parser.h"
#include "compiler/statements/Exceptions.h"
#include "tests/stmts/stmts_fixture.h"

namespace {

class ExceptionsTest : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    module = ModuleDeclaration::New();
    context->topLevelModule = module;
    AddClass("RuntimeException", nullptr);
  }
  ClassDeclaration* AddClass(char const* name, ClassDeclaration* parent) {
    ClassDeclaration* c = ClassDeclaration::New();
    c->SetName(string(name));
    c->SetParent(parent);
    module->AddClass(c);
    // The record retriever the pre-scan gives every class, which IsA calls.
    FunctionDeclaration* lookup = FunctionDeclaration::New();
    lookup->SetName(string(name) + string(".__Lookup"));
    lookup->SetBaseName(string("__Lookup"));
    lookup->SetType(IRDataType(PointerType));
    lookup->SetScope(ScopedDeclaration::PrivateScope);
    c->AddMethod(lookup);
    return c;
  }
  // A declared catch variable, as the grammar passes it.
  Ref<SemBase> CatchVariable(char const* name, IRDataType const& type) {
    Local(name, type);
    Ref<SemBase> id = Name(name);
    id->SetType(type);
    return id;
  }
  Ref<SemBase> TypeNode(char const* name, IRDataType const& type, int line = 0) {
    Ref<SemBase> node = Name(name, line);
    node->SetType(type);
    return node;
  }

  ModuleDeclaration* module = nullptr;
};

TEST_F(ExceptionsTest, TryWithoutClausesIsItsMarkersAroundTheBody) {
  Ref<SemBase> code = CompileEndTry(CompileTry(), Statement("Body"));
  EXPECT_EQ(Shape(code), "Try\nCall \"Body\"\nUnTry\n");
  EXPECT_EQ(Shape(CompileEndTry(CompileTry(), Ref<SemBase>())), "Try\nUnTry\n");
}

TEST_F(ExceptionsTest, PlainAndNamedClauses) {
  EXPECT_EQ(Shape(CompileExceptionBlock(Statement("Handle"), Ref<SemBase>(), Ref<SemBase>())),
            "Catch -, -, L1\n"
            "Call \"Handle\"\n"
            "Label L1\n");
  Ref<SemBase> e = CatchVariable("e", IRDataType(string("RuntimeException")));
  EXPECT_EQ(Shape(CompileExceptionBlock(Ref<SemBase>(), e, Ref<SemBase>())),
            "Catch l_e, -, L1\n"
            "Label L1\n");
  EXPECT_TRUE(delegate.codes.empty());
}

// A clause that does not match hands the exception to a hidden holder before raising it again,
// so the clause's variable is nil afterwards rather than an object of the wrong class.
TEST_F(ExceptionsTest, TypedClauseReraisesThroughAHolderAndClearsItsVariable) {
  AddClass("MyError", module->LookupClass(string("RuntimeException")));
  IRDataType myError(string("MyError"));
  Ref<SemBase> e = CatchVariable("e", myError);
  Ref<SemBase> clause = CompileExceptionBlock(Statement("Handle"), e, TypeNode("MyError", myError));
  EXPECT_EQ(Shape(clause),
            "Catch l_e, -, L1\n"
            "Call \"MyError.__Lookup\", -, t1\n"
            "PutP l_e\n"
            "PutP t1\n"
            "Intrn RuntimeObjectIsa, -, t2\n"
            "IfNEi t2, False, L2\n"
            "Unlck t3\n"
            "Store l_e, -, t3\n"
            "Store 0, -, l_e\n"
            "PutP t3\n"
            "Intrn RuntimeReraiseException\n"
            "Label L2\n"
            "Call \"Handle\"\n"
            "Label L1\n");
  EXPECT_TRUE(delegate.codes.empty());
}

TEST_F(ExceptionsTest, CatchTypeMustDescendFromRuntimeException) {
  ClassDeclaration* base = AddClass("AppError", module->LookupClass(string("RuntimeException")));
  AddClass("DeepError", base);
  AddClass("Other", nullptr);
  struct Case {
    char const* type;
    IRDataType irType;
    bool accepted;
  } cases[] = {
      {"RuntimeException", IRDataType(string("runtimeexception")), true},
      {"DeepError", IRDataType(string("DeepError")), true},
      {"Other", IRDataType(string("Other")), false},
      {"Missing", IRDataType(string("Missing")), false},
      {"String", IRDataType(StringType), false},
  };
  int n = 0;
  for (Case const& c : cases) {
    delegate.codes.clear();
    delegate.lines.clear();
    std::string name = "e" + std::to_string(++n);
    Ref<SemBase> e = CatchVariable(name.c_str(), c.irType);
    Ref<SemBase> clause = CompileExceptionBlock(Ref<SemBase>(), e, TypeNode(c.type, c.irType, 7));
    // Once, at the type; the test of a non-object variable may add its own conversion error.
    int reported = 0;
    for (size_t i = 0; i < delegate.codes.size(); ++i) {
      if (delegate.codes[i] == kErrBadExceptionType) {
        ++reported;
        EXPECT_EQ(delegate.lines[i], 7) << c.type;
      }
    }
    EXPECT_EQ(reported, c.accepted ? 0 : 1) << c.type;
    // Still compiled with its type test.
    EXPECT_NE(Shape(clause).find("Intrn RuntimeReraiseException"), std::string::npos) << c.type;
  }
}

TEST_F(ExceptionsTest, ParentChainLeftCyclicEndsTheSearch) {
  ClassDeclaration* a = AddClass("A", nullptr);
  ClassDeclaration* b = AddClass("B", a);
  a->SetParent(b);
  IRDataType type(string("A"));
  CompileExceptionBlock(Ref<SemBase>(), CatchVariable("e", type), TypeNode("A", type));
  EXPECT_EQ(delegate.codes, std::vector<int>{kErrBadExceptionType});
  a->SetParent(nullptr);  // the module's teardown walks no chains, but leave none behind
}

// Finally runs on normal completion, after a clause and before an exception that no clause took
// goes on; its holder is released first, since an outer handler may have taken an earlier pass's.
TEST_F(ExceptionsTest, FinallyHasTheCatchAllShape) {
  EXPECT_EQ(Shape(CompileFinallyBlock(Statement("Cleanup"))),
            "Unlck t1\n"
            "Catch t1\n"
            "Call \"Cleanup\"\n"
            "IfEQi t1, 0, L1\n"
            "PutP t1\n"
            "Intrn RuntimeReraiseException\n"
            "Unlck t1\n"
            "Label L1\n");
  std::string empty = Shape(CompileFinallyBlock(Ref<SemBase>()));
  EXPECT_EQ(empty.find("Call"), std::string::npos);
  EXPECT_NE(empty.find("Catch t1\nIfEQi t1, 0, L1\n"), std::string::npos) << empty;
}

TEST_F(ExceptionsTest, RaisePassesTheConvertedValue) {
  Ref<SemBase> error = Local("err", IRDataType(string("RuntimeException")));
  EXPECT_EQ(Shape(CompileRaiseException(error)),
            "PutP l_err\n"
            "Intrn RuntimeRaiseException\n");
}

}  // namespace

namespace {

// In the main program the current table holds globals, which the frame walk cannot write.
class MainProgramExceptionsTest : public ExceptionsTest {
 protected:
  void SetUp() override {
    ExceptionsTest::SetUp();
    PopSymTable();
  }
};

TEST_F(MainProgramExceptionsTest, HandlerVariablesLiveInTheMainHandlerTable) {
  Ref<SemBase> finally = CompileFinallyBlock(Statement("Cleanup"));
  TacLine* first = finally->Code()->first;
  ASSERT_EQ(first->opcode, Unlock);
  EXPECT_EQ(first->a->GetStorageClass(), LocalStorage);
  SymbolID held;
  ASSERT_TRUE(MainHandlerTable()->Lookup(first->a->LinkName(), nullptr, &held));
  EXPECT_EQ(held.GetAddr(), first->a);

  // The grammar cannot declare a Catch variable among main's globals; the clause puts it where
  // the exception can be stored, so the clause's type test reads the caught object.
  Ref<SemBase> e = Name("e");
  e->SetType(IRDataType(string("RuntimeException")));
  Ref<SemBase> clause =
      CompileExceptionBlock(Ref<SemBase>(), e, TypeNode("RuntimeException", IRDataType(string("RuntimeException"))));
  TacLine* handler = clause->Code()->first;
  ASSERT_EQ(handler->opcode, HandleException);
  EXPECT_EQ(handler->a->GetStorageClass(), LocalStorage);
  SymbolID caught;
  ASSERT_TRUE(MainHandlerTable()->Lookup(string("e"), nullptr, &caught));
  EXPECT_EQ(caught.GetAddr(), handler->a);
  EXPECT_TRUE(delegate.codes.empty());
}

}  // namespace
