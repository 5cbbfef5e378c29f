/*
 * Wraps each pre-scan test in a compile context and turns what a scan recorded into plain strings.
 * Scan keeps its module in root, which TearDown frees; ScanInto leaves root alone, so its module
 * stays with the caller. The helpers after them only read the records.
 */
#include "tests/miner/miner_fixture.h"

#include "compiler/frontend/lexer.h"

void MinerTest::SetUp() {
  context = new SrcContext;
  InitParserGlobals(context);
}

void MinerTest::TearDown() {
  // The module is freed while the context still exists, and root is null when a test never scanned
  // or has freed it itself.
  if (root) {
    root->Lock();
    root->Unlock();
  }
  PointLexerAt("");
  yylval = Ref<SemBase>();  // its operand belongs to the context
  delete context;
}

ModuleDeclaration* MinerTest::Scan(const char* text) {
  // Replaces root without freeing the previous module, so a test that scans repeatedly frees it
  // first.
  root = ExtractDeclarations(text, errorFlag, nullptr);
  return root;
}

ModuleDeclaration* MinerTest::ScanInto(const char* text, ModuleDeclaration* module) {
  return ExtractDeclarations(text, errorFlag, module);
}

std::string Text(const string& s) { return std::string(s.CString(), static_cast<size_t>(s.Length())); }

std::string MethodNames(const FunctionDeclarationListOwner* owner) {
  std::string names;
  for (unsigned int i = 0; i < owner->CountMethods(); ++i) {
    if (i) names += " ";
    names += Text(owner->GetMethod(i)->GetName());
  }
  return names;
}

std::string PropertyNames(const ClassDeclaration* cls) {
  std::string names;
  for (unsigned int i = 0; i < cls->CountProperties(); ++i) {
    if (i) names += " ";
    names += Text(cls->GetProperty(i)->GetName());
  }
  return names;
}

FunctionDeclaration* Method(const FunctionDeclarationListOwner* owner, const char* linkName) {
  return owner->LookupMethod(string(linkName));
}

ClassDeclaration* Class(const ModuleDeclaration* module, const char* name) {
  for (unsigned int i = 0; i < module->CountClasses(); ++i)
    if (module->GetClass(i)->GetName() == name) return module->GetClass(i);
  return nullptr;
}

PropertyDeclaration* Property(const ClassDeclaration* cls, const char* name) {
  return cls->LookupProperty(string(name));
}
