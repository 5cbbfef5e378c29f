/*
 * These tests pin down how string behaves, from the bytes in memory to the order of two texts. A
 * string is one pointer to a reference-counted stringStorage, which holds length, encoding label
 * and buffer, so copies share text and label until one of them is written through MutableChar.
 * Labels decide how two texts meet: joins and comparisons convert to a common encoding where there
 * is one, and otherwise take the bytes as they stand. The label numbers are written out in hex in
 * many checks, so a changed constant fails here too. The last test holds upperMap, the case
 * folding table, to a table built on its own.
 */
#include "foundation/string.h"

#include <string.h>

#include <gtest/gtest.h>

#include "foundation/utility.h"

namespace {

// A string holding exactly these bytes with this label.
string Bytes(const char* p, int n, unsigned long encoding) {
  // The label must come second: ConstructFromBuffer leaves new text marked 0xFFFF. With n of 0 the
  // result has no storage, so the label asked for is not kept and the string reads as 0x600.
  string s;
  s.ConstructFromBuffer(p, n);
  s.SetEncoding(encoding);
  return s;
}

// Taking the length from the string rather than from the first NUL keeps zero bytes inside the
// text, so a comparison sees every byte.
std::string Text(const string& s) { return std::string(s.CString(), s.Length()); }

// Reads the storage as 32-bit words to fix the order and width of its fields. The buffer pointer
// is expected to fill exactly one word, so the indexes hold only where pointers are four bytes
// wide.
TEST(StringLayout, StorageWordsInOrder) {
  string s("hello");
  stringStorage* st = s.Storage();
  ASSERT_NE(st, nullptr);
  const uint32_t* words = reinterpret_cast<const uint32_t*>(st);
  EXPECT_EQ(words[0], 1u);                                        // reference count
  EXPECT_EQ(words[1], reinterpret_cast<uintptr_t>(st->buffer));  // buffer
  // The two extra bytes are the length byte in front and the NUL behind: 1 + 5 + 1 = 7.
  EXPECT_EQ(words[2], 7u);                                        // buffer size = length + 2
  EXPECT_EQ(words[3], 5u);                                        // length
  EXPECT_EQ(words[4], 0x600u);                                    // encoding
  // The buffer serves both as a Pascal string, from its first byte, and as a C string, from its
  // second. For "hello" the text takes bytes 1 to 5 and the NUL is byte 6.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(st->buffer);
  EXPECT_EQ(b[0], 5);
  EXPECT_EQ(memcmp(b + 1, "hello", 5), 0);
  EXPECT_EQ(b[6], 0);
}

// Copies the leading bytes of the object itself, which shows that the pointer is its first member
// and that an empty string is a plain null pointer.
TEST(StringLayout, StringIsTheStoragePointer) {
  string s("abc");
  stringStorage* raw;
  memcpy(&raw, &s, sizeof raw);
  EXPECT_EQ(raw, s.Storage());
  string e;
  memcpy(&raw, &e, sizeof raw);
  EXPECT_EQ(raw, nullptr);
}

// Null, "", a zero length and a negative size all end as the same thing: no storage at all. Code
// that calls Storage() must therefore expect null for empty text, while the accessors still return
// something readable.
TEST(StringConstruct, EmptyForms) {
  string fromNull(static_cast<const char*>(nullptr));
  string fromEmpty("");
  string def;
  string built;
  built.ConstructFromBuffer("abc", 0);
  string allocated;
  allocated.AllocateBuffer(-3);
  for (const string* s : {&fromNull, &fromEmpty, &def, &built, &allocated}) {
    EXPECT_EQ(s->Storage(), nullptr);
    EXPECT_EQ(s->Length(), 0);
    EXPECT_STREQ(s->CString(), "");
    EXPECT_EQ(s->PString()[0], 0);
    EXPECT_EQ(s->Encoding(), 0x600u);
    EXPECT_EQ((*s)[0], 0);
    // The wide conversion also has to point at a readable zero, though there is no buffer behind
    // it.
    EXPECT_EQ(static_cast<wchar_t*>(*s)[0], 0);
  }
}

// The length byte can't count past 255, so it stays there while the length field carries the real
// 300. Readers of PString() see a shortened length for long text; the buffer still holds all of
// it, 300 + 2 = 302 bytes.
TEST(StringConstruct, LengthByteStopsAt255) {
  char text[300];
  memset(text, 'x', sizeof text);
  string s;
  s.ConstructFromBuffer(text, 300);
  EXPECT_EQ(s.Length(), 300);
  EXPECT_EQ(s.PString()[0], 255);
  EXPECT_EQ(s.Storage()->bufferSize, 302);
  EXPECT_EQ(s.CString()[300], 0);
  EXPECT_EQ(s.Encoding(), 0xFFFFu);   // the caller labels built text
}

// Follows one storage's count through every way of holding it. A single char gets the label 0x600
// even when, as with E9, its byte is above 7F.
TEST(StringConstruct, CharAndCopy) {
  string c('\xE9');
  EXPECT_EQ(c.Length(), 1);
  EXPECT_EQ(c.Encoding(), 0x600u);
  string d = c;
  EXPECT_EQ(d.Storage(), c.Storage());
  EXPECT_EQ(c.Storage()->refCount, 2u);
  string e(c.Storage());
  EXPECT_EQ(c.Storage()->refCount, 3u);
  // The extracted pointer carries a reference of its own, which takes the count from 3 to 4.
  // Someone has to give it back, or the storage never goes away.
  stringStorage* x = c.ExtractStringStorage();
  EXPECT_EQ(x->refCount, 4u);
  string f;
  // Adopting takes over the extracted reference without adding one, so the count stays at 4 and
  // the destructor of f releases it.
  f.AdoptReference(x);
  EXPECT_EQ(x->refCount, 4u);
}

// Only the ends of the new buffer are promised. For 4 characters the text is buffer[1] to
// buffer[4], of which the last is zeroed, and buffer[5] is the NUL; nothing is checked about the
// bytes between, which the caller is to fill.
TEST(StringConstruct, AllocateBufferZeroesLastByteAndNul) {
  string s;
  s.AllocateBuffer(4);
  ASSERT_NE(s.Storage(), nullptr);
  EXPECT_EQ(s.Length(), 4);
  EXPECT_EQ(s.Storage()->bufferSize, 6);
  EXPECT_EQ(s.PString()[0], 4);
  EXPECT_EQ(s.Storage()->buffer[4], 0);
  EXPECT_EQ(s.Storage()->buffer[5], 0);
  EXPECT_EQ(s.Encoding(), 0xFFFFu);
}

// Each wide character becomes one 16-bit unit, low byte first, and lengths count bytes: 3
// characters give 6. The third, 1F600, keeps its low 16 bits, F600, and is stored as 00 F6 with no
// surrogate pair.
TEST(StringConstruct, WideText) {
  const wchar_t w[] = {L'A', 0x20AC, 0x1F600};
  string s;
  s.ConstructFromWString(w, 3);
  EXPECT_EQ(s.Length(), 6);
  // One length byte, six bytes of text and a two-byte terminator, so that the text also ends
  // properly when read as wide characters.
  EXPECT_EQ(s.Storage()->bufferSize, 9);   // 2n + 3
  EXPECT_EQ(s.Encoding(), 0x100u);
  const unsigned char expected[] = {6, 'A', 0, 0xAC, 0x20, 0x00, 0xF6, 0, 0};
  EXPECT_EQ(memcmp(s.PString(), expected, sizeof expected), 0);
  EXPECT_EQ(reinterpret_cast<char*>(s.WString()), s.CString());
  // Plain ASCII text has no wide form to point at: WString() gives an empty wide text instead of
  // reading its bytes as 16-bit units.
  string ascii("x");
  EXPECT_EQ(ascii.WString()[0], 0);
}

// Building from the string's own bytes or storage must copy before letting go of them.
TEST(StringConstruct, FromOwnBytesAndStorage) {
  // The source lies inside the buffer that is being replaced, and s is its only holder. Releasing
  // first would leave the copy reading freed memory; offset 2 and length 5 pick "cdefg" out of
  // "abcdefgh".
  string s("abcdefgh");
  s.ConstructFromBuffer(s.CString() + 2, 5);
  EXPECT_EQ(Text(s), "cdefg");
  s.ConstructFromBuffer(s.Storage());
  EXPECT_EQ(Text(s), "cdefg");
}

// Assignment takes a reference to the right side's storage and lets go of the old one, so no text
// is copied and the count goes to 2.
TEST(StringAssign, SharesAndReleases) {
  string a("one");
  string b("two");
  stringStorage* sa = a.Storage();
  b = a;
  EXPECT_EQ(b.Storage(), sa);
  EXPECT_EQ(sa->refCount, 2u);
  // Going through the alias makes this a self-assignment. The count must come out as it went in,
  // at 2; a release without a matching reference would free text that b still uses.
  string& alias = a;
  a = alias;
  EXPECT_EQ(sa->refCount, 2u);
}

// Asking for a writable character is what separates sharers. The copy is made before the pointer
// is returned and takes the label along, so a write through b can't reach a.
TEST(StringAccess, MutableCharUnsharesKeepingEncoding) {
  string a = Bytes("abc", 3, 0x201);
  string b = a;
  *b.MutableChar(0) = 'X';
  EXPECT_EQ(Text(a), "abc");
  EXPECT_EQ(Text(b), "Xbc");
  EXPECT_NE(a.Storage(), b.Storage());
  EXPECT_EQ(b.Encoding(), 0x201u);
  stringStorage* own = b.Storage();
  *b.MutableChar(1) = 'Y';   // sole holder: in place
  EXPECT_EQ(b.Storage(), own);
  EXPECT_EQ(Text(b), "XYc");
  // An empty string has no character to change, yet the pointer it returns must accept a write.
  // The write does not make the string longer.
  string e;
  *e.MutableChar(0) = 'z';
  EXPECT_EQ(e.Length(), 0);
}

// The label belongs to the storage and not to the string object, so relabelling one holder
// relabels all of them. Code that wants a private label needs its own storage first.
TEST(StringAccess, SetEncodingIsSeenBySharers) {
  string a("abc");
  string b = a;
  a.SetEncoding(0x201);
  EXPECT_EQ(b.Encoding(), 0x201u);
  // With no storage there is nowhere to keep a label: the call has no effect and the string goes
  // on reading as 0x600.
  string e;
  e.SetEncoding(0x201);
  EXPECT_EQ(e.Encoding(), 0x600u);
}

// Label and bytes both count. The same two bytes "ab" fail under 0x100, where they are a single
// 16-bit unit, and under 0x1FF, but pass under 0x200.
TEST(StringAccess, ContainsOnlyASCII) {
  EXPECT_TRUE(string().ContainsOnlyASCII());
  EXPECT_TRUE(string("plain").ContainsOnlyASCII());
  EXPECT_FALSE(Bytes("a\x80", 2, 0x201).ContainsOnlyASCII());
  EXPECT_FALSE(Bytes("ab", 2, 0x100).ContainsOnlyASCII());
  EXPECT_FALSE(Bytes("ab", 2, 0x1FF).ContainsOnlyASCII());
  EXPECT_TRUE(Bytes("ab", 2, 0x200).ContainsOnlyASCII());
}

TEST(StringAccess, UTFCopiesShareStorage) {
  // Whatever the method names suggest, the result here is the same storage with its old label and
  // the single byte E9. A caller must look at Encoding() before treating the bytes as UTF-8 or
  // UTF-16.
  string latin = Bytes("\xE9", 1, 0x201);
  string u8 = latin.GetUTF8String();
  EXPECT_EQ(u8.Storage(), latin.Storage());
  EXPECT_EQ(u8.Encoding(), 0x201u);
  EXPECT_EQ(latin.GetUTF16String().Storage(), latin.Storage());
}

// ---- Concatenation ----------------------------------------------------------------------------

TEST(StringConcat, SameEncodingJoinsBytes) {
  string r = string("ab") + string("cd");
  EXPECT_EQ(Text(r), "abcd");
  EXPECT_EQ(r.Encoding(), 0x600u);
  // Joining with an empty string hands back the other side's storage, whichever side is empty, so
  // the result shares text and label with it.
  string a("x");
  EXPECT_EQ((a + string()).Storage(), a.Storage());
  EXPECT_EQ((string() + a).Storage(), a.Storage());
}

// Checks the storage that a join builds directly against the layout other constructors give.
// Unlike operator+, it makes new storage even when one side is empty, as long as the other is not.
TEST(StringConcat, JoinedStorageIsLaidOutAsAnyOther) {
  std::string const longText(300, 'x');   // past the length byte's 255 and the in-line copy
  struct Case {
    std::string a, b;
  } const cases[] = {{"ab", "c"}, {"", "xyz"}, {"abc", ""}, {longText, "yz"}, {"q", longText}};
  for (const Case& c : cases) {
    stringStorage* s = NewJoinedStorage(c.a.data(), long(c.a.size()), c.b.data(), long(c.b.size()),
                                        kEncodingUTF8);
    ASSERT_NE(s, nullptr);
    long const n = long(c.a.size() + c.b.size());
    // The storage arrives with one reference that belongs to the caller, which is why each round
    // ends with RemoveReference.
    EXPECT_EQ(s->refCount, 1u);
    EXPECT_EQ(s->length, n);
    EXPECT_EQ(s->bufferSize, n + 2);
    EXPECT_EQ(s->encoding, kEncodingUTF8);
    // For 300 + 2 characters the length byte shows 255, while length says 302 and bufferSize 304.
    EXPECT_EQ(static_cast<unsigned char>(s->buffer[0]), n > 255 ? 255 : n);
    EXPECT_EQ(std::string(s->CString(), n), c.a + c.b);
    EXPECT_EQ(s->buffer[n + 1], 0);
    s->RemoveReference();
  }
  // Two empty sides give null, the same form that every empty string has. A caller can't take null
  // alone as a sign that memory ran out.
  EXPECT_EQ(NewJoinedStorage("", 0, "", 0, kEncodingUTF8), nullptr);
}

TEST(StringConcat, AsciiJoinsLatin1WithoutConverting) {
  // ASCII bytes mean the same in Latin-1, so nothing is converted and the result takes the wider
  // label, 0x201.
  string r = string("ab") + Bytes("\xE9", 1, 0x201);
  EXPECT_EQ(Text(r), "ab\xE9");
  EXPECT_EQ(r.Encoding(), 0x201u);
}

TEST(StringConcat, Latin1AndMacRomanMeetInUTF8) {
  // Neither label covers the other, so both sides are converted before joining: E9 and 8E each
  // become C3 A9. The result is four bytes long, not two.
  string r = Bytes("\xE9", 1, 0x201) + Bytes("\x8E", 1, 0);   // é and é
  EXPECT_EQ(Text(r), "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(r.Encoding(), 0x08000100u);
}

TEST(StringConcat, UnknownLabelJoinsBytesAsTheyStand) {
  // Text under 0xFFFF can't be converted, because nothing says what its bytes mean. The join keeps
  // both sides' bytes, and the doubt spreads to the whole result.
  string r = Bytes("\xE9", 1, 0xFFFF) + Bytes("\x8E", 1, 0);
  EXPECT_EQ(Text(r), "\xE9\x8E");
  EXPECT_EQ(r.Encoding(), 0xFFFFu);
}

TEST(StringConcat, WithChar) {
  // The label survives only where the added byte surely fits it. An ASCII character fits Latin-1
  // and UTF-8; a single byte can't extend 16-bit text, and a byte above 7F has no meaning in
  // ASCII, so both of those results become 0xFFFF.
  struct Case {
    string s;
    char c;
    const char* text;
    unsigned long encoding;
  } cases[] = {
      {string(), 'x', "x", 0x600},
      {string(), '\xE9', "\xE9", 0xFFFF},
      {Bytes("a", 1, 0x201), 'b', "ab", 0x201},
      {Bytes("a", 1, 0x08000100), 'b', "ab", 0x08000100},
      {Bytes("a\0", 2, 0x100), 'b', "a\0b", 0xFFFF},
      {string("a"), '\x80', "a\x80", 0xFFFF},
  };
  for (const Case& c : cases) {
    string r = c.s + c.c;
    EXPECT_EQ(r.Length(), c.s.Length() + 1);
    // Compared by count because one row has a zero byte inside its text. The added character is
    // left to the next check, which reads it at index Length() of the old string.
    EXPECT_EQ(memcmp(r.CString(), c.text, c.s.Length()), 0);
    EXPECT_EQ(r[static_cast<int>(c.s.Length())], c.c);
    EXPECT_EQ(r.Encoding(), c.encoding);
  }
}

// Appending to an empty string takes over the label of what is added; appending to a filled one
// keeps its own label where the new text fits it. Null and "" change nothing.
TEST(StringConcat, AppendForms) {
  string s;
  s += "xy";
  EXPECT_EQ(Text(s), "xy");
  EXPECT_EQ(s.Encoding(), 0x600u);
  s.SetEncoding(0x201);
  s += "z";
  EXPECT_EQ(Text(s), "xyz");
  EXPECT_EQ(s.Encoding(), 0x201u);
  s += "";
  s += static_cast<const char*>(nullptr);
  EXPECT_EQ(Text(s), "xyz");

  string t;
  t += Bytes("\xE9", 1, 0x201);
  EXPECT_EQ(t.Encoding(), 0x201u);
  // Source and target are one string, so its bytes must be read before the old storage is released
  // or replaced.
  t += t;   // its own text
  EXPECT_EQ(Text(t), "\xE9\xE9");
  // The text already there is converted as well: E9 E9 becomes C3 A9 C3 A9, and the added 8E
  // becomes a third C3 A9.
  t += Bytes("\x8E", 1, 0);
  EXPECT_EQ(Text(t), "\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_EQ(t.Encoding(), 0x08000100u);
  // This second holder keeps the old storage alive, so its address can't be reused and the
  // comparison below really shows that nothing was rebuilt.
  string before = t;
  t += string();
  EXPECT_EQ(t.Storage(), before.Storage());
}

// ---- Substrings -------------------------------------------------------------------------------

TEST(StringSubstrings, Table) {
  string abc = Bytes("abc", 3, 0x201);
  string abcdef("abcdef");
  // Counts and positions outside the text are clipped, never an error. For mid a negative start
  // uses up part of the count: -2 with 3 covers positions -2 to 0, and only position 0 exists,
  // giving "a"; -6 with 6 ends before the text begins and gives nothing.
  struct Case {
    string got;
    const char* text;
  } cases[] = {
      {left(abc, -1), ""},       {left(abc, 0), ""},        {left(abc, 2), "ab"},
      {left(abc, 10), "abc"},    {right(abc, 2), "bc"},     {right(abc, 0), ""},
      {right(abc, 3), "abc"},    {mid(abc, 5), ""},         {mid(abc, -4), "abc"},
      {mid(abc, 1), "bc"},       {mid(abc, 3), ""},         {mid(abcdef, -2, 3), "a"},
      {mid(abcdef, 2, 2), "cd"}, {mid(abcdef, 4, 10), "ef"}, {mid(abcdef, 0, 0), ""},
      {mid(abcdef, 6, 1), ""},   {mid(abcdef, -6, 6), ""},  {mid(abcdef, 0, 6), "abcdef"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.got), c.text);
  // A result that is the whole text shares the source's storage instead of copying it. Writing to
  // it later is still separate, since MutableChar unshares.
  EXPECT_EQ(left(abc, 10).Storage(), abc.Storage());
  EXPECT_EQ(right(abc, 5).Storage(), abc.Storage());
  EXPECT_EQ(mid(abc, 0).Storage(), abc.Storage());
  EXPECT_EQ(mid(abcdef, 0, 6).Storage(), abcdef.Storage());
  // A real piece gets new storage, and the source's label has to be carried over to it.
  EXPECT_EQ(left(abc, 2).Encoding(), 0x201u);
  EXPECT_EQ(mid(abc, 1, 1).Encoding(), 0x201u);
  EXPECT_EQ(right(abc, 1).Encoding(), 0x201u);
}

TEST(StringSubstrings, Trim) {
  EXPECT_EQ(Text(trim(string("\t a b \t"))), "a b");
  EXPECT_EQ(Text(ltrim(string("  x "))), "x ");
  EXPECT_EQ(Text(rtrim(string("  x \t"))), "  x");
  // Text made only of blanks and tabs trims down to the empty string; the scan from the right must
  // stop where the one from the left ended.
  EXPECT_EQ(trim(string(" \t ")).Length(), 0);
  string plain("ab");
  EXPECT_EQ(trim(plain).Storage(), plain.Storage());
  EXPECT_EQ(Text(trim(string("\na\n"))), "\na\n");   // only blanks and tabs
}

// ---- Comparison -------------------------------------------------------------------------------

TEST(StringCompare, Table) {
  // Results are exactly -1, 0 or 1. Compare folds case before ordering and CompareWithCase does
  // not: "a" against "B" is 41 against 42 when folded, so -1, but 61 against 42 as it stands, so
  // 1.
  struct Case {
    string a, b;
    int compare, withCase;
  } cases[] = {
      {string("abc"), string("ABC"), 0, 1},
      {string("abc"), string("abcd"), -1, -1},
      {string("abd"), string("ABC"), 1, 1},
      {string("a"), string("B"), -1, 1},
      {string(), string(), 0, 0},
      {string(), string("a"), -1, -1},
      {Bytes("\x8E", 1, 0), Bytes("\x83", 1, 0), 0, 1},   // é and É in Mac OS Roman
      {Bytes("\xF5", 1, 0), string("i"), 0, 1},           // dotless i folds to I
      {Bytes("\xFF", 1, 0x600), string("a"), 1, 1},       // bytes compare unsigned
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.Compare(c.b), c.compare) << Text(c.a) << " vs " << Text(c.b);
    EXPECT_EQ(c.a.CompareWithCase(c.b), c.withCase) << Text(c.a) << " vs " << Text(c.b);
    // Swapping the sides must flip the sign and nothing else, which catches a length or a
    // conversion handled on one side only.
    EXPECT_EQ(c.b.Compare(c.a), -c.compare);
    // The equality operators follow Compare, not CompareWithCase, so texts that differ only in
    // case are equal.
    EXPECT_EQ(c.a == c.b, c.compare == 0) << Text(c.a) << " vs " << Text(c.b);
    EXPECT_EQ(c.a != c.b, c.compare != 0) << Text(c.a) << " vs " << Text(c.b);
  }
}

TEST(StringCompare, Operators) {
  // The ordering operators ignore case too. By plain bytes "apple" would come after "Banana",
  // since 61 is above 42; folded, A comes before B.
  string a("apple"), b("Banana");
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(a <= b);
  EXPECT_TRUE(b > a);
  EXPECT_TRUE(b >= a);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a == string("APPLE"));
  EXPECT_TRUE(a == "APPLE");
  EXPECT_TRUE("APPLE" == a);
  EXPECT_TRUE(a != "APPLES");
  EXPECT_TRUE(string() == "");
  EXPECT_EQ(a.CompareWithCase("apple"), 0);
  EXPECT_EQ(a.CompareWithCase("Apple"), 1);
}

TEST(StringCompare, SharedStorageIsEqualWithoutLookingAtText) {
  string a("abc");
  string b = a;
  a.Storage()->length = 2;   // different texts would read as unequal
  EXPECT_EQ(a.Compare(b), 0);
  EXPECT_EQ(a.CompareWithCase(b), 0);
  a.Storage()->length = 3;
}

TEST(StringCompare, EncodingsMeetBeforeComparing) {
  EXPECT_EQ(Bytes("\xE9", 1, 0x201).Compare(Bytes("\x8E", 1, 0)), 0);   // é in both
  // Taking case into account doesn't switch conversion off: E9 becomes C3 A9 before the bytes are
  // compared, so lengths of 1 and 2 still meet.
  EXPECT_EQ(Bytes("\xE9", 1, 0x201).CompareWithCase(Bytes("\xC3\xA9", 2, 0x08000100)), 0);
  // An unknown label is compared byte for byte.
  EXPECT_NE(Bytes("\xE9", 1, 0xFFFF).Compare(Bytes("\x8E", 1, 0)), 0);
  // The labels are not part of the comparison: equal bytes are equal although one side is unknown
  // and the other Latin-1.
  EXPECT_EQ(Bytes("\x8E", 1, 0xFFFF).Compare(Bytes("\x8E", 1, 0x201)), 0);
  // Equality converts first too: texts of two byte lengths can be equal.
  EXPECT_TRUE(Bytes("\xE9", 1, 0x201) == Bytes("\xC3\xA9", 2, 0x08000100));
  EXPECT_FALSE(Bytes("\xE9", 1, 0x201) != Bytes("\xC3\xA9", 2, 0x08000100));
  EXPECT_FALSE(Bytes("\xE9", 1, 0xFFFF) == Bytes("\xC3\xA9", 2, 0x08000100));
}

// Script comparison: UTF-8 folds only ASCII letters; other text folds through upperMap. Each row
// is checked both ways round, since the fast roads (one encoding, bytes as they are) are taken
// for either side.
TEST(StringCompare, ScriptText) {
  constexpr unsigned long U8 = kEncodingUTF8, ASCII = kEncodingASCII, Roman = kEncodingMacRoman,
                          Latin1 = kEncodingISOLatin1, Unknown = kEncodingUnknown;
  // The row for Ê and À guards the rule on folding. Their second UTF-8 bytes are 8A and 80, and
  // upperMap turns 8A into 80, so folding UTF-8 bytes through that map would make two different
  // letters equal. An unknown label is also treated differently from Compare: beside UTF-8 it is
  // converted as Latin-1, and 83 against A9 in the second byte gives -1.
  struct Case {
    const char* what;
    string a, b;
    int sign;
  } const cases[] = {
      {"ASCII case", Bytes("abc", 3, U8), Bytes("ABC", 3, U8), 0},
      {"case of the last byte", Bytes("abcX", 4, U8), Bytes("ABCx", 4, U8), 0},
      {"last byte differs", Bytes("abc", 3, U8), Bytes("abd", 3, U8), -1},
      {"a prefix sorts first", Bytes("abc", 3, U8), Bytes("abcd", 4, U8), -1},
      {"first difference before the length", Bytes("b", 1, U8), Bytes("ab", 2, U8), 1},
      {"folded before ordering", Bytes("[", 1, U8), Bytes("a", 1, U8), 1},   // 5B above 41
      {"capital against lower", Bytes("b", 1, U8), Bytes("A", 1, U8), 1},
      {"UTF-8 é and É differ", Bytes("\xC3\xA9", 2, U8), Bytes("\xC3\x89", 2, U8), 1},
      {"UTF-8 Ê and À differ", Bytes("\xC3\x8A", 2, U8), Bytes("\xC3\x80", 2, U8), 1},
      {"UTF-8 letter after ASCII case", Bytes("z\xC3\xA9", 3, U8), Bytes("Z\xC3\xA9", 3, U8), 0},
      {"bytes unsigned", Bytes("\xFF", 1, U8), Bytes("a", 1, U8), 1},
      {"long texts, case in every word", Bytes("abcdefghij", 10, U8), Bytes("ABCDefghIJ", 10, U8), 0},
      {"long texts, a difference after equal words", Bytes("abcdefgX", 8, U8),
       Bytes("abcdefgY", 8, U8), -1},
      {"long texts, case then a difference", Bytes("abcdEfgh1", 9, U8), Bytes("ABCDeFGH2", 9, U8), -1},
      {"long texts, one a prefix", Bytes("abcdefgh", 8, U8), Bytes("ABCDEFGHI", 9, U8), -1},
      {"nil and nil", string(), string(), 0},
      {"nil first", string(), Bytes("a", 1, U8), -1},
      {"nil and ASCII text", string(), string("a"), -1},
      {"ASCII label beside UTF-8", string("ABC"), Bytes("abc", 3, U8), 0},
      {"ASCII label folded before ordering", string("["), Bytes("a", 1, U8), 1},
      {"Mac OS Roman é converted to UTF-8 é", Bytes("\x8E", 1, Roman), Bytes("\xC3\xA9", 2, U8), 0},
      {"Mac OS Roman é against UTF-8 É", Bytes("\x8E", 1, Roman), Bytes("\xC3\x89", 2, U8), 1},
      // Unknown text converts as the system's Latin-1: C3 A9 becomes C3 83 C2 A9.
      {"unknown label read as Latin-1", Bytes("\xC3\xA9", 2, Unknown), Bytes("\xC3\xA9", 2, U8), -1},
      {"unknown label, ASCII bytes", Bytes("ABC", 3, Unknown), Bytes("abc", 3, U8), 0},
      {"Mac OS Roman é and É fold", Bytes("\x8E", 1, Roman), Bytes("\x83", 1, Roman), 0},
      {"Mac OS Roman á and Á fold", Bytes("\x87", 1, Roman), Bytes("\xE7", 1, Roman), 0},
      {"dotless i folds to I", Bytes("\xF5", 1, Roman), Bytes("i", 1, Roman), 0},
      {"dotless i sorts as I", Bytes("\xF5", 1, Roman), Bytes("j", 1, Roman), -1},
      {"Latin-1 é and Mac OS Roman é meet", Bytes("\xE9", 1, Latin1), Bytes("\x8E", 1, Roman), 0},
      {"ASCII case without UTF-8", string("Hello"), string("hELLO"), 0},
      {"long ASCII texts without UTF-8", string("Hello, World!"), string("hello, world!"), 0},
      {"long Mac OS Roman texts", Bytes("abcd\x8E\x87fgh", 9, Roman), Bytes("ABCD\x83\xE7FGi", 9, Roman), -1},
      {"ASCII folded before ordering without UTF-8", string("["), string("a"), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareScriptText(c.a, c.b), c.sign) << c.what;
    EXPECT_EQ(CompareScriptText(c.b, c.a), -c.sign) << c.what << ", reversed";
  }
}

// ---- Characters -------------------------------------------------------------------------------

TEST(StringUnicodeChar, Encodings) {
  // The label asked for decides the bytes: 20AC takes three in UTF-8, E2 82 AC.
  string u8 = UnicodeChar(0x20AC, kEncodingUTF8);
  EXPECT_EQ(Text(u8), "\xE2\x82\xAC");
  EXPECT_EQ(u8.Encoding(), 0x08000100u);

  // One 16-bit unit, low byte first, so 1E9E is stored as 9E 1E. The length and the length byte
  // both say 2, and a two-byte terminator follows.
  string u16 = UnicodeChar(0x1E9E, kEncodingUTF16);
  EXPECT_EQ(u16.Length(), 2);
  EXPECT_EQ(u16.Encoding(), 0x100u);
  const unsigned char expected[] = {2, 0x9E, 0x1E, 0, 0};
  EXPECT_EQ(memcmp(u16.PString(), expected, sizeof expected), 0);

  string latin = UnicodeChar(0xE9, kEncodingISOLatin1);
  EXPECT_EQ(Text(latin), "\xE9");
  EXPECT_EQ(latin.Encoding(), 0x201u);
  string ascii = UnicodeChar('A', kEncodingASCII);
  EXPECT_EQ(Text(ascii), "A");
  EXPECT_EQ(ascii.Encoding(), 0x600u);
}

}  // namespace

