// The String lock routines and concatenation, over the foundation's stringStorage.

#include <gtest/gtest.h>
#include <string.h>

#include "runtime/RuntimeStringFoundation.h"

namespace {

// A storage held only by the test: count 1.
stringStorage* NewStorage(char const* text, unsigned long encoding) {
  string s(text);
  s.SetEncoding(encoding);
  return s.ExtractStringStorage();
}

TEST(RuntimeStrings, LocksCountAndNilIsTheEmptyString) {
  RuntimeLockString(nullptr);
  RuntimeUnlockString(nullptr);
  RuntimeLockUnlockStrings(nullptr, nullptr);
  stringStorage* s = NewStorage("x", kEncodingASCII);
  ASSERT_EQ(s->refCount, 1u);
  RuntimeLockString(s);
  EXPECT_EQ(s->refCount, 2u);
  RuntimeUnlockString(s);
  EXPECT_EQ(s->refCount, 1u);
  // Self-assignment at count 1 must not free it on the way.
  RuntimeLockUnlockStrings(s, s);
  EXPECT_EQ(s->refCount, 1u);
  stringStorage* t = NewStorage("y", kEncodingASCII);
  RuntimeLockUnlockStrings(t, s);   // t stored over s: s freed (the sanitizer build sees a leak)
  EXPECT_EQ(t->refCount, 2u);
  RuntimeLockUnlockStrings(nullptr, t);
  RuntimeUnlockString(t);   // the last reference
}

TEST(RuntimeStrings, ConcatenationHandsTheCallerOneReference) {
  stringStorage* ab = NewStorage("ab", kEncodingUTF8);
  stringStorage* cd = NewStorage("cd", kEncodingUTF8);
  stringStorage* abcd = RuntimeAddString(ab, cd);
  ASSERT_NE(abcd, nullptr);
  EXPECT_NE(abcd, ab);
  EXPECT_STREQ(abcd->CString(), "abcd");
  EXPECT_EQ(abcd->length, 4);
  EXPECT_EQ(abcd->refCount, 1u);
  EXPECT_EQ(abcd->encoding, kEncodingUTF8);
  EXPECT_EQ(ab->refCount, 1u);
  EXPECT_EQ(cd->refCount, 1u);

  EXPECT_EQ(RuntimeAddString(nullptr, nullptr), nullptr);
  // An empty side gives the other side itself, with the caller's reference added.
  EXPECT_EQ(RuntimeAddString(nullptr, cd), cd);
  EXPECT_EQ(cd->refCount, 2u);
  EXPECT_EQ(RuntimeAddString(ab, nullptr), ab);
  EXPECT_EQ(ab->refCount, 2u);
  for (stringStorage* s : {ab, ab, cd, cd, abcd}) RuntimeUnlockString(s);
}

TEST(RuntimeStrings, ConcatenationOfTwoEncodingsKeepsTheText) {
  stringStorage* a = NewStorage("Ab", kEncodingASCII);
  stringStorage* b = NewStorage("cD", kEncodingUTF8);
  stringStorage* sum = RuntimeAddString(a, b);
  ASSERT_NE(sum, nullptr);
  EXPECT_STREQ(sum->CString(), "AbcD");
  EXPECT_EQ(sum->refCount, 1u);
  EXPECT_EQ(a->refCount, 1u);
  EXPECT_EQ(b->refCount, 1u);
  for (stringStorage* s : {a, b, sum}) RuntimeUnlockString(s);
}

}  // namespace
