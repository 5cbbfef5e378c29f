/*
 * Builds a fresh compile context for each test, supplies the operands and declarations fed to the
 * expression compiler, and turns the resulting code into text that can be compared. SetUp fills
 * the context and module that the helpers use, so literals and symbols can be made only after it
 * has run. Declarations made by Method stay locked until TearDown. Dump restarts the numbering of
 * temporaries held in tempNames, Operand continues it, and Canon brings a hand-written expectation
 * to the same numbering.
 */
#include "tests/expr1/expr_fixture.h"

#include <regex>

#include "compiler/model/SymbolUtilities.h"
#include "tests/model/test_current_line.h"
#include "tests/support/TacDump.h"

Param P(IRDataType type) { return Param{type, ParameterDeclaration::NormalParameter, 0, NoModifier}; }
Param Optional(IRDataType type, long v) { return Param{type, ParameterDeclaration::OptionalParameter, v, NoModifier}; }
Param Fixed(IRDataType type, long v) { return Param{type, ParameterDeclaration::FixedDefaultParameter, v, NoModifier}; }
Param ParamArray(IRDataType element) {
  return Param{element.AsArray(1), ParameterDeclaration::NormalParameter, 0, ParamArrayModifier};
}

void ExprTest::SetUp() {
  SetCurrentLine(0);
  context = new SrcContext;
  InitParserGlobals(context);
  context->delegate = &delegate;
  module = ModuleDeclaration::New();
  context->topLevelModule = module;
  NewSymTable(LocalStorage, string("test"));
}

void ExprTest::TearDown() {
  // The context goes first, while the kept declarations are still locked; the loop then gives back
  // the one lock that Keep took on each.
  delete context;
  for (LockableDeclarationItem* item : kept) item->Unlock();
}

// Returns what FindLocalSymbol yields, not the identifier that was added, so a test can compare
// its operand with the one a lookup gives.
Ref<SemBase> ExprTest::Local(const char* name, IRDataType type) {
  Ref<SemBase> id = SemIdentifier::New(string(name), SourceLocation(1));
  id->SetType(type);
  AddSymbol(id);
  return FindLocalSymbol(id);
}

// The line passed to an operand is what the delegate records when that operand is reported, which
// lets a test tell which of two operands was refused.
Ref<SemBase> ExprTest::Int(long v, int line) {
  SourceLocation at(line);
  return SemValue::New(context->GetLiteral(v), &at);
}
Ref<SemBase> ExprTest::Dbl(double v, int line) {
  SourceLocation at(line);
  return SemValue::New(context->GetLiteral(IRValue::Double(v), IRDataType(DoubleType)), &at);
}
Ref<SemBase> ExprTest::Sgl(float v, int line) {
  SourceLocation at(line);
  return SemValue::New(context->GetLiteral(IRValue::Single(v), IRDataType(SingleType)), &at);
}
Ref<SemBase> ExprTest::Str(const char* text, int line) {
  SourceLocation at(line);
  return SemValue::New(context->GetLiteral(string(text)), &at);
}
Ref<SemBase> ExprTest::Utf8(const char* text, int line) {
  SourceLocation at(line);
  string s(text);
  // The encoding has to be set before GetLiteral, which receives the string together with its
  // label.
  s.SetEncoding(kEncodingUTF8);
  return SemValue::New(context->GetLiteral(s), &at);
}
// Uses the two shared operands instead of a new literal, so a Boolean result can be checked by
// address.
Ref<SemBase> ExprTest::Bool(bool v, int line) {
  SourceLocation at(line);
  return SemValue::New(v ? gTacTrue : gTacFalse, &at);
}
Ref<SemBase> ExprTest::Color(long v, int line) {
  SourceLocation at(line);
  return SemValue::New(context->GetLiteral(IRValue::SInt32(v), IRDataType(ColorType)), &at);
}
Ref<SemBase> ExprTest::Nil() {
  return SemValue::New(context->GetLiteral(kIRZeroValue, IRDataType(ObjectType)), nullptr);
}
Ref<SemBase> ExprTest::Ident(const char* name, int line) {
  return SemIdentifier::New(string(name), SourceLocation(line));
}
// An empty vector gives a null Ref, the same form the tests pass for no arguments.
Ref<SemBase> ExprTest::List(std::vector<Ref<SemBase> > items) {
  Ref<SemBase> list;
  for (size_t i = 0; i < items.size(); ++i) list = ConcatList(list, items[i]);
  return list;
}