namespace {

TEST(UpperMap, CapitalsOfMacRoman) {
  // Lower-case bytes above 7F and their capitals follow no fixed distance, so each pair is listed.
  // The last one folds dotless i, F5, to the ASCII letter I, 49, which is why it compares equal to
  // a plain i.
  struct Pair {
    unsigned char from, to;
  } folds[] = {
      {0x87, 0xE7}, {0x88, 0xCB}, {0x89, 0xE5}, {0x8A, 0x80}, {0x8B, 0xCC}, {0x8C, 0x81},
      {0x8D, 0x82}, {0x8E, 0x83}, {0x8F, 0xE9}, {0x90, 0xE6}, {0x91, 0xE8}, {0x92, 0xEA},
      {0x93, 0xED}, {0x94, 0xEB}, {0x95, 0xEC}, {0x96, 0x84}, {0x97, 0xEE}, {0x98, 0xF1},
      {0x99, 0xEF}, {0x9A, 0x85}, {0x9B, 0xCD}, {0x9C, 0xF2}, {0x9D, 0xF4}, {0x9E, 0xF3},
      {0x9F, 0x86}, {0xBE, 0xAE}, {0xBF, 0xAF}, {0xCF, 0xCE}, {0xD8, 0xD9}, {0xF5, 0x49},
  };
  unsigned char expected[256];
  // The order matters: every byte first stands for itself, then the ASCII letters and the listed
  // pairs overwrite their own places. A byte in neither group must therefore map to itself, which
  // also catches unwanted folds.
  for (int b = 0; b < 256; b++) expected[b] = static_cast<unsigned char>(b);
  for (int b = 'a'; b <= 'z'; b++) expected[b] = static_cast<unsigned char>(b - 0x20);
  for (const Pair& p : folds) expected[p.from] = p.to;
  // Counting in int lets the loop end after 255; an unsigned char would wrap to 0 and never reach
  // 256. The table and utoupper are checked together because they have to agree on every byte.
  for (int b = 0; b < 256; b++) {
    EXPECT_EQ(upperMap[b], expected[b]) << std::hex << b;
    EXPECT_EQ(utoupper(static_cast<unsigned char>(b)), expected[b]);
  }
}

}  // namespace
