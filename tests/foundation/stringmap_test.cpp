/*
 * These tests cover the string-keyed maps: lookup through hash bins, a separate insertion order
 * that iterators follow, and the plain functions that wrap a map of unsigned long. StringMap folds
 * case in both hash and equality, while StringMapCase takes keys exactly, label included.
 * Iterators stay tied to their map: removing an entry moves those standing on it, and the map
 * frees any that are left when it goes.
 */
#include "foundation/stringmap.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Ref.h"
#include "foundation/utility.h"

namespace {

string Key(int i) { return string("key") + ultoa(i); }

// Lists the keys in the order an iterator gives them, which is insertion order and not bin order.
// The iterator comes from the heap, so it is deleted here.
std::vector<std::string> Order(StringMap<int>& map) {
  std::vector<std::string> keys;
  StringMapIterator<int>* it = map.NewIterator();
  while (it->Next()) keys.push_back(it->Key().CString());
  delete it;
  return keys;
}

TEST(StringMap, CaseInsensitiveKeysReplaceTheValue) {
  StringMap<int> map;
  EXPECT_TRUE(map.AddEntry(string("Alpha"), 1));
  EXPECT_TRUE(map.AddEntry(string("beta"), 2));
  // Adding a key that is already there still returns true. It replaces the value only, so the
  // count stays at 2 and the entry keeps its place and its first spelling.
  EXPECT_TRUE(map.AddEntry(string("ALPHA"), 3));
  EXPECT_EQ(map.EntryCount(), 2u);
  int v = 0;
  EXPECT_TRUE(map.GetEntry(string("alpha"), v));
  EXPECT_EQ(v, 3);
  EXPECT_EQ(Order(map), (std::vector<std::string>{"Alpha", "beta"}));   // first key's case kept
  EXPECT_TRUE(map.HasEntry(string("BETA")));
  EXPECT_FALSE(map.HasEntry(string("gamma")));
}

TEST(StringMap, ExactKeysInTheCaseMap) {
  StringMapCase<int> map;
  EXPECT_TRUE(map.AddEntry(string("Alpha"), 1));
  EXPECT_TRUE(map.AddEntry(string("ALPHA"), 2));
  EXPECT_EQ(map.EntryCount(), 2u);
  int v = 0;
  EXPECT_TRUE(map.GetEntry(string("ALPHA"), v));
  EXPECT_EQ(v, 2);
  EXPECT_FALSE(map.HasEntry(string("alpha")));
  // The same bytes under another label are another key.
  string relabelled;
  relabelled.ConstructFromBuffer("Alpha", 5);
  relabelled.SetEncoding(0x201);
  EXPECT_FALSE(map.HasEntry(relabelled));
  // The empty string is a key like any other, and string() and string("") are the same key because
  // neither has storage.
  EXPECT_TRUE(map.AddEntry(string(), 7));
  EXPECT_TRUE(map.GetEntry(string(""), v));
  EXPECT_EQ(v, 7);
}

TEST(StringMap, HashValues) {
  StringMap<int> folded;
  StringMapCase<int> exact;
  // The hash multiplies by 31 and adds the next byte, then reduces to the number of bins. The
  // folding map puts each byte through the upper-case map first: 8E becomes 83, read as -125,
  // which is 131 of 256; unfolded it is -114, which is 142.
  struct Case {
    const char* key;
    unsigned foldedBin, exactBin;   // of 256 bins
  } cases[] = {
      {"a", 65, 97},
      {"A", 65, 65},
      {"ab", 33, 33},   // 65 * 31 + 66 = 2081 = 8 * 256 + 33; 97 * 31 + 98 = 3105 = 12 * 256 + 33
      {"", 0, 0},
      {"\xFF", 255, 255},   // bytes count as signed: -1 as unsigned 32-bit, mod 256
      {"\x8E", 131, 142},   // é folds to É (0x83, that is -125)
      {"\x83", 131, 131},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folded.hashString(string(c.key)), c.foldedBin) << c.key;
    EXPECT_EQ(exact.hashString(string(c.key)), c.exactBin) << c.key;
  }
}

