#ifndef VQ_TESTS_STMTS_STMTS_FIXTURE_H
#define VQ_TESTS_STMTS_STMTS_FIXTURE_H

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "compiler/model/CompilerDelegate.h"
#include "compiler/model/SrcContext.h"
#include "compiler/model/SymbolUtilities.h"
#include "tests/model/test_current_line.h"
#include "tests/support/TacDump.h"

// Keeps every error a compile reports.
class RecordingDelegate : public CompilerDelegate {
 public:
  bool CompilerError(CompileError error) override {
    codes.push_back(error.Type());
    lines.push_back(error.Location().startLine);
    return false;
  }
  std::vector<int> codes;
  std::vector<int> lines;
};

// The dump with compiler temporaries renamed t1, t2, ... and labels L1, L2, ... in the order they
// first appear, so that a shape does not depend on counters. The placeholders stay L-1 and L-2.
inline std::string ShapeText(std::string const& text) {
  std::map<std::string, std::string> names;
  int temps = 0, labels = 0;
  std::regex token("l_[0-9A-F]{8}\\b|g_[0-9A-F]{8}\\b|\\bL[0-9]+\\b");
  std::string out;
  auto begin = std::sregex_iterator(text.begin(), text.end(), token);
  size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    std::string found = it->str();
    out += text.substr(last, it->position() - last);
    auto known = names.find(found);
    if (known == names.end()) {
      std::string renamed =
          found[0] == 'L' ? "L" + std::to_string(++labels) : "t" + std::to_string(++temps);
      known = names.emplace(found, renamed).first;
    }
    out += known->second;
    last = it->position() + it->length();
  }
  return out + text.substr(last);
}

inline std::string Shape(TacBlock const& block) { return ShapeText(DumpTac(block)); }

inline std::string Shape(Ref<SemBase> code) { return code && code->Code() ? Shape(*code->Code()) : ""; }

// A fresh compile inside a method scope: locals and temporaries live in a local table.
class StatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentLine(0);
    context = new SrcContext;
    InitParserGlobals(context);
    context->delegate = &delegate;
    NewSymTable(LocalStorage, string("Test"));
  }
  void TearDown() override { delete context; }

  // Declares a user variable of the method.
  Ref<SemBase> Local(char const* name, IRDataType const& type) {
    Ref<SemBase> id = SemIdentifier::New(string(name));
    id->SetType(type);
    AddSymbol(id);
    return FindLocalSymbol(id);
  }
  Ref<SemBase> Name(char const* name, int line = 0) {
    return SemIdentifier::New(string(name), SourceLocation(line));
  }
  Ref<SemBase> Int(long v) { return SemValue::New(context->GetLiteral(v), nullptr); }
  // A statement list of one line.
  Ref<SemBase> Statement(char const* text) {
    Ref<SemBase> code = SemCode::New(IRDataType(), nullptr);
    code->AddLine(Call, context->GetLiteral(string(text)), nilTacAddr, nilTacAddr);
    return code;
  }
  // A value computed by a call, e.g. a function result.
  Ref<SemBase> CallValue(char const* text, IRDataType const& type) {
    Ref<SemBase> code = SemCode::New(type, nullptr);
    code->AddLine(Call, context->GetLiteral(string(text)), nilTacAddr, code->GetAddr());
    return code;
  }

  SrcContext* context = nullptr;
  RecordingDelegate delegate;
};

#endif
