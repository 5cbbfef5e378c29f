/*
 * Runs source text through the compiler for the parser tests and turns the outcome into strings
 * they can compare. SetUp builds a context whose delegate is the recorder; a test then declares
 * methods by hand or lets Compile pre-scan them, parses, and reads the code back as a dump and the
 * errors as "number@line". Declarations must be in place before the parse, because method heads
 * are looked up in them. StoreFault stands apart: it works on dumped lines alone and judges what a
 * store does rather than its exact code.
 */
#include "tests/parser/parser_fixture.h"

#include <stdio.h>
#include <ctype.h>
#include <string.h>

#include <algorithm>

#include "compiler/frontend/Miner.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/lexer.h"
#include "tests/parser/missing_routines.h"
#include "tests/support/TacDump.h"

namespace {

// One dumped line: the mnemonic and its three operands, "-" where the dump has none.
struct DumpedLine {
  std::string op, a, b, c;
};

// "Store 0, -, T1" becomes op "Store", a "0", b "-" and c "T1". A line without operands, such as
// "Retrn", gets "-" for all three.
DumpedLine Parsed(const std::string& line) {
  DumpedLine parsed;
  size_t space = line.find(' ');
  parsed.op = line.substr(0, space);
  std::string* operands[] = {&parsed.a, &parsed.b, &parsed.c};
  size_t from = space == std::string::npos ? line.size() : space + 1;
  for (std::string* operand : operands) {
    if (from >= line.size()) {
      *operand = "-";
      continue;
    }
    size_t comma = line.find(", ", from);
    *operand = line.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    from = comma == std::string::npos ? line.size() : comma + 2;
  }
  return parsed;
}

bool Writes(const DumpedLine& line) {
  return line.op == "Store" || line.op == "SwpLx" || line.op.compare(0, 4, "Poke") == 0;
}

}  // namespace

std::string StoreFault(const std::vector<std::string>& lines, const std::string& value,
                       const std::string& target, bool counted) {
  std::vector<DumpedLine> code;
  for (const std::string& line : lines) code.push_back(Parsed(line));
  // An index equal to the size means that no write has been found yet.
  size_t write = code.size();
  std::vector<size_t> releases;
  std::vector<std::string> cleared;  // temporaries a swap set to nil and nothing wrote since
  for (size_t i = 0; i < code.size(); ++i) {
    const DumpedLine& line = code[i];
    if (Writes(line) && line.a == value && line.c == target) {
      if (write != code.size()) return "the target takes the new value twice";
      write = i;
    }
    // Unlck names its temporary in the first operand; for the other lines the third is taken as
    // the place written. Either way the entry is dropped: a temporary written again holds a value
    // once more, and its next Unlck counts as a release.
    auto clearedAt = std::find(cleared.begin(), cleared.end(), line.op == "Unlck" ? line.a : line.c);
    bool wasCleared = clearedAt != cleared.end();
    if (wasCleared) cleared.erase(clearedAt);
    if (line.op == "SwpLx") {
      releases.push_back(i);
      // With the same operand in b and c the swap works on the target in place, and no temporary
      // is left at nil.
      if (line.b != line.c) cleared.push_back(line.b);
    } else if (line.op == "Unlck" && !wasCleared) {
      releases.push_back(i);
    }
  }
  if (write == code.size()) return "the target never takes the new value";
  if (!counted) return releases.empty() ? std::string() : "an uncounted value is released";
  if (releases.size() != 1) return std::to_string(releases.size()) + " releases";
  const DumpedLine& release = code[releases[0]];
  if (release.op != "SwpLx" || release.a != value) return "the release does not lock the new value";
  // Equal positions are fine: a single swap can write the target and release its old value.
  if (releases[0] < write) return "the old value is released before the target holds the new one";
  // Reading the old value from the target works only in the swap that writes it; a later one would
  // find the new value there.
  if (release.b == target) return releases[0] == write ? std::string() : "the old value is read late";
  // Otherwise the released temporary must have been loaded from the target before the write, by a
  // Peek with the target as a and the temporary as c.
  for (size_t i = 0; i < write; ++i) {
    if (code[i].op.compare(0, 4, "Peek") == 0 && code[i].a == target && code[i].c == release.b)
      return std::string();
  }
  return "what is released is not the target's old value";
}

bool Recorder::CompilerFrontendProgress(int line, int total) {
  char entry[32];
  snprintf(entry, sizeof entry, "%d/%d", line, total);
  progress.push_back(entry);
  ++progressCalls;
  // With `stopAtCall` at 2 the first call answers false, the second and later ones true.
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
  // The lexer and `yylval` outlive a single test, so both are reset before the context they refer
  // to is deleted.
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
  // Has to run before the parse: it fills the top-level module with the declarations that the
  // heads are looked up in.
  ExtractDeclarations(text.c_str(), unclosed, context->topLevelModule);
  EXPECT_FALSE(unclosed);
  return Parse(text);
}

std::string ParserTest::Program() const { return DumpTac(*context->programCode->Code()); }

std::string ParserTest::Function(const std::string& linkName) const {
  std::string dump = Program();
  // The closing quote and line end are part of the search, so "f" does not find the label of
  // "f%i%".
  size_t start = dump.find("Label \"" + linkName + "\"\n");
  if (start == std::string::npos) return "";
  size_t end = dump.find("Retrn\n", start);
  // Six characters are "Retrn" and its line end, so the last line is kept whole.
  return dump.substr(start, end == std::string::npos ? std::string::npos : end + 6 - start);
}

std::vector<std::string> ParserTest::Errors() const {
  std::vector<std::string> errors;
  char missing[8];
  // The "@" belongs to the prefix, so a longer number that merely starts with the same digit is
  // kept.
  snprintf(missing, sizeof missing, "%d@", static_cast<int>(kErrMissingRoutine));
  for (const std::string& e : recorder.errors) {
    if (e.compare(0, strlen(missing), missing) != 0) errors.push_back(e);
  }
  return errors;
}

