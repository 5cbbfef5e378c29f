// Number text: format specifications, plain text by significant digits, and their helpers.

#include <gtest/gtest.h>
#include <math.h>

#include <limits>
#include <string>

#include "runtime/FormatNumber.h"

namespace {

// Runs the number-to-text functions over tables of inputs and compares the resulting bytes. Most
// tests loop over a local array, build runtime strings from C text and pass results through Std,
// which hands over the length so a zero byte would not cut the text short. The rows check with
// EXPECT, so one failing row does not hide the later ones. No state passes between tests.
std::string Std(string const& s) { return std::string(s.CString(), s.Length()); }

// A string built from plain C text gives an ASCII result in the tests below, so the encoding has
// to be set before the string reaches FormatNumber.
string Utf8(char const* text) {
  string s(text);
  s.SetEncoding(kEncodingUTF8);
  return s;
}

// A minus shows only where the section asks for it: -5 gives 5.00 with 0.00 but -5.00 with -0.00.
// Unescaped literals such as $ vanish. Ties go to the even digit, so 150 with 0E+0 is 1.5 rounded
// to 2E+2. Positive exponents lose their leading zero while negative ones keep two digits.
TEST(FormatNumber, SpecificationTable) {
  struct Case {
    double value;
    char const* spec;
    char const* result;
  } const cases[] = {
      {1234567, "#,##0", "1,234,567"},
      {12345, "#,##0", "12,345"},
      {1234.5, "#,##0.00", "1,234.50"},
      {5, "0,000", "0,005"},
      {3, "000", "003"},
      {0.5, "#.##", "0.5"},
      {0.5, "0.00", "0.50"},
      {3.14159, "#.###", "3.142"},
      {10, "#.##", "10."},
      {1234.5678, "#,##0.0#", "1,234.57"},
      {123, "0000000", "0000123"},
      {12.345, ".00", ".35"},
      {2.5, "0", "2"},
      {3.5, "0", "4"},
      {-5, "0.00", "5.00"},
      {-5, "-0.00", "-5.00"},
      {-5, "0.00;(0.00)", "(5.00)"},
      {5, "+0.00", "+5.00"},
      {-3, "0;0;0", "3"},
      {0.256, "0.0%", "25.6%"},
      {1234.5, "0.00E+00", "1.23E+3"},
      {0.00123, "0.00E+00", "1.23E-03"},
      {1e-7, "0.00E-00", "1.00E-07"},
      {150, "0E+0", "2E+2"},
      {1000000, "0.00e+00", "1.00e+6"},
      {1234.5, "Scientific", "1.234500E+3"},
      {-1234.5, "scientific", "-1.234500E+3"},
      {1234.5, "$#,##0.00", "1,234.50"},
      {1234.5, "\\$#,##0.00", "$1,234.50"},
      {-0.001, "0.00", "0.00"},
      {42, "", ""},
      {0, "", ""},
  };
  for (Case const& k : cases) EXPECT_EQ(Std(FormatNumber(k.value, string(k.spec))), k.result) << k.value << " " << k.spec;
}

// An escaped ; is a literal between placeholders: 7 padded to two digits is 07, and the ; falls in
// the middle as 0;7. NaN is neither above nor below zero, so it lands in the zero section.
TEST(FormatNumber, SectionsSignsAndEscapes) {
  struct Case {
    char const* what;
    double value;
    char const* spec;
    char const* result;
  } const cases[] = {
      {"zero takes the third section", 0, "0.0;-0.0;\\z\\e\\r\\o", "zero"},
      {"zero with two sections takes the first", 0, "0.0;(0.0)", "0.0"},
      {"negative with two sections", -2, "0.0;(0.0)", "(2.0)"},
      {"an escaped ; stays in the first section", 7, "0\\;0;x", "0;7"},
      {"a third section keeps further ; which show nothing", 0, "a;b;\\c;\\d", "cd"},
      {"+ shows - for a negative value", -2, "+0", "-2"},
      {"+ shows nothing for zero", 0, "+0", "0"},
      {"- shows nothing for a positive value", 2, "-0", "2"},
      {"a lone trailing backslash shows nothing", 4, "0\\", "4"},
      {"only the first point shows", 1.5, "0.0.0", "1.50"},
      {"E- leaves out the plus", 150, "0E-0", "2E2"},
      {"E alone shows the exponent as printed", 0.00123, "0.0E", "1.2E-03"},
      {"placeholders after the exponent show nothing", 150, "0E+0000", "2E+2"},
      {"grouping with more digits than placeholders", 1234567, "#,#", "1,234,567"},
      {"grouping pads with zeros", 12, "0,000,000", "0,000,012"},
      {"NaN counts as zero", std::numeric_limits<double>::quiet_NaN(), "0;-0;\\n", "n"},
  };
  for (Case const& k : cases) EXPECT_EQ(Std(FormatNumber(k.value, string(k.spec))), k.result) << k.what;
}

TEST(FormatNumber, UTF8EscapesTakeTheWholeCharacterAndTheResultKeepsTheEncoding) {
  // The literal is split after \xA9 because a hex escape takes in all hex digits that follow, and
  // the 0 of 0.0 would join it.
  string spec = Utf8("\\\xC3\xA9" "0.0 \\\xE2\x82\xAC");   // \é0.0 \€
  string result = FormatNumber(3.25, spec);
  EXPECT_EQ(Std(result), "\xC3\xA9" "3.2\xE2\x82\xAC");   // 3.25 rounds to even in the C library
  EXPECT_EQ(result.Encoding(), kEncodingUTF8);
  // The section ends at the first ; after the escaped character.
  EXPECT_EQ(Std(FormatNumber(1, Utf8("\\\xC3\xA9" "0;x"))), "\xC3\xA9" "1");
  EXPECT_EQ(FormatNumber(1, string("0")).Encoding(), kEncodingASCII);
}

TEST(FormatNumber, NumbersOfAnyLengthAreWritten) {
  std::string big = Std(FormatNumber(1e308, string("0")));
  ASSERT_EQ(big.size(), 309u);
  EXPECT_EQ(big.substr(0, 4), "1000");
  std::string grouped = Std(FormatNumber(1e308, string("#,##0")));
  // 309 digits make 103 full groups of three, hence 102 separators and a first group of 100.
  EXPECT_EQ(grouped.size(), 309u + 102u);
  EXPECT_EQ(grouped.substr(0, 6), "100,00");
  EXPECT_EQ(Std(doubleStr(1e308, 1, 7)).size(), 309u);
  std::string const spec = "0." + std::string(310, '0');
  std::string tiny = Std(FormatNumber(1e-300, string(spec.c_str())));
  // ASSERT stops the test here, since substr(301, 1) below throws on a text shorter than 301
  // bytes.
  ASSERT_EQ(tiny.size(), 312u);
  EXPECT_EQ(tiny.substr(0, 6), "0.0000");
  // Index 301 is the 300th decimal: two bytes for "0." and then 299 zeros.
  EXPECT_EQ(tiny.substr(301, 1), "1");
}

// With mode -1, values beyond 1000000 or below 0.00001 in size switch to exponent text. Fixed text
// spends the seven digits on the integer part first, so 123456.7 has one decimal left, and a lone
// 0 before the point costs nothing: 0.000123456789 keeps seven decimals as 0.0001235. Fixed text
// drops trailing zeros, exponent text keeps them.
TEST(DoubleStr, SevenSignificantDigitsChooseTheNotation) {
  struct Case {
    double value;
    char const* result;
  } const cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {-1, "-1"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333"},
      {123456.7, "123456.7"},
      {1000000, "1000000"},
      {1000001, "1.000001e+6"},
      {1234567, "1.234567e+6"},
      {1e7, "1.000000e+7"},
      {1e20, "1.000000e+20"},
      {1e-5, "0.00001"},
      {9.99e-6, "9.990000e-06"},
      {0.000123456789, "0.0001235"},
      {-2.5e-8, "-2.500000e-08"},
  };
  for (Case const& k : cases) EXPECT_EQ(Std(doubleStr(k.value, -1, 7)), k.result) << k.value;
}

// Mode 0 forces exponent text and mode 1 fixed text. Three digits in exponent form mean one before
// the point and two after, so 1.5 gives 1.50e+0.
TEST(DoubleStr, OtherModesAndCounts) {
  struct Case {
    double value;
    int32_t mode;
    uint32_t digits;
    char const* result;
  } const cases[] = {
      {1.5, 0, 3, "1.50e+0"},                            // exponent notation keeps its zeros
      {2.5, 1, 3, "2.5"},
      {1234567, 1, 3, "1234567"},                        // fewer digits than the integer part
      {1000000, 1, 2, "1000000"},                        // and its zeros are no decimals to strip
      {std::numeric_limits<double>::infinity(), 1, 7, "inf"},   // no integer digits to count
      {std::numeric_limits<double>::infinity(), -1, 7, "inf"},
      {-std::numeric_limits<double>::infinity(), -1, 7, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), -1, 7, "nan"},
  };
  for (Case const& k : cases) EXPECT_EQ(Std(doubleStr(k.value, k.mode, k.digits)), k.result) << k.value << " " << k.mode;
}

