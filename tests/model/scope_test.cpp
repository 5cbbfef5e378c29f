#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "compiler/model/DeclarationTable.h"
#include "compiler/model/SymbolUtilities.h"
#include "tests/model/model_fixture.h"

namespace {

FunctionDeclaration* Method(const char* baseName) {
  FunctionDeclaration* f = FunctionDeclaration::New();
  f->SetBaseName(string(baseName));
  f->SetName(string(baseName));
  return f;
}

ConstantDeclaration* Constant(const char* name) {
  ConstantDeclaration* c = ConstantDeclaration::New();
  c->SetName(string(name));
  return c;
}

Ref<SemBase> Ident(const char* name, int line = 3) {
  return SemIdentifier::New(string(name), SourceLocation(line));
}

class ScopeTest : public ContextTest {
 public:
  void SetUp() override {
    ContextTest::SetUp();
    context->delegate = &delegate;
    module = ModuleDeclaration::New();
    context->topLevelModule = module;
  }
  void TearDown() override { ContextTest::TearDown(); }

  // A class of the module, compiled at class level (its object-storage table open).
  ClassDeclaration* OpenClass(const char* name) {
    ClassDeclaration* cls = ClassDeclaration::New();
    cls->SetName(string(name));
    module->AddClass(cls);
    context->inClass = true;
    context->currentClass = cls;
    NewSymTable(ObjectStorage, string(name));
    return cls;
  }

  // A method of the module whose body is being compiled (its local table open).
  FunctionDeclaration* OpenMethod(const char* name) {
    FunctionDeclaration* f = Method(name);
    module->AddMethod(f);
    context->currentMethod = f;
    NewSymTable(LocalStorage, string(""));
    return f;
  }

  RecordingDelegate delegate;
  ModuleDeclaration* module = nullptr;
};

TEST_F(ScopeTest, TablesAreNumberedInOpeningOrder) {
  Ref<SymbolTable> global = context->currentSymbolTable;
  EXPECT_EQ(NewSymTable(LocalStorage, string("F")), 1u);
  Ref<SymbolTable> first = context->currentSymbolTable;
  EXPECT_TRUE(first->GetParent() == global);
  EXPECT_EQ(first->GetStorageClass(), LocalStorage);
  EXPECT_EQ(Std(first->GetScopeName()), "F");
  EXPECT_EQ(NewSymTable(LocalStorage, string("G")), 2u);
  PopSymTable();
  EXPECT_TRUE(context->currentSymbolTable == first);
  PopSymTable();
  EXPECT_TRUE(context->currentSymbolTable == global);
  EXPECT_EQ(context->symbolTables->GetTable(2)->IndexSize(), 0);  // closed
  EXPECT_EQ(global->IndexSize(), 17);
  EXPECT_EQ(NewSymTable(StaticStorage, string("M")), 3u);
  PopSymTable();
  PopSymTable();  // one too many: the global table stays current and open
  EXPECT_TRUE(context->currentSymbolTable == global);
  EXPECT_EQ(global->IndexSize(), 17);
}

TEST_F(ScopeTest, DuplicateInOneScopeIsReportedAndStoredAnyway) {
  OpenMethod("F");
  AddDeclaredName(Ident("total", 4));
  AddDeclaredName(Ident("Total", 5));
  EXPECT_EQ(delegate.codes, std::vector<int>({22}));
  EXPECT_EQ(delegate.lines, std::vector<int>({5}));
  EXPECT_EQ(context->currentSymbolTable->CountEntries(), 2u);
  EXPECT_TRUE(context->failed);
}

TEST_F(ScopeTest, OutsideAMethodNamesAreCheckedButNotStored) {
  Ref<SemBase> name = Ident("g");
  EXPECT_TRUE(AddDeclaredName(name) == name);
  EXPECT_EQ(context->currentSymbolTable->CountEntries(), 0u);
  EXPECT_TRUE(delegate.codes.empty());
}

TEST_F(ScopeTest, ShadowingAnEnclosingScopeIsNoClash) {
  AddSymbol(Ident("count"));  // a global
  AddSymbol(Ident("onlyGlobal"));
  OpenMethod("F");
  AddDeclaredName(Ident("count"));
  EXPECT_TRUE(delegate.codes.empty());
  Ref<SemBase> found = FindLocalSymbol(Ident("COUNT", 8));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->GetAddr()->GetStorageClass(), LocalStorage);
  EXPECT_EQ(found->Location().startLine, 8);
  EXPECT_FALSE(FindLocalSymbol(Ident("onlyGlobal")));
  EXPECT_FALSE(FindLocalSymbol(Ident("missing")));
}

struct ClashCase {
  const char* what;
  std::function<void(ScopeTest&)> setUp;
  const char* name;
  int code;
};

