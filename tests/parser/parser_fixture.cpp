#include "tests/parser/parser_fixture.h"

#include <stdio.h>
#include <ctype.h>
#include <string.h>

#include "compiler/frontend/Miner.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/lexer.h"
#include "tests/parser/missing_routines.h"
#include "tests/support/TacDump.h"

bool Recorder::CompilerFrontendProgress(int line, int total) {
  char entry[32];
  snprintf(entry, sizeof entry, "%d/%d", line, total);
  progress.push_back(entry);
  ++progressCalls;
  return stopAtCall > 0 && progressCalls >= stopAtCall;
}

bool Recorder::CompilerError(CompileError error) {
  char entry[32];
  snprintf(entry, sizeof entry, "%d@%d", static_cast<int>(error.Type()), error.Location().startLine);
  errors.push_back(entry);
  return false;
}

void ParserTest::SetUp() {
  context = new SrcContext;
  InitParserGlobals(context);
  context->delegate = &recorder;
  context->topLevelModule = ModuleDeclaration::New();
  MissingRoutineTrace().clear();
}

void ParserTest::TearDown() {
  InitLexer("");
  yylval = Ref<SemBase>();  // its operand belongs to the context
  delete context;
}

FunctionDeclaration* ParserTest::Declare(const char* linkName, const char* baseName, IRDataType result) {
  FunctionDeclaration* method = FunctionDeclaration::New();
  method->SetName(string(linkName));
  method->SetBaseName(string(baseName));
  method->SetType(result);
  context->topLevelModule->AddMethod(method);
  return method;
}

int ParserTest::Parse(const std::string& text) {
  InitLexer(text.c_str());
  return yyparse();
}

int ParserTest::Compile(const std::string& text) {
  bool unclosed = false;
  ExtractDeclarations(text.c_str(), unclosed, context->topLevelModule);
  EXPECT_FALSE(unclosed);
  return Parse(text);
}

std::string ParserTest::Program() const { return DumpTac(*context->programCode->Code()); }

std::string ParserTest::Function(const std::string& linkName) const {
  std::string dump = Program();
  size_t start = dump.find("Label \"" + linkName + "\"\n");
  if (start == std::string::npos) return "";
  size_t end = dump.find("Retrn\n", start);
  return dump.substr(start, end == std::string::npos ? std::string::npos : end + 6 - start);
}

std::vector<std::string> ParserTest::Errors() const {
  std::vector<std::string> errors;
  char missing[8];
  snprintf(missing, sizeof missing, "%d@", static_cast<int>(kErrMissingRoutine));
  for (const std::string& e : recorder.errors) {
    if (e.compare(0, strlen(missing), missing) != 0) errors.push_back(e);
  }
  return errors;
}

