// The lexer. Every byte is read once through nextchar/putback; only the continuation look-ahead and
// callers' back-ups (copies of sState) read a stretch again.
#include "compiler/frontend/lexer.h"

#include "compiler/model/ParserError.h"
#include "compiler/model/SrcContext.h"
#include "foundation/utility.h"

#include <math.h>
#include <string.h>
#include <new>

LexerState sState;
Ref<SemBase> kNullSemBase;
// Weak, so that what scans without the parser (the pre-scan, tests) links on its own; the grammar's
// definition takes its place once the parser is linked in. Both constructors then run on the one
// object and both destructors at exit, which a null or released handle survives.
__attribute__((weak)) Ref<SemBase> yylval;

namespace {

// The buffer a directive word is matched in: up to 2047 bytes fit with the NUL. A longer word is cut
// in the buffer only: the token still ends where its bytes end. Names and numbers are read in place.
constexpr uint32_t kTokenBufferSize = 2048;

// Decimal literals above this are floats: there is no integer overflow error.
constexpr double kMaxIntegerLiteral = 2147483647.0;

// A color literal holds six hexadecimal digits, RRGGBB; a seventh starts the next token.
constexpr int kColorDigits = 6;

const char* line = "";  // the text being scanned; the lexer never owns or changes it
char tokenbuf[kTokenBufferSize];
int sTotalLinesInBuffer;
bool sValuesWanted = true;
TacLiteralPool* globalPool;

const char* const tokentable[] = {
#define VQ_KEYWORD(name, text) text,
#define VQ_TOKEN(name, code)
#include "compiler/frontend/tokens.def"
#undef VQ_KEYWORD
#undef VQ_TOKEN
    nullptr};

static_assert(sizeof(tokentable) / sizeof(tokentable[0]) == 87 + 1, "the keyword table has 87 entries");
static_assert(Token::HASH_ELSEIF == 344 && Token::IDENT == 345, "keywords end where the named tokens begin");

int yylex_ex();

// ---- bytes ----

int nextchar() {
  unsigned char c = static_cast<unsigned char>(line[sState.readOffset]);
  if (c != 0) ++sState.readOffset;
  return c;
}

void putback(int c) {
  if (c != 0) --sState.readOffset;
}

void flushline() {
  for (;;) {
    char c = line[sState.readOffset];
    if (c == 0 || c == '\n' || c == '\r') return;
    ++sState.readOffset;
  }
}

int endline() {
  ++sState.lineNumber;
  sState.lineStartOffset = sState.readOffset;
  return Token::EOL;
}

int ByteOffsetFromLineStart() {
  return static_cast<int>(sState.readOffset - sState.lineStartOffset);
}

int comment() {
  flushline();
  return yylex_ex();
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameByte(int c) { return IsLetter(c) || IsDigit(c) || c == '_' || c >= 128; }

int HexDigitValue(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Mirrors the token's bytes into tokenbuf, cut to what fits.
void MirrorToken(uint32_t start, uint32_t length) {
  uint32_t kept = length < kTokenBufferSize ? length : kTokenBufferSize - 1;
  for (uint32_t i = 0; i < kept; ++i) tokenbuf[i] = line[start + i];
  tokenbuf[kept] = 0;
}

SourceLocation TokenLocation(int startColumn) {
  return SourceLocation(sState.tokenLine, startColumn, sState.lineNumber, ByteOffsetFromLineStart());
}

// yylval for a literal: the operand at the token's location.
void SetLiteral(TacAddr const* operand, int startColumn) {
  if (!sValuesWanted) return;
  SourceLocation where = TokenLocation(startColumn);
  yylval = SemValue::New(operand, &where);
}

// A text the heap refused comes back empty; the refusal has failed the compile (error 93).
string TextOf(uint32_t start, uint32_t length) {
  string text;
  text.ConstructFromBuffer(line + start, static_cast<int>(length));
  text.SetEncoding(kEncodingUTF8);
  return text;
}

// ---- the statement-start rule: which '=' is an assignment ----

void CountName() {
  if (sState.parenDepth == 0) ++sState.statementNameCount;
}

void EndAssignmentStart() {
  if (sState.parenDepth == 0) sState.atStatementStart = false;
}

void NoteKeyword(int code) {
  switch (code) {
    case Token::SELF:
    case Token::ME:
    case Token::SUPER:
      CountName();
      break;
    case Token::THEN:
    case Token::ELSE:  // a one-line If may assign after them
      if (sState.parenDepth == 0) {
        sState.statementNameCount = 0;
        sState.atStatementStart = true;
      }
      break;
    default:
      EndAssignmentStart();
      break;
  }
}

// ---- tokens ----

// The keywords by their bytes folded through upperMap, as names compare: open addressing over a
// table a few times larger than the keyword count, so a name is looked up in place, without making a
// string of it first (most names of a program are keywords).
class KeywordTable {
 public:
  KeywordTable() : mLongest(0) {
    for (unsigned i = 0; i < kSlots; ++i) mSlots[i] = -1;
    for (int k = 0; tokentable[k]; ++k) {
      const char* text = tokentable[k];
      uint32_t length = 0;
      while (text[length]) ++length;
      if (length > mLongest) mLongest = length;
      unsigned slot = Hash(text, length);
      while (mSlots[slot] >= 0) slot = (slot + 1) & (kSlots - 1);
      mSlots[slot] = k;
    }
  }

  // The keyword's code, or 0 when the bytes are no keyword.
  int Find(const char* bytes, uint32_t length) const {
    if (length > mLongest) return 0;
    for (unsigned slot = Hash(bytes, length); mSlots[slot] >= 0; slot = (slot + 1) & (kSlots - 1)) {
      if (Matches(tokentable[mSlots[slot]], bytes, length)) return Token::kBeforeKeywords + 1 + mSlots[slot];
    }
    return 0;
  }

 private:
  static constexpr unsigned kSlots = 512;

  static unsigned Hash(const char* bytes, uint32_t length) {
    uint32_t h = length;
    for (uint32_t i = 0; i < length; ++i) h = h * 31u + upperMap[static_cast<unsigned char>(bytes[i])];
    return h & (kSlots - 1);
  }

  static bool Matches(const char* keyword, const char* bytes, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
      if (keyword[i] == 0) return false;
      if (upperMap[static_cast<unsigned char>(keyword[i])] != upperMap[static_cast<unsigned char>(bytes[i])])
        return false;
    }
    return keyword[length] == 0;
  }

  int16_t mSlots[kSlots];  // keyword index, -1 for a free slot
  uint32_t mLongest;
};

// Built before any compile runs: the keyword texts are constants.
const KeywordTable sKeywords;

int ScanName(int startColumn) {
  uint32_t start = sState.readOffset - 1;
  int c;
  do c = nextchar();
  while (IsNameByte(c));
  putback(c);
  uint32_t length = sState.readOffset - start;

  if (int code = sKeywords.Find(line + start, length)) {
    if (code == Token::REM) return comment();
    if (sValuesWanted && (code == Token::TRUE_KW || code == Token::FALSE_KW)) {
      IRValue value = IRValue::SInt32(code == Token::TRUE_KW ? 1 : 0);
      SetLiteral(CurrentTLP()->GetLiteral(value, IRDataType(BooleanType)), startColumn);
    }
    NoteKeyword(code);
    return code;
  }
  if (length == 1 && line[start] == '_') return Token::CONTINUE;
  if (sValuesWanted) yylval = SemIdentifier::New(TextOf(start, length), TokenLocation(startColumn));
  CountName();
  return Token::IDENT;
}

// Decimal digits, an optional fraction and an optional exponent. The integer accumulates unsigned
// (wrapping, never overflowing); the double decides whether the literal is an integer at all.
int ScanNumber(int c, int startColumn) {
  uint32_t integer = 0;
  double value = 0;
  bool isFloat = false;
  while (IsDigit(c)) {
    integer = integer * 10 + static_cast<uint32_t>(c - '0');
    value = value * 10 + (c - '0');
    c = nextchar();
  }
  if (c == '.') {
    isFloat = true;
    double f = 0.1;
    for (c = nextchar(); IsDigit(c); c = nextchar()) {
      value += (c - '0') * f;
      f /= 10;
    }
  }
  if (c == 'e' || c == 'E') {
    isFloat = true;
    c = nextchar();
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      c = nextchar();
    }
    double exponent = 0;
    for (; IsDigit(c); c = nextchar()) exponent = exponent * 10 + (c - '0');
    value *= pow(10.0, negative ? -exponent : exponent);
  }
  putback(c);
  EndAssignmentStart();
  if (value > kMaxIntegerLiteral) isFloat = true;
  if (!sValuesWanted) return isFloat ? Token::FLOATLIT : Token::INTLIT;
  if (isFloat) {
    SetLiteral(CurrentTLP()->GetLiteral(IRValue::Double(value), IRDataType(DoubleType)), startColumn);
    return Token::FLOATLIT;
  }
  IRValue literal = IRValue::SInt32(static_cast<int32_t>(integer));
  SetLiteral(CurrentTLP()->GetLiteral(literal, IRDataType(IntegerType)), startColumn);
  return Token::INTLIT;
}

// ".5": the point is read, c is the first fraction digit. No exponent is read.
int ScanFraction(int c, int startColumn) {
  double value = 0;
  double f = 0.1;
  for (; IsDigit(c); c = nextchar()) {
    value += (c - '0') * f;
    f /= 10;
  }
  putback(c);
  if (sValuesWanted)
    SetLiteral(CurrentTLP()->GetLiteral(IRValue::Double(value), IRDataType(DoubleType)), startColumn);
  return Token::FLOATLIT;
}

// &H, &O, &B integers and &c colors; a lone & is itself.
int ScanPrefixed(int startColumn) {
  EndAssignmentStart();
  int kind = nextchar();
  int shift;
  switch (kind) {
    case 'H': case 'h': shift = 4; break;
    case 'O': case 'o': shift = 3; break;
    case 'B': case 'b': shift = 1; break;
    case 'C': case 'c': shift = 0; break;
    default:
      putback(kind);
      return '&';
  }
  uint32_t value = 0;
  int c = nextchar();
  if (shift == 0) {
    for (int i = 0; i < kColorDigits && HexDigitValue(c) >= 0; ++i, c = nextchar())
      value |= static_cast<uint32_t>(HexDigitValue(c)) << (20 - 4 * i);
    putback(c);
    if (!sValuesWanted) return Token::COLORLIT;
    IRValue color = IRValue::SInt32(static_cast<int32_t>(value));
    SetLiteral(CurrentTLP()->GetLiteral(color, IRDataType(ColorType)), startColumn);
    return Token::COLORLIT;
  }
  for (;; c = nextchar()) {
    int digit = HexDigitValue(c);
    if (digit < 0 || digit >= (1 << shift)) break;
    value = (value << shift) | static_cast<uint32_t>(digit);  // digits past 32 bits push the first out
  }
  putback(c);
  if (!sValuesWanted) return Token::INTLIT;
  long literal = static_cast<int32_t>(value);
  SetLiteral(CurrentTLP()->GetLiteral(literal), startColumn);
  return Token::INTLIT;
}

// "text", a doubled quote standing for one. A line end or the end of the text cuts it short: the
// text so far becomes a BADSTRING and the line end stays for the EOL that counts it.
int ScanQuotedString(int startColumn) {
  EndAssignmentStart();
  uint32_t start = sState.readOffset;
  uint32_t length = 0;
  bool doubled = false;
  int result;
  for (;;) {
    int c = nextchar();
    if (c == '"') {
      int after = nextchar();
      if (after == '"') {
        doubled = true;
        ++length;
        continue;
      }
      putback(after);
      result = Token::STRLIT;
      break;
    }
    if (c == 0 || c == '\n' || c == '\r') {
      putback(c);
      result = Token::BADSTRING;
      break;
    }
    ++length;
  }
  if (!sValuesWanted) return result;
  string text;
  if (!doubled) {
    text = TextOf(start, length);
  } else {
    text.AllocateBuffer(static_cast<int>(length));
    char* out = text.MutableChar(0);
    for (uint32_t i = start, o = 0; o < length; ++o) {
      out[o] = line[i];
      i += line[i] == '"' ? 2 : 1;
    }
    text.SetEncoding(kEncodingUTF8);
  }
  SetLiteral(CurrentTLP()->GetLiteral(text), startColumn);
  return result;
}

// \"text": a backslash keeps the byte after it (so \" and \\ do not end the string) and the escapes
// are decoded afterwards. Runs to the end of the text when the closing quote is missing. Line ends
// inside stay in the text and are counted as lines, so later tokens carry their true line numbers.
int ScanBackslashString(int startColumn) {
  uint32_t start = sState.readOffset;
  uint32_t end;
  for (;;) {
    int c = nextchar();
    if (c == 0) {
      end = sState.readOffset;
      break;
    }
    if (c == '"') {
      end = sState.readOffset - 1;
      break;
    }
    if (c == '\\') c = nextchar();
    if (c == '\r') {
      int after = nextchar();
      if (after != '\n') putback(after);
      endline();
    } else if (c == '\n') {
      endline();
    }
  }
  if (!sValuesWanted) return Token::STRLIT;
  string text = DecodeBackslashEscape(TextOf(start, end - start));
  text.SetEncoding(kEncodingUTF8);
  SetLiteral(CurrentTLP()->GetLiteral(text), startColumn);
  return Token::STRLIT;
}

int ScanDirective() {
  uint32_t start = sState.readOffset - 1;
  int c;
  do c = nextchar();
  while (IsLetter(c) || IsDigit(c) || c == '_');
  putback(c);
  uint32_t length = sState.readOffset - start;
  MirrorToken(start, length);
  sState.atStatementStart = false;
  if (length >= kTokenBufferSize) return '#';  // cut in the buffer: no directive is that long
  static const struct {
    const char* word;
    int code;
  } kDirectives[] = {
      {"#pragma", Token::HASH_PRAGMA}, {"#if", Token::HASH_IF},       {"#elseif", Token::HASH_ELSEIF},
      {"#else", Token::HASH_ELSE},     {"#endif", Token::HASH_ENDIF},
  };
  for (const auto& directive : kDirectives)
    if (lexer_strcmpi(tokenbuf, directive.word) == 0) return directive.code;
  return '#';  // an unknown directive word is dropped
}

int read_next_token(int c) {
  sState.tokenLine = sState.lineNumber;
  int startColumn = ByteOffsetFromLineStart() - 1;
  if (c == '/') {
    int after = nextchar();
    if (after == '/') return comment();
    putback(after);
    return '/';
  }
  if (c == 0) return kEndOfText;
  if (IsLetter(c) || c == '_' || c == '~' || c >= 128) return ScanName(startColumn);
  if (IsDigit(c)) return ScanNumber(c, startColumn);
  int after;
  switch (c) {
    case '"':
      return ScanQuotedString(startColumn);
    case '\\':
      after = nextchar();
      if (after == '"') return ScanBackslashString(startColumn);
      putback(after);
      return '\\';
    case '>':
      after = nextchar();
      if (after == '=') return Token::GE;
      putback(after);
      return '>';
    case '<':
      after = nextchar();
      if (after == '=') return Token::LE;
      if (after == '>') return Token::NE;
      putback(after);
      return '<';
    case '.':
      after = nextchar();
      if (after == '.') {
        int third = nextchar();
        if (third == '.') return Token::ELLIPSIS;
        putback(third);
        return Token::DOTDOT;
      }
      if (IsDigit(after)) return ScanFraction(after, startColumn);
      putback(after);
      if (sState.parenDepth == 0) --sState.statementNameCount;
      return '.';
    case '#':
      return ScanDirective();
    case '&':
      return ScanPrefixed(startColumn);
    case ',':
      EndAssignmentStart();
      return ',';
    case '=':
      if (sState.parenDepth == 0 && sState.atStatementStart) {
        sState.atStatementStart = false;
        if (sState.statementNameCount == 1) return Token::ASSIGN;
      }
      return '=';
    case '(':
      ++sState.parenDepth;
      return '(';
    case ')':
      --sState.parenDepth;
      return ')';
    case '\'':
      return comment();
    case '\n':
      return endline();
    case '\r':
      after = nextchar();
      if (after != '\n') putback(after);
      return endline();
    default:
      return c;
  }
}

int token_through_whitespace() {
  int c;
  do c = nextchar();
  while (c == ' ' || c == '\t');
  return read_next_token(c);
}

// A lone "_" before the line end joins the next line to this statement. A loop, not a recursion
// per line: a long run of continued lines must not grow the stack.
int yylex_ex() {
  for (;;) {
    int t = token_through_whitespace();
    if (t != Token::CONTINUE) return t;
    LexerState mark = sState;
    if (token_through_whitespace() == Token::EOL) continue;
    sState = mark;
    yylval = kNullSemBase;  // the token read ahead may have left its value
    return Token::CONTINUE;
  }
}

}  // namespace

