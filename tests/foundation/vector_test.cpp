#include "foundation/SimpleVector.h"

#include <gtest/gtest.h>

#include "foundation/Ref.h"
#include "foundation/string.h"
#include "foundation/utility.h"

namespace {

string ultoaText(int i) { return ultoa(i); }

SimpleVector<int> Filled(int n) {
  SimpleVector<int> v;
  for (int i = 0; i < n; i++) EXPECT_TRUE(v.push_back(i));
  return v;
}

TEST(SimpleVector, EmptyOwnsNoArray) {
  SimpleVector<int> v;
  EXPECT_EQ(v.size(), 0u);
  EXPECT_EQ(v.capacity(), 0u);
  EXPECT_EQ(v.growStep(), 0u);
  SimpleVector<int> sized(5);
  EXPECT_EQ(sized.size(), 5u);
  EXPECT_EQ(sized.capacity(), 5u);
}

TEST(SimpleVector, GrowsFromSixteenByDoubling) {
  SimpleVector<int> v;
  struct Step {
    int appends;
    unsigned long capacity;
  } steps[] = {{1, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 64}, {65, 128}, {129, 256}};
  int done = 0;
  for (const Step& s : steps) {
    while (done < s.appends) EXPECT_TRUE(v.push_back(done++));
    EXPECT_EQ(v.capacity(), s.capacity) << s.appends;
    EXPECT_EQ(v.size(), static_cast<unsigned long>(s.appends));
  }
  for (int i = 0; i < done; i++) ASSERT_EQ(v[i], i);
}

TEST(SimpleVector, DeleteIdxShrinkRule) {
  struct Case {
    int size;
    unsigned long capacityBefore, capacityAfter;
  } cases[] = {
      {21, 64, 32},   // 44 free after the removal, above 2 x 20
      {23, 64, 64},   // 42 free, not above 2 x 22
      {1, 16, 16},    // the computed capacity is the current one
      {40, 128, 48},  // 89 free, above 78: 39 rounded down to 32, plus 16
  };
  for (const Case& c : cases) {
    SimpleVector<int> v = Filled(c.size);
    EXPECT_TRUE(v.resize(c.capacityBefore));
    ASSERT_EQ(v.capacity(), c.capacityBefore);
    v.deleteIdx(0);
    EXPECT_EQ(v.size(), static_cast<unsigned long>(c.size - 1));
    EXPECT_EQ(v.capacity(), c.capacityAfter) << c.size;
    for (int i = 0; i < c.size - 1; i++) ASSERT_EQ(v[i], i + 1);
  }
}

TEST(SimpleVector, DeleteIdxKeepsOrderAndTheLastSlot) {
  SimpleVector<int> v = Filled(5);
  v.deleteIdx(1);
  const SimpleVector<int>& cv = v;
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(cv[0], 0);
  EXPECT_EQ(cv[1], 2);
  EXPECT_EQ(cv[3], 4);
  EXPECT_EQ(cv[4], 4);   // the vacated slot keeps a copy of the old last element
  v.deleteIdx(3);        // the last index: only the size drops
  EXPECT_EQ(v.size(), 3u);
  EXPECT_EQ(cv[3], 4);
}

TEST(SimpleVector, WritableIndexRaisesTheSize) {
  SimpleVector<int> v = Filled(4);
  v.pop_back();
  v.pop_back();   // slots 2 and 3 keep 2 and 3
  v[v.size() + 3] = 99;
  EXPECT_EQ(v.size(), 6u);
  EXPECT_EQ(v[2], 2);
  EXPECT_EQ(v[3], 3);
  EXPECT_EQ(v[5], 99);
  const SimpleVector<int>& cv = v;
  EXPECT_EQ(cv[5], 99);   // reading through const leaves the size alone
  EXPECT_EQ(cv.size(), 6u);
}

struct Counted {
  Counted() { live++; }
  ~Counted() { live--; }
  static int live;
};
int Counted::live = 0;

TEST(SimpleVector, PoppedHandleStaysInItsSlot) {
  Counted::live = 0;
  SimpleVector<Ref<Counted>> v;
  Ref<Counted> r;
  r.BindNewObject(new Counted);
  EXPECT_TRUE(v.push_back(r));
  r = 0;
  {
    Ref<Counted> popped = v.pop_back();
    EXPECT_TRUE(popped);
  }
  EXPECT_EQ(v.size(), 0u);
  EXPECT_EQ(Counted::live, 1);   // still held by the vacated slot
  Ref<Counted> other;
  other.BindNewObject(new Counted);
  EXPECT_TRUE(v.push_back(other));   // overwrites the slot
  EXPECT_EQ(Counted::live, 1);
  other = 0;
  v.deleteAll();
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(v.capacity(), 0u);
}

TEST(SimpleVector, ResizeDropsTheTail) {
  SimpleVector<int> v = Filled(10);
  EXPECT_TRUE(v.resize(4));
  EXPECT_EQ(v.capacity(), 4u);
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(v[3], 3);
  EXPECT_TRUE(v.resize(20));
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(v.capacity(), 20u);
}

TEST(SimpleVector, CopiesKeepCapacityAndElements) {
  SimpleVector<string> v;
  EXPECT_TRUE(v.push_back(string("a")));
  EXPECT_TRUE(v.push_back(string("b")));
  SimpleVector<string> copy(v);
  EXPECT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy.capacity(), 16u);
  EXPECT_STREQ(copy[1].CString(), "b");
  SimpleVector<string> assigned;
  EXPECT_TRUE(assigned.push_back(string("x")));
  assigned = v;
  EXPECT_EQ(assigned.size(), 2u);
  EXPECT_STREQ(assigned[0].CString(), "a");

