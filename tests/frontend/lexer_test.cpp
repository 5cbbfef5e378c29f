// Token streams of the lexer: codes, values and locations as the grammar and the pre-scan read them.
#include "compiler/frontend/lexer.h"
#include "tests/frontend/frontend_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace {

// Codes of the single characters, written as the characters they are.
constexpr int kEnd = kEndOfText;

// One token as the tests compare it. Locations are left out of the comparison and have their own
// test below.
struct Tok {
  int code;
  std::string value;  // ValueText() of the token
  bool operator==(const Tok& other) const { return code == other.code && value == other.value; }
};

// GoogleTest finds this operator through the namespace of Tok, so the two must stay together. With
// it a failed comparison prints 258 or 263(i:5) instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Tok& tok) {
  out << tok.code;
  if (!tok.value.empty()) out << "(" << tok.value << ")";
  return out;
}

// Every token of the text up to and including the end-of-text code.
std::vector<Tok> Lex(const std::string& text) {
  // The lexer reads from the caller's text, which outlives this call. The collected values are
  // copies, so the returned tokens do not depend on it.
  InitLexer(text.c_str());
  std::vector<Tok> tokens;
  for (;;) {
    int code = GetToken();
    // ValueText() has to run here, before the next GetToken() replaces yylval.
    tokens.push_back({code, ValueText()});
    // The limit turns a lexer that is stuck into a failed comparison instead of an endless loop,
    // because the result then does not finish with the end code.
    if (code == kEnd || tokens.size() > 10000) break;
  }
  return tokens;
}

// For tests where the kind of token matters and its value does not. The end code is part of the
// result, so an expected list has to finish with kEnd.
std::vector<int> Codes(const std::string& text) {
  std::vector<int> codes;
  for (const Tok& tok : Lex(text)) codes.push_back(tok.code);
  return codes;
}

class LexerTest : public FrontendTest {};

// ---- keywords ----

struct KeywordRow {
  const char* text;
  // A plain number on purpose of comparison: if a token were renumbered, tests written with the
  // Token names would follow the change, while this table would fail.
  int code;
};

// The keyword table as the language defines it (Rem and the '#' entries are tested on their own).
const KeywordRow kKeywords[] = {
    {"If", 258}, {"Sub", 259}, {"Function", 260}, {"Until", 261}, {"As", 262}, {"Integer", 263},
    {"End", 264}, {"Mod", 265}, {"Dim", 266}, {"Then", 267}, {"Else", 268}, {"While", 269},
    {"Wend", 270}, {"String", 271}, {"Raise", 272}, {"For", 273}, {"Exception", 274}, {"Array", 275},
    {"Of", 276}, {"Not", 277}, {"Single", 278}, {"Double", 279}, {"GoTo", 280}, {"And", 281},
    {"Or", 282}, {"Nil", 283}, {"Next", 285}, {"ElseIf", 286}, {"To", 287}, {"True", 288},
    {"False", 289}, {"ByRef", 290}, {"Boolean", 291}, {"New", 292}, {"Select", 293}, {"Case", 294},
    {"Return", 295}, {"Self", 296}, {"Do", 297}, {"Loop", 298}, {"Exit", 299}, {"Redim", 300},
    {"DownTo", 301}, {"Step", 302}, {"Color", 303}, {"IsA", 304}, {"Me", 305}, {"ByVal", 308},
    {"Optional", 309}, {"Extends", 310}, {"Assigns", 311}, {"Const", 312}, {"Declare", 316},
    {"Class", 317}, {"Object", 318}, {"Interface", 319}, {"Implements", 320}, {"Inherits", 321},
    {"Public", 322}, {"Private", 323}, {"Protected", 324}, {"Shared", 325}, {"Namespace", 326},
    {"Module", 327}, {"Static", 328}, {"Event", 329}, {"Handles", 330}, {"Each", 331}, {"In", 332},
    {"Catch", 333}, {"Try", 334}, {"Finally", 335}, {"Super", 336}, {"Lib", 337},
    {"Inline68k", 338}, {"Is", 339}, {"Call", 340}, {"AddressOf", 341}, {"Delegate", 342},
    {"ParamArray", 343},
};