ClassDeclaration* ExprTest::AddClass(const char* name, ClassDeclaration* parent, ModuleDeclaration* in) {
  ClassDeclaration* cls = ClassDeclaration::New();
  cls->SetName(string(name));
  cls->SetParent(parent);
  (in ? in : module)->AddClass(cls);
  return cls;
}

void ExprTest::AddRetriever(ClassDeclaration* cls) {
  FunctionDeclaration* f = Method("__Lookup", IRDataType(PointerType), {});
  f->SetName(cls->GetName() + string(".__Lookup"));
  f->SetScope(ScopedDeclaration::PrivateScope);
  cls->AddMethod(f);
}

// Both names start as the base name; a test that needs a distinct name in a Call line sets it
// afterwards. The method belongs to no scope until the caller adds it.
FunctionDeclaration* ExprTest::Method(const char* base, IRDataType result, std::vector<Param> params) {
  FunctionDeclaration* f = FunctionDeclaration::New();
  Keep(f);
  f->SetBaseName(string(base));
  f->SetName(string(base));
  f->SetType(result);
  for (size_t i = 0; i < params.size(); ++i) {
    ParameterDeclaration* p = ParameterDeclaration::New();
    p->SetType(params[i].type);
    p->SetMode(params[i].mode);
    p->modifier = params[i].modifier;
    // Defaults are stored in the parameter's own type, as the pre-scan stores them.
    SimpleDataType t = params[i].type.GetMainType();
    long v = params[i].defaultValue;
    // A default of 3 becomes 3.0 for a Double or Single parameter; all other types store it as a
    // 32-bit integer.
    p->SetDefaultValue(t == DoubleType ? IRValue::Double(v) : t == SingleType ? IRValue::Single(v) : IRValue::SInt32(v));
    f->AddParameter(p);
  }
  return f;
}

ConstantDeclaration* ExprTest::Constant(const char* name, long value) {
  ConstantDeclaration* c = ConstantDeclaration::New();
  c->SetName(string(name));
  c->SetType(IRDataType(IntegerType));
  c->SetValue(IRValue::SInt32(value));
  return c;
}

// Replaces each temporary by t and its place in names, adding ids not met before. Ids A, B, A
// become t1, t2, t1. The prefix letter is dropped, so it plays no part in the numbering.
static std::string Rename(std::string const& text, std::vector<std::string>& names) {
  // Exactly eight upper-case hex digits mark a temporary, so named symbols such as l_x and l_self
  // stay readable.
  static const std::regex kTemp("[lgo]_([0-9A-F]{8})\\b");
  std::string out;
  std::sregex_iterator it(text.begin(), text.end(), kTemp), end;
  size_t last = 0;
  for (; it != end; ++it) {
    out += text.substr(last, it->position() - last);
    std::string id = (*it)[1];
    size_t n = 0;
    while (n < names.size() && names[n] != id) ++n;
    if (n == names.size()) names.push_back(id);
    out += "t" + std::to_string(n + 1);
    last = it->position() + it->length();
  }
  return out + text.substr(last);
}

std::string ExprTest::Dump(Ref<SemBase> code) {
  tempNames.clear();
  if (!code || !code->Code()) return "";
  return Rename(DumpTac(*code->Code()), tempNames);
}

// Does not clear tempNames: a temporary of the last dump keeps its number, and a new one takes the
// next.
std::string ExprTest::Operand(Ref<SemBase> value) { return Rename(DumpOperand(value->GetAddr()), tempNames); }

// Expected text may number its temporaries freely: "t2, t2, t1" becomes "t1, t1, t2". Labels such
// as L1 are left as written.
std::string ExprTest::Canon(std::string const& expected) {
  static const std::regex kName("\\bt([0-9]+)\\b");
  std::vector<std::string> names;
  std::string out;
  std::sregex_iterator it(expected.begin(), expected.end(), kName), end;
  size_t last = 0;
  for (; it != end; ++it) {
    out += expected.substr(last, it->position() - last);
    std::string id = (*it)[1];
    size_t n = 0;
    while (n < names.size() && names[n] != id) ++n;
    if (n == names.size()) names.push_back(id);
    out += "t" + std::to_string(n + 1);
    last = it->position() + it->length();
  }
  return out + expected.substr(last);
}

void ExprTest::SetCurrentLineForTest(int line) { SetCurrentLine(line); }