  SimpleVector<int> none;
  SimpleVector<int> copyOfNone(none);
  EXPECT_EQ(copyOfNone.capacity(), 0u);
  EXPECT_TRUE(copyOfNone.push_back(7));
  EXPECT_EQ(copyOfNone.capacity(), 16u);
  EXPECT_EQ(copyOfNone[0], 7);
}

TEST(SimpleVector, SelfAssignmentChangesNothing) {
  SimpleVector<string> v;
  for (int i = 0; i < 3; i++) EXPECT_TRUE(v.push_back(ultoaText(i)));
  SimpleVector<string>& alias = v;
  v = alias;
  ASSERT_EQ(v.size(), 3u);
  EXPECT_STREQ(v[2].CString(), "2");
}

TEST(SimpleVector, Insert) {
  SimpleVector<int> v = Filled(3);
  EXPECT_TRUE(v.insert(9, 1));
  EXPECT_TRUE(v.insert(8, v.size()));   // at the size: appends
  EXPECT_TRUE(v.insert(7, 0));
  int expected[] = {7, 0, 9, 1, 2, 8};
  ASSERT_EQ(v.size(), 6u);
  for (int i = 0; i < 6; i++) EXPECT_EQ(v[i], expected[i]);
  SimpleVector<int> full = Filled(16);
  EXPECT_TRUE(full.insert(-1, 0));
  EXPECT_EQ(full.capacity(), 32u);
  EXPECT_EQ(full[0], -1);
  EXPECT_EQ(full[16], 15);
}

// push_back and insert of an element that lives in the same vector.
TEST(SimpleVector, OwnElementIsCopiedFirst) {
  SimpleVector<string> v;
  for (int i = 0; i < 16; i++) EXPECT_TRUE(v.push_back(ultoaText(i)));
  ASSERT_EQ(v.capacity(), 16u);
  EXPECT_TRUE(v.push_back(v[3]));   // growth frees the array that holds it
  EXPECT_STREQ(v[16].CString(), "3");
  EXPECT_TRUE(v.insert(v[2], 0));   // the shift overwrites its slot
  EXPECT_STREQ(v[0].CString(), "2");
  EXPECT_STREQ(v[3].CString(), "2");
  EXPECT_TRUE(v.insert(v[v.size() - 1], 1));
  EXPECT_STREQ(v[1].CString(), "3");
}

}  // namespace
