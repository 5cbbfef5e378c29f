// The variant record: setters, the conversion table, queries, hashing, equality and the text
// helpers.

#include <gtest/gtest.h>
#include <string.h>

#include <limits>
#include <string>

#include "runtime/variantdata.h"

namespace {

// Exercises a 16-byte tagged record through its setters, typed reads, hash and equality, then the
// text helpers on their own. Helpers such as Integer and Double fill a record with a known pattern
// and run one setter, so a test sees both what was written and what was left alone. The read tests
// preset the output to a value no row expects, which shows that a failed read still resets it.
// String rows need their Texts object to stay alive, because a record owns no reference.
constexpr uint32_t kFill = 0xA5A5A5A5;   // what a record held before a setter ran
double const kNaN = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();

std::string Std(string const& s) { return std::string(s.CString(), s.Length()); }

// Texts kept alive for the test: the record holds their storages without a reference.
struct Texts {
  // Growing the vector relocates its string objects, so callers get the storage pointer and never
  // the address of an element. A table calls this several times while building its rows, and
  // earlier pointers must stay good.
  std::vector<string> held;
  stringStorage* operator()(char const* text) {
    // The temporary is gone after this statement, which leaves the vector as the single owner; the
    // tests count on a refCount of 1 here.
    held.push_back(string(text));
    return held.back().Storage();
  }
};

// Hash and equality read all three value words, even those a setter leaves alone, so without a
// fixed fill their results would depend on leftover memory. Type 0 is a code no setter writes, so
// a setter that forgot its code would show up.
VariantData Filled() {
  VariantData v;
  v.type = 0;
  v.words[0] = v.words[1] = v.words[2] = kFill;
  return v;
}
VariantData Integer(int x) { VariantData v = Filled(); SetIntegerVariant(x, &v); return v; }
VariantData Color(int x) { VariantData v = Filled(); SetColorVariant(x, &v); return v; }
VariantData Boolean(int x) { VariantData v = Filled(); SetBooleanVariant(x, &v); return v; }
VariantData Double(double x) { VariantData v = Filled(); SetDoubleVariant(x, &v); return v; }
VariantData String(stringStorage* s) { VariantData v = Filled(); SetStringVariant(s, &v); return v; }
VariantData Object(void* o) { VariantData v = Filled(); SetObjectVariant(o, &v); return v; }
VariantData Nil() { VariantData v = Filled(); SetNilVariant(&v); return v; }
// Bypasses the setters to make records with codes they never write, such as 3, 17 or 40. The first
// word is 1 so that a read which wrongly took it as a value would not return the expected 0.
VariantData Code(int32_t type) { VariantData v = Filled(); v.type = type; v.words[0] = 1; return v; }

TEST(VariantRecord, SettersWriteTheCodeAndTheValuesOwnBytesOnly) {
  static_assert(sizeof(VariantData) == 16, "16 bytes");
  VariantData v = Integer(-2);
  EXPECT_EQ(v.type, 2);
  EXPECT_EQ(v.words[0], 0xFFFFFFFEu);
  EXPECT_EQ(v.words[1], kFill);
  EXPECT_EQ(v.words[2], kFill);
  EXPECT_EQ(Color(0x102030).type, 16);
  EXPECT_EQ(Boolean(5).type, 11);
  EXPECT_EQ(Boolean(5).words[0], 5u);   // the word unchanged
  Texts text;
  stringStorage* s = text("x");
  EXPECT_EQ(String(s).type, 8);
  // A pointer may be wider than a word, so just its low 32 bits are compared.
  EXPECT_EQ(String(s).words[0], uint32_t(reinterpret_cast<uintptr_t>(s)));
  EXPECT_EQ(s->refCount, 1u) << "no reference taken";
  EXPECT_EQ(Object(&v).type, 9);
  VariantData n = Nil();
  EXPECT_EQ(n.type, 1);
  EXPECT_EQ(n.words[0], kFill);

  // The Double lies at byte 4, right after the code, in the machine's byte order.
  VariantData d = Double(1.0);
  EXPECT_EQ(d.type, 5);
  unsigned char bytes[16];
  // Byte 4 is not a multiple of 8, so the bytes are copied out instead of read through a double
  // pointer. 1.0 is 0x3FF0000000000000, which in little-endian order ends in F0 3F. It fills the
  // first two words and leaves the third.
  memcpy(bytes, &d, 16);
  unsigned char const one[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(memcmp(bytes + 4, one, 8), 0);
  EXPECT_EQ(d.words[2], kFill);

  // The unary plus turns each lambda into a plain function pointer. Without it the four would have
  // different types and could not share one initializer list.
  for (auto set : {+[] { SetIntegerVariant(1, nullptr); }, +[] { SetDoubleVariant(1, nullptr); },
                   +[] { SetStringVariant(nullptr, nullptr); }, +[] { SetNilVariant(nullptr); }})
    set();   // a nil record is ignored
}

// Doubles outside the 32-bit range, infinities and NaN all read as INT32_MIN, not as the nearest
// limit. 2147483647.9 still fits because the fraction is cut off first. Text goes through its
// numeric value, so "1e10" ends at INT32_MIN too. The two reads part on a true Boolean: 1 as
// Integer, 0xFFFFFF as Color.
TEST(VariantRecord, IntegerAndColorReads) {
  Texts text;
  struct Case {
    char const* what;
    VariantData v;
    bool ok;
    int integer, color;
  } const cases[] = {
      {"Nil", Nil(), false, 0, 0},
      {"Integer", Integer(-7), true, -7, -7},
      {"Color", Color(0x123456), true, 0x123456, 0x123456},
      {"Double truncates toward zero", Double(-3.9), true, -3, -3},
      {"Double 3.9", Double(3.9), true, 3, 3},
      {"Double just below 2^31", Double(2147483647.9), true, 2147483647, 2147483647},
      {"Double -2^31", Double(-2147483648.0), true, INT32_MIN, INT32_MIN},
      {"Double 2^31", Double(2147483648.0), true, INT32_MIN, INT32_MIN},
      {"Double below -2^31", Double(-2147483649.0), true, INT32_MIN, INT32_MIN},
      {"infinity", Double(kInf), true, INT32_MIN, INT32_MIN},
      {"NaN", Double(kNaN), true, INT32_MIN, INT32_MIN},
      {"String of a number", String(text("42")), true, 42, 42},
      {"String -3.9", String(text("-3.9")), true, -3, -3},
      {"String &hFF", String(text("&hFF")), true, 255, 255},
      {"String of letters", String(text("abc")), true, 0, 0},
      {"String of 1e10", String(text("1e10")), true, INT32_MIN, INT32_MIN},
      {"empty String", String(nullptr), true, 0, 0},
      {"Boolean 5", Boolean(5), true, 1, 0xFFFFFF},
      {"Boolean 0", Boolean(0), true, 0, 0},
      {"Object", Object(&text), false, 0, 0},
      {"code 3", Code(3), false, 0, 0},
      {"code 17", Code(17), false, 0, 0},
  };
  for (Case const& k : cases) {
    // Both reads use this one copy, so the second check also relies on the first read leaving the
    // record as it was.
    VariantData v = k.v;
    int out = 99;
    EXPECT_EQ(GetVariantInteger(&v, out), k.ok) << k.what;
    EXPECT_EQ(out, k.integer) << k.what;
    out = 99;
    EXPECT_EQ(GetVariantColor(&v, out), k.ok) << k.what;
    EXPECT_EQ(out, k.color) << k.what;
  }
}

TEST(VariantRecord, DoubleReads) {
  Texts text;
  struct Case {
    char const* what;
    VariantData v;
    bool ok;
    double value;
  } const cases[] = {
      {"Nil", Nil(), false, 0},
      {"Integer", Integer(-7), true, -7.0},
      {"Integer limit", Integer(INT32_MIN), true, -2147483648.0},
      {"Color", Color(0xFFFFFF), true, 16777215.0},
      {"Double", Double(0.1), true, 0.1},
      {"String 4.2e1", String(text("4.2e1")), true, 42.0},
      {"String &b101", String(text("&b101")), true, 5.0},
      {"String yes", String(text("yes")), true, 0.0},
      {"Boolean", Boolean(-1), true, 1.0},
      {"Boolean false", Boolean(0), true, 0.0},
      {"Object", Object(nullptr), false, 0},
      {"code 0", Code(0), false, 0},
  };
  for (Case const& k : cases) {
    VariantData v = k.v;
    double out = 99;
    EXPECT_EQ(GetVariantDouble(&v, out), k.ok) << k.what;
    EXPECT_EQ(out, k.value) << k.what;
  }
}

// Numbers are true when they differ from zero, which makes NaN true and -0.0 false. Text follows
// another rule: "TRUE" and "1" are true, but "2" is false although Integer 2 is true, and a
// leading space is not trimmed.
TEST(VariantRecord, BooleanReads) {
  Texts text;
  struct Case {
    char const* what;
    VariantData v;
    bool ok;
    int value;
  } const cases[] = {
      {"Nil", Nil(), false, 0},
      {"Integer 0", Integer(0), true, 0},
      {"Integer 2", Integer(2), true, 1},
      {"Color", Color(1), true, 1},
      {"Double 0.5", Double(0.5), true, 1},
      {"Double 0", Double(0.0), true, 0},
      {"negative zero", Double(-0.0), true, 0},
      {"NaN", Double(kNaN), true, 1},
      {"String TRUE", String(text("TRUE")), true, 1},
      {"String 1", String(text("1")), true, 1},
      {"String yes", String(text("yes")), true, 0},
      {"String with a space", String(text(" true")), true, 0},
      {"String 2", String(text("2")), true, 0},
      {"empty String", String(nullptr), true, 0},
      {"Boolean 5", Boolean(5), true, 1},
      {"Object", Object(&text), false, 0},
  };
  for (Case const& k : cases) {
    VariantData v = k.v;
    int out = 99;
    EXPECT_EQ(GetVariantBoolean(&v, out), k.ok) << k.what;
    EXPECT_EQ(out, k.value) << k.what;
  }
}

// Doubles follow the seven-digit notation, so 1234567 turns into exponent text while Integer and
// Color print plain digits. A failed read empties the output, as the "junk" start shows.
TEST(VariantRecord, StringReads) {
  Texts text;
  struct Case {
    char const* what;
    VariantData v;
    bool ok;
    char const* value;
  } const cases[] = {
      {"Nil", Nil(), false, ""},
      {"Integer", Integer(-12), true, "-12"},
      {"Color", Color(255), true, "255"},
      {"Double fixed", Double(0.1), true, "0.1"},
      {"Double exponent", Double(1234567), true, "1.234567e+6"},
      {"Double zero", Double(-0.0), true, "0"},
      {"Boolean 5", Boolean(5), true, "True"},
      {"Boolean 0", Boolean(0), true, "False"},
      {"empty String", String(nullptr), true, ""},
      {"Object", Object(&text), false, ""},
      {"code 4", Code(4), false, ""},
  };
  for (Case const& k : cases) {
    VariantData v = k.v;
    string out("junk");
    EXPECT_EQ(GetVariantString(&v, out), k.ok) << k.what;
    EXPECT_EQ(Std(out), k.value) << k.what;
  }
  stringStorage* s = text("Shared");
  VariantData v = String(s);
  string out;
  EXPECT_TRUE(GetVariantString(&v, out));
  EXPECT_EQ(out.Storage(), s) << "the same storage";
  // One reference belongs to the Texts vector and one to out; the record adds none. The text must
  // therefore be alive when it is read, but afterwards out keeps it alive by itself.
  EXPECT_EQ(s->refCount, 2u);
}

TEST(VariantRecord, ObjectReads) {
  int target = 0;
  struct Case {
    char const* what;
    VariantData v;
    bool ok;
    void* value;
  } const cases[] = {
      {"Object", Object(&target), true, &target},
      {"nil Object", Object(nullptr), true, nullptr},
      {"Nil", Nil(), false, nullptr},
      {"Integer", Integer(5), false, nullptr},
      {"String", String(nullptr), false, nullptr},
  };
  for (Case const& k : cases) {
    VariantData v = k.v;
    // One past target is a valid address to form, though not to dereference, and differs from both
    // expected results. A nil Object reads successfully as nullptr, so only the return value tells
    // it from a failed read.
    void* out = &target + 1;
    EXPECT_EQ(GetVariantObject(&v, out), k.ok) << k.what;
    EXPECT_EQ(out, k.value) << k.what;
  }
}

// A null record pointer succeeds with a neutral value, whereas a record holding Nil gives the same
// value but returns false. Callers that test the return value see the two differently.
TEST(VariantRecord, ANilRecordReadsNeutralAndSucceeds) {
  int i = 9;
  double d = 9;
  string s("x");
  void* o = &i;
  EXPECT_TRUE(GetVariantInteger(nullptr, i));
  EXPECT_EQ(i, 0);
  // The read before has just set i to 0, so it is reset to make the next zero prove something.
  i = 9;
  EXPECT_TRUE(GetVariantColor(nullptr, i));
  EXPECT_EQ(i, 0);
  i = 9;
  EXPECT_TRUE(GetVariantBoolean(nullptr, i));
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(GetVariantDouble(nullptr, d));
  EXPECT_EQ(d, 0.0);
  EXPECT_TRUE(GetVariantString(nullptr, s));
  EXPECT_EQ(s.Length(), 0);
  EXPECT_TRUE(GetVariantObject(nullptr, o));
  EXPECT_EQ(o, nullptr);
}

// Being numeric goes by the type code and not by whether a read would convert: Color, Boolean and
// the String "12" all read as numbers yet are not numeric. Unknown codes come back unchanged, and
// a null pointer reports the Nil code 1.
TEST(VariantRecord, TypeQueries) {
  Texts text;
  struct Case {
    char const* what;
    VariantData v;
    int type;
    bool numeric, null;
  } const cases[] = {
      {"Nil", Nil(), 1, false, true},           {"Integer", Integer(1), 2, true, false},
      {"Double", Double(1), 5, true, false},    {"String 12", String(text("12")), 8, false, false},
      {"Object", Object(nullptr), 9, false, false}, {"Boolean", Boolean(1), 11, false, false},
      {"Color", Color(1), 16, false, false},    {"code 40", Code(40), 40, false, false},
  };
  for (Case const& k : cases) {
    VariantData v = k.v;
    EXPECT_EQ(VarType(&v), k.type) << k.what;
    EXPECT_EQ(IsNumeric(&v), k.numeric) << k.what;
    EXPECT_EQ(IsNull(&v), k.null) << k.what;
  }
  EXPECT_EQ(VarType(nullptr), 1);
  EXPECT_FALSE(IsNumeric(nullptr));
  EXPECT_TRUE(IsNull(nullptr));
}

// Other than for Nil and String, the first word shifted left 16 is ORed with itself shifted right
// 16, then XORed with the second and third words. For words 1, 0x10 and 0x100 that is 0x10000 ^
// 0x10 ^ 0x100 = 0x10110. For -2, 0xFFFE0000 | 0xFFFFFFFF gives -1. Strings hash by folded text,
// so those that compare equal ignoring case also hash alike.
TEST(VariantRecord, HashOfTheThreeWordsOrOfTheText) {
  Texts text;
  VariantData words = Integer(1);
  words.words[1] = 0x10;
  words.words[2] = 0x100;
  struct Case {
    char const* what;
    VariantData v;
    int hash;
  } const cases[] = {
      {"Nil", Nil(), 0},
      {"String abc", String(text("abc")), 1371},
      {"String ABC", String(text("ABC")), 1371},
      {"empty String", String(nullptr), 0},
      {"a byte above 0x7F enters with its sign", String(text("\xE9")), -23},
      // The fill of the second and third words cancels out.
      {"halves of the first word swap", Integer(0x12345678), 0x56781234},
      {"the right shift keeps the sign", Integer(-2), -1},
      {"Double 1.0", Double(1.0), int(0x3FF00000u ^ kFill)},
      {"all three words", words, 0x10110},
  };
  for (Case const& k : cases) {
    VariantData v = k.v;
    EXPECT_EQ(VariantHash(&v), k.hash) << k.what;
  }
  EXPECT_EQ(VariantHash(nullptr), 0);
}

// Apart from Strings, records are equal when code and words match bit for bit. This differs from
// == on doubles: a NaN equals the same NaN, while 0.0 and -0.0 differ in the sign bit. Booleans 1
// and 5 both read as true and are still unequal.
TEST(VariantRecord, EqualityByTypeAndWords) {
  Texts text;
  VariantData nan1 = Double(kNaN), nan2 = Double(kNaN);
  VariantData five = Integer(5), otherFive = Integer(5);
  // The third word is not part of an Integer's value, yet changing it makes two fives unequal.
  // Records to be compared need the same contents in their unused words.
  otherFive.words[2] = 0;
  struct Case {
    char const* what;
    VariantData a, b;
    bool equal;
  } const cases[] = {
      {"Integer 1 and Double 1.0", Integer(1), Double(1.0), false},
      {"Integer 5 and Color 5", Integer(5), Color(5), false},
      {"Integers", Integer(5), Integer(5), true},
      {"the third word differs", five, otherFive, false},
      {"Strings ignoring case", String(text("abc")), String(text("ABC")), true},
      {"different Strings", String(text("abc")), String(text("abd")), false},
      {"empty and nil Strings", String(text("")), String(nullptr), true},
      {"0.0 and -0.0", Double(0.0), Double(-0.0), false},
      {"a NaN and the same NaN", nan1, nan2, true},
      {"Nils", Nil(), Nil(), true},
      {"Booleans 1 and 5", Boolean(1), Boolean(5), false},
  };
  for (Case const& k : cases) {
    VariantData a = k.a, b = k.b;
    EXPECT_EQ(VariantEqual(&a, &b), k.equal) << k.what;
    // The swapped call checks that the order of the arguments does not matter.
    EXPECT_EQ(VariantEqual(&b, &a), k.equal) << k.what;
  }
  VariantData n = Nil();
  EXPECT_TRUE(VariantEqual(nullptr, nullptr));
  EXPECT_TRUE(VariantEqual(&n, &n));
  // VarType reports 1 for both a null pointer and a Nil record, but equality keeps them apart.
  EXPECT_FALSE(VariantEqual(&n, nullptr));
  EXPECT_FALSE(VariantEqual(nullptr, &n));
}

// After a known prefix, bytes that are not digits of the base are skipped and do not end the
// number: "&h1 2" is 0x12 = 18 and "&o19" is 1. Decimal text works the other way, skipping leading
// white space and stopping at the first foreign byte. Prefixed values are signed 32-bit, so
// &hFFFFFFFF is -1.
TEST(VariantText, DuplicateValReadsBasePrefixesAndDecimalText) {
  struct Case {
    char const* text;
    double value;
  } const cases[] = {
      {"&hFF", 255},  {"&HfF", 255},     {"&o17", 15},   {"&b101", 5},   {"&h", 0},
      {"&o", 0},      {"&x1", 0},        {"&hG1", 1},    {"&h1 2", 18},  {"&o19", 1},
      {"&hFFFFFFFF", -1}, {"&h1FFFFFFFF", -1},   // wraps in 32 bits
      {"&", 0},       {" 42", 42},       {"42abc", 42},  {"4.2e1", 42},  {"abc", 0},
      {"", 0},        {"-3.9", -3.9},    {"\t7", 7},
  };
  for (Case const& k : cases) EXPECT_EQ(DuplicateVal(string(k.text)), k.value) << k.text;
  // The first of the 33 ones is shifted out, and the remaining 32 set bits are -1.
  std::string ones = "&b" + std::string(33, '1');
  EXPECT_EQ(DuplicateVal(string(ones.c_str())), -1.0);
}

TEST(VariantText, DigitValuesSkipOtherBytesWithinTheCount) {
  // The split keeps the digit 1 from joining the hex escape before it. The count covers bytes, not
  // digits: three bytes hold F, a skipped byte and 1, giving 0xF1, and all five give 0xF17. In
  // octal the F is skipped too, leaving 017.
  unsigned char text[] = "F\xC1" "1z7";
  struct Case {
    int (*read)(unsigned char*, int);
    int count, value;
  } const cases[] = {
      {HexVal, 0, 0}, {HexVal, 1, 15}, {HexVal, 3, 0xF1}, {HexVal, 5, 0xF17},
      {OctVal, 5, 017}, {BinVal, 5, 1}, {HexVal, -1, 0},
  };
  for (Case const& k : cases) EXPECT_EQ(k.read(text, k.count), k.value) << k.count;
}

// Each step shifts the hash left by two and XORs in the folded byte. For "abc": 65, then 260 ^ 66
// = 326, then 1304 ^ 67 = 1371. Bytes above 0x7F enter negative, so 0xE9 is 233 - 256 = -23. The {
// comes right after z and marks the upper edge of the folded range.
TEST(VariantText, HashStringFoldsLowerCaseLettersOnly) {
  struct Case {
    char const* text;
    int hash;
  } const cases[] = {
      {"", 0}, {"A", 65}, {"a", 65}, {"abc", 1371}, {"ABC", 1371}, {"\xE9", -23},
      {"\xE9\xE9", int(0xFFFFFFA4u ^ 0xFFFFFFE9u)},
      {"{", 123},   // not a letter: no folding
  };
  for (Case const& k : cases) EXPECT_EQ(hashString(string(k.text)), k.hash) << k.text;
  // Twenty letters shift the first ones out of the word; unsigned arithmetic wraps cleanly.
  EXPECT_EQ(hashString(string("zzzzzzzzzzzzzzzzzzzz")), hashString(string("ZZZZZZZZZZZZZZZZZZZZ")));
}

}  // namespace
