#include "tests/driver/DriverFixture.h"

#include <cstdio>

#include "compiler/model/DeclarationTable.h"
#include "compiler/model/Intrinsics.h"

namespace {

void Record(int v) { Recorded().push_back(v); }
void RecordText(stringStorage* s) { RecordedTexts().push_back(string(s).CString()); }
int Seven() { return 7; }
void Nothing() {}
// A host routine that calls what the script hands it.
void CallBack(void (*routine)()) { routine(); }
void Raiser() { ++RaiserCalls(); }

const Row kTestTable[] = {
    {"Record", reinterpret_cast<void*>(&Record)},
    {"Seven", reinterpret_cast<void*>(&Seven)},
    {"RecordText", reinterpret_cast<void*>(&RecordText)},
    {"CallBack", reinterpret_cast<void*>(&CallBack)},
    {"QUAVYieldToVQ", reinterpret_cast<void*>(&Nothing)},
    // Nothing these programs lock is counted: their strings are literals, their objects nil.
    {"RuntimeLockString", reinterpret_cast<void*>(&Nothing)},
    {"RuntimeUnlockString", reinterpret_cast<void*>(&Nothing)},
    {"RuntimeLockObject", reinterpret_cast<void*>(&Nothing)},
    {"RuntimeUnlockObject", reinterpret_cast<void*>(&Nothing)},
    {"RuntimeInit", reinterpret_cast<void*>(&Nothing)},
    {"RuntimeExit", reinterpret_cast<void*>(&Nothing)},
    {"RuntimeCheckStack", reinterpret_cast<void*>(&Nothing)},
    {kUnboundRoutineKey, reinterpret_cast<void*>(&Raiser)},
};

FunctionDeclaration* Declare(ModuleDeclaration* module, const char* name, IRDataType result) {
  FunctionDeclaration* f = FunctionDeclaration::New();
  f->SetName(string(name));
  f->SetBaseName(string(name));
  f->SetType(result);
  module->AddMethod(f);
  return f;
}

}  // namespace

std::vector<int>& Recorded() {
  static std::vector<int> sRecorded;
  return sRecorded;
}

std::vector<std::string>& RecordedTexts() {
  static std::vector<std::string> sTexts;
  return sTexts;
}

int& RaiserCalls() {
  static int sCalls = 0;
  return sCalls;
}

bool Recorder::CompilerError(CompileError error) {
  char entry[32];
  std::snprintf(entry, sizeof entry, "%d@%d", int(error.Type()), int(error.Location().startLine));
  errors.push_back(entry);
  return false;
}

bool Recorder::CompilerFrontendProgress(int, int) {
  ++frontendCalls;
  return stopParse;
}

void DriverTest::SetUp() {
  Recorded().clear();
  RecordedTexts().clear();
  RaiserCalls() = 0;
  for (const Row& row : kTestTable) EXPECT_TRUE(table.AddEntry(string(row.name), row.entry));
  compiler.linkNames = IntrinsicFunctionNames();
  compiler.target = kTargetIA32;
  compiler.SetDelegate(&recorder);
}

void DriverTest::TearDown() { delete compiler.Prefix(); }

ModuleDeclaration* DriverTest::TestPrefix() {
  ModuleDeclaration* prefix = ModuleDeclaration::New();
  FunctionDeclaration* record = Declare(prefix, "Record", IRDataType(NullType));
  ParameterDeclaration* v = ParameterDeclaration::New();
  v->SetName(string("v"));
  v->SetType(IRDataType(IntegerType));
  record->AddParameter(v);
  Declare(prefix, "Seven", IRDataType(IntegerType));
  FunctionDeclaration* text = Declare(prefix, "RecordText", IRDataType(NullType));
  ParameterDeclaration* s = ParameterDeclaration::New();
  s->SetName(string("s"));
  s->SetType(IRDataType(StringType));
  text->AddParameter(s);
  FunctionDeclaration* callBack = Declare(prefix, "CallBack", IRDataType(NullType));
  ParameterDeclaration* p = ParameterDeclaration::New();
  p->SetName(string("p"));
  p->SetType(IRDataType(PtrType));
  callBack->AddParameter(p);
  // Bound by the tests that run code from inside a run.
  Declare(prefix, "Depth", IRDataType(IntegerType));
  Declare(prefix, "Nest", IRDataType(NullType));
  // Declared for scripts, bound by no row of the table.
  Declare(prefix, "Missing", IRDataType(NullType));
  return prefix;
}

Ref<CodeModule> DriverTest::CompileText(const std::string& text) {
  compiler.SetPrefix(TestPrefix());
  return compiler.Compile(text.c_str());
}

RunReadyCode* DriverTest::CompileAndLink(const std::string& text) {
  Ref<CodeModule> module = CompileText(text);
  if (!module) return nullptr;
  return MiniLink(module, &table);
}