std::string Upper(std::string s) {
  // toupper() is defined for values of unsigned char and EOF; a byte such as 0xC3 in a signed char
  // would be negative without the inner cast.
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(LexerTest, KeywordsHaveTheirCodesInAnyCase) {
  for (const KeywordRow& row : kKeywords) {
    for (const std::string& spelling : {std::string(row.text), Upper(row.text), Lower(row.text)}) {
      std::vector<int> codes = Codes(spelling);
      // Stops the test here on a wrong count, because the next lines index both elements.
      ASSERT_EQ(codes.size(), 2u) << spelling;
      EXPECT_EQ(codes[0], row.code) << spelling;
      EXPECT_EQ(codes[1], kEnd) << spelling;
    }
  }
}

TEST_F(LexerTest, TrueAndFalseCarryBooleanValues) {
  EXPECT_EQ(Lex("True false"), (std::vector<Tok>{{288, "b:1"}, {289, "b:0"}, {kEnd, ""}}));
  InitLexer("True False");
  GetToken();
  // Checks identity: the token has to carry the shared operand itself, which the text "b:1" could
  // not show.
  EXPECT_EQ(yylval->GetAddr(), gTacTrue);
  GetToken();
  EXPECT_EQ(yylval->GetAddr(), gTacFalse);
}

TEST_F(LexerTest, NamesThatOnlyLookLikeKeywords) {
  // A keyword has to match the whole name, so Iffy and Remark stay names although they begin with
  // If and Rem. '~' can start a name but not continue one, which splits a~b into a and ~b.
  EXPECT_EQ(Lex("Iffy _x x_1 Remark ~Foo a~b"),
            (std::vector<Tok>{{Token::IDENT, "Iffy"},
                              {Token::IDENT, "_x"},
                              {Token::IDENT, "x_1"},
                              {Token::IDENT, "Remark"},
                              {Token::IDENT, "~Foo"},
                              {Token::IDENT, "a"},
                              {Token::IDENT, "~b"},
                              {kEnd, ""}}));
}

TEST_F(LexerTest, NamesKeepTheirUtf8Bytes) {
  // The two bytes C3 A9 form one accented letter. Bytes above 0x7F count as name characters and
  // reach the value unchanged.
  EXPECT_EQ(Lex("caf\xC3\xA9 x"),
            (std::vector<Tok>{{Token::IDENT, "caf\xC3\xA9"}, {Token::IDENT, "x"}, {kEnd, ""}}));
  // A byte-order mark is not skipped: its bytes start a name, swallowing the keyword after it.
  EXPECT_EQ(Lex("\xEF\xBB\xBF" "Dim"), (std::vector<Tok>{{Token::IDENT, "\xEF\xBB\xBF" "Dim"}, {kEnd, ""}}));
}

TEST_F(LexerTest, RemStartsACommentInAnyCase) {
  // The comment runs up to the line end but does not take it, so the statement before it still
  // gets its EOL. In the last case no token comes before the comment, and its line end gives no
  // EOL.
  EXPECT_EQ(Codes("x Rem y z\ny"), (std::vector<int>{Token::IDENT, Token::EOL, Token::IDENT, kEnd}));
  EXPECT_EQ(Codes("x REM y z"), (std::vector<int>{Token::IDENT, kEnd}));
  EXPECT_EQ(Codes("rem only\n"), (std::vector<int>{kEnd}));
}

// ---- directives ----

TEST_F(LexerTest, DirectiveWordsInAnyCase) {
  struct Row {
    const char* text;
    int code;
  } rows[] = {
      {"#pragma", 306}, {"#PRAGMA", 306}, {"#if", 313},     {"#If", 313},     {"#elseif", 344},
      {"#ElseIf", 344}, {"#ELSEIF", 344}, {"#else", 314},   {"#Else", 314},   {"#endif", 315},
      {"#EndIf", 315},  {"#bad", '#'},    {"#ifx", '#'},    {"#", '#'},       {"#end_if", '#'},
  };
  // Each text must give one code and the end. "#ifx" therefore yields '#' alone, not "#if"
  // followed by a name x.
  for (const Row& row : rows) {
    EXPECT_EQ(Codes(row.text), (std::vector<int>{row.code, kEnd})) << row.text;
  }
  // An unknown word is dropped with its digits and underscores; a space ends the word.
  EXPECT_EQ(Codes("#foo_2 x"), (std::vector<int>{'#', Token::IDENT, kEnd}));
  EXPECT_EQ(Codes("# if"), (std::vector<int>{'#', Token::IF, kEnd}));
}

// ---- numbers ----

TEST_F(LexerTest, Numbers) {
  // The rows mark the edges of each form. 2147483647 is the largest 32-bit Integer, and one more
  // becomes a Double. Hex digits fill 32 bits, so &HFFFFFFFF is -1. A color takes up to six digits
  // and is filled with zeros on the right: &cFF is 0xFF0000, or 16711680. A digit outside the base
  // ends the literal, so &b102 is binary 10, which is 2, followed by a separate 2.
  struct Row {
    const char* text;
    std::vector<Tok> tokens;
  } rows[] = {
      {"0", {{Token::INTLIT, "i:0"}}},
      {"42", {{Token::INTLIT, "i:42"}}},
      {"2147483647", {{Token::INTLIT, "i:2147483647"}}},
      {"2147483648", {{Token::FLOATLIT, "d:2147483648"}}},
      {"99999999999", {{Token::FLOATLIT, "d:99999999999"}}},
      {"1.", {{Token::FLOATLIT, "d:1"}}},
      {"1e", {{Token::FLOATLIT, "d:1"}}},
      {"1.5", {{Token::FLOATLIT, "d:1.5"}}},
      {"2.5e2", {{Token::FLOATLIT, "d:250"}}},
      {"25E-1", {{Token::FLOATLIT, "d:2.5"}}},
      {"3e+2", {{Token::FLOATLIT, "d:300"}}},
      {".5", {{Token::FLOATLIT, "d:0.5"}}},
      {".25", {{Token::FLOATLIT, "d:0.25"}}},
      {".5e3", {{Token::FLOATLIT, "d:0.5"}, {Token::IDENT, "e3"}}},
      {"12abc", {{Token::INTLIT, "i:12"}, {Token::IDENT, "abc"}}},
      {"&HFF", {{Token::INTLIT, "i:255"}}},
      {"&hff", {{Token::INTLIT, "i:255"}}},
      {"&HFFFFFFFF", {{Token::INTLIT, "i:-1"}}},
      {"&H123456789", {{Token::INTLIT, "i:591751049"}}},  // 0x23456789: the first digit is pushed out
      {"&H", {{Token::INTLIT, "i:0"}}},
      {"&O17", {{Token::INTLIT, "i:15"}}},
      {"&o178", {{Token::INTLIT, "i:15"}, {Token::INTLIT, "i:8"}}},
      {"&B101", {{Token::INTLIT, "i:5"}}},
      {"&b102", {{Token::INTLIT, "i:2"}, {Token::INTLIT, "i:2"}}},
      {"&cFF", {{Token::COLORLIT, "c:16711680"}}},
      {"&CFF8000", {{Token::COLORLIT, "c:16744448"}}},
      {"&c123456789", {{Token::COLORLIT, "c:1193046"}, {Token::INTLIT, "i:789"}}},
      {"&c", {{Token::COLORLIT, "c:0"}}},
      {"&x", {{'&', ""}, {Token::IDENT, "x"}}},
      {"&", {{'&', ""}}},
  };
  for (const Row& row : rows) {
    // The rows leave out the end code, which is the same for all of them and is added to a copy
    // here.
    std::vector<Tok> expected = row.tokens;
    expected.push_back({kEnd, ""});
    EXPECT_EQ(Lex(row.text), expected) << row.text;
  }
}

// ---- strings ----

TEST_F(LexerTest, QuotedStrings) {
  // A doubled quote stands for one quote and does not close the string, so four quotes in a row
  // are a string holding a single quote. A string that meets a line end or the end of the text
  // first becomes BADSTRING with the text read so far. The line end is not consumed, and the
  // carriage return of a CR LF pair stays out of the value.
  struct Row {
    const char* text;
    std::vector<Tok> tokens;
  } rows[] = {
      {"\"abc\"", {{Token::STRLIT, "s:abc"}}},
      {"\"\"", {{Token::STRLIT, "s:"}}},
      {"\"say \"\"hi\"\"\"", {{Token::STRLIT, "s:say \"hi\""}}},
      {"\"\"\"\"", {{Token::STRLIT, "s:\""}}},
      {"\"a\\nb\"", {{Token::STRLIT, "s:a\\nb"}}},  // no escapes in a quoted string
      {"\"caf\xC3\xA9\"", {{Token::STRLIT, "s:caf\xC3\xA9"}}},
      {"\"abc\"x", {{Token::STRLIT, "s:abc"}, {Token::IDENT, "x"}}},
      {"\"cut", {{Token::BADSTRING, "s:cut"}}},
      {"\"cut\nx", {{Token::BADSTRING, "s:cut"}, {Token::EOL, ""}, {Token::IDENT, "x"}}},
      {"\"cut\r\nx", {{Token::BADSTRING, "s:cut"}, {Token::EOL, ""}, {Token::IDENT, "x"}}},
      {"\"a\"\"\n", {{Token::BADSTRING, "s:a\""}, {Token::EOL, ""}}},
  };
  for (const Row& row : rows) {
    std::vector<Tok> expected = row.tokens;
    expected.push_back({kEnd, ""});
    EXPECT_EQ(Lex(row.text), expected) << row.text;
  }
}

// If the unclosed string took the line end with it, the next line would join this statement and
// its '=' would come out as a comparison.
TEST_F(LexerTest, BadStringLeavesItsLineEndCounted) {
  InitLexer("x = \"cut\ny = 1");
  EXPECT_EQ(GetToken(), Token::IDENT);
  EXPECT_EQ(GetToken(), Token::ASSIGN);
  EXPECT_EQ(GetToken(), Token::BADSTRING);
  // Still the first line, since the line end after the string has not been read yet.
  EXPECT_EQ(current_line(), 0);
  EXPECT_EQ(GetToken(), Token::EOL);
  EXPECT_EQ(GetToken(), Token::IDENT);
  EXPECT_EQ(current_line(), 1);
  EXPECT_EQ(GetToken(), Token::ASSIGN);  // the next line is a statement of its own
}

TEST_F(LexerTest, BackslashQuotedStrings) {
  struct Row {
    const char* text;
    std::vector<Tok> tokens;
  } rows[] = {
      {"\\\"abc\"", {{Token::STRLIT, "s:abc"}}},
      {"\\\"a\\\"b\" x", {{Token::STRLIT, "s:a\"b"}, {Token::IDENT, "x"}}},
      {"\\\"a\\\\\" x", {{Token::STRLIT, "s:a\\"}, {Token::IDENT, "x"}}},
      {"\\\"\\x41\"", {{Token::STRLIT, "s:A"}}},
      {"\\\"tab\\tnl\\n\"", {{Token::STRLIT, "s:tab\tnl\n"}}},
      {"\\\"two\nlines\"", {{Token::STRLIT, "s:two\nlines"}}},
      {"\\\"open to the end", {{Token::STRLIT, "s:open to the end"}}},
      {"\\ 2", {{'\\', ""}, {Token::INTLIT, "i:2"}}},
  };
  for (const Row& row : rows) {
    std::vector<Tok> expected = row.tokens;
    expected.push_back({kEnd, ""});
    EXPECT_EQ(Lex(row.text), expected) << row.text;
  }
}

TEST_F(LexerTest, LineEndsInsideABackslashStringAreCounted) {
  InitLexer("\\\"a\nb\r\nc\rd\" x");
  EXPECT_EQ(GetToken(), Token::STRLIT);
  // The string has crossed three line ends, yet the line reported after it is the one it started
  // on. The new count shows once the next token is read.
  EXPECT_EQ(current_line(), 0);
  EXPECT_EQ(GetToken(), Token::IDENT);
  // LF, CR LF and CR add one line each, so the pair must not count twice. The last line is d" x,
  // which puts x at column 3.
  EXPECT_EQ(current_line(), 3);
  EXPECT_EQ(LocationText(), "3:3-3:4");
}

TEST(BackslashEscapes, Decode) {
  struct Row {
    // Both sides are std::string because some results hold a zero byte, at which a C string would
    // end.
    std::string in;
    std::string out;
  } rows[] = {
      {"", ""},
      {"plain", "plain"},
      {"\\\"\\'\\?\\\\", "\"'?\\"},
      {"\\a\\b\\f\\n\\r\\t\\v", std::string("\x07\x08\x0C\x0A\x0D\x09\x0B")},
      {"\\x41\\x62", "Ab"},
      {"\\x4142", "A42"},     // two digits at most
      {"\\xZZ", std::string(1, '\0')},
      {"\\xg1", std::string(1, '\x01')},  // a non-digit is skipped, not counted
      {"\\x4", "\x04"},       // at the end of the text: what remains
      {"\\x", std::string(1, '\0')},
      {"\\q", "q"},           // no escape of its own: the byte itself
      {"end\\", "end\\"},     // a backslash that ends the text stays
  };
  for (const Row& row : rows) {
    string in;
    in.ConstructFromBuffer(row.in.data(), static_cast<int>(row.in.size()));
    string out = DecodeBackslashEscape(in);
    // Built with the length, so a zero byte and whatever follows it take part in the comparison.
    EXPECT_EQ(std::string(out.CString(), out.Length()), row.out) << row.in;
  }
}

// The second argument is the number of characters to look at, not of digits to find. In "1G2" the
// G is skipped without shifting the value: 1, then 1 * 16 + 2 = 0x12.
TEST(BackslashEscapes, HexVal) {
  EXPECT_EQ(HexVal("41", 2), 0x41);
  EXPECT_EQ(HexVal("fF", 2), 255);
  EXPECT_EQ(HexVal("1G2", 3), 0x12);
  EXPECT_EQ(HexVal("zz", 2), 0);
  EXPECT_EQ(HexVal("7", 0), 0);
}

// The results are exactly -1, 0 and 1, not just a sign. "abc" against "ABD" shows that case is
// folded before the order is decided: compared as raw bytes, 'a' (97) would already be greater
// than 'A' (65).
TEST(LexerStrcmpi, IgnoresCaseAndOrdersShorterFirst) {
  EXPECT_EQ(lexer_strcmpi("#ElseIf", "#elseif"), 0);
  EXPECT_EQ(lexer_strcmpi("", ""), 0);
  EXPECT_EQ(lexer_strcmpi("#if", "#ifx"), -1);
  EXPECT_EQ(lexer_strcmpi("#ifx", "#if"), 1);
  EXPECT_EQ(lexer_strcmpi("abc", "ABD"), -1);
  EXPECT_EQ(lexer_strcmpi("b", "A"), 1);
}

// ---- operators and punctuation ----

TEST_F(LexerTest, OperatorsAndPunctuation) {
  // The spaces keep neighbors such as '<' and '=' from joining into one operator. The '=' stays a
  // comparison here because no name comes before it.
  EXPECT_EQ(Codes("( ) * + , - / : < = > \\ ^"),
            (std::vector<int>{'(', ')', '*', '+', ',', '-', '/', ':', '<', '=', '>', '\\', '^', kEnd}));
  EXPECT_EQ(Codes("a >= b <= c <> d"),
            (std::vector<int>{Token::IDENT, Token::GE, Token::IDENT, Token::LE, Token::IDENT, Token::NE,
                              Token::IDENT, kEnd}));
  // The longest run of points wins: four points are read as ELLIPSIS and then a single '.'.
  EXPECT_EQ(Codes("a.b ... .. ...."),
            (std::vector<int>{Token::IDENT, '.', Token::IDENT, Token::ELLIPSIS, Token::DOTDOT, Token::ELLIPSIS,
                              '.', kEnd}));
  // Bytes that start no token are their own codes; '>' '=' apart are two tokens.
  EXPECT_EQ(Codes("; ? \x0C \x0B > ="), (std::vector<int>{';', '?', 0x0C, 0x0B, '>', '=', kEnd}));
}

// ---- line ends and comments ----

TEST_F(LexerTest, LineEnds) {
  // EOL ends a statement rather than a line. Blank and comment lines before the first token give
  // none, a run of line ends after a token gives one, and a last line without a line end goes
  // straight to the end code.
  struct Row {
    const char* text;
    std::vector<int> codes;
  } rows[] = {
      {"", {kEnd}},
      {"\n\n\r\n  \t\n", {kEnd}},
      {"' comment\n// another\nRem third\n", {kEnd}},
      {"x", {Token::IDENT, kEnd}},
      {"x\n", {Token::IDENT, Token::EOL, kEnd}},
      {"\n\nx\n\n\ny\n", {Token::IDENT, Token::EOL, Token::IDENT, Token::EOL, kEnd}},
      {"x ' note\n  // more\n\n y", {Token::IDENT, Token::EOL, Token::IDENT, kEnd}},
      {"x\ry\r\nz\n", {Token::IDENT, Token::EOL, Token::IDENT, Token::EOL, Token::IDENT, Token::EOL, kEnd}},
      {"a / b // c", {Token::IDENT, '/', Token::IDENT, kEnd}},
  };
  for (const Row& row : rows) EXPECT_EQ(Codes(row.text), row.codes) << row.text;
}

TEST_F(LexerTest, EndOfTextRepeats) {
  InitLexer("x");
  EXPECT_EQ(GetToken(), Token::IDENT);
  // Reading past the end has to be harmless, so code that looks ahead may ask again without
  // checking first.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GetToken(), kEnd);
  EXPECT_EQ(current_line(), 0);
}

TEST_F(LexerTest, LinesAreCountedForEveryKindOfLineEnd) {
  InitLexer("a\rb\nc\r\nd\n\n\ne");
  // One entry for each name: CR, LF and CR LF each add one, and the three line feeds before e take
  // the count from 3 to 6.
  const int expectedLines[] = {0, 1, 2, 3, 6};
  for (int expected : expectedLines) {
    int code;
    // The body is empty because the condition does the reading; it leaves the first code that is
    // not EOL in code.
    while ((code = GetToken()) == Token::EOL) {
    }
    ASSERT_EQ(code, Token::IDENT);
    EXPECT_EQ(current_line(), expected);
  }
  // The five are the LF after b, the one in the CR LF pair and the three before e. The CR after a
  // is missing from this total but not from current_line(), so the two can disagree.
  EXPECT_EQ(total_lines(), 5);  // line feeds only
  InitLexer("a\rb\rc");
  EXPECT_EQ(total_lines(), 0);
  InitLexer("one line");
  EXPECT_EQ(total_lines(), 0);
}

// ---- continuation ----

TEST_F(LexerTest, Continuation) {
  // An underscore vanishes together with its line end when just blanks or a comment stand between
  // them. If another token or the end of the text follows instead, it comes out as CONTINUE. The
  // '=' in the first rows shows that a continuation does not disturb the assignment rule.
  struct Row {
    const char* text;
    std::vector<int> codes;
  } rows[] = {
      {"x = 1 + _\n 2", {Token::IDENT, Token::ASSIGN, Token::INTLIT, '+', Token::INTLIT, kEnd}},
      {"x = _ ' why\n 2", {Token::IDENT, Token::ASSIGN, Token::INTLIT, kEnd}},
      {"x = _ // why\n 2", {Token::IDENT, Token::ASSIGN, Token::INTLIT, kEnd}},
      {"x = _\t \r\n 2", {Token::IDENT, Token::ASSIGN, Token::INTLIT, kEnd}},
      {"x _ y", {Token::IDENT, Token::CONTINUE, Token::IDENT, kEnd}},
      {"x _", {Token::IDENT, Token::CONTINUE, kEnd}},
      {"x _ \"s\"", {Token::IDENT, Token::CONTINUE, Token::STRLIT, kEnd}},
      {"_\n_\n_\nx", {Token::IDENT, kEnd}},
  };
  for (const Row& row : rows) EXPECT_EQ(Codes(row.text), row.codes) << row.text;
}

TEST_F(LexerTest, ContinuedLineIsCountedAndKeepsTheStatement) {
  // The '=' stands on the second line and is still ASSIGN, because continued lines form one
  // statement and the comma inside the parentheses does not count against it.
  InitLexer("Foo(a, _\n  b) = _\n 3\nx");
  const int expected[] = {Token::IDENT, '(', Token::IDENT, ',', Token::IDENT, ')', Token::ASSIGN, Token::INTLIT};
  for (int code : expected) EXPECT_EQ(GetToken(), code);
  // Two continuations were crossed without an EOL, and both lines were counted all the same.
  EXPECT_EQ(current_line(), 2);
  EXPECT_EQ(GetToken(), Token::EOL);
  EXPECT_EQ(GetToken(), Token::IDENT);
  EXPECT_EQ(current_line(), 3);
}

TEST_F(LexerTest, CONTINUECarriesNoValue) {
  InitLexer("_ x");
  EXPECT_EQ(GetToken(), Token::CONTINUE);
  // Expects kNullSemBase itself; an empty handle would not pass.
  EXPECT_TRUE(YylvalIsNull());
  EXPECT_EQ(GetToken(), Token::IDENT);
  EXPECT_EQ(ValueText(), "x");
}

// A lexer that called itself for each continued line would go a million calls deep here, so this
// guards the handling of continuations by a loop.
TEST_F(LexerTest, AMillionContinuedLines) {
  const int kLines = 1000000;
  std::string text = "x = 1";
  // Each round below adds six characters, so this reserves more than enough and the text is not
  // moved while it grows.
  text.reserve(kLines * 7 + 16);
  for (int i = 0; i < kLines; ++i) text += " _\n+ 1";
  text += "\ny";
  InitLexer(text.c_str());
  EXPECT_EQ(GetToken(), Token::IDENT);
  EXPECT_EQ(GetToken(), Token::ASSIGN);
  EXPECT_EQ(GetToken(), Token::INTLIT);
  int pluses = 0, code;
  // The loop ends at the first code that is not '+', which the check after it expects to be the
  // EOL of the long statement.
  while ((code = GetToken()) == '+') {
    ++pluses;
    ASSERT_EQ(GetToken(), Token::INTLIT);
  }
  EXPECT_EQ(pluses, kLines);
  EXPECT_EQ(code, Token::EOL);
  EXPECT_EQ(GetToken(), Token::IDENT);
  // The million continued lines and the one ordinary line end before y.
  EXPECT_EQ(current_line(), kLines + 1);

  // One run of continuations with nothing between them is read in a single call.
  std::string bare;
  // Here not even a token separates the continuations, so the GetToken() that returns z has to
  // cross all of them.
  for (int i = 0; i < kLines; ++i) bare += "_\n";
  bare += "z";
  InitLexer(bare.c_str());
  EXPECT_EQ(GetToken(), Token::IDENT);
  EXPECT_EQ(current_line(), kLines);
  EXPECT_EQ(GetToken(), kEnd);
}

// ---- the statement-start rule ----

// Whether the first '=' outside parentheses of each statement is ASSIGN; inside them it never is.
TEST_F(LexerTest, AssignOnlyAtTheStatementStart) {
  struct Row {
    const char* text;
    bool assign;
  } rows[] = {
      {"x = 1", true},
      {"a.b.c = 1", true},
      {"a(i, j = 2) = 3", true},
      {"Self.x = 1", true},
      {"Me.x = 1", true},
      {"Super.x = 1", true},
      {"If ok Then x = 1", true},
      {"If ok Then y Else x = 1", true},
      {"If a = b Then", false},
      {"Dim x As Integer = 1", false},
      {"For i = 1 To 9", false},
      {"x + y = 1", false},   // operators leave the state, but that makes two names
      {"x y = 1", false},     // two names
      {"a, b = 1", false},    // a comma clears it
      {"\"s\" = 1", false},   // a quoted string clears it
      {"3 = 1", false},       // a decimal number clears it
      {"&H1 = 1", false},     // so does anything after &
      {".5 = 1", false},      // a number starting with a point leaves it, but no name was counted
      {"x .5 = 1", true},     // ... so one name stays one name
      {"x \\\"s\" = 1", true},  // a backslash-quoted string leaves it
      {"a.b(1).c = 2", true},
      {"x(1 = 2", false},     // inside parentheses never
      {"x = y = 1", true},    // only the first '=' can be one
  };
  for (const Row& row : rows) {
    // Finds the first '=' of either kind outside parentheses. In "a(i, j = 2) = 3" the depth is 1
    // at the first '=', which is passed over, and back at 0 for the second, which decides the row.
    // In "x(1 = 2" the depth does not return to 0, so first stays 0 and counts as no assignment.
    std::vector<int> codes = Codes(row.text);
    int first = 0, depth = 0;
    for (int code : codes) {
      depth += code == '(' ? 1 : code == ')' ? -1 : 0;
      if (depth == 0 && (code == Token::ASSIGN || code == '=')) {
        first = code;
        break;
      }
    }
    EXPECT_EQ(first == Token::ASSIGN, row.assign) << row.text;
  }
  // Every '=' after the first of a statement is a comparison.
  EXPECT_EQ(Codes("x = y = 1"), (std::vector<int>{Token::IDENT, Token::ASSIGN, Token::IDENT, '=', Token::INTLIT, kEnd}));
}

TEST_F(LexerTest, AssignStateRestartsAtEachStatement) {
  // The third line leaves its parenthesis open. Its line end has to reset the depth as well as the
  // name count, or the '=' after y would be read as inside parentheses.
  EXPECT_EQ(Codes("If a = b Then\nx = 1\nFoo(a = 1\ny = 2"),
            (std::vector<int>{Token::IF, Token::IDENT, '=', Token::IDENT, Token::THEN, Token::EOL,
                              Token::IDENT, Token::ASSIGN, Token::INTLIT, Token::EOL,
                              Token::IDENT, '(', Token::IDENT, '=', Token::INTLIT, Token::EOL,
                              Token::IDENT, Token::ASSIGN, Token::INTLIT, kEnd}));
}

TEST_F(LexerTest, DirectiveClearsTheAssignStateAtAnyDepth) {
  // Without the directive, "x = 1" would be an assignment; "#if" between the name and the '='
  // takes that away.
  EXPECT_EQ(Codes("x #if = 1"), (std::vector<int>{Token::IDENT, Token::HASH_IF, '=', Token::INTLIT, kEnd}));
  // The directive stands inside parentheses, where a comma would have no effect, and still clears
  // the state: x is the single name outside them, and its '=' is a comparison.
  EXPECT_EQ(Codes("(#foo) x = 1"), (std::vector<int>{'(', '#', ')', Token::IDENT, '=', Token::INTLIT, kEnd}));
}

TEST_F(LexerTest, TrueAndFalseClearTheAssignState) {
  // There is no name before this '=', so this line alone would not prove the rule. The next one
  // has x, which by itself would allow an assignment.
  EXPECT_EQ(Codes("True = 1"), (std::vector<int>{Token::TRUE_KW, '=', Token::INTLIT, kEnd}));
  EXPECT_EQ(Codes("x False = 1"), (std::vector<int>{Token::IDENT, Token::FALSE_KW, '=', Token::INTLIT, kEnd}));
}

// ---- locations ----

TEST_F(LexerTest, ValuedTokensCarryTheirLocation) {
  struct Row {
    const char* text;
    int skip;  // tokens before the one looked at
    // Lines and columns start at 0 and the end column is one past the last character. A tab counts
    // as one column. The opening mark belongs to the token: the & of a color, or the quote of a
    // string, even when it is not closed.
    const char* location;  // start line:column-end line:column
  } rows[] = {
      {"name", 0, "0:0-0:4"},
      {"  x = 12", 0, "0:2-0:3"},
      {"  x = 12", 2, "0:6-0:8"},
      {"a\n\tbc", 2, "1:1-1:3"},
      {"a\r\n  \"str\"", 2, "1:2-1:7"},
      {"x = .5e3", 2, "0:4-0:6"},
      {"y = &cFF00FF", 2, "0:4-0:12"},
      {"True", 0, "0:0-0:4"},
      {"x = 1 + _\n   yy", 4, "1:3-1:5"},
      {"z = \"cut", 2, "0:4-0:8"},
  };
  for (const Row& row : rows) {
    InitLexer(row.text);
    // EOL counts as a token to skip, so bc in "a\n\tbc" is reached after two.
    for (int i = 0; i < row.skip; ++i) GetToken();
    GetToken();
    EXPECT_EQ(LocationText(), row.location) << row.text;
  }
}

// ---- back-up protocol ----

TEST_F(LexerTest, CopiedStateReadsTheSameTokensAgain) {
  InitLexer("a = 1\nIf b Then c = 2\n");
  GetToken();
  // Taken after the name a, so the copy must also hold what the assignment rule has counted so
  // far. Otherwise the '=' would read as ASSIGN the first time and as a comparison the second.
  LexerState mark = sState;
  std::vector<Tok> first;
  // A braced list is evaluated from left to right, so ValueText() sees the token that GetToken()
  // has just read. Function arguments in parentheses would not promise that order.
  for (int i = 0; i < 8; ++i) first.push_back({GetToken(), ValueText()});
  sState = mark;
  std::vector<Tok> again;
  for (int i = 0; i < 8; ++i) again.push_back({GetToken(), ValueText()});
  EXPECT_EQ(first, again);
}

TEST_F(LexerTest, SkipToEndOfMethod) {
  // Stops in front of the End, which is then read as the next token. "End If" and the End alone on
  // its line are passed over, because neither Sub nor Function follows them.
  InitLexer("x = 1\nEnd If\nEnd\nEnd Function\ny");
  SkipToEndOfMethod();
  EXPECT_EQ(GetToken(), Token::END);
  EXPECT_EQ(GetToken(), Token::FUNCTION);
  EXPECT_EQ(current_line(), 3);

  // The End does not have to start a line.
  InitLexer("a b End Sub");
  SkipToEndOfMethod();
  EXPECT_EQ(GetToken(), Token::END);
  EXPECT_EQ(GetToken(), Token::SUB);

  // An End that is the last token also stops the skip, although nothing follows it.
  InitLexer("a b End");
  SkipToEndOfMethod();
  EXPECT_EQ(GetToken(), Token::END);
  EXPECT_EQ(GetToken(), kEnd);

  // Without any End the skip finishes at the end of the text instead of running on.
  InitLexer("no end here");
  SkipToEndOfMethod();
  EXPECT_EQ(GetToken(), kEnd);
}

// ---- overlong tokens ----

TEST_F(LexerTest, OverlongTokensEndWhereTheirBytesEnd) {
  const std::string longName(5000, 'n');
  EXPECT_EQ(Lex(longName + " x"),
            (std::vector<Tok>{{Token::IDENT, longName}, {Token::IDENT, "x"}, {kEnd, ""}}));
  // A 1 with 4000 zeros is far beyond the range of a Double, so the codes are compared and the
  // value is left alone.
  const std::string longNumber = "1" + std::string(4000, '0');
  std::vector<int> codes = Codes(longNumber + " x");
  EXPECT_EQ(codes, (std::vector<int>{Token::FLOATLIT, Token::IDENT, kEnd}));
  EXPECT_EQ(Codes("#" + std::string(3000, 'i') + " x"), (std::vector<int>{'#', Token::IDENT, kEnd}));
  // Longer than 65535, the most a 16-bit length could hold.
  const std::string longString(70000, 's');
  EXPECT_EQ(Lex("\"" + longString + "\""), (std::vector<Tok>{{Token::STRLIT, "s:" + longString}, {kEnd, ""}}));
}

// ---- robustness ----

TEST_F(LexerTest, RandomBytesNeverCrash) {
  // The fixed seed gives the same texts on every run with the same standard library, so the round
  // number in a failure message is enough to find the input again.
  std::mt19937 random(20261229);
  std::uniform_int_distribution<int> lengthOf(0, 300);
  // Zero is left out because the text is handed over as a C string and would end there.
  std::uniform_int_distribution<int> byteOf(1, 255);
  // Bytes drawn from the ones the lexer treats specially as often as from all of them.
  const char kSpecial[] = "\"\\_'/.&#=()\r\n \tEeHhOoBbCcx0123456789RrEeMm";
  // Both bounds are inclusive and sizeof counts the closing zero byte, so the last usable index is
  // the size minus 2.
  std::uniform_int_distribution<int> specialOf(0, sizeof(kSpecial) - 2);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    int length = lengthOf(random);
    for (int i = 0; i < length; ++i)
      text += static_cast<char>(round % 2 ? kSpecial[specialOf(random)] : byteOf(random));
    InitLexer(text.c_str());
    int tokens = 0;
    int code;
    while ((code = GetToken()) != kEnd) {
      ASSERT_GE(code, 1) << "round " << round;
      ASSERT_LE(code, Token::CONTINUE) << "round " << round;
      // This also ends the loop: a lexer that returned tokens without moving on would soon exceed
      // the length.
      ASSERT_LE(++tokens, length) << "round " << round;  // every token takes at least one byte
      ASSERT_LE(sState.readOffset, text.size());
    }
  }
}

}  // namespace

namespace {

// Without a compile context the literals come from one process-wide pool that stays.
TEST(LexerWithoutContext, LiteralsComeFromTheProcessPool) {
  // The context is made and deleted just so that InitParserGlobals() has run, which lets this test
  // pass when it is run on its own.
  SrcContext* context = new SrcContext;
  InitParserGlobals(context);  // the shared operands exist once per process
  delete context;
  ASSERT_EQ(gContext, nullptr);
  TacLiteralPool* pool = CurrentTLP();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(CurrentTLP(), pool);
  InitLexer("12 \"text\"");
  EXPECT_EQ(GetToken(), Token::INTLIT);
  // Compares addresses: the token and a direct request to the pool must yield the same operand.
  EXPECT_EQ(yylval->GetAddr(), pool->GetLiteral(12L));
  EXPECT_EQ(GetToken(), Token::STRLIT);
  EXPECT_EQ(ValueText(), "s:text");
  // There is no fixture here to tidy up, so the test itself leaves the lexer and yylval empty for
  // the tests after it.
  InitLexer("");
  yylval = Ref<SemBase>();
}

}  // namespace
