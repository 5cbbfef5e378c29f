// The model's records when the heap refuses: the heap calls are wrapped (-Wl,--wrap) so that the
// Nth request of one operation fails (and, in a second pass, the one after it too), and N sweeps
// every request the operation makes. Nothing asks again: the refusal hook marks the compile failed
// at the current line, the report that follows tells the delegate error 93 there once, and the
// errors after it go unreported. A refusal the operation could not get over leaves it unusable,
// never crashed; one it did not see costs nothing.
#include <stddef.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "compiler/model/DeclarationTable.h"
#include "compiler/model/SemBase.h"
#include "tests/model/model_fixture.h"
#include "tests/support/RefusingHeap.h"

namespace {

constexpr int kLine = 7;

// One operation of the model; true when what it made can be used.
struct Operation {
  const char* what;
  std::function<bool(SrcContext*)> run;
};

bool Usable(Ref<SemBase> const& value) { return bool(value); }

// Made before any request is refused: the texts the operations are given are the test's own.
string const kName("name");
string const kText("text");
string const kLabel("again");
string const kStatic("g_x");
string const kField("o_x");
string const kScope("M");
string const kClass("Shape");
string const kMethod("Area");

const Operation kOperations[] = {
    {"an empty value", [](SrcContext*) { return Usable(SemBase::New()); }},
    {"an identifier", [](SrcContext*) { return SemIdentifier::New(kName)->toString() == kName; }},
    {"an identifier with a location",
     [](SrcContext*) { return SemIdentifier::New(kName, SourceLocation(3))->Location().startLine == 3; }},
    {"a value", [](SrcContext*) { return SemValue::New(gTacOne, nullptr)->GetAddr() == gTacOne; }},
    {"a list", [](SrcContext*) { return SemList::New(SemIdentifier::New(kName))->IsList(); }},
    {"code with a temporary",
     [](SrcContext*) {
       Ref<SemBase> code = SemCode::New(IRDataType(IntegerType), nullptr);
       return code && code->Temporaries()->size() == 1 && code->GetAddr() != nilTacAddr;
     }},
    {"a value wrapper",
     [](SrcContext*) { return SemCode::NewValueWrapper(SemValue::New(gTacOne, nullptr), nullptr)->GetAddr() == gTacOne; }},
    {"a line",
     [](SrcContext*) {
       Ref<SemBase> code = SemCode::New(IRDataType(), nullptr);
       code->AddLine(Return, nilTacAddr, nilTacAddr, nilTacAddr);
       return code->Code()->first && code->Code()->first->opcode == Return;
     }},
    {"a clone of code",
     [](SrcContext*) {
       Ref<SemBase> code = SemCode::New(IRDataType(IntegerType), nullptr);
       code->AddLine(Store, gTacOne, nilTacAddr, code->GetAddr());
       Ref<SemBase> copy = code->Clone();
       return copy && copy->Code()->first && copy->Temporaries()->size() == 1;
     }},
    {"code joined to code",
     [](SrcContext*) {
       Ref<SemBase> a = SemCode::New(IRDataType(IntegerType), nullptr);
       Ref<SemBase> b = SemCode::New(IRDataType(IntegerType), nullptr);
       return ConcatCode(a, b)->Temporaries()->size() == 2;
     }},
    {"an Integer literal", [](SrcContext* c) { return c->GetLiteral(123457L) != nullptr; }},
    {"a String literal", [](SrcContext* c) { return c->GetLiteral(kText) != nullptr; }},
    {"a Double literal",
     [](SrcContext* c) { return c->GetLiteral(IRValue::Double(2.5), IRDataType(DoubleType)) != nullptr; }},
    {"a named label", [](SrcContext* c) { return c->NamedLabel(kLabel) != nullptr; }},
    {"a static symbol",
     [](SrcContext* c) { return c->GetStaticSymbolAddr(IRDataType(IntegerType), kStatic) != nullptr; }},
    {"an object symbol",
     [](SrcContext* c) { return c->GetObjectSymbolAddr(IRDataType(IntegerType), kField, 4) != nullptr; }},
    {"a symbol",
     [](SrcContext* c) { return !c->currentSymbolTable->Store(kName, IRDataType(IntegerType)).IsNull(); }},
    {"a scope", [](SrcContext*) { return NewSymTable(LocalStorage, kScope) > 0; }},
    {"declarations",
     [](SrcContext* c) {
       ClassDeclaration* cls = ClassDeclaration::New();
       FunctionDeclaration* method = FunctionDeclaration::New();
       if (!cls || !method) {
         delete cls;  // neither is locked yet
         delete method;
         return false;
       }
       cls->SetName(kClass);
       method->SetName(kMethod);
       method->SetBaseName(kMethod);
       cls->AddMethod(method);
       c->topLevelModule->AddClass(cls);
       return c->topLevelModule->LookupClass(kClass) == cls && cls->LookupMethod(kMethod) == method;
     }},
};

class ModelMemoryTest : public ContextTest {
 protected:
  // A fresh context with a recording delegate; failAt 0 counts the operation's requests.
  bool RunRefusing(Operation const& op, long failAt) {
    TearDown();
    SetUp();
    context->topLevelModule = ModuleDeclaration::New();
    errors = RecordingDelegate();
    context->delegate = &errors;
    SetCurrentLine(kLine);
    return RefusingDuring(failAt, 1, [&] { return op.run(context); });
  }

