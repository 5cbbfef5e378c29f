// What the foundation says when the heap refuses: growth, insertion, copies and joins report it
// and leave what they had; every refusal reaches the hook in force, and while one is, a small
// block the heap refused comes from the reserve.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/IntMap.h"
#include "foundation/Refusal.h"
#include "foundation/SimpleVector.h"
#include "foundation/SmallBlock.h"
#include "foundation/TextEncodingUtil.h"
#include "foundation/string.h"
#include "foundation/stringmap.h"
#include "tests/support/RefusingHeap.h"

namespace {

int sHeard = 0;
void Hear() { ++sHeard; }

// Runs op with the next run requests refused and the counting hook in force; the hook before is
// back afterwards.
bool Refusing(long run, std::function<bool()> op) {
  RefusalHook before = SetRefusalHook(&Hear);
  bool result = RefusingDuring(1, run, op);
  EXPECT_EQ(SetRefusalHook(before), &Hear);
  return result;
}

SimpleVector<int> Full(unsigned long n) {
  SimpleVector<int> v;
  for (unsigned long i = 0; i < n; ++i) EXPECT_TRUE(v.push_back(int(i)));
  return v;
}

std::string Items(SimpleVector<int> const& v) {
  std::string s;
  for (unsigned long i = 0; i < v.size(); ++i) s += std::to_string(v[i]) + ",";
  return s;
}

struct Case {
  const char* what;
  std::function<bool()> refused;   // true when what it did was reported as not done, and kept
};

SimpleVector<int> sVector = Full(16);
SimpleVector<int> sSmall = Full(3);
const std::string kItems = Items(sVector);
const string kKey("k");
StringMap<int> sStringMap;

const Case kCases[] = {
    {"a push_back that must grow",
     [] { return !sVector.push_back(99) && Items(sVector) == kItems; }},
    {"a push_back of one of its own elements",
     [] { return !sVector.push_back(sVector[3]) && Items(sVector) == kItems; }},
    {"an insert that must grow",
     [] { return !sVector.insert(7, 0) && Items(sVector) == kItems; }},
    {"a resize",
     [] { return !sVector.resize(64) && Items(sVector) == kItems && sVector.capacity() == 16; }},
    {"a copy",
     [] {
       SimpleVector<int> copy(sVector);
       SimpleVector<int> again(copy);  // made once the heap gives again: refused like its source
       return copy.Refused() && copy.size() == 0 && again.Refused();
     }},
    {"a CopyFrom", [] { return !sSmall.CopyFrom(sVector) && sSmall.Refused() && sSmall.size() == 0; }},
    {"a sized construction", [] { return SimpleVector<int>(8).Refused(); }},
    {"a StringMap's first entry (its bins)",
     [] { return !sStringMap.AddEntry(kKey, 1) && !sStringMap.HasEntry(kKey); }},
};

TEST(Refusal, GrowthInsertionCopiesAndEntriesSayTheyWereRefused) {
  ASSERT_EQ(sVector.size(), sVector.capacity());  // full: the next element needs a larger array
  for (long run : {1L, 2L}) {
    for (Case const& c : kCases) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(run) + " in a row");
      sHeard = 0;
      EXPECT_TRUE(Refusing(run, c.refused));
      EXPECT_GE(sHeard, 1) << "the hook did not hear of it";
    }
  }
  // Given its array again, a refused vector is an ordinary one.
  SimpleVector<int> copy;
  Refusing(1, [&] { return !copy.CopyFrom(sVector); });
  ASSERT_TRUE(copy.Refused());
  EXPECT_TRUE(copy.resize(4));
  EXPECT_FALSE(copy.Refused());
}

// Without a hook no reserve stands in: a refused entry is no entry.
TEST(Refusal, MapEntriesSayTheyWereRefused) {
  IntMap<int> ints;
  StringMap<int> strings;
  ASSERT_TRUE(strings.AddEntry(string("first"), 0));  // the bins, made before
  gRequestsSeen = 0;
  gRefuseAt = 1;
  gRefuseRun = 2;
  gRefuseArmed = true;
  const bool intAdded = ints.AddEntry(5, 1);
  gRequestsSeen = 0;
  const bool stringAdded = strings.AddEntry(kKey, 1);
  gRefuseArmed = false;
  gRefuseRun = 1;
  int out = 0;
  EXPECT_FALSE(intAdded);
  EXPECT_FALSE(ints.GetEntry(5, out));
  EXPECT_FALSE(stringAdded);
  EXPECT_FALSE(strings.HasEntry(kKey));
  EXPECT_EQ(strings.EntryCount(), 1u);
}

