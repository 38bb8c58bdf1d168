/*
 * Checks BString's building, comparing, searching and cutting of text, including null input and
 * lengths or indexes beyond the end.
 */
#include <gtest/gtest.h>

#include "String.h"

TEST(BString, BuildsTextWithAppendAndStreaming) {
  BString s("Total records in database: ");
  // A float is written with two decimals, so 1.5f gives "1.50"; the total length is 27 + 10 + 2 =
  // 39.
  s << 42 << ' ' << int64(-7) << " " << 1.5f;
  s += "!";
  s.Append(BString("?"));
  EXPECT_STREQ(s.String(), "Total records in database: 42 -7 1.50!?");
  EXPECT_EQ(s.Length(), 39);
}

TEST(BString, NullAndEmptyTextsReadAsEmpty) {
  BString s(nullptr);
  EXPECT_STREQ(s.String(), "");
  s.SetTo("abc");
  s.SetTo(nullptr);
  EXPECT_TRUE(s.IsEmpty());
  s.Append(nullptr).Append("xy", 1);
  EXPECT_STREQ(s.String(), "x");
  // The length is an upper limit: 3 cuts "abcdef" to "abc", while 10 stops at the end of "ab".
  EXPECT_STREQ(BString("abcdef", 3).String(), "abc");
  EXPECT_STREQ(BString("ab", 10).String(), "ab");
}

TEST(BString, ComparesAndSearchesBytewise) {
  BString a("apple"), b("banana");
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(a == "apple");
  EXPECT_TRUE("apple" == a);
  EXPECT_TRUE(a != b);
  EXPECT_EQ(a.ICompare("APPLE"), 0);
  EXPECT_NE(a.Compare("APPLE"), 0);
  EXPECT_EQ(b.FindFirst("an"), 1);
  EXPECT_EQ(b.FindFirst('z'), B_ERROR);
  b.ReplaceAll("an", "AN");
  EXPECT_STREQ(b.String(), "bANANa");
  b.ReplaceAll("a", "aa");  // replacement containing the search text
  EXPECT_STREQ(b.String(), "bANANaa");
  b.Truncate(3);
  EXPECT_STREQ(b.String(), "bAN");
  // An index past the three remaining bytes gives NUL.
  EXPECT_EQ(b.ByteAt(10), '\0');
}
