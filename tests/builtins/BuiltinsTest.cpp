// The host's built-in functions, reached as compiled scripts reach them: the resolver's address
// of the entry, called with the platform's calling convention.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <time.h>

#include "foundation/string.h"
#include "host/Host.h"
#include "runtime/RuntimeArrayFoundation.h"

namespace {

// F must spell the entry's exact parameters and result: the cast is unchecked, so a wrong
// signature compiles and fails only in the call. A missing name is recorded by EXPECT, because
// gtest's ASSERT cannot be used in a function that returns a value.
template <class F>
F Entry(const char* name) {
  void* address = vqhost::Resolve(name);
  EXPECT_NE(address, nullptr) << name;
  return reinterpret_cast<F>(address);
}

// A test's text argument: UTF-8, nil for "".
struct Text {
  explicit Text(const char* bytes) {
    s.ConstructFromBuffer(bytes, static_cast<int>(strlen(bytes)));
    s.SetEncoding(kEncodingUTF8);
  }
  // The pointer is for use while the Text lives. A Text written inside a call's arguments lasts to
  // the end of the full expression, which covers the call and a Take around it, but not a pointer
  // kept for the next statement.
  stringStorage* operator*() const { return s.Storage(); }
  string s;
};

// Takes over a result's reference and checks the result rules: nil for "", else one reference
// and the UTF-8 label.
std::string Take(stringStorage* result) {
  if (!result) return "";
  EXPECT_GT(result->length, 0) << "an empty result is nil";
  EXPECT_EQ(result->refCount, 1u);
  EXPECT_EQ(result->encoding, kEncodingUTF8);
  // Copied by length, so a NUL inside the result would be kept, and copied before the release,
  // after which the bytes may be gone.
  std::string text(result->CString(), static_cast<size_t>(result->length));
  stringStorage::Release(result);
  return text;
}

TEST(Builtins, EveryEntryResolves) {
  static const char* const kEntries[] = {
      "RuntimeAbs", "RuntimeACos", "StringDBCSAsc", "StringAsc", "RuntimeASin", "RuntimeATan",
      "RuntimeATan2", "RuntimeBin", "BitwiseAnd", "BitwiseOr", "BitwiseXor", "runCDbl",
      "RuntimeCeil", "StringDBCSChr", "StringChr", "RuntimeCMY", "RuntimeCos", "StringCountFields",
      "runCStr", "RuntimeExp", "RuntimeFloor", "StringFormat", "RuntimeHex", "RuntimeHSV",
      "StringInStr", "StringInStrB", "StringExtendsInStr", "StringExtendsInStrB", "StringJoin",
      "StringDBCSLeft", "StringLeft", "StringDBCSLen", "StringLen", "RuntimeLog", "StringLCase",
      "runLTrim", "RuntimeMax", "RuntimeMicroseconds", "StringDBCSMid3", "StringDBCSMid2",
      "StringMid3", "StringMid2", "RuntimeMin", "StringNthField", "RuntimeOct", "RuntimePow",
      "StringReplace", "StringReplaceAll", "StringReplaceB", "StringReplaceAllB", "RuntimeRGB",
      "StringDBCSRight", "StringRight", "rnd", "RuntimeRound", "runRTrim", "RuntimeSign",
      "RuntimeSin", "StringSplit", "RuntimeSqrt", "StringStr", "StringStrCompare", "RuntimeTan",
      "RuntimeTicks", "StringTitleCase", "runTrim", "StringUCase", "StringVal"};
  // The number is tied to the table at compile time, so adding or dropping a name means changing
  // it here too.
  static_assert(sizeof kEntries / sizeof kEntries[0] == 68, "68 host entries");
  for (const char* name : kEntries) EXPECT_NE(vqhost::Resolve(name), nullptr) << name;
  EXPECT_EQ(vqhost::Resolve("stringlen"), nullptr) << "names are exact";
}

typedef int32_t (*TextToInt)(stringStorage*);
typedef stringStorage* (*TextToText)(stringStorage*);
typedef stringStorage* (*TextIntToText)(stringStorage*, int32_t);
typedef stringStorage* (*TextIntIntToText)(stringStorage*, int32_t, int32_t);
// The two search forms differ in argument order: this one takes the start first, the Extends form
// takes the searched text first and the start second. Entry's cast would hide a mix-up.
typedef int32_t (*StartSearch)(int32_t, stringStorage*, stringStorage*);
typedef int32_t (*ExtendsSearch)(stringStorage*, int32_t, stringStorage*);
typedef stringStorage* (*DoubleToText)(double);
typedef double (*TextToDouble)(stringStorage*);
typedef double (*DoubleToDouble)(double);
typedef double (*TwoDoubles)(double, double);
typedef stringStorage* (*IntToText)(int32_t);
typedef stringStorage* (*ThreeTexts)(stringStorage*, stringStorage*, stringStorage*);

TEST(Builtins, LengthsCountCharactersOrBytes) {
  // The fourth text has characters of 1, 2, 3 and 4 bytes: 4 characters, 10 bytes. The last
  // literal is split because a hex escape takes in every hex digit that follows, and "a" is one.
  struct Row { const char* text; int32_t chars, bytes; } rows[] = {
      {"", 0, 0}, {"abc", 3, 3}, {"\xC3\xA9", 1, 2}, {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 4, 10},
      {"\xFF" "a", 2, 2},  // a stray byte is a character of its own
  };
  // The entries with DBCS in their names work in characters, their plain counterparts in bytes;
  // the substring and character-code tests rely on the same split.
  auto len = Entry<TextToInt>("StringDBCSLen");
  auto lenB = Entry<TextToInt>("StringLen");
  for (const Row& r : rows) {
    EXPECT_EQ(len(*Text(r.text)), r.chars) << r.text;
    EXPECT_EQ(lenB(*Text(r.text)), r.bytes) << r.text;
  }
}

TEST(Builtins, TextOfAnotherEncodingIsReadAsItsCharacters) {
  string latin;
  latin.ConstructFromBuffer("caf\xE9", 4);
  latin.SetEncoding(kEncodingISOLatin1);
  EXPECT_EQ(Entry<TextToInt>("StringDBCSLen")(latin.Storage()), 4);
  // This is the check that proves the conversion. A stray byte also counts as one character, so
  // the length of 4 would hold even if E9 were read as UTF-8; only a reader that knows Latin-1
  // turns it into É, C3 89.
  EXPECT_EQ(Take(Entry<TextToText>("StringUCase")(latin.Storage())), "CAF\xC3\x89");
  EXPECT_EQ(latin.Encoding(), kEncodingISOLatin1) << "the argument keeps its label";
}

TEST(Builtins, SubstringsByCharacterAndByte) {
  const char* h = "h\xC3\xA9llo";  // "héllo"
  // The text has 5 characters in 6 bytes, so the same position means different places: character 4
  // is the second "l", byte 4 the first. StringLeft of 2 cuts é in half and must return the lone
  // C3. The field arguments counts the integers after the text; with 1, b is unused.
  struct Row { const char* entry; int32_t a, b; int arguments; const char* expected; } rows[] = {
      {"StringDBCSLeft", 2, 0, 1, "h\xC3\xA9"},
      {"StringDBCSLeft", 0, 0, 1, ""},
      {"StringDBCSLeft", -3, 0, 1, ""},
      {"StringDBCSLeft", 99, 0, 1, "h\xC3\xA9llo"},
      {"StringLeft", 2, 0, 1, "h\xC3"},
      {"StringDBCSRight", 4, 0, 1, "\xC3\xA9llo"},
      {"StringDBCSRight", 9, 0, 1, "h\xC3\xA9llo"},
      {"StringRight", 3, 0, 1, "llo"},
      {"StringDBCSMid3", 2, 3, 2, "\xC3\xA9ll"},
      {"StringDBCSMid3", 0, 2, 2, "h\xC3\xA9"},  // a start of 0 acts as 1
      {"StringDBCSMid3", 2, 0, 2, ""},
      {"StringDBCSMid3", 6, 1, 2, ""},
      {"StringDBCSMid3", 4, 99, 2, "lo"},
      {"StringDBCSMid2", 2, 0, 1, "\xC3\xA9llo"},
      {"StringDBCSMid2", 6, 0, 1, ""},
      {"StringMid3", 2, 2, 2, "\xC3\xA9"},
      {"StringMid2", 4, 0, 1, "llo"},
  };
  for (const Row& r : rows) {
    // The signature must match the entry, so the row's argument count picks the function type as
    // well as the call.
    std::string got = r.arguments == 1 ? Take(Entry<TextIntToText>(r.entry)(*Text(h), r.a))
                                       : Take(Entry<TextIntIntToText>(r.entry)(*Text(h), r.a, r.b));
    EXPECT_EQ(got, r.expected) << r.entry << " " << r.a << " " << r.b;
  }
}

TEST(Builtins, InStrPositions) {
  auto inStr = Entry<StartSearch>("StringInStr");
  auto inStrB = Entry<StartSearch>("StringInStrB");
  auto extendsInStr = Entry<ExtendsSearch>("StringExtendsInStr");
  auto extendsInStrB = Entry<ExtendsSearch>("StringExtendsInStrB");
  // By character, w is 7, ö 8, r 9 and the last l 10. By byte, é takes 2 and 3 and ö takes 9 and
  // 10, so w is 8 and r 11. Positions count from 1, and 0 means not found.
  Text hello("h\xC3\xA9llo w\xC3\xB6rld");
  EXPECT_EQ(inStr(0, *hello, *Text("w\xC3\xB6")), 7);
  EXPECT_EQ(inStrB(0, *hello, *Text("w\xC3\xB6")), 8);
  EXPECT_EQ(inStr(1, *hello, *Text("l")), 3);
  EXPECT_EQ(inStr(4, *hello, *Text("l")), 4);
  // The start is a position in the whole text and so is the answer: the search skips the l at 3
  // and 4 and reports 10, not a distance from 5.
  EXPECT_EQ(inStr(5, *hello, *Text("l")), 10);
  EXPECT_EQ(inStrB(0, *hello, *Text("l")), 4);
  EXPECT_EQ(extendsInStr(*hello, 0, *Text("o")), 5);
  EXPECT_EQ(extendsInStrB(*hello, 7, *Text("r")), 11);
  // The plain o is at byte 6, before the start, and ö has no byte equal to o.
  EXPECT_EQ(extendsInStrB(*hello, 7, *Text("o")), 0);
  EXPECT_EQ(inStr(1, *Text("ABC"), *Text("b")), 2) << "the character form ignores case";
  // The case-blind match is found at É, character 1; an exact comparison would go on to é at 3.
  EXPECT_EQ(inStr(1, *Text("\xC3\x89t\xC3\xA9"), *Text("\xC3\xA9")), 1) << "É is é ignoring case";
  EXPECT_EQ(inStrB(1, *Text("ABC"), *Text("b")), 0) << "the byte form does not";
  EXPECT_EQ(inStr(1, *Text("abc"), *Text("")), 0);
  EXPECT_EQ(inStr(1, *Text(""), *Text("a")), 0);
  EXPECT_EQ(inStr(9, *Text("abc"), *Text("a")), 0);
  // A start below 1 searches from the beginning, whereas the start of 9 above, past the end, finds
  // nothing.
  EXPECT_EQ(inStr(-5, *Text("abc"), *Text("c")), 3);
}

TEST(Builtins, NumberText) {
  auto str = Entry<DoubleToText>("StringStr");
  auto cstr = Entry<DoubleToText>("runCStr");
  // StringStr keeps seven significant digits. 1e7 has eight digits before the point, so it changes
  // to exponent form, with the exponent unpadded: e+7, where printf writes e+07.
  EXPECT_EQ(Take(str(1.0 / 3.0)), "0.3333333");
  EXPECT_EQ(Take(str(1e7)), "1.000000e+7");
  EXPECT_EQ(Take(str(42)), "42");
  EXPECT_EQ(Take(str(-2.5)), "-2.5");
  EXPECT_EQ(Take(str(0)), "0");
  EXPECT_EQ(Take(cstr(0.1)), "0.1");
  EXPECT_EQ(Take(cstr(123456)), "123456");

  auto val = Entry<TextToDouble>("StringVal");
  auto cdbl = Entry<TextToDouble>("runCDbl");
  // The longest numeric start counts and the rest is ignored, so "12abc" is 12 and a text with no
  // such start is 0.
  EXPECT_EQ(val(*Text("12abc")), 12.0);
  EXPECT_EQ(val(*Text("")), 0.0);
  EXPECT_EQ(val(*Text("abc")), 0.0);
  EXPECT_EQ(val(*Text("-3.25")), -3.25);
  EXPECT_EQ(val(*Text("&hFF")), 255.0);
  EXPECT_EQ(cdbl(*Text("1e3")), 1000.0);

  typedef stringStorage* (*FormatFunction)(double, stringStorage*);
  EXPECT_EQ(Take(Entry<FormatFunction>("StringFormat")(1234.5, *Text("#,##0.00"))), "1,234.50");

  // Negative values print as their unsigned 32-bit pattern. For -1 in octal that is eleven digits
  // with a leading 3, since ten digits cover 30 bits and two remain.
  struct Row { const char* entry; int32_t value; const char* expected; } rows[] = {
      {"RuntimeHex", 255, "FF"}, {"RuntimeHex", 0, "0"}, {"RuntimeHex", -1, "FFFFFFFF"},
      {"RuntimeOct", 8, "10"}, {"RuntimeOct", -1, "37777777777"}, {"RuntimeBin", 5, "101"},
      {"RuntimeBin", 0, "0"},
  };
  for (const Row& r : rows) EXPECT_EQ(Take(Entry<IntToText>(r.entry)(r.value)), r.expected) << r.entry;
}

TEST(Builtins, CharactersAndCodes) {
  EXPECT_EQ(Take(Entry<IntToText>("StringDBCSChr")(233)), "\xC3\xA9");
  EXPECT_EQ(Take(Entry<IntToText>("StringDBCSChr")(0x1F600)), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Take(Entry<IntToText>("StringDBCSChr")(-1)), "");
  EXPECT_EQ(Take(Entry<IntToText>("StringChr")(65)), "A");
  // Only the low eight bits are used, 0x1C3 & 0xFF = 0xC3. The result is half a character, yet
  // Take still expects the UTF-8 label on it.
  EXPECT_EQ(Take(Entry<IntToText>("StringChr")(0x1C3)), "\xC3") << "the low byte";
  // Only the first character counts: the character form decodes C3 A9 to 233, while the byte form
  // below stops at C3.
  EXPECT_EQ(Entry<TextToInt>("StringDBCSAsc")(*Text("\xC3\xA9t\xC3\xA9")), 233);
  EXPECT_EQ(Entry<TextToInt>("StringAsc")(*Text("\xC3\xA9")), 0xC3);
  EXPECT_EQ(Entry<TextToInt>("StringDBCSAsc")(*Text("")), 0);
  EXPECT_EQ(Entry<TextToInt>("StringAsc")(*Text("")), 0);
}

TEST(Builtins, CaseAndTrimming) {
  // ß has no single-letter capital here and stays as it is. In title case the letters after a
  // word's first become small, and an apostrophe starts no new word, hence "It's". Trimming takes
  // tabs as well as blanks. The literals are split after 9F because "e" and "E" are hex digits.
  struct Row { const char* entry; const char* text; const char* expected; } rows[] = {
      {"StringUCase", "stra\xC3\x9F" "e \xC3\xA9!", "STRA\xC3\x9F" "E \xC3\x89!"},
      {"StringLCase", "\xC3\x80\xC3\x89 ABC \xD0\x96", "\xC3\xA0\xC3\xA9 abc \xD0\xB6"},
      {"StringUCase", "\xFF" "a", "\xFF" "A"},  // a stray byte stays
      {"StringTitleCase", "hello wORLD it's", "Hello World It's"},
      {"StringTitleCase", "", ""},
      {"runTrim", "  a b \t", "a b"},
      {"runLTrim", " a ", "a "},
      {"runRTrim", " a ", " a"},
      {"runTrim", "   ", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(Take(Entry<TextToText>(r.entry)(*Text(r.text))), r.expected) << r.entry;
}

TEST(Builtins, FieldsAndReplacing) {
  typedef int32_t (*CountFunction)(stringStorage*, stringStorage*);
  typedef stringStorage* (*NthFunction)(stringStorage*, stringStorage*, int32_t);
  auto count = Entry<CountFunction>("StringCountFields");
  auto nth = Entry<NthFunction>("StringNthField");
  EXPECT_EQ(count(*Text("a,b,,c"), *Text(",")), 4);
  // An empty text has no fields, while an empty delimiter leaves the whole text as one field.
  EXPECT_EQ(count(*Text(""), *Text(",")), 0);
  EXPECT_EQ(count(*Text("abc"), *Text("")), 1);
  EXPECT_EQ(count(*Text("a::b"), *Text("::")), 2);
  EXPECT_EQ(Take(nth(*Text("a,b,,c"), *Text(","), 2)), "b");
  EXPECT_EQ(Take(nth(*Text("a,b,,c"), *Text(","), 3)), "");
  EXPECT_EQ(Take(nth(*Text("a,b,,c"), *Text(","), 4)), "c");
  // Field 5 does not exist and field 3 is empty, yet both read as ""; only the count of 4 tells
  // them apart.
  EXPECT_EQ(Take(nth(*Text("a,b,,c"), *Text(","), 5)), "");
  EXPECT_EQ(Take(nth(*Text("a,b"), *Text(","), 0)), "");
  // Delimiters match ignoring case: X and x both separate, giving a, b, c. An exact match would
  // find two fields and no third.
  EXPECT_EQ(Take(nth(*Text("aXbxc"), *Text("x"), 3)), "c");

  // The character forms ignore case and the byte forms do not, so "aXbx" loses its X in the first
  // row and its final x in the third. Matches do not overlap: in "aaa" the first two letters
  // become b and the search goes on after them, giving "ba". An empty search text changes nothing.
  struct Row { const char* entry; const char* source; const char* old; const char* replacement; const char* expected; } rows[] = {
      {"StringReplace", "aXbx", "x", "-", "a-bx"},
      {"StringReplaceAll", "aXbx", "x", "-", "a-b-"},
      {"StringReplaceB", "aXbx", "x", "-", "aXb-"},
      {"StringReplaceAllB", "aXbxx", "x", "", "aXb"},
      {"StringReplace", "abc", "", "z", "abc"},
      {"StringReplaceAll", "aaa", "aa", "b", "ba"},
      {"StringReplaceAll", "\xC3\xA9t\xC3\xA9", "\xC3\x89", "e", "ete"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(Take(Entry<ThreeTexts>(r.entry)(*Text(r.source), *Text(r.old), *Text(r.replacement))), r.expected)
        << r.entry << " " << r.source;

  typedef int32_t (*CompareFunction)(stringStorage*, stringStorage*, int32_t);
  auto strComp = Entry<CompareFunction>("StringStrCompare");
  // Mode 0 compares exactly, and "a" (0x61) sorts after "A" (0x41); mode 1 ignores case. A text
  // that is the start of a longer one sorts before it.
  EXPECT_EQ(strComp(*Text("abc"), *Text("ABC"), 0), 1);
  EXPECT_EQ(strComp(*Text("abc"), *Text("ABC"), 1), 0);
  EXPECT_EQ(strComp(*Text("ab"), *Text("abc"), 1), -1);
  EXPECT_EQ(strComp(*Text("b"), *Text("a"), 0), 1);
  EXPECT_EQ(strComp(*Text(""), *Text(""), 0), 0);
}

TEST(Builtins, MathFollowsTheRuntimeRulesAndSignIsADouble) {
  auto sign = Entry<DoubleToDouble>("RuntimeSign");
  EXPECT_EQ(sign(-2.5), -1.0);
  EXPECT_EQ(sign(1e-300), 1.0);
  // -0.0 equals 0.0 in this comparison, so either zero passes.
  EXPECT_EQ(sign(-0.0), 0.0);
  EXPECT_EQ(sign(NAN), 0.0);
  EXPECT_EQ(Entry<DoubleToDouble>("RuntimeAbs")(-2), 2.0);
  // Halves round away from zero: -2.5 gives -3, not -2.
  EXPECT_EQ(Entry<DoubleToDouble>("RuntimeRound")(-2.5), -3.0);
  EXPECT_EQ(Entry<DoubleToDouble>("RuntimeSqrt")(9), 3.0);
  // NaN is unequal even to itself, so EXPECT_EQ could not check this result.
  EXPECT_TRUE(isnan(Entry<DoubleToDouble>("RuntimeACos")(1.5)));
  // A NaN operand loses to the number instead of spreading into the result.
  EXPECT_EQ(Entry<TwoDoubles>("RuntimeMax")(NAN, 1), 1.0);
  EXPECT_EQ(Entry<TwoDoubles>("RuntimeATan2")(1, 0), M_PI / 2);
  EXPECT_EQ(Entry<TwoDoubles>("RuntimePow")(2, 10), 1024.0);
  typedef int32_t (*TwoInts)(int32_t, int32_t);
  // -1 has all bits set, so the exclusive or with 5 clears bits 0 and 2: FFFFFFFA, which is -6.
  EXPECT_EQ(Entry<TwoInts>("BitwiseXor")(-1, 5), -6);
  EXPECT_EQ(Entry<TwoInts>("BitwiseAnd")(12, 10), 8);
  EXPECT_EQ(Entry<TwoInts>("BitwiseOr")(12, 10), 14);
  typedef int32_t (*ThreeInts)(int32_t, int32_t, int32_t);
  typedef int32_t (*ThreeDoubles)(double, double, double);
  // Components are clamped to 0..255, not wrapped: 300 becomes FF, -5 becomes 00 and 128 is 80.
  EXPECT_EQ(Entry<ThreeInts>("RuntimeRGB")(300, -5, 128), 0xFF0080);
  // Hue is a fraction of a full turn: 0.5 is cyan.
  EXPECT_EQ(Entry<ThreeDoubles>("RuntimeHSV")(0.5, 1, 1), 0x00FFFF);
  EXPECT_EQ(Entry<ThreeDoubles>("RuntimeCMY")(0, 0, 0), 0xFFFFFF);
  typedef double (*NoArguments)();
  double r = Entry<NoArguments>("rnd")();
  EXPECT_GE(r, 0.0);
  EXPECT_LT(r, 1.0);
}

TEST(Builtins, ClocksAreMonotonic) {
  typedef double (*Micro)();
  typedef int32_t (*TickFunction)();
  auto micro = Entry<Micro>("RuntimeMicroseconds");
  auto ticks = Entry<TickFunction>("RuntimeTicks");
  double m0 = micro();
  int32_t t0 = ticks();
  struct timespec pause = {0, 50 * 1000 * 1000};
  nanosleep(&pause, nullptr);
  double m1 = micro();
  int32_t t1 = ticks();
  EXPECT_GE(m1 - m0, 50000.0);
  // The upper bound leaves room for a slow machine but still catches a wrong unit: 50 ms in
  // nanoseconds would be 50,000,000.
  EXPECT_LT(m1 - m0, 5e6);
  // 50 ms is 3 ticks at this rate; the test asks for 2, which leaves one tick of slack.
  EXPECT_GE(t1 - t0, 2) << "60 ticks a second";
}

// Split and Join through ScriptEngine's arrays: the engine's CreateArray and method tables.
class SplitJoin : public ::testing::Test {
 protected:
  // gtest runs this once, before it builds the first fixture object, so the plug-in is loaded by
  // the time split and join are resolved and called.
  static void SetUpTestSuite() {
    string error;
    ASSERT_NE(vqhost::LoadPlugin(VQ_SCRIPT_ENGINE, &error), nullptr) << error.CString();
  }
  typedef RuntimeArrayObject* (*SplitFunction)(stringStorage*, stringStorage*);
  typedef stringStorage* (*JoinFunction)(RuntimeArrayObject*, stringStorage*);
  SplitFunction split = Entry<SplitFunction>("StringSplit");
  JoinFunction join = Entry<JoinFunction>("StringJoin");

  // Calls the get routine in the array's own method table, as the array's users do. The string
  // comes with a reference that is released here. Take is not used because its demand for exactly
  // one reference need not hold for a string that an array may also keep.
  static std::string Element(RuntimeArrayObject* a, int32_t i) {
    typedef stringStorage* (*Get)(RuntimeArrayObject*, int32_t);
    stringStorage* s = reinterpret_cast<Get>(const_cast<void*>(a->methods->slots[kArraySlotGet]))(a, i);
    std::string text = s ? std::string(s->CString(), static_cast<size_t>(s->length)) : "";
    stringStorage::Release(s);
    return text;
  }
  // Gives back the reference that split returned. With a count of 1 that is the last one, so the
  // array must not be touched afterwards.
  static void Release(RuntimeArrayObject* a) {
    typedef void (*Unlock)(RuntimeArrayObject*);
    reinterpret_cast<Unlock>(vqhost::FindPluginSymbol("RuntimeUnlockArray"))(a);
  }
};

TEST_F(SplitJoin, FieldsAndBack) {
  // The final e is written \x65 because a plain "e" would be read as part of the escape before it.
  RuntimeArrayObject* a = split(*Text("one,two,,thr\xC3\xA9\x65"), *Text(","));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->referenceCount, 1);
  EXPECT_EQ(a->methods, reinterpret_cast<ArrayMethodTable const* (*)(int32_t, int32_t)>(
                            vqhost::FindPluginSymbol("ChooseMethodTable"))(1, kArrayOfString))
      << "the engine's table for a one-dimensional String array";
  // Bounds are inclusive and start at 0, so four fields give 3. ASSERT stops the test here, before
  // the element reads below could go past a shorter array.
  ASSERT_EQ(ArrayUpperBounds(a)[0], 3);
  EXPECT_EQ(Element(a, 0), "one");
  EXPECT_EQ(Element(a, 2), "");
  EXPECT_EQ(Element(a, 3), "thr\xC3\xA9\x65");
  // Join leaves the caller's reference to the array alone, which is why one array serves three
  // joins and a single Release.
  EXPECT_EQ(Take(join(a, *Text(","))), "one,two,,thr\xC3\xA9\x65");
  EXPECT_EQ(Take(join(a, *Text(" - "))), "one - two -  - thr\xC3\xA9\x65");
  // The empty third element adds nothing, so without a delimiter it leaves no trace.
  EXPECT_EQ(Take(join(a, *Text(""))), "onetwothr\xC3\xA9\x65");
  Release(a);
}

TEST_F(SplitJoin, EdgeCases) {
  RuntimeArrayObject* empty = split(*Text(""), *Text(","));
  ASSERT_NE(empty, nullptr);
  // No elements is an upper bound of -1 on a real array, not a nil one, and it matches the count
  // of 0 that StringCountFields gives for an empty text.
  EXPECT_EQ(ArrayUpperBounds(empty)[0], -1);
  EXPECT_EQ(Take(join(empty, *Text(","))), "");
  Release(empty);

  RuntimeArrayObject* chars = split(*Text("a\xC3\xA9z"), *Text(""));
  ASSERT_NE(chars, nullptr);
  // Here split differs from StringCountFields, which counts a single field for an empty delimiter.
  // The bound of 2 also shows that é stays whole: by bytes there would be four elements.
  ASSERT_EQ(ArrayUpperBounds(chars)[0], 2) << "an empty delimiter splits into characters";
  EXPECT_EQ(Element(chars, 1), "\xC3\xA9");
  Release(chars);

  RuntimeArrayObject* whole = split(*Text("abc"), *Text(";"));
  // A delimiter that does not occur leaves one element, the whole text.
  ASSERT_EQ(ArrayUpperBounds(whole)[0], 0);
  EXPECT_EQ(Element(whole, 0), "abc");
  Release(whole);

  // A nil array joins to nil, which is also how an empty text is returned.
  EXPECT_EQ(join(nullptr, *Text(",")), nullptr);
}

}  // namespace