TEST(Refusal, JoinsAndTextsSayTheyWereRefused) {
  string a("left"), b("right"), out("kept");
  // Long enough that the join needs a fresh block from the heap, not one of the pool's.
  std::string longText(20000, 'x');
  string big(longText.c_str());
  ASSERT_EQ(big.Length(), 20000);
  EXPECT_TRUE(Refusing(1, [&] { return !JoinText(big, b, out); }));
  EXPECT_TRUE(out == string("kept"));
  EXPECT_TRUE(Refusing(1, [&] { return !big.Append(a); }));
  EXPECT_EQ(big.Length(), 20000);
  EXPECT_TRUE(Refusing(1, [&] { return !TextFrom(longText.c_str(), out); }));
  EXPECT_TRUE(out == string("kept"));
  // Joins that need nothing new cannot be refused.
  EXPECT_TRUE(Refusing(1, [&] { return JoinText(a, string(), out) && out == a; }));
}

struct Record : SmallBlockObject {
  int words[5];
};

TEST(Refusal, ARefusedSmallBlockComesFromTheReserveOnlyWhileAHookListens) {
  Record* unheard = RefusingDuring(1, 1, [] { return new (std::nothrow) Record; });
  EXPECT_EQ(unheard, nullptr);

  Record* first = nullptr;
  Record* second = nullptr;
  sHeard = 0;
  Refusing(2, [&] {
    first = new (std::nothrow) Record;
    second = new (std::nothrow) Record;
    return true;
  });
  EXPECT_EQ(sHeard, 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  first->words[4] = 1;
  second->words[0] = 2;
  delete first;
  delete second;
  // All back: the reserve starts over at the same place.
  Record* again = nullptr;
  Refusing(1, [&] { return (again = new (std::nothrow) Record) != nullptr; });
  EXPECT_EQ(static_cast<void*>(again), static_cast<void*>(first));
  delete again;
}

// Blocks past the reserve's first chunks, and of a size no chunk would hold whole, each go back to
// the reserve, never onto the pool's lists: once all are back it starts over.
TEST(Refusal, TheReserveTakesBackEveryBlockItGave) {
  constexpr int kCount = 1000;   // 24-byte records: several of the reserve's chunks
  Record* records[kCount] = {};
  int given = 0;
  Refusing(kCount, [&] {
    while (given < kCount && (records[given] = new (std::nothrow) Record) != nullptr) given++;
    return true;
  });
  ASSERT_EQ(given, kCount);
  EXPECT_TRUE(Refusing(1, [] { return SmallBlockFromReserve(4000) == nullptr; }));
  for (Record* record : records) delete record;
  Record* again = nullptr;
  Refusing(1, [&] { return (again = new (std::nothrow) Record) != nullptr; });
  EXPECT_EQ(again, records[0]);
  delete again;
  // Any block the reserve gave to the pool's lists would come back from them now.
  for (int i = 0; i < 2 * kCount; i++) {
    Record* fresh = new Record;
    for (Record* record : records) ASSERT_NE(fresh, record);
    delete fresh;
  }
}

// A conversion the heap refuses leaves its text as it was, label and all: the two texts then have no
// encoding in common, never one that the unconverted bytes do not carry.
TEST(Refusal, ARefusedConversionGivesNoCommonEncoding) {
  // Long enough that the conversion's buffer is a heap request of its own.
  std::string text(100, 'a');
  text += "\xE9";
  string latin(text.c_str()), utf8("x");
  latin.SetEncoding(kEncodingISOLatin1);
  utf8.SetEncoding(kEncodingUTF8);
  for (long at = 1; at <= 8; at++) {
    string a = latin, b = utf8;
    unsigned long common = RefusingDuring(at, 1, [&] { return ConvertToSameEncoding(&a, &b); });
    if (common == kEncodingUnknown) continue;
    EXPECT_EQ(a.Encoding(), common) << "request " << at;
    EXPECT_EQ(b.Encoding(), common) << "request " << at;
  }
}

TEST(Refusal, HooksNestAndEachRestoresTheOneBefore) {
  RefusalHook outer = SetRefusalHook(&Hear);
  RefusalHook inner = SetRefusalHook(nullptr);
  EXPECT_EQ(inner, &Hear);
  EXPECT_EQ(SetRefusalHook(inner), nullptr);
  EXPECT_EQ(SetRefusalHook(outer), &Hear);
  sHeard = 0;
  NoteRefusal();
  EXPECT_EQ(sHeard, 0);
}

}  // namespace