void InitLexer(const char* text) {
  line = text ? text : "";
  sState.readOffset = 0;
  sState.lastWasEndOfLine = true;  // so the lines before the first statement give no EOL
  sState.lineNumber = 0;
  sState.tokenLine = 0;
  sState.lineStartOffset = 0;
  sState.atStatementStart = true;
  sState.parenDepth = 0;
  sState.statementNameCount = 0;
  sValuesWanted = true;
  kNullSemBase = SemBase::New();
  sTotalLinesInBuffer = static_cast<int>(CountLineFeeds(line, static_cast<long>(strlen(line))));
}

int GetToken() {
  yylval = kNullSemBase;
  int t = yylex_ex();
  while (sState.lastWasEndOfLine && t == Token::EOL) t = yylex_ex();
  sState.lastWasEndOfLine = t == Token::EOL;
  if (t == Token::EOL) {
    sState.atStatementStart = true;
    sState.parenDepth = 0;
    sState.statementNameCount = 0;
  }
  return t;
}

void SetTokenValuesWanted(bool wanted) { sValuesWanted = wanted; }

int current_line() { return sState.tokenLine; }

int total_lines() { return sTotalLinesInBuffer; }

void SkipToEndOfMethod() {
  for (;;) {
    LexerState mark = sState;
    int t = GetToken();
    if (t == kEndOfText) {
      sState = mark;
      return;
    }
    if (t != Token::END) continue;
    int u = GetToken();
    if (u == Token::SUB || u == Token::FUNCTION || u == kEndOfText) {
      sState = mark;
      return;
    }
  }
}

