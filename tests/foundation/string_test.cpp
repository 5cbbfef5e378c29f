#include "foundation/string.h"

#include <gtest/gtest.h>

#include "foundation/IntMap.h"
#include "foundation/Ref.h"
#include "foundation/SimpleVector.h"
#include "foundation/stringmap.h"
#include "foundation/utility.h"

TEST(String, Smoke) {
  string a("abc");
  EXPECT_EQ(a.Length(), 3);
  EXPECT_TRUE(a == string("ABC"));
  EXPECT_TRUE(a == "ABC");
  string b = a + string("def") + 'g';
  EXPECT_STREQ(b.CString(), "abcdefg");
  EXPECT_EQ(b[1], 'b');
  SimpleVector<string> v;
  v.push_back(a);
  v.push_back(v[0]);
  EXPECT_EQ(v.size(), 2u);
  StringMap<int> m;
  m.AddEntry("Name", 1);
  int x = 0;
  EXPECT_TRUE(m.GetEntry("NAME", x));
  EXPECT_EQ(x, 1);
  StringMapCase<int> mc;
  mc.AddEntry("Name", 1);
  EXPECT_FALSE(mc.HasEntry("NAME"));
  IntMap<int> im;
  im.AddEntry(-1, 5);
  EXPECT_TRUE(im.GetEntry(-1, x));
  Ref<string> r;
  r.BindNewObject(new string("x"));
  Ref<string> r2 = r;
  EXPECT_TRUE(r == r2);
  EXPECT_TRUE(bool(r));
  EXPECT_STREQ(ultoa(-42).CString(), "-42");
  string u = ConvertEncoding(string("\xE9"), kEncodingUTF8);
}