TEST(StandardNumToStr, FixedAndExponentText) {
  struct Case {
    double value;
    int fixed, count;
    char const* result;
  } const cases[] = {
      {-0.0, 1, 2, "0.00"},
      {1.5e5, 0, 2, "1.5e+5"},
      {1.5e10, 0, 2, "1.5e+10"},
      {1.5e-5, 0, 2, "1.5e-05"},
      {1, 0, 1, "1e+0"},
      {-0.001, 1, 2, "0.00"},
      {-0.006, 1, 2, "-0.01"},
      {2.5, 1, 0, "2"},
      {7, 1, -3, "7"},    // a negative precision counts as 0
      {7, 0, 0, "7e+0"},
  };
  for (Case const& k : cases) {
    string text = StandardNumToStr(k.value, k.fixed, k.count);
    EXPECT_EQ(Std(text), k.result) << k.value << " " << k.fixed << " " << k.count;
  }
}

// The backslash stays in the returned section, so a later formatting step can still see that the ;
// is escaped. An empty second section is returned as it is and does not fall back to the first,
// but a missing one does.
TEST(GetProperFormat, SectionForEachSign) {
  struct Case {
    int sign;
    char const* spec;
    char const* section;
  } const cases[] = {
      {1, "a;b;c", "a"},   {-1, "a;b;c", "b"},   {0, "a;b;c", "c"},       {1, "a;b", "a"},
      {-1, "a;b", "b"},    {0, "a;b", "a"},      {5, "a", "a"},           {0, "a;b;c;d", "c;d"},
      {-1, "a\\;b;c", "c"}, {1, "a\\;b;c", "a\\;b"}, {1, "SCIENTIFIC", "-#.000000E+"},
      {-1, ";;", ""},      {0, "", ""},
  };
  for (Case const& k : cases) EXPECT_EQ(Std(GetProperFormat(k.sign, string(k.spec))), k.section) << k.sign << " " << k.spec;
}

