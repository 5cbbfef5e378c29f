/*
 * Checks how encoding numbers map to converter names, how two encodings are reconciled, and how
 * strings are converted between them. The tests build labelled strings from raw bytes, convert
 * them, and compare the bytes, the label and often the storage pointer, since an unchanged pointer
 * shows that the source itself came back. Storages are counted by reference, so the low-level
 * tests also check who owns a result. The conversion cache and the remembered font encoding
 * outlive a single call, which makes the order of calls matter in the tests that touch them.
 */
#include <iconv.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "foundation/TextEncodingUtil.h"
#include "foundation/string.h"

namespace {

// The explicit length keeps zero bytes inside the text, as UTF-16 needs. Setting the encoding only
// labels the bytes; nothing is converted.
string Bytes(const char* p, int n, unsigned long encoding) {
  string s;
  s.ConstructFromBuffer(p, n);
  s.SetEncoding(encoding);
  return s;
}

std::string Text(const string& s) { return std::string(s.CString(), s.Length()); }

// Several numbers share a name, such as 0x421 and 0x631 for CP936, so a name cannot be turned back
// into one number.
TEST(EncodingNames, EveryNumberAndName) {
  struct Row {
    unsigned long number;
    const char* name;
  } rows[] = {
      {0, "MAC"},           {7, "MACCYRILLIC"},   {29, "MACUK"},
      {0x100, "UTF16LE"},   {0x201, "ISO_8859-1"}, {0x202, "ISO_8859-2"},
      {0x203, "ISO_8859-3"}, {0x204, "ISO_8859-4"}, {0x205, "ISO_8859-5"},
      {0x206, "ISO_8859-6"}, {0x207, "ISO_8859-7"}, {0x208, "ISO_8859-8"},
      {0x209, "ISO_8859-9"}, {0x20F, "ISO_8859-15:1998"}, {0x400, "CP437"},
      {0x405, "CP737"},     {0x406, "CP775"},     {0x410, "CP850"},
      {0x411, "CP851"},     {0x412, "CP852"},     {0x413, "CP855"},
      {0x414, "CP857"},     {0x415, "CP860"},     {0x416, "CP861"},
      {0x417, "CP862"},     {0x418, "CP863"},     {0x419, "CP864"},
      {0x41A, "CP865"},     {0x41B, "CP866"},     {0x41C, "CP869"},
      {0x41D, "CP874"},     {0x420, "CP932"},     {0x421, "CP936"},
      {0x422, "CP949"},     {0x423, "CP950"},     {0x500, "CP1252"},
      {0x501, "CP1250"},    {0x502, "CP1251"},    {0x503, "CP1253"},
      {0x504, "CP1254"},    {0x505, "CP1255"},    {0x506, "CP1256"},
      {0x507, "CP1257"},    {0x508, "CP1258"},    {0x510, "CP1361"},
      {0x600, "US-ASCII"},  {0x631, "CP936"},     {0x820, "ISO-2022-JP"},
      {0x920, "EUCJP"},     {0xA01, "CP932"},     {0xC01, "CP037"},
      {0xC02, "CP037"},     {0x08000100, "UTF8"}, {0xFFFF, "ISO_8859-1"},
  };
  for (const Row& r : rows) {
    const char* name = GetCodeNameFromEncoding(r.number);
    // Stops the test on null, because iconv_open needs a real name.
    ASSERT_NE(name, nullptr) << std::hex << r.number;
    EXPECT_STREQ(name, r.name) << std::hex << r.number;
    // The names must be ones the C library's converter knows.
    iconv_t cd = iconv_open("UTF8", name);
    // iconv_open reports failure as -1 cast to its handle type, not as null.
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name;
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  // Most of these sit right beside known numbers. 0x10000 has zero in its low 16 bits, so a lookup
  // that cut the number to 16 bits would wrongly find MAC.
  for (unsigned long unknown : {1ul, 0x101ul, 0x200ul, 0x210ul, 0x601ul, 0x08000101ul, 0x10000ul}) {
    EXPECT_EQ(GetCodeNameFromEncoding(unknown), nullptr) << std::hex << unknown;
  }
}

TEST(EncodingConstants, Numbers) {
  EXPECT_EQ(kEncodingMacRoman, 0u);
  EXPECT_EQ(kEncodingUTF16, 0x100u);
  EXPECT_EQ(kEncodingASCII, 0x600u);
  EXPECT_EQ(kEncodingUTF8, 0x08000100u);
  EXPECT_EQ(kEncodingUnknown, 0xFFFFu);
}

// Equal encodings stay, and ASCII (0x600) gives way to a partner that keeps ASCII bytes as they
// are. UTF-16 (0x100) does not, so without allowUnicode that pair gives 0xFFFF, meaning none. With
// allowUnicode a mismatch such as 0x201 and 0 becomes UTF-8, or UTF-16 when one side is UTF-16 and
// the other is not UTF-8.
TEST(CommonEncoding, Rules) {
  struct Case {
    unsigned long a, b;
    unsigned char allowUnicode;
    unsigned long expected;
  } cases[] = {
      {0x201, 0x201, 0, 0x201},
      {0x600, 0x08000100, 0, 0x08000100},
      {0x08000100, 0x600, 0, 0x08000100},
      {0x600, 0x201, 0, 0x201},
      {0x201, 0x600, 0, 0x201},
      {0x600, 0x100, 0, 0xFFFF},
      {0x100, 0x600, 0, 0xFFFF},
      {0x201, 0, 0, 0xFFFF},
      {0x201, 0, 1, 0x08000100},
      {0x100, 0x201, 1, 0x100},
      {0x201, 0x100, 1, 0x100},
      {0x100, 0x08000100, 1, 0x08000100},
      {0x600, 0x100, 1, 0x100},
      {0x600, 0x1FF, 1, 0x08000100},
      {0xFFFF, 0x201, 0, 0xFFFF},
      {0x600, 0xFFFF, 0, 0xFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommonEncoding(c.a, c.b, c.allowUnicode), c.expected)
        << std::hex << c.a << " " << c.b << " " << int(c.allowUnicode);
  }
}

// Three cases need no work: an unknown target, a target equal to the present label, and an empty
// string, whose storage is null.
TEST(ConvertEncoding, ReturnsTheStringItself) {
  string s = Bytes("\xE9", 1, 0x201);
  EXPECT_EQ(ConvertEncoding(s, 0xFFFF).Storage(), s.Storage());
  EXPECT_EQ(ConvertEncoding(s, 0x201).Storage(), s.Storage());
  EXPECT_EQ(ConvertEncoding(string(), kEncodingUTF8).Storage(), nullptr);
}

// Pure ASCII bytes are the same in both encodings, so only the label changes. It goes on a new
// storage, because other strings may share the source and would see their label change too.
TEST(ConvertEncoding, AsciiTextIsRelabelled) {
  string s = Bytes("plain", 5, 0x201);
  string u8 = ConvertEncoding(s, kEncodingUTF8);
  EXPECT_NE(u8.Storage(), s.Storage());
  EXPECT_EQ(Text(u8), "plain");
  EXPECT_EQ(u8.Encoding(), 0x08000100u);
  EXPECT_EQ(s.Encoding(), 0x201u);
  // An encoding with no name still relabels ASCII text.
  string odd = ConvertEncoding(s, 0x601);
  EXPECT_EQ(Text(odd), "plain");
  EXPECT_EQ(odd.Encoding(), 0x601u);
}

// The relabelling shortcut cannot serve here, since UTF-16 takes two bytes for each ASCII
// character. The result is low byte first, with no byte order mark.
TEST(ConvertEncoding, AsciiToUTF16RunsTheConverter) {
  string s = Bytes("ab", 2, 0x201);
  string w = ConvertEncoding(s, kEncodingUTF16);
  EXPECT_EQ(w.Length(), 4);
  EXPECT_EQ(memcmp(w.CString(), "a\0b\0", 4), 0);
  EXPECT_EQ(w.Encoding(), 0x100u);
  EXPECT_EQ(w.Storage()->bufferSize, 4 * 2 + 6);   // room for 4 bytes per input byte, + 6
}

TEST(ConvertEncoding, Conversions) {
  struct Case {
    const char* in;
    int inLength;
    unsigned long from, to;
    const char* out;
    int outLength;
  } cases[] = {
      {"caf\xE9", 4, 0x201, kEncodingUTF8, "caf\xC3\xA9", 5},
      {"caf\xC3\xA9", 5, kEncodingUTF8, 0x201, "caf\xE9", 4},
      {"\x8E", 1, kEncodingMacRoman, 0x201, "\xE9", 1},
      {"\x80", 1, 0x500, kEncodingUTF8, "\xE2\x82\xAC", 3},   // Windows Latin-1 euro
      {"a\xE2\x82\xAC" "b", 5, kEncodingUTF8, 0x201, "a???b", 5},   // one "?" per byte
      {"a\xFFz", 3, kEncodingUTF8, 0x201, "a?z", 3},                // invalid byte inside
      {"\xE9", 1, 0x201, kEncodingUTF16, "\xE9\0", 2},
  };
  for (const Case& c : cases) {
    string s = Bytes(c.in, c.inLength, c.from);
    string r = ConvertEncoding(s, c.to);
    EXPECT_EQ(std::string(r.CString(), r.Length()), std::string(c.out, c.outLength)) << c.in;
    EXPECT_EQ(r.Encoding(), c.to);
    // The text must work both as a C string, with a zero after it, and as a Pascal string, with
    // its length in front.
    EXPECT_EQ(r.CString()[r.Length()], 0);
    EXPECT_EQ(r.PString()[0], r.Length());
  }
}

// A failed conversion hands back the source, still under its old label, which is how a caller can
// tell. The position matters: an invalid byte before other text becomes "?", but as the last byte
// it fails the whole conversion.
TEST(ConvertEncoding, FailuresKeepTextAndLabel) {
  struct Case {
    const char* in;
    int inLength;
    unsigned long from, to;
  } cases[] = {
      {"ab\xC3", 3, kEncodingUTF8, 0x201},   // cut-short sequence at the end
      {"ab\xFF", 3, kEncodingUTF8, 0x201},   // invalid last byte
      {"caf\xE9", 4, 0x201, 0x601},          // target without a name
      {"caf\xE9", 4, 0x601, kEncodingUTF8},  // source without a name
  };
  for (const Case& c : cases) {
    string s = Bytes(c.in, c.inLength, c.from);
    string r = ConvertEncoding(s, c.to);
    EXPECT_EQ(r.Storage(), s.Storage()) << c.in;
    EXPECT_EQ(r.Encoding(), c.from);
  }
}

// Each of the 300 bytes becomes two. A single length byte cannot hold 600, so it stops at 255
// instead of wrapping to 600 - 512 = 88; Length() still gives the true size.
TEST(ConvertEncoding, LongTextKeepsItsLengthByteAt255) {
  std::string latin(300, '\xE9');
  string s = Bytes(latin.data(), 300, 0x201);
  string r = ConvertEncoding(s, kEncodingUTF8);
  EXPECT_EQ(r.Length(), 600);
  EXPECT_EQ(r.PString()[0], 255);
  EXPECT_EQ(r.Storage()->bufferSize, 4 * 300 + 6);
}

// Equal storage pointers, not just equal text, show that the second call did not convert again.
TEST(ConvertEncoding, RepeatReturnsTheCachedResult) {
  string s = Bytes("\xE9t\xE9", 3, 0x201);
  string a = ConvertEncoding(s, kEncodingUTF8);
  string b = ConvertEncoding(s, kEncodingUTF8);
  EXPECT_EQ(a.Storage(), b.Storage());
  // Equal text in another storage is converted anew.
  string t = Bytes("\xE9t\xE9", 3, 0x201);
  EXPECT_NE(ConvertEncoding(t, kEncodingUTF8).Storage(), a.Storage());
}

// The cache keys on the storage, and SetEncoding relabels a storage in place.
TEST(ConvertEncoding, RelabelledSourceIsNotServedFromTheCache) {
  string s = Bytes("\xE9", 1, 0x201);   // Latin-1 é
  EXPECT_EQ(Text(ConvertEncoding(s, kEncodingUTF8)), "\xC3\xA9");
  // The storage pointer and the target stay the same, so a cache that compared only those two
  // would return the old C3 A9.
  s.SetEncoding(kEncodingMacRoman);     // the same byte is È in Mac OS Roman
  string r = ConvertEncoding(s, kEncodingUTF8);
  EXPECT_EQ(Text(r), "\xC3\x88");
}

// The caller receives one reference to release whichever way the call ends: a new storage with a
// count of 1, or the source with its count raised.
TEST(ConvertTextUnix, ReferencesAndSizes) {
  string s = Bytes("\xE9", 1, 0x201);
  stringStorage* src = s.Storage();
  stringStorage* out = ConvertTextUnix(src, 0x201, kEncodingUTF8);
  ASSERT_NE(out, src);
  EXPECT_EQ(out->refCount, 1u);
  EXPECT_EQ(out->length, 2);
  EXPECT_EQ(out->bufferSize, 4 * 1 + 6);
  EXPECT_EQ(out->encoding, 0x08000100u);
  EXPECT_EQ(src->refCount, 1u);
  string own;
  // Takes over the reference already counted, without adding one, so the storage is released
  // together with this string.
  own.AdoptReference(out);

  stringStorage* same = ConvertTextUnix(src, 0x201, 0x601);
  EXPECT_EQ(same, src);
  EXPECT_EQ(src->refCount, 2u);
  // Gives back the reference gained when the source itself was returned.
  stringStorage::Release(same);
}

// A conversion that yields no bytes gives a length-0 storage, which every operation reads as
// empty text.
TEST(ConvertTextUnix, NoBytesOutIsEmptyText) {
  string s = Bytes("\x1B(B", 3, 0x820);   // an ISO-2022-JP shift to ASCII and nothing else
  string r;
  r.AdoptReference(ConvertTextUnix(s.Storage(), 0x820, kEncodingUTF16));
  // Unlike a default string, whose storage is null, this result has a storage of length 0; code
  // that tests only the pointer would take it for text.
  ASSERT_NE(r.Storage(), nullptr);
  ASSERT_NE(r.Storage(), s.Storage());
  EXPECT_EQ(r.Length(), 0);
  EXPECT_STREQ(r.CString(), "");
  EXPECT_TRUE(r == string());
  EXPECT_EQ((r + string("x")).Length(), 1);
  EXPECT_EQ(Text(string("ab") + r), "ab");
  string t = r;
  t += "xy";
  EXPECT_EQ(Text(t), "xy");
  // Empty text has no say in the label: the result takes that of "xy", ASCII, and not the UTF-16
  // of the storage it started from.
  EXPECT_EQ(t.Encoding(), 0x600u);
  EXPECT_EQ(mid(r, 0).Length(), 0);
}

// ESC $ B switches to the two-byte set, 24 22 is the character, and ESC ( B switches back to
// ASCII. The last shift follows no input character, so the converter must be flushed to write it;
// without it, text appended later would be misread.
TEST(ConvertTextUnix, StatefulTargetEndsItsShift) {
  string s = Bytes("\xE3\x81\x82", 3, kEncodingUTF8);   // hiragana a
  string r = ConvertEncoding(s, 0x820);
  EXPECT_EQ(Text(r), "\x1B$B\x24\x22\x1B(B");
}

// An empty side takes the other's encoding, and two empty sides give ASCII. Otherwise a common
// encoding is used as it stands, and failing that both sides are converted to a Unicode one. An
// unknown label against a different one gives 0xFFFF and leaves both texts alone.
TEST(ConvertToSameEncoding, Steps) {
  struct Case {
    string a, b;
    unsigned long expected;
    const char* aText;
    const char* bText;
  } cases[] = {
      {string(), string(), 0x600, "", ""},
      {string(), Bytes("x", 1, 0x201), 0x201, "", "x"},
      {Bytes("x", 1, 0x201), string(), 0x201, "x", ""},
      {Bytes("\xE9", 1, 0x201), Bytes("\xE9", 1, 0x201), 0x201, "\xE9", "\xE9"},
      {Bytes("\xE9", 1, 0xFFFF), Bytes("\x8E", 1, 0), 0xFFFF, "\xE9", "\x8E"},
      {string("a"), Bytes("\xE9", 1, 0x201), 0x201, "a", "\xE9"},
      {Bytes("\xE9", 1, 0x201), Bytes("\x8E", 1, 0), 0x08000100, "\xC3\xA9", "\xC3\xA9"},
      {Bytes("\xE9", 1, 0x201), Bytes("\xC3\xA9", 2, 0x08000100), 0x08000100, "\xC3\xA9", "\xC3\xA9"},
      {Bytes("\xE9", 1, 0x201), Bytes("b\0", 2, 0x100), 0x100, "\xE9\0", "b\0"},
  };
  for (const Case& c : cases) {
    // Works on copies because the call replaces the strings, while the condition below needs the
    // original labels.
    string a = c.a, b = c.b;
    EXPECT_EQ(ConvertToSameEncoding(&a, &b), c.expected);
    EXPECT_EQ(memcmp(a.CString(), c.aText, a.Length()), 0);
    EXPECT_EQ(memcmp(b.CString(), c.bText, b.Length()), 0);
    // Labels are compared only where a conversion was needed. A compatible pair, such as ASCII "a"
    // with 0x201, is not required to share one label.
    if (c.expected != 0xFFFF && a.Length() > 0 && b.Length() > 0 &&
        CommonEncoding(c.a.Encoding(), c.b.Encoding(), false) == 0xFFFF) {
      EXPECT_EQ(a.Encoding(), c.expected);
      EXPECT_EQ(b.Encoding(), c.expected);
    }
  }
}

TEST(Encoding, FontsAndSystem) {
  // The remembered answer is process state: ask a fresh process for the first one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style runs the test program anew, so the child has no font encoding remembered
  // and an empty name gives ASCII.
  EXPECT_EXIT(exit(GetEncodingFromFont(string()) == 0x600 ? 0 : 1), testing::ExitedWithCode(0), "");
  EXPECT_EQ(GetEncodingFromFont(string("Geneva")), 0x201u);
  // The same empty name now repeats the answer for Geneva, so this line depends on the one before
  // it.
  EXPECT_EQ(GetEncodingFromFont(string()), 0x201u);
  EXPECT_EQ(GetSystemEncoding(), 0x201u);
  string s = Bytes("\xE9", 1, 0x08000100);
  EXPECT_EQ(ConvertToSystemEncoding(s).Storage(), s.Storage());
}

TEST(Encoding, Attributes) {
  // Starting at -1 exposes an output that is never written, since 0 is an expected result.
  int base = -1, variant = -1, format = -1;
  GetEncodingAttributes(kEncodingUTF8, base, variant, format);
  // UTF-8 has the same base as UTF-16 and differs in its format: 0x08000100 is 2 shifted left by
  // 26 bits, plus 0x100.
  EXPECT_EQ(base, 0x100);
  EXPECT_EQ(variant, 0);
  EXPECT_EQ(format, 2);
  GetEncodingAttributes(0x201, base, variant, format);
  EXPECT_EQ(base, 0x201);
  EXPECT_EQ(variant, 0);
  EXPECT_EQ(format, 0);
}

}  // namespace