TEST_F(ScopeTest, FirstClashDecidesTheCode) {
  // Each case runs in a fresh context of its own; the tables are typed from the order of checks.
  const ClashCase cases[] = {
      {"parameter and local of one method", [](ScopeTest& t) { t.OpenMethod("F"); AddSymbol(Ident("x")); }, "x", 22},
      {"a method visible in the current method",
       [](ScopeTest& t) { t.OpenMethod("F")->AddMethod(Method("Beep")); }, "beep", 55},
      {"a local constant", [](ScopeTest& t) { t.OpenMethod("F")->AddConstant(Constant("Limit")); }, "limit", 61},
      {"local before method checks",
       [](ScopeTest& t) {
         FunctionDeclaration* f = t.OpenMethod("F");
         f->AddConstant(Constant("k"));
         AddSymbol(Ident("k"));
       },
       "k", 22},
      {"a module method inside a method is not checked",
       [](ScopeTest& t) {
         t.module->AddMethod(Method("Helper"));
         t.OpenMethod("F");
       },
       "helper", 0},
      {"an event before a method of the class",
       [](ScopeTest& t) {
         ClassDeclaration* c = t.OpenClass("Shape");
         c->AddEvent(Method("Changed"));
         c->AddMethod(Method("Changed"));
       },
       "changed", 58},
      {"a method of the class", [](ScopeTest& t) { t.OpenClass("Shape")->AddMethod(Method("Area")); }, "AREA", 57},
      {"module checks skipped at class level",
       [](ScopeTest& t) {
         t.module->AddConstant(Constant("Pi"));
         t.OpenClass("Shape");
       },
       "pi", 0},
      {"class checks skipped in a local table without a method",
       [](ScopeTest& t) {
         t.OpenClass("Shape")->AddMethod(Method("Area"));
         NewSymTable(LocalStorage, string(""));
       },
       "area", 0},
      {"a method of the module",
       [](ScopeTest& t) { t.module->AddMethod(Method("Main")); }, "main", 56},
      {"a class before a constant of the module",
       [](ScopeTest& t) {
         ClassDeclaration* c = ClassDeclaration::New();
         c->SetName(string("Shape"));
         t.module->AddClass(c);
         t.module->AddConstant(Constant("Shape"));
       },
       "shape", 59},
      {"a child module",
       [](ScopeTest& t) {
         ModuleDeclaration* m = ModuleDeclaration::New();
         m->SetName(string("Geometry"));
         m->SetParent(t.module);
         t.module->AddModule(m);
       },
       "geometry", 60},
      {"a module constant", [](ScopeTest& t) { t.module->AddConstant(Constant("Pi")); }, "PI", 61},
      {"a static table of the module itself",
       [](ScopeTest& t) {
         t.module->AddConstant(Constant("Pi"));
         AddSymbol(Ident("pi"));
       },
       "pi", 22},
  };
  for (const ClashCase& c : cases) {
    TearDown();
    SetUp();
    c.setUp(*this);
    VerifyUniqueName(Ident(c.name, 12));
    if (c.code == 0) {
      EXPECT_TRUE(delegate.codes.empty()) << c.what;
      EXPECT_FALSE(context->failed) << c.what;
    } else {
      EXPECT_EQ(delegate.codes, std::vector<int>({c.code})) << c.what;
      EXPECT_EQ(delegate.lines, std::vector<int>({12})) << c.what;
    }
    delegate.codes.clear();
    delegate.lines.clear();
  }
}

TEST_F(ScopeTest, ProhibitInitialization) {
  OpenMethod("F");
  SymbolID x = AddSymbol(Ident("x"));
  ProhibitSymbolInitialization(Ident("X"));
  EXPECT_FALSE(x.InitializationAllowed());
  ProhibitSymbolInitialization(Ident("nothing"));  // no effect, no report
  EXPECT_TRUE(delegate.codes.empty());
}

TEST_F(ScopeTest, FlattenExpressionTakesTheCodeValueFirst) {
  Ref<SemBase> code = SemCode::New(IRDataType(), nullptr);
  SourceLocation at(6, 2, 6, 9);
  Ref<SemBase> expression = SemCode::New(IRDataType(IntegerType), &at);
  expression->AddLine(Store, gTacOne, nilTacAddr, expression->GetAddr());

  Ref<SemBase> flat = FlattenExpression(code, expression);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->Code(), nullptr);
  EXPECT_EQ(flat->GetAddr(), expression->GetAddr());
  EXPECT_EQ(flat->Location().startCol, 2);
  EXPECT_TRUE(expression->Code()->IsEmpty());
  ASSERT_FALSE(code->Code()->IsEmpty());
  EXPECT_EQ(code->Code()->first->opcode, Store);
  EXPECT_EQ(code->Temporaries()->size(), 1u);  // the expression's temporary came along

  // A value without code comes back as it is, and the code value is untouched.
  Ref<SemBase> constant = SemValue::New(gTacZero, nullptr);
  EXPECT_TRUE(FlattenExpression(code, constant) == constant);
  EXPECT_EQ(code->Code()->first, code->Code()->last);
}

}  // namespace
