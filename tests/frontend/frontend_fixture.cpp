/*
 * Gives a front-end test its own compile context and turns the lexer's global results into text
 * that assertions can compare. SetUp installs the context and makes the test's log its delegate,
 * so errors reported during the test end up in that log. TearDown empties the lexer and yylval
 * before it deletes the context they refer to. The text helpers read yylval as it stands, so they
 * describe the last token read and must be called before the next one.
 */
#include "tests/frontend/frontend_fixture.h"

#include "compiler/frontend/lexer.h"

#include <stdio.h>

// Both vectors grow together, so the same index in each describes one error.
bool ErrorLog::CompilerError(CompileError error) {
  codes.push_back(error.Type());
  locations.push_back(LocationText(error.Location()));
  return false;
}

void FrontendTest::SetUp() {
  context = new SrcContext;
  InitParserGlobals(context);
  context->delegate = &log;
}

void FrontendTest::TearDown() {
  InitLexer("");
  yylval = Ref<SemBase>();  // its operand belongs to the context
  delete context;
}

namespace {

std::string Bytes(const string& s) { return std::string(s.CString(), static_cast<size_t>(s.Length())); }

}  // namespace

std::string ValueText() {
  // Tested before the handle itself, so that the null value and an empty handle give different
  // texts.
  if (yylval == kNullSemBase) return "";
  if (!yylval) return "<empty handle>";
  if (yylval->IsIdentifier()) {
    string name = yylval->toString();
    return (name.Encoding() == kEncodingUTF8 ? "" : "<not utf-8>") + Bytes(name);
  }
  TacAddr const* operand = yylval->GetAddr();
  if (!operand || !operand->IsConstant()) return "<not a literal>";
  const IRValue& value = operand->GetValue();
  char number[64];
  switch (operand->type.GetMainType()) {
    case IntegerType: {
      // Compares addresses, not values: an equal literal held in another operand gets the "not
      // shared" mark.
      bool shared = operand == CurrentTLP()->GetLiteral(static_cast<long>(value.GetSInt32()));
      snprintf(number, sizeof number, "%s%d", shared ? "i:" : "i(not shared):", value.GetSInt32());
      return number;
    }
    case DoubleType:
      // Fifteen digits keep 2147483648 whole; plain %g would print 2.14748e+09.
      snprintf(number, sizeof number, "d:%.15g", value.GetDouble());
      return number;
    case ColorType:
      snprintf(number, sizeof number, "c:%d", value.GetSInt32());
      return number;
    case BooleanType:
      snprintf(number, sizeof number, "b:%d", value.GetSInt32());
      return number;
    case StringType:
      // The empty string has no storage to mark.
      return (value.text.Length() == 0 || value.text.Encoding() == kEncodingUTF8 ? "s:" : "s(not utf-8):") +
             Bytes(value.text);
    default:
      return "<other type>";
  }
}

std::string LocationText(const SourceLocation& l) {
  char text[64];
  snprintf(text, sizeof text, "%d:%d-%d:%d", l.startLine, l.startCol, l.endLine, l.endCol);
  return text;
}

std::string LocationText() { return yylval ? LocationText(yylval->Location()) : "<empty handle>"; }

bool YylvalIsNull() { return yylval == kNullSemBase; }

Ref<SemBase> NilConstant() { return SemValue::New(nilTacAddr, nullptr); }

Ref<SemBase> IntegerCall() { return SemCode::New(IRDataType(IntegerType), nullptr); }

Ref<SemBase> NewValue() { return SemValue::New(gTacOne, nullptr); }
