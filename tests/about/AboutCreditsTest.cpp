/*
 * Checks the credits text by splitting it at line feeds, then comparing lines with fixed content
 * in full and the others by their leading words.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AboutCredits.h"
#include "Settings.h"

namespace {

// Empty pieces are kept, so "a\n\nb" gives "a", "" and "b", and empty text gives one empty line. A
// final line feed would add an empty last piece.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos)
      return lines;
    start = end + 1;
  }
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(AboutCredits, ElevenLinesWithTheFixedWordsAndNoFinalLineFeed) {
  std::string text = AboutCredits();
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  std::vector<std::string> lines = Lines(text);
  // Stops the test on a wrong count, since the indexes up to 10 below would run past the vector.
  ASSERT_EQ(lines.size(), 11u) << text;
  EXPECT_TRUE(StartsWith(lines[0], "e-mail: ")) << lines[0];
  EXPECT_EQ(lines[1], "Web: http://" MORVANE_WEB_ADDRESS);
  EXPECT_EQ(lines[2], "");
  EXPECT_TRUE(StartsWith(lines[3], "This program uses SQLite library 2.8.6 by ")) << lines[3];
  EXPECT_TRUE(StartsWith(lines[6], "e-mail: ")) << lines[6];
  EXPECT_TRUE(StartsWith(lines[7], "Web: ")) << lines[7];
  EXPECT_EQ(lines[8], "");
  EXPECT_TRUE(StartsWith(lines[9], "BeOS port of SQLite library by ")) << lines[9];
  EXPECT_TRUE(StartsWith(lines[10], "e-mail: ")) << lines[10];
}

}  // namespace