// Equality folds through the whole upper-case map, so the hash must as well.
TEST(StringMap, AccentedKeysFoldedByEqualityAreOneKey) {
  StringMap<int> map;
  EXPECT_TRUE(map.AddEntry(string("caf\x8E"), 1));   // Mac OS Roman lower-case é
  int v = 0;
  EXPECT_TRUE(map.GetEntry(string("CAF\x83"), v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(map.AddEntry(string("CAF\x83"), 2));
  EXPECT_EQ(map.EntryCount(), 1u);
  // Deletion finds its entry by the same folded hash and equality, so a third spelling, with only
  // the accented letter in upper case, removes it.
  map.DeleteEntry(string("caf\x83"));
  EXPECT_EQ(map.EntryCount(), 0u);
}

TEST(StringMap, BinsDoubleAtThreeQuarters) {
  StringMap<int> map;
  EXPECT_EQ(map.BinCount(), 256u);
  // 192 is three quarters of 256 and still fits; the 193rd entry is the one that doubles the bins.
  for (int i = 1; i <= 192; i++) EXPECT_TRUE(map.AddEntry(Key(i), i));
  EXPECT_EQ(map.BinCount(), 256u);
  EXPECT_TRUE(map.AddEntry(Key(193), 193));
  EXPECT_EQ(map.BinCount(), 512u);
  // A key's bin depends on the number of bins, so every entry has to be placed again on growth.
  // One left in its old bin could be missed here.
  for (int i = 1; i <= 193; i++) {
    int v = 0;
    ASSERT_TRUE(map.GetEntry(Key(i), v)) << i;
    EXPECT_EQ(v, i);
  }
  // A request for 4 bins gives 16. The limit is again three quarters: 12 entries fit and the 13th
  // doubles.
  StringMap<int> small(4);
  EXPECT_EQ(small.BinCount(), 16u);
  for (int i = 1; i <= 12; i++) EXPECT_TRUE(small.AddEntry(Key(i), i));
  EXPECT_EQ(small.BinCount(), 16u);
  EXPECT_TRUE(small.AddEntry(Key(13), 13));
  EXPECT_EQ(small.BinCount(), 32u);
  EXPECT_TRUE(small.AddEntry(Key(13), 14));   // a replaced value adds nothing
  EXPECT_EQ(small.EntryCount(), 13u);
}

TEST(StringMap, IterateVisitsBinsNewestFirst) {
  StringMap<unsigned long> map;
  // "A" and "BC" share bin 65: 66 * 31 + 67 = 2113 = 8 * 256 + 65.
  EXPECT_TRUE(map.AddEntry(string("A"), 1));
  EXPECT_TRUE(map.AddEntry(string("BC"), 2));
  EXPECT_TRUE(map.AddEntry(string("\x01"), 3));   // bin 1
  // The callback is passed as a plain function, so the lambda can't capture anything and has to
  // reach its record through a static. Statics outlive the test body, hence the clear before each
  // use.
  static std::vector<unsigned long> seen;
  seen.clear();
  auto record = [](string, unsigned long value, long ref) -> unsigned char {
    seen.push_back(value + static_cast<unsigned long>(ref));
    return 1;
  };
  EXPECT_TRUE(map.Iterate(record, 100));
  // Bins are visited in rising order, so bin 1 comes first with 3 + 100. Within bin 65 the newer
  // "BC" comes before "A".
  EXPECT_EQ(seen, (std::vector<unsigned long>{103, 102, 101}));
  // With 1024 bins "A" and "BC" still collide, as 2113 = 2 * 1024 + 65, so their order within the
  // bin is really tested after the rebuild.
  map.ResizeBinArray(1024);   // rebuilt from the insertion order: still newest first
  seen.clear();
  EXPECT_TRUE(map.Iterate(record, 0));
  EXPECT_EQ(seen, (std::vector<unsigned long>{3, 2, 1}));
}

TEST(StringMap, IterateStopsUnlessTheCallbackSaysExactlyOne) {
  StringMap<unsigned long>* map = newStringMap();
  static int calls;
  calls = 0;
  // A callback that returns 2, true in the ordinary sense, still ends the walk after the first
  // entry. The function returns 0 for a walk cut short and 1 for one that reached the end, an
  // empty map included.
  auto two = [](string, unsigned long, long) -> unsigned char {
    calls++;
    return 2;
  };
  EXPECT_EQ(iterateStringMap(map, two, 0), 1);   // no entries: nothing called
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(addStringMapEntry(map, string("a"), 1));
  EXPECT_TRUE(addStringMapEntry(map, string("b"), 2));
  EXPECT_EQ(iterateStringMap(map, two, 0), 0);
  EXPECT_EQ(calls, 1);
  disposeStringMap(map);
  disposeStringMap(nullptr);
}

TEST(StringMap, GetLeavesTheOutParameterOnAMiss) {
  StringMap<int> map;
  int v = 42;
  EXPECT_FALSE(map.GetEntry(string("x"), v));   // no bins yet
  EXPECT_TRUE(map.AddEntry(string("y"), 1));
  EXPECT_FALSE(map.GetEntry(string("x"), v));
  EXPECT_EQ(v, 42);
  StringMap<unsigned long>* plain = newStringMap();
  EXPECT_TRUE(addStringMapEntry(plain, string("zero"), 0));
  EXPECT_TRUE(addStringMapEntry(plain, string("five"), 5));
  // This function returns 0 both for a missing key and for a stored 0. Code that must tell them
  // apart needs GetEntry or HasEntry.
  EXPECT_EQ(getStringMapEntry(plain, string("absent")), 0u);
  EXPECT_EQ(getStringMapEntry(plain, string("ZERO")), 0u);
  EXPECT_EQ(getStringMapEntry(plain, string("Five")), 5u);
  deleteStringMapEntry(plain, string("five"));
  EXPECT_EQ(getStringMapEntry(plain, string("five")), 0u);
  disposeStringMap(plain);
}

TEST(StringMapIterator, TakesTheFirstEntryWhenMade) {
  StringMap<int> map;
  // An iterator picks its first entry when it is made, not at the first Next. Made on an empty map
  // it has none and never picks one up; made on "a", it also reaches "b", which was added before
  // it got there.
  StringMapIterator<int>* early = map.NewIterator();
  EXPECT_TRUE(map.AddEntry(string("a"), 1));
  EXPECT_FALSE(early->Next());   // made on an empty map: stays at the end
  EXPECT_EQ(early->Key().Length(), 0);
  int v = -1;
  EXPECT_FALSE(early->Value(v));
  StringMapIterator<int>* late = map.NewIterator();
  EXPECT_TRUE(map.AddEntry(string("b"), 2));
  // Value fails until Next has been called once, although the iterator already knows its first
  // entry.
  EXPECT_FALSE(late->Value(v));   // not started
  ASSERT_TRUE(late->Next(v));
  EXPECT_EQ(v, 1);
  ASSERT_TRUE(late->Next(v));
  EXPECT_EQ(v, 2);
  EXPECT_STREQ(late->Key().CString(), "b");
  EXPECT_FALSE(late->Next());
  EXPECT_FALSE(late->Next(v));
  delete early;
  delete late;
}

TEST(StringMapIterator, RemovalUnderAnIteratorMovesItOn) {
  StringMap<int> map;
  for (const char* k : {"a", "b", "c"}) EXPECT_TRUE(map.AddEntry(string(k), k[0]));
  StringMapIterator<int>* it = map.NewIterator();
  // One iterator has returned "a" and the other has yet to return it, so the deletion has to move
  // two different states. In both cases the following Next must give "b", neither skipping it nor
  // touching the freed entry.
  StringMapIterator<int>* fresh = map.NewIterator();
  ASSERT_TRUE(it->Next());
  EXPECT_STREQ(it->Key().CString(), "a");
  map.DeleteEntry(string("a"));   // both stood on "a"
  ASSERT_TRUE(it->Next());
  EXPECT_STREQ(it->Key().CString(), "b");
  ASSERT_TRUE(fresh->Next());
  EXPECT_STREQ(fresh->Key().CString(), "b");
  map.DeleteEntry(string("c"));
  EXPECT_FALSE(it->Next());
  EXPECT_EQ(Order(map), (std::vector<std::string>{"b"}));
  // "c" was the last entry, so its removal must also move the end of the order back to "b";
  // otherwise "d" would be linked to an entry that is gone.
  EXPECT_TRUE(map.AddEntry(string("d"), 'd'));
  EXPECT_EQ(Order(map), (std::vector<std::string>{"b", "d"}));
  delete it;
  delete fresh;
}

TEST(StringMapIterator, DeletingEveryEntryDuringAWalk) {
  StringMap<int> map;
  // 300 entries push the map past 192, so the bins have doubled before the walk starts and
  // deletion works on rebuilt bins.
  for (int i = 0; i < 300; i++) EXPECT_TRUE(map.AddEntry(Key(i), i));
  StringMapIterator<int>* it = map.NewIterator();
  int visited = 0, v = -1;
  while (it->Next(v)) {
    EXPECT_EQ(v, visited);
    visited++;
    // Deletes the entry the iterator stands on. The iterator moves on by itself, so the next call
    // to Next must return the following entry; the check against visited would show one skipped.
    it->Delete();
  }
  EXPECT_EQ(visited, 300);
  EXPECT_EQ(map.EntryCount(), 0u);
  EXPECT_EQ(map.First(), nullptr);
  it->Delete();   // past the end: nothing
  delete it;
  // An emptied map must have both ends of its order reset, or this entry would be missing from the
  // walk or hang on a freed one.
  EXPECT_TRUE(map.AddEntry(string("again"), 1));
  EXPECT_EQ(Order(map), (std::vector<std::string>{"again"}));
}

TEST(StringMapIterator, PlainFunctionInterface) {
  StringMap<unsigned long>* map = newStringMap();
  EXPECT_TRUE(addStringMapEntry(map, string("one"), 1));
  EXPECT_TRUE(addStringMapEntry(map, string("two"), 2));
  StringMapIterator<unsigned long>* it = getStringMapIterator(map);
  // The plain functions have no way to report failure, so before the first step and after the last
  // one the value reads as 0 and the key as empty.
  EXPECT_EQ(smIteratorValue(it), 0u);   // not started
  EXPECT_EQ(smIteratorKey(it).Length(), 0);
  EXPECT_EQ(smIteratorNext(it), 1);
  EXPECT_EQ(smIteratorValue(it), 1u);
  EXPECT_STREQ(smIteratorKey(it).CString(), "one");
  // This removes the entry from the map, while smDisposeIterator frees the iterator itself and
  // accepts null.
  smIteratorDelete(it);
  EXPECT_EQ(smIteratorNext(it), 1);
  EXPECT_EQ(smIteratorValue(it), 2u);
  EXPECT_EQ(smIteratorNext(it), 0);
  EXPECT_EQ(smIteratorValue(it), 0u);
  smDisposeIterator(it);
  smDisposeIterator(nullptr);
  EXPECT_EQ(getStringMapEntry(map, string("one")), 0u);
  // Iterators left undeleted die with their map (LeakSanitizer checks).
  getStringMapIterator(map);
  getStringMapIterator(map);
  disposeStringMap(map);
}

TEST(StringMap, DeleteMiddleAndLastKeepTheOrder) {
  StringMap<int> map;
  for (const char* k : {"a", "b", "c", "d"}) EXPECT_TRUE(map.AddEntry(string(k), 0));
  // Takes out a middle entry, then the last one by its other case, then a key that isn't there,
  // which changes nothing. Adding "e" afterwards shows that the order was joined up again after
  // "b".
  map.DeleteEntry(string("c"));
  map.DeleteEntry(string("D"));
  map.DeleteEntry(string("absent"));
  EXPECT_TRUE(map.AddEntry(string("e"), 0));
  EXPECT_EQ(Order(map), (std::vector<std::string>{"a", "b", "e"}));
  EXPECT_EQ(map.EntryCount(), 3u);
}

// Counts the objects alive, so the test below can see the moment the last reference is dropped.
struct Counted {
  Counted() { live++; }
  ~Counted() { live--; }
  static int live;
};
int Counted::live = 0;

TEST(StringMap, HandleValuesHoldOneReference) {
  Counted::live = 0;
  {
    StringMap<Ref<Counted>> map;
    Ref<Counted> r;
    r.BindNewObject(new Counted);
    EXPECT_TRUE(map.AddEntry(string("x"), r));
    // One reference is held by r and one by the map. A larger count would mean that a temporary
    // copy made on the way in was never released.
    EXPECT_EQ(r.Rep()->refCount, 2u);
    // Dropping the outside handle leaves the object alive through the map alone; it goes when the
    // map is destroyed at the end of the block.
    r = 0;
    EXPECT_EQ(Counted::live, 1);
  }
  EXPECT_EQ(Counted::live, 0);
}

}  // namespace
