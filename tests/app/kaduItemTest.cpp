/*
 * Checks that a record gives back exactly the seven texts it was built from, and that updating it
 * sets a fixed row height. The accessors in kAccessors stand in the order of the constructor's
 * parameters, so one index pairs an argument with its getter, and a mixed-up field is reported by
 * its number. No window or display is needed: the items are locals, and Update is given null for
 * both owner and font.
 */
#include "kaduItem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Accessor = const char* (kaduItem::*)() const;

constexpr Accessor kAccessors[7] = {
    &kaduItem::Extension,   &kaduItem::Description, &kaduItem::MIMEType, &kaduItem::DataType,
    &kaduItem::Application, &kaduItem::Company,     &kaduItem::WebSite};

TEST(kaduItemTest, EachFieldReadsBackThroughItsOwnAccessor) {
  std::string texts[7] = {"jpg",       "JPEG picture", "image/jpeg",     "B",
                          "ShowImage", "Be Inc.",      "www.example.org"};
  kaduItem item(texts[0].c_str(), texts[1].data(), texts[2].data(), texts[3].data(),
                texts[4].data(), texts[5].data(), texts[6].data());
  // The record keeps copies: the row buffers are gone once the handler returns.
  for (std::string& text : texts)
    text.assign(text.size(), 'X');
  // Written out again because `texts` now holds only X's: an item that had kept the pointers would
  // answer "XXX" for field 0.
  const char* expected[7] = {"jpg",       "JPEG picture", "image/jpeg",     "B",
                             "ShowImage", "Be Inc.",      "www.example.org"};
  for (int field = 0; field < 7; ++field)
    EXPECT_STREQ((item.*kAccessors[field])(), expected[field]) << "field " << field;
}

TEST(kaduItemTest, AnAbsentValueReadsAsTheEmptyTextLikeAnEmptyOne) {
  // Each field absent in turn, the others present, so no field's text spills
  // into its neighbour's.
  for (int absent = 0; absent < 7; ++absent) {
    // All seven texts differ, so one that turns up in the wrong field is noticed.
    std::string texts[7] = {"a", "bb", "ccc", "T", "eeeee", "ffffff", "ggggggg"};
    char* values[7];
    for (int field = 0; field < 7; ++field)
      values[field] = field == absent ? nullptr : texts[field].data();
    kaduItem item(values[0], values[1], values[2], values[3], values[4], values[5], values[6]);
    for (int field = 0; field < 7; ++field) {
      const char* text = (item.*kAccessors[field])();
      // An absent value must come back as a real empty string, so that callers can read it without
      // a null check.
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, field == absent ? "" : texts[field].c_str())
          << "absent " << absent << ", field " << field;
    }
  }

  kaduItem allAbsent(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  char empty[] = "";
  // All seven parameters share one buffer, which the item may not take over or change.
  kaduItem allEmpty(empty, empty, empty, empty, empty, empty, empty);
  for (Accessor accessor : kAccessors) {
    EXPECT_STREQ((allAbsent.*accessor)(), "");
    EXPECT_STREQ((allEmpty.*accessor)(), "");
  }
}

TEST(kaduItemTest, NonAsciiBytesComeBackByteForByte) {
  // Two-, three- and four-byte UTF-8 characters, and bytes that are not valid
  // UTF-8 at all: nothing is folded, trimmed or replaced.
  std::string description = "Bild \xC3\xBC\xC3\x9F \xE6\x96\x87\xE5\xAD\x97 \xF0\x9F\x93\x84 ";
  // The spaces at the ends and the capitals in the MIME type are part of the check, as trimming or
  // lowercasing would alter them.
  std::string odd = "\xFF\xFE \x80 ";
  std::string mime = "Audio/X-Wav";
  kaduItem item("\xC3\xA9t\xC3\xA9", description.data(), mime.data(), odd.data(), nullptr, nullptr,
                nullptr);
  EXPECT_EQ(std::string(item.Extension()), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(std::string(item.Description()), description);
  EXPECT_EQ(std::string(item.MIMEType()), "Audio/X-Wav");
  EXPECT_EQ(std::string(item.DataType()), odd);
}

// The width of 123 set beforehand must survive, and the row stays an expanded one at the top
// level.
TEST(kaduItemTest, UpdateSetsTheRowHeightAndLeavesTheWidth) {
  kaduItem item(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  item.SetWidth(123);
  item.Update(nullptr, nullptr);
  EXPECT_EQ(item.Height(), 27);
  EXPECT_EQ(item.Width(), 123);
  EXPECT_EQ(item.OutlineLevel(), 0u);
  EXPECT_TRUE(item.IsExpanded());
}

}  // namespace
