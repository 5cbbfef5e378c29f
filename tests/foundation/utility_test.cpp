#include "foundation/utility.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/VectorStuff.h"
#include "foundation/string.h"

namespace {

std::string Text(const string& s) { return std::string(s.CString(), s.Length()); }

TEST(Bytes, FillAndCopyIgnoreNonPositiveCounts) {
  char buf[8];
  memset(buf, 'x', sizeof buf);
  umemzero(buf, 0);
  umemzero(buf, -4);
  umemset(buf, 'y', -1);
  umemcpy(buf, "abc", 0);
  EXPECT_EQ(std::string(buf, 8), "xxxxxxxx");
  umemset(buf, 'y', 3);
  umemzero(buf + 5, 2);
  EXPECT_EQ(std::string(buf, 8), std::string("yyyxx\0\0x", 8));
}

TEST(Bytes, CopiesAndMovesOverlap) {
  char a[] = "abcdefgh";
  umemcpy(a + 2, a, 5);
  EXPECT_STREQ(a, "ababcdeh");
  char b[] = "abcdefgh";
  EXPECT_EQ(umemmove(b, b + 3, 5), b);
  EXPECT_STREQ(b, "defghfgh");
  std::vector<char> big(1000);
  for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<char>(i);
  umemmove(big.data() + 1, big.data(), 999);
  for (size_t i = 1; i < big.size(); i++) ASSERT_EQ(big[i], static_cast<char>(i - 1));
}

TEST(Bytes, FindPattern) {
  struct Case {
    const char* hay;
    const char* pattern;
    long expected;
  } cases[] = {
      {"aaab", "aab", 1}, {"abc", "abc", 0}, {"abc", "c", 2},  {"abc", "d", -1},
      {"ab", "abc", -1},  {"", "a", -1},     {"abcabc", "ca", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(umemcmp(c.hay, c.pattern, strlen(c.pattern), strlen(c.hay)), c.expected)
        << c.hay << " / " << c.pattern;
  }
}

// Every length and offset around the word steps, and the bytes that a word-wise test could take
// for a line feed: its neighbours, those with the high bit, a borrow from a zero byte next to it.
TEST(Bytes, CountLineFeedsCountsEachOneExactly) {
  const unsigned char kinds[] = {'\n', '\n' ^ 0x80, 0x0B, 0x09, 0x00, 0xFF, 0x8A, 0x01, 'a', '\r'};
  std::mt19937 random(7);
  for (int length = 0; length < 40; length++) {
    for (int trial = 0; trial < 200; trial++) {
      unsigned char bytes[48];
      long expected = 0;
      for (int i = 0; i < length; i++) {
        bytes[i] = kinds[random() % sizeof kinds];
        expected += bytes[i] == '\n';
      }
      const char* text = reinterpret_cast<const char*>(bytes);
      ASSERT_EQ(CountLineFeeds(text, length), expected) << "length " << length;
      if (length > 1) ASSERT_EQ(CountLineFeeds(text + 1, length - 1), expected - (bytes[0] == '\n'));
    }
  }
}

TEST(Bytes, CStringHelpers) {
  EXPECT_EQ(ustrlen(""), 0);
  EXPECT_EQ(ustrlen("abc"), 3);
  char buf[16] = "xxxxxxxxxxxxxxx";
  ustrcpy(buf, "hi");
  EXPECT_STREQ(buf, "hi");
  char* p = buf;
  char* end = ustrcat(&p, " there");
  EXPECT_STREQ(buf, "hi there");
  EXPECT_EQ(end, buf + 8);
  EXPECT_EQ(*end, 0);
  char* dup = OSstrdup("copy");
  EXPECT_STREQ(dup, "copy");
  OSfree(dup);
  unsigned char dst[8];
  memset(dst, 0xEE, sizeof dst);
  const unsigned char src[] = {3, 'a', 'b', 'c', 'z'};
  pstrcpy(dst, src);
  EXPECT_EQ(memcmp(dst, src, 4), 0);
  EXPECT_EQ(dst[4], 0xEE);
}

TEST(Bytes, Compare) {
  struct Case {
    const char* a;
    const char* b;
    int folded, exact;
  } cases[] = {
      {"abc", "ABD", -1, 1},     {"ab", "abc", -1, -1},  {"a", "A", 0, 1},
      {"abc", "abc", 0, 0},      {"", "", 0, 0},         {"", "a", -1, -1},
      {"\x8E", "\x83", 0, 1},    {"\xFF", "a", 1, 1},    {"[", "a", 1, -1},   // '[' is above 'A'
      {nullptr, "a", -1, -1},    {"a", nullptr, 1, 1},   {nullptr, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ustrcmpi(c.a, c.b), c.folded);
    EXPECT_EQ(ustrcmp(c.a, c.b), c.exact);
    if (c.a && c.b) {
      int la = static_cast<int>(strlen(c.a)), lb = static_cast<int>(strlen(c.b));
      EXPECT_EQ(ustrcmpi(c.a, la, c.b, lb), c.folded);
      EXPECT_EQ(ustrcmp(c.a, la, c.b, lb), c.exact);
    }
  }
  // The counted forms never look past the lengths.
  EXPECT_EQ(ustrcmpi("abX", 2, "ABY", 2), 0);
  EXPECT_EQ(ustrcmp("abX", 2, "abY", 3), -1);
  EXPECT_EQ(ustrcmp("a\0b", 3, "a\0a", 3), 1);
}

TEST(Bytes, WideHelpers) {
  char src[] = "Hi!";
  char out[8];
  memset(out, 0x55, sizeof out);
  char* dst = out;
  ANSICharToWideChar(src, &dst);
  EXPECT_EQ(std::string(out, 7), std::string("H\0i\0!\0\x55", 7));
}

// Zeros may fall on odd indexes; the count must stop at the first one.
TEST(Bytes, WideLengthStopsAtFirstZero) {
  wchar_t* odd = static_cast<wchar_t*>(malloc(6 * sizeof(wchar_t)));
  const wchar_t text[] = {L'a', L'b', L'c', 0, L'x', 0};
  memcpy(odd, text, sizeof text);
  EXPECT_EQ(uwstrlen(odd), 3);
  odd[2] = 0;
  EXPECT_EQ(uwstrlen(odd), 2);
  odd[0] = 0;
  EXPECT_EQ(uwstrlen(odd), 0);
  free(odd);
}

TEST(Numbers, ParseDecimal) {
  struct Case {
    const char* text;
    int limit;   // -1: no limit
    long expected;
  } cases[] = {
      {"  -42x", -1, -42}, {"+7", -1, 7},       {"123", 2, 12},     {"123", -1, 123},
      {"", -1, 0},         {"abc", -1, 0},      {"-", -1, 0},       {"\t5", -1, 0},   // only blanks skip
      {"  12", 3, 1},      {"- 5", -1, 0},      {"007", -1, 7},     {"2147483647", -1, 2147483647L},
      {"-2147483648", -1, -2147483647L - 1},
      {"99999999999", -1, 1215752191L},   // no overflow test: wraps modulo 2^32
  };
  for (const Case& c : cases) {
    long got = c.limit < 0 ? uatol(c.text) : uatol(c.text, c.limit);
    EXPECT_EQ(got, c.expected) << c.text;
  }
  EXPECT_DOUBLE_EQ(uatod("2.5e3"), 2500.0);
}

TEST(Numbers, Text) {
  struct Case {
    string got;
    const char* expected;
  } cases[] = {
      {ultoa(0), "0"},
      {ultoa(-42), "-42"},
      {ultoa(2147483647L), "2147483647"},
      {udtoa(-0.0, false), "0"},
      {udtoa(-0.0, true), "0.000000e+00"},
      {udtoa(1.5, true), "1.500000e+00"},
      {udtoa(0.1, false), "0.1"},
      {udtoa(1e20, false), "1e+20"},
      {udtoa(-2.25, false), "-2.25"},
      {ultohexa(255), "000000FF"},
      {ultohexa(0xDEADBEEF), "DEADBEEF"},
      {ultohexa(0), "00000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.got), c.expected);
    EXPECT_EQ(c.got.Encoding(), 0x600u);
  }
}

TEST(Numbers, FourCharCodes) {
  string s = FourCharCodeToString(0x44434241);
  EXPECT_EQ(Text(s), "ABCD");   // memory order on this little-endian machine
  EXPECT_EQ(s.Encoding(), 0u);
  EXPECT_EQ(StringToFourCharCode(string("ABCD")), 0x44434241u);
  EXPECT_EQ(StringToFourCharCode(string("abc")), 0x3F3F3F3Fu);
  EXPECT_EQ(StringToFourCharCode(string("abcde")), 0x3F3F3F3Fu);
  EXPECT_EQ(StringToFourCharCode(string()), 0x3F3F3F3Fu);
  // UTF-8 "éabc" is five bytes, four in Mac OS Roman.
  string u8;
  u8.ConstructFromBuffer("\xC3\xA9" "abc", 5);
  u8.SetEncoding(kEncodingUTF8);
  EXPECT_EQ(StringToFourCharCode(u8), 0x6362618Eu);
}

TEST(Numbers, ByteOrder) {
  string l = WriteLongAsBits(0x01020304);
  EXPECT_EQ(Text(l), "\x01\x02\x03\x04");
  EXPECT_EQ(l.Encoding(), 0x600u);
  EXPECT_EQ(ReadLongAsBits(reinterpret_cast<unsigned char*>(l.CString())), 0x01020304u);
  string s = WriteShortAsBits(0x1234);
  EXPECT_EQ(Text(s), "\x34\x12");
  for (unsigned v : {0u, 1u, 0x00FFu, 0xFF00u, 0x8001u, 0xFFFFu}) {
    string w = WriteShortAsBits(static_cast<unsigned short>(v));
    EXPECT_EQ(ReadShortAsBits(reinterpret_cast<unsigned char*>(w.CString())), v);
  }
  for (unsigned long v : {0ul, 0xFFFFFFFFul, 0x80000000ul, 0x00FF00FFul}) {
    string w = WriteLongAsBits(v);
    EXPECT_EQ(ReadLongAsBits(reinterpret_cast<unsigned char*>(w.CString())), v);
  }
}

TEST(Rects, InsideAndSmaller) {
  VQ::Rect outer{0, 0, 100, 200};   // top, left, bottom, right
  VQ::Rect inner{10, 20, 90, 180};
  VQ::Rect same = outer;
  VQ::Rect wide{10, -1, 20, 30};
  EXPECT_TRUE(InRect(inner, outer));
  EXPECT_TRUE(InRect(same, outer));
  EXPECT_FALSE(InRect(outer, inner));
  EXPECT_FALSE(InRect(wide, outer));
  EXPECT_TRUE(SmallerRect(inner, outer));
  EXPECT_FALSE(SmallerRect(same, outer));        // strictly
  VQ::Rect narrowTall{0, 0, 150, 10};
  EXPECT_FALSE(SmallerRect(narrowTall, outer));  // narrower but not lower
}

TEST(VectorStuff, LowBytes) {
  const unsigned char bytes[] = {'a', 0x7F, 0x80};
  EXPECT_TRUE(VectorStuff()->ContainsOnlyLowBytes(bytes, 0));
  EXPECT_TRUE(VectorStuff()->ContainsOnlyLowBytes(bytes, 2));
  EXPECT_FALSE(VectorStuff()->ContainsOnlyLowBytes(bytes, 3));
  EXPECT_EQ(VectorStuff(), VectorStuff());
}

TEST(Memory, CriticalSectionHooksRecordInitialisation) {
  deleteMemoryCriticalSection();
  EXPECT_FALSE(MemoryCriticalSectionInitialized());
  enterMemoryCriticalSection();
  leaveMemoryCriticalSection();
  EXPECT_TRUE(MemoryCriticalSectionInitialized());
}

// ---- Sorting -----------------------------------------------------------------------------------

std::vector<int> gItems;
int gCompares, gSwaps;

unsigned char LessThan(long i, long j) {
  gCompares++;
  return gItems[i] < gItems[j];
}
long gFirstSwap[2];
void SwapLong(long i, long j) {
  if (gSwaps == 0) gFirstSwap[0] = i, gFirstSwap[1] = j;
  gSwaps++;
  std::swap(gItems[i], gItems[j]);
}
int CompareInt(int i, int j) {
  gCompares++;
  return gItems[i] < gItems[j] ? -1 : (gItems[i] > gItems[j] ? 1 : 0);
}
void SwapInt(int i, int j) {
  gSwaps++;
  std::swap(gItems[i], gItems[j]);
}
int CompareDirected(int i, int j, sortDirection d) {
  int c = CompareInt(i, j);
  return d == kSortDescending ? -c : c;
}
void SwapDirected(int i, int j, sortDirection) { SwapInt(i, j); }

std::vector<int> Shuffled(int n, int distinct, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int> v(n);
  for (int& x : v) x = static_cast<int>(rng() % distinct);
  return v;
}

void Reset(const std::vector<int>& items) {
  gItems = items;
  gCompares = gSwaps = 0;
}

TEST(Sorting, SorterSortsEverySize) {
  for (int n : {2, 3, 5, 6, 7, 17, 100, 1000}) {
    for (int distinct : {1, 3, 1000000}) {
      std::vector<int> items = Shuffled(n, distinct, n * 31 + distinct);
      Reset(items);
      sorter(n, LessThan, SwapLong);
      std::sort(items.begin(), items.end());
      EXPECT_EQ(gItems, items) << n << " " << distinct;
    }
  }
  std::vector<int> sorted(500), reversed(500);
  for (int i = 0; i < 500; i++) sorted[i] = i, reversed[i] = 499 - i;
  Reset(reversed);
  sorter(500, LessThan, SwapLong);
  EXPECT_EQ(gItems, sorted);
}

TEST(Sorting, SmallRangesUseSelectionOnly) {
  for (int n : {0, 1}) {
    Reset(Shuffled(n, 10, 1));
    sorter(n, LessThan, SwapLong);
    EXPECT_EQ(gCompares + gSwaps, 0);
  }
  for (int n = 2; n <= 5; n++) {
    Reset(Shuffled(n, 100, n));
    sorter(n, LessThan, SwapLong);
    EXPECT_EQ(gSwaps, n - 1);                   // one swap per selection round, even in place
    EXPECT_EQ(gCompares, n * (n - 1) / 2);
    EXPECT_TRUE(std::is_sorted(gItems.begin(), gItems.end()));
  }
  Reset({1, 2, 3, 4, 5, 6});
  sorter(6, LessThan, SwapLong);
  // Six elements partition first: the middle element moves to the front as the pivot.
  EXPECT_EQ(gFirstSwap[0], 0);
  EXPECT_EQ(gFirstSwap[1], 2);
  EXPECT_EQ(gItems, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(Sorting, SubSorterSortsOnlyItsRange) {
  Reset({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
  sub_sorter(2, 7, LessThan, SwapLong);
  EXPECT_EQ(gItems, (std::vector<int>{9, 8, 2, 3, 4, 5, 6, 7, 1, 0}));
}

TEST(Sorting, PartitionPlacesThePivot) {
  for (int n : {1, 2, 3, 4, 8, 9, 50}) {
    for (unsigned seed = 0; seed < 20; seed++) {
      std::vector<int> items = Shuffled(n, 5 + seed, seed * 7 + n);
      // Tag each value with its index so the pivot can be followed.
      for (int i = 0; i < n; i++) items[i] = items[i] * 1000 + i;
      int pivot = items[(n - 1) / 2];
      Reset(items);
      int r = partition(0, n - 1, CompareInt, SwapInt);
      int at = static_cast<int>(std::find(gItems.begin(), gItems.end(), pivot) - gItems.begin());
      EXPECT_EQ(r, at == n - 1 ? at - 1 : at) << n << " " << seed;
      for (int i = 0; i < at; i++) EXPECT_LE(gItems[i], pivot);
      for (int i = at + 1; i < n; i++) EXPECT_GE(gItems[i], pivot);
      std::vector<int> a = gItems, b = items;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      EXPECT_EQ(a, b);
    }
  }
}

TEST(Sorting, OrderSorterBothDirections) {
  for (int n : {0, 1, 2, 3, 10, 101, 1000}) {
    for (int distinct : {2, 1000000}) {
      std::vector<int> items = Shuffled(n, distinct, n + distinct);
      Reset(items);
      orderSorter(0, n, CompareDirected, SwapDirected, kSortAscending);
      std::vector<int> up = items;
      std::sort(up.begin(), up.end());
      EXPECT_EQ(gItems, up) << n;
      Reset(items);
      orderSorter(0, n, CompareDirected, SwapDirected, kSortDescending);
      std::vector<int> down(up.rbegin(), up.rend());
      EXPECT_EQ(gItems, down) << n;
    }
  }
  Reset({3, 1, 2});
  orderSorter(0, 3, CompareDirected, SwapDirected, kSortNone);
  EXPECT_EQ(gItems, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(gCompares + gSwaps, 0);
  Reset({5, 4, 3, 2, 1});
  orderSorter(1, 4, CompareDirected, SwapDirected, kSortAscending);   // half-open range
  EXPECT_EQ(gItems, (std::vector<int>{5, 2, 3, 4, 1}));
}

}  // namespace
