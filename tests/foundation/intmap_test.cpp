#include "foundation/IntMap.h"

#include <limits.h>

#include <gtest/gtest.h>

namespace {

TEST(IntMap, HashTable) {
  IntMap<int> map;
  struct Case {
    int key;
    unsigned bin;
  } cases[] = {
      {0, 0},     {1, 13},      {5, 65},        {1029, 65},   {-1, 1011},
      {79, 3},    // 79 * 13 = 1027
      {INT_MIN, 0}, {INT_MAX, 1011},
  };
  for (const Case& c : cases) EXPECT_EQ(map.hashInteger(c.key), c.bin) << c.key;
  bool used[1024] = {};
  for (int k = 0; k < 1024; k++) {
    unsigned b = map.hashInteger(k);
    ASSERT_LT(b, 1024u);
    EXPECT_FALSE(used[b]) << k;   // keys 0 to 1023 each get a bin of their own
    used[b] = true;
  }
}

TEST(IntMap, AddAndGet) {
  IntMap<int> map;
  EXPECT_TRUE(map.AddEntry(5, 50));
  EXPECT_TRUE(map.AddEntry(1029, 10290));   // shares a bin with 5
  EXPECT_TRUE(map.AddEntry(-1, -10));
  EXPECT_TRUE(map.AddEntry(INT_MIN, 1));
  EXPECT_TRUE(map.AddEntry(5, 55));         // replaces
  struct Case {
    int key, value;
  } cases[] = {{5, 55}, {1029, 10290}, {-1, -10}, {INT_MIN, 1}};
  for (const Case& c : cases) {
    int v = 0;
    ASSERT_TRUE(map.GetEntry(c.key, v)) << c.key;
    EXPECT_EQ(v, c.value);
  }
  int v = 123;
  EXPECT_FALSE(map.GetEntry(2053, v));
  EXPECT_FALSE(map.GetEntry(6, v));
  EXPECT_EQ(v, 123);
  int order[] = {5, 1029, -1, INT_MIN};
  int n = 0;
  for (IntMapEntry<int>* e = map.First(); e; e = e->nextInOrder) EXPECT_EQ(e->key, order[n++]);
  EXPECT_EQ(n, 4);
}

TEST(IntMap, ManyKeysInOneChain) {
  IntMap<long> map;
  for (int i = 0; i < 5000; i++) EXPECT_TRUE(map.AddEntry(i * 1024 - 2000000, i));
  for (int i = 0; i < 5000; i++) {
    long v = -1;
    ASSERT_TRUE(map.GetEntry(i * 1024 - 2000000, v));
    ASSERT_EQ(v, i);
  }
}

// Far more keys than the first 1024 bins: the table grows under them, and every key, a
// replacement made after the growth and the insertion order all survive it.
TEST(IntMap, GrowsPastItsFirstBins) {
  IntMap<int> map;
  const int kKeys = 300000;
  for (int i = 0; i < kKeys; i++) EXPECT_TRUE(map.AddEntry(i % 2 ? -i : i, i));
  EXPECT_TRUE(map.AddEntry(4, 44));
  EXPECT_TRUE(map.AddEntry(-299999, 7));
  for (int i = 0; i < kKeys; i++) {
    int v = -1;
    ASSERT_TRUE(map.GetEntry(i % 2 ? -i : i, v)) << i;
    ASSERT_EQ(v, i == 4 ? 44 : i == 299999 ? 7 : i) << i;
  }
  int v = 123;
  EXPECT_FALSE(map.GetEntry(kKeys, v));
  EXPECT_FALSE(map.GetEntry(1, v));  // only -1 was added
  EXPECT_EQ(v, 123);
  int n = 0;
  for (IntMapEntry<int>* e = map.First(); e; e = e->nextInOrder, n++) ASSERT_EQ(e->key, n % 2 ? -n : n);
  EXPECT_EQ(n, kKeys);
}

}  // namespace