  RecordingDelegate errors;
};

// True when the parents of the open scope end, within a depth no test reaches.
bool ScopesEnd(SrcContext* c) {
  int depth = 0;
  for (Ref<SymbolTable> t = c->currentSymbolTable; t; t = t->GetParent())
    if (++depth > 100) return false;
  return true;
}

TEST_F(ModelMemoryTest, ARefusedRequestFailsTheCompileWithOneError93AtItsLine) {
  for (long run : {1L, 2L}) {
    gRefuseRun = run;
    for (Operation const& op : kOperations) {
      SCOPED_TRACE(std::string(op.what) + ", refused " + std::to_string(run) + " in a row");
      gRefuseRun = 1;
      ASSERT_TRUE(RunRefusing(op, 0));
      gRefuseRun = run;
      EXPECT_TRUE(errors.codes.empty());
      EXPECT_FALSE(context->ReportRefusal());
      const long requests = gRequestsSeen;
      ASSERT_GT(requests, 0);
      int reported = 0;
      for (long n = 1; n <= requests; ++n) {
        SCOPED_TRACE("request " + std::to_string(n) + " of " + std::to_string(requests) + " refused");
        const bool usable = RunRefusing(op, n);
        // The hook only takes notes: nothing reached the delegate from inside the allocation.
        EXPECT_TRUE(errors.codes.empty());
        if (!context->ReportRefusal()) {
          EXPECT_TRUE(usable);  // nothing was refused that the operation needed
          continue;
        }
        ++reported;
        EXPECT_EQ(errors.codes, std::vector<int>{int(kErrCodeBufferFull)});
        EXPECT_EQ(errors.lines, std::vector<int>{kLine});
        EXPECT_TRUE(context->failed);
        // Reported once; what follows is a consequence of the loss and goes unreported.
        EXPECT_TRUE(context->ReportRefusal());
        Error(kErrSyntaxError);
        EXPECT_EQ(errors.codes.size(), 1u);
      }
      // The record itself is among the requests: its refusal is always heard.
      EXPECT_GT(reported, 0);
    }
  }
  gRefuseRun = 1;
}

// A scope whose table the heap refuses (and the request after it) still leaves a chain of scopes
// that ends: a name that is nowhere is looked up and not found.
TEST_F(ModelMemoryTest, AScopeRefusedTwiceLeavesTheScopesWhole) {
  Operation const scope = {"a scope", [](SrcContext*) { return NewSymTable(LocalStorage, kScope) > 0; }};
  ASSERT_TRUE(RunRefusing(scope, 0));
  const long requests = gRequestsSeen;
  gRefuseRun = 2;
  for (long n = 1; n <= requests; ++n) {
    SCOPED_TRACE("requests " + std::to_string(n) + " and " + std::to_string(n + 1) + " refused");
    RunRefusing(scope, n);
    ASSERT_TRUE(ScopesEnd(context));
    Ref<SymbolTable> table;
    SymbolID id;
    EXPECT_FALSE(context->currentSymbolTable->Lookup(string("nowhere"), &table, &id));
  }
  gRefuseRun = 1;
}

}  // namespace