// A negative start counts as 0, and a start at or past the length finds nothing. Byte 0xC3 is
// stored as 195 - 256 = -61, so a search for it must pass -61.
TEST(CharInStr, FirstMatchingByteFromTheStart) {
  struct Case {
    int start;
    char const* text;
    int ch, result;
  } const cases[] = {
      {0, "", 'a', -1},        {0, "banana", 'n', 2},   {3, "banana", 'n', 4},
      {-7, "banana", 'b', 0},  {6, "banana", 'a', -1},  {7, "banana", 'a', -1},
      {0, "banana", 'x', -1},  {0, "\xC3\xA9", -61, 0},  {0, "\xC3\xA9", 0xC3, -1},   // bytes are signed
  };
  for (Case const& k : cases) EXPECT_EQ(CharInStr(k.start, string(k.text), k.ch), k.result) << k.start << " " << k.text;
}

TEST(DigitSeparators, FixedUTF8TextsForEachPointerGiven) {
  string thousands, decimal, date, time;
  GetDigitSeparators(&thousands, &decimal, &date, &time);
  EXPECT_EQ(Std(thousands), ",");
  EXPECT_EQ(Std(decimal), ".");
  EXPECT_EQ(Std(date), "/");
  EXPECT_EQ(Std(time), ":");
  EXPECT_EQ(decimal.Encoding(), kEncodingUTF8);
  string only;
  // Null pointers are skipped, so a caller can ask for a single separator.
  GetDigitSeparators(nullptr, nullptr, nullptr, &only);
  EXPECT_EQ(Std(only), ":");
}

TEST(IsUTF8IntraChar, ContinuationBytesOnly) {
  for (int b = 0; b < 256; b++) EXPECT_EQ(IsUTF8IntraChar(static_cast<unsigned char>(b)), b >= 0x80 && b <= 0xBF) << b;
}

}  // namespace
