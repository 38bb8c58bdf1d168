// The bridge's translation into AT-SPI terms: object paths, state sets and
// text offsets and units, which clients count in characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AtspiDefs.h"

using namespace atspi;

TEST(AtspiPaths, NodesMakeThePathTheyAreFoundBy) {
  NodeName name;
  name.window = 3;
  name.view = 17;
  name.part = 42;
  // 4000000000 is above the signed 32-bit maximum of 2147483647, so the round trip breaks if the
  // generation is printed or parsed as signed.
  name.generation = 4000000000u;
  std::string path = PathOf(name);
  EXPECT_EQ(path, "/org/a11y/atspi/accessible/n3_17_42_4000000000");
  NodeName back;
  ASSERT_TRUE(ParsePath(path.c_str(), &back));
  EXPECT_EQ(back, name);
  ASSERT_TRUE(ParsePath(kRoot, &back));
  EXPECT_TRUE(back.root);
  // Each entry breaks one rule: a missing fourth number, a trailing underscore, a wrong letter,
  // window 0, a negative part, a number beyond 32 bits, and two paths without the node prefix.
  for (const char* bad :
       {"/org/a11y/atspi/accessible/n3_17_42", "/org/a11y/atspi/accessible/n3_17_42_1_",
        "/org/a11y/atspi/accessible/x3_17_0_0", "/org/a11y/atspi/accessible/n0_1_0_0",
        "/org/a11y/atspi/accessible/n3_17_-1_0", "/org/a11y/atspi/accessible/n3_99999999999_0_0",
        "/org/a11y/atspi/cache", "/"}) {
    EXPECT_FALSE(ParsePath(bad, &back)) << bad;
  }
}

TEST(AtspiStates, EnabledIsSensitiveTooAndExpandableCollapsedUntilExpanded) {
  uint32 words[2];
  StateWords(B_ACCESS_ENABLED | B_ACCESS_FOCUSED | B_ACCESS_EXPANDABLE, words);
  // State n is bit n % 32 of word n / 32, so 43 is bit 11 of words[1].
  auto has = [&](uint32 n) { return (words[n / 32] >> (n % 32)) & 1; };
  EXPECT_TRUE(has(8));   // enabled
  EXPECT_TRUE(has(24));  // sensitive
  EXPECT_TRUE(has(12));  // focused
  EXPECT_TRUE(has(9));   // expandable
  EXPECT_TRUE(has(5));   // collapsed
  EXPECT_FALSE(has(10));
  StateWords(B_ACCESS_EXPANDABLE | B_ACCESS_EXPANDED | B_ACCESS_READ_ONLY, words);
  EXPECT_TRUE(has(10));
  EXPECT_FALSE(has(5));
  EXPECT_TRUE(has(43));  // read-only, in the second word
  EXPECT_STREQ(StateName(B_ACCESS_FOCUSED), "focused");
  EXPECT_EQ(StateName(0), nullptr);
}

TEST(AtspiText, OffsetsCountCharactersOfUtf8) {
  // The characters start at bytes 0, 1, 3, 6 and 10: five characters in 11 bytes.
  const std::string text = "né€😀!";
  TextOffsets offsets(text);
  EXPECT_EQ(offsets.Characters(), 5);
  EXPECT_EQ(offsets.ByteAt(2), 3);
  EXPECT_EQ(offsets.ByteAt(4), 10);
  // An index past the last character is clamped to the byte length.
  EXPECT_EQ(offsets.ByteAt(99), 11);
  EXPECT_EQ(offsets.CharacterAt(3), 2);
  EXPECT_EQ(offsets.CharacterAt(4), 2);  // inside the euro sign
  EXPECT_EQ(offsets.CharacterAt(11), 5);
  EXPECT_EQ(offsets.Slice(1, 3), "é€");
  // An end of -1 means the end of the text.
  EXPECT_EQ(offsets.Slice(3, -1), "😀!");
  EXPECT_EQ(offsets.CodePointAt(3), 0x1F600);
  EXPECT_EQ(offsets.CodePointAt(5), 0);
  // The extra parentheses keep this from being parsed as a function declaration.
  TextOffsets empty((std::string()));
  EXPECT_EQ(empty.Characters(), 0);
  EXPECT_EQ(empty.CharacterAt(0), 0);
}

TEST(AtspiText, WordsRunToTheNextWordAndLinesKeepTheirLineFeed) {
  const std::string text = "Total records: 42\nnext line";
  // The half-open spans are [0,6), [6,15), [15,18), [18,23) and [23,27); white space belongs to
  // the word before it.
  std::vector<TextSpan> words = Spans(text, TextUnit::kWord);
  ASSERT_EQ(words.size(), 5u);
  EXPECT_EQ(words[0].start, 0);
  EXPECT_EQ(words[0].end, 6);  // "Total "
  EXPECT_EQ(words[2].start, 15);
  EXPECT_EQ(words[2].end, 18);  // "42\n"
  // Offset 8 lies in [6,15); the last argument steps from there to the previous (-1) or next (1)
  // span.
  TextSpan at = SpanAt(words, 8, 0);
  EXPECT_EQ(at.start, 6);
  EXPECT_EQ(at.end, 15);
  EXPECT_EQ(SpanAt(words, 8, -1).start, 0);
  EXPECT_EQ(SpanAt(words, 8, 1).start, 15);
  EXPECT_EQ(SpanAt(words, 0, -1).end, 0);                                  // none before
  // Offset 27 lies in no half-open span, so it resolves to [23,27).
  EXPECT_EQ(SpanAt(words, static_cast<int32>(text.size()), 0).start, 23);  // the end: the last
  std::vector<TextSpan> lines = Spans(text, TextUnit::kLine);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].end, 18);
  EXPECT_EQ(lines[1].start, 18);
  EXPECT_EQ(Spans("ab", TextUnit::kCharacter).size(), 2u);
  EXPECT_TRUE(Spans("", TextUnit::kWord).empty());
  EXPECT_EQ(UnitOfBoundary(2), TextUnit::kWord);
  EXPECT_EQ(UnitOfBoundary(5), TextUnit::kLine);
  EXPECT_EQ(UnitOfGranularity(0), TextUnit::kCharacter);
}
