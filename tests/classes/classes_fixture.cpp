/*
 * Compiles a text in a fresh context and turns the outcome into strings that tests can compare.
 * Compile runs the pre-scan and then the parser over the same text, while errors collect in the
 * delegate. Program dumps the resulting code; Function and Functions cut that dump at its Label
 * lines, and the free functions rename temporaries and match lines. Compile has to come before any
 * reading of the code.
 */
#include "tests/classes/classes_fixture.h"

#include <ctype.h>
#include <stdio.h>

#include "compiler/frontend/Miner.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/lexer.h"
#include "tests/support/TacDump.h"

// Two ints of up to 11 characters, the "@" and the closing zero need 24 bytes, so an entry fits.
bool ErrorList::CompilerError(CompileError error) {
  char entry[32];
  snprintf(entry, sizeof entry, "%d@%d", static_cast<int>(error.Type()), error.Location().startLine);
  errors.push_back(entry);
  return false;
}

void ClassesTest::SetUp() {
  context = new SrcContext;
  InitParserGlobals(context);
  context->delegate = &delegate;
  context->topLevelModule = ModuleDeclaration::New();
}

void ClassesTest::TearDown() {
  InitLexer("");
  yylval = Ref<SemBase>();  // its operand belongs to the context
  delete context;
}

int ClassesTest::Compile(const std::string& text) {
  bool unclosed = false;
  // The pre-scan sees the whole text before the parse, so a class can inherit from one declared
  // further down.
  ExtractDeclarations(text.c_str(), unclosed, context->topLevelModule);
  EXPECT_FALSE(unclosed);
  InitLexer(text.c_str());
  return yyparse();
}

std::string ClassesTest::Program() const { return DumpTac(*context->programCode->Code()); }

std::string ClassesTest::Function(const std::string& linkName) const {
  std::string dump = Program();
  // The quotes on both sides make the match exact: "C.__Init" does not find "M.C.__Init".
  size_t start = dump.find("Label \"" + linkName + "\"\n");
  if (start == std::string::npos) return "";
  size_t end = dump.find("Retrn\n", start);
  // The 6 is the length of "Retrn" and its newline, which keeps the return line in the result.
  return Normalized(dump.substr(start, end == std::string::npos ? std::string::npos : end + 6 - start));
}

std::vector<std::string> ClassesTest::Functions() const {
  std::vector<std::string> names;
  std::string dump = Program();
  const std::string label = "Label \"";
  for (size_t at = dump.find(label); at != std::string::npos; at = dump.find(label, at + 1)) {
    if (at > 0 && dump[at - 1] != '\n') continue;
    size_t end = dump.find('"', at + label.size());
    names.push_back(dump.substr(at + label.size(), end - at - label.size()));
  }
  return names;
}

std::vector<int> ClassesTest::Codes() const {
  std::vector<int> codes;
  // The conversion stops at the "@", so "25@6" gives 25.
  for (const std::string& e : delegate.errors) codes.push_back(atoi(e.c_str()));
  return codes;
}

ClassDeclaration* ClassesTest::Class(const char* name) const {
  return context->topLevelModule->LookupClass(string(name));
}

// A name seen again keeps its number, so l_0000000A, g_0000000B, l_0000000A become T1, T2, T1.
std::string Normalized(const std::string& dump) {
  std::string out;
  std::vector<std::string> seen;
  for (size_t i = 0; i < dump.size();) {
    bool hex = i + 10 <= dump.size() && (dump[i] == 'l' || dump[i] == 'g') && dump[i + 1] == '_' &&
               (i == 0 || dump[i - 1] == ' ');
    for (size_t k = 2; hex && k < 10; ++k) {
      hex = isxdigit(static_cast<unsigned char>(dump[i + k])) && !islower(static_cast<unsigned char>(dump[i + k]));
    }
    // A longer word that merely starts like a temporary is left alone.
    if (hex && (i + 10 == dump.size() || !isalnum(static_cast<unsigned char>(dump[i + 10])))) {
      std::string name = dump.substr(i, 10);
      size_t n = 0;
      while (n < seen.size() && seen[n] != name) ++n;
      if (n == seen.size()) seen.push_back(name);
      out += "T" + std::to_string(n + 1);
      i += 10;
    } else {
      out += dump[i++];
    }
  }
  return out;
}

// "Catch T4, -, L2" becomes "Catch T, -, L", while "PutP 10" keeps its number.
std::string Anonymous(const std::string& dump) {
  std::string numbered = Normalized(dump);
  std::string out;
  for (size_t i = 0; i < numbered.size();) {
    bool start = i == 0 || numbered[i - 1] == ' ';
    if (start && (numbered[i] == 'T' || numbered[i] == 'L') && i + 1 < numbered.size() &&
        isdigit(static_cast<unsigned char>(numbered[i + 1]))) {
      out += numbered[i++];
      while (i < numbered.size() && isdigit(static_cast<unsigned char>(numbered[i]))) ++i;
    } else {
      out += numbered[i++];
    }
  }
  return out;
}

std::vector<std::string> Lines(const std::string& dump) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < dump.size()) {
    size_t end = dump.find('\n', start);
    if (end == std::string::npos) end = dump.size();
    lines.push_back(dump.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

::testing::AssertionResult InOrder(const std::string& dump, const std::vector<std::string>& expected) {
  std::vector<std::string> lines = Lines(dump);
  size_t at = 0;
  for (const std::string& want : expected) {
    while (at < lines.size() && lines[at] != want) ++at;
    if (at == lines.size()) return ::testing::AssertionFailure() << "missing in order: " << want << "\n" << dump;
    // Stepping past the match means that a line expected twice must occur twice.
    ++at;
  }
  return ::testing::AssertionSuccess();
}

bool Has(const std::string& dump, const std::string& line) {
  for (const std::string& l : Lines(dump)) {
    if (l == line) return true;
  }
  return false;
}