TacLiteralPool* CurrentTLP() {
  if (gContext) return gContext;
  if (!globalPool) globalPool = NewNoted<TacLiteralPool>();
  return globalPool;
}

int lexer_strcmpi(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ua = upperMap[static_cast<unsigned char>(*a)];
    unsigned char ub = upperMap[static_cast<unsigned char>(*b)];
    if (ua != ub) return ua < ub ? -1 : 1;  // the NUL of a string that ends first is the smaller byte
    if (*a == 0) return 0;
  }
}

int HexVal(const char* p, int n) {
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) {
    int digit = HexDigitValue(static_cast<unsigned char>(p[i]));
    if (digit >= 0) value = value * 16 + static_cast<uint32_t>(digit);
  }
  return static_cast<int>(value);
}

namespace {

char EscapedByte(char c) {
  switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 't': return 9;
    case 'n': return 10;
    case 'v': return 11;
    case 'f': return 12;
    case 'r': return 13;
    default: return c;  // ", ', ?, \ and every byte without an escape of its own stand for themselves
  }
}

// Bytes of the escape that starts at i: the backslash and the byte after it, and for \x up to two
// more, as far as the text goes. A backslash that ends the text is a plain byte.
int EscapeLength(const char* p, int i, int n) {
  if (p[i] != '\\' || i + 1 >= n) return 1;
  if (p[i + 1] != 'x') return 2;
  int digits = n - (i + 2);
  return 2 + (digits < 2 ? digits : 2);
}

}  // namespace

string DecodeBackslashEscape(const string& text) {
  int n = text.Length();
  if (n == 0) return text;
  const char* p = text.CString();
  int count = 0;
  for (int i = 0; i < n; i += EscapeLength(p, i, n)) ++count;
  string decoded;
  decoded.AllocateBuffer(count);
  char* out = decoded.MutableChar(0);
  for (int i = 0, o = 0; i < n; ++o) {
    int length = EscapeLength(p, i, n);
    if (length == 1)
      out[o] = p[i];
    else if (p[i + 1] == 'x')
      out[o] = static_cast<char>(HexVal(p + i + 2, length - 2) & 0xFF);
    else
      out[o] = EscapedByte(p[i + 1]);
    i += length;
  }
  return decoded;
}
