// The lexer: program text (NUL-terminated UTF-8) becomes one token code per GetToken call, with the
// token's semantic value left in yylval.
#ifndef VQ_COMPILER_FRONTEND_LEXER_H
#define VQ_COMPILER_FRONTEND_LEXER_H

#include "compiler/model/SemBase.h"

#include <stdint.h>

class TacLiteralPool;

// Token codes. Below 128 a token is the byte itself; the named codes come from tokens.def, which the
// grammar's %token lines are also written from.
namespace Token {
enum Code : int {
  kBeforeKeywords = 257,
#define VQ_KEYWORD(name, text) name,
#define VQ_TOKEN(name, code) name = code,
#include "compiler/frontend/tokens.def"
#undef VQ_KEYWORD
#undef VQ_TOKEN
};
}  // namespace Token

// The end of the text; every call after it returns it again. The parser takes any code <= 0 as the end.
constexpr int kEndOfText = -1;

// The whole lexer state. A caller that must look ahead copies sState and assigns the copy back to
// read the same tokens again; yylval, the token buffer and the literal pool are not part of it.
struct LexerState {
  uint32_t readOffset;       // next byte to read
  bool lastWasEndOfLine;     // the last token GetToken returned was an EOL
  int32_t lineNumber;        // line being read, from 0
  int32_t tokenLine;         // line of the token last scanned
  uint32_t lineStartOffset;  // first byte of the current line
  bool atStatementStart;     // an '=' may still become ASSIGN
  int32_t parenDepth;        // open parentheses in the current statement
  int32_t statementNameCount;  // names since the statement began, minus points
};
extern LexerState sState;

// The semantic value of the token last returned; the grammar shifts it, the pre-scan reads it.
extern Ref<SemBase> yylval;
// The value of every token without one of its own; made anew by each InitLexer.
extern Ref<SemBase> kNullSemBase;

void InitLexer(const char* text);
int GetToken();
// Off, GetToken still returns the same codes and moves the lexer the same way, but leaves every
// token's value at kNullSemBase and makes no literal operand: for scans that read the codes alone
// (the pre-scan over method bodies), which then spend nothing on names and literals. InitLexer turns
// the values back on.
void SetTokenValuesWanted(bool wanted);
int current_line();
int total_lines();
// Reads on to the next "End Sub" or "End Function" (or the end of the text) and leaves the lexer
// standing before it.
void SkipToEndOfMethod();

// The pool that literal operands come from: the running compile's context, else a process-wide one.
TacLiteralPool* CurrentTLP();

int lexer_strcmpi(const char* a, const char* b);
int HexVal(const char* p, int n);
string DecodeBackslashEscape(const string& text);

#endif
