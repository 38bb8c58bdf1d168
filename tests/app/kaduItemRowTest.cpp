// The record's two-line row, drawn by a real list on the in-memory display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Font.h"
#include "ListView.h"
#include "RowLayout.h"
#include "Window.h"
#include "WindowTesting.h"
#include "kaduItem.h"

namespace {

using kit::testing::PixelAt;
using kit::testing::WaitForIdle;

// The row's colours in the light scheme. The greys of disabled and secondary
// text, and the brown of secondary text on the selection, are dark enough to
// read 4.5:1 against their backgrounds.
constexpr rgb_color kBlack = {0, 0, 0, 255};
// The disabled and faint greys differ by 26 a channel, 78 in Distance, so the limit of 16 used
// below cannot take one for the other.
constexpr rgb_color kDisabled = {76, 76, 76, 255};
constexpr rgb_color kFaint = {102, 102, 102, 255};
constexpr rgb_color kSelectedFaint = {104, 70, 0, 255};
constexpr rgb_color kSelected = {255, 203, 0, 255};

// Alpha is left out, so the 255 in the constants above never decides a match.
bool Same(rgb_color a, rgb_color b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

std::string Text(rgb_color c) {
  return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
         std::to_string(c.blue) + ")";
}

// The sum of the three channel differences, from 0 for equal colours to 765 for black against
// white.
int Distance(rgb_color a, rgb_color b) {
  return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

// The strings end with this call, so a row made here can only work because the item keeps its own
// copies.
std::unique_ptr<kaduItem> Record(std::string ext, std::string desc, std::string mime,
                                 std::string type, std::string app, std::string dev,
                                 std::string web) {
  return std::make_unique<kaduItem>(ext.c_str(), desc.data(), mime.data(), type.data(), app.data(),
                                    dev.data(), web.data());
}

// The separator follows a set application or developer even when nothing comes after it, hence
// "App | " with a trailing space. Only the web site brings none.
TEST(kaduItemRow, SecondLineJoinsTheSetFieldsWithSeparators) {
  struct Case {
    const char* application;
    const char* developer;
    const char* webSite;
    const char* line;
  } cases[] = {
      {"App", "Dev", "www", "App | Dev | www"},
      {"App", "", "www", "App | www"},
      {"", "Dev", "www", "Dev | www"},
      {"", "", "www", "www"},
      {"App", "Dev", "", "App | Dev | "},
      {"App", "", "", "App | "},
      {"", "Dev", "", "Dev | "},
      {"", "", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SecondLine(c.application, c.developer, c.webSite), c.line)
        << "'" << c.application << "' '" << c.developer << "' '" << c.webSite << "'";
}

// The start is the right edge less 50 less the whole part of the width: 569 - 50 - 120 = 399 for
// 120.7 as well as for 120.0. Rounding up would give 398.
TEST(kaduItemRow, MIMETypeEndsFiftyPixelsInsideTheRightEdgeWithItsWidthCut) {
  EXPECT_EQ(MIMETypeStart(569, 120.7f), 569 - 170);
  EXPECT_EQ(MIMETypeStart(569, 120.0f), 569 - 170);
  EXPECT_EQ(MIMETypeStart(569, 0), 569 - 50);
}

// The same item is updated with a 40 point font and then the plain one, so a height taken from the
// font would show in either check.
TEST(kaduItemRow, HeightIs27WhateverTheFont) {
  auto item = Record("a", "b", "c", "T", "d", "e", "f");
  BFont big(*be_plain_font);
  big.SetSize(40);
  item->Update(nullptr, &big);
  EXPECT_EQ(item->Height(), 27);
  item->Update(nullptr, be_plain_font);
  EXPECT_EQ(item->Height(), 27);
}

// A window holding only a result list as wide as the main window's: rows run
// from x = 0 to 569 in the list's coordinates, which are the window's here.
class RowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::testing::UseMemoryDisplay();
    // Both edges of a BRect are inside it: 100 to 669 is 570 columns, and the height holds exactly
    // four rows of 27.
    window = new BWindow(BRect(100, 100, 669, 100 + 4 * 27 - 1), "Rows", B_TITLED_WINDOW,
                         B_NOT_RESIZABLE);
    list = new BListView(window->Bounds(), "SearchResults");
    BFont font(*be_plain_font);
    font.SetSize(11);
    list->SetFont(&font, B_FONT_ALL);
    window->AddChild(list);
  }
  // The rows belong to `items`, so the list lets go of them before it goes down with its window.
  // Quit needs the lock and ends the window, which is why no Unlock follows.
  void TearDown() override {
    if (window->Lock()) {
      list->MakeEmpty();
      window->Quit();
    }
  }
  // The list gets a bare pointer while `items` keeps ownership. The pointer stays good when the
  // vector grows, since only the unique_ptrs move, not the rows.
  kaduItem* Add(std::unique_ptr<kaduItem> item) {
    items.push_back(std::move(item));
    list->AddItem(items.back().get());
    return items.back().get();
  }
  // The pixel farthest from the background in a rectangle: a glyph's core,
  // covered all but a little, so the text's colour within a few levels.
  rgb_color Ink(BRect r, rgb_color background, int32* lastColumn = nullptr) {
    // A blank rectangle answers the background itself, and leaves -1 in lastColumn.
    rgb_color ink = background;
    if (lastColumn)
      *lastColumn = -1;
    for (int32 y = int32(r.top); y <= int32(r.bottom); y++)
      for (int32 x = int32(r.left); x <= int32(r.right); x++) {
        rgb_color c = PixelAt(window, x, y);
        if (Distance(c, background) > Distance(ink, background))
          ink = c;
        // Any difference from the background counts here, even the palest edge of a glyph, unlike
        // the ink, which takes the strongest.
        if (lastColumn && !Same(c, background) && x > *lastColumn)
          *lastColumn = x;
      }
    return ink;
  }

  BWindow* window = nullptr;
  BListView* list = nullptr;
  std::vector<std::unique_ptr<kaduItem>> items;
};

TEST_F(RowTest, TextsTakeTheirColoursBySelectionAndEnabledState) {
  // Capital letters only on the first line, so that nothing of it reaches the
  // second line's band.
  for (int i = 0; i < 3; i++)
    Add(Record("EXT", "DESCRIPTION", "MIME", "T", "APP", "DEV", "WEB"));
  items[2]->SetEnabled(false);
  ASSERT_TRUE(kit::testing::ShowAndWait(window));
  // The list is touched only under the window's lock. The wait comes after the unlock, so that the
  // redraw for the selection is finished before pixels are read.
  window->Lock();
  list->Select(1);
  rgb_color viewColor = list->ViewColor();
  window->Unlock();
  WaitForIdle();

  struct Case {
    int32 index;
    rgb_color background, text, faint;
  } cases[] = {
      {0, viewColor, kBlack, kFaint},
      {1, kSelected, kBlack, kSelectedFaint},
      {2, viewColor, kDisabled, kFaint},
  };
  for (const Case& c : cases) {
    window->Lock();
    BRect frame = list->ItemFrame(c.index);
    window->Unlock();
    // Height is bottom less top, so 27 rows of pixels give 26.
    ASSERT_EQ(frame.Height(), 26);
    // For a row from 0 to 26 the text lines stand at 11 and 23. The areas below then cover 0 to 11
    // and 14 to 26, so neither line's ink is taken for the other's.
    float first = frame.bottom - 15;
    float second = frame.bottom - 3;
    struct Region {
      const char* what;
      BRect area;
      rgb_color want;
    } regions[] = {
        {"extension", BRect(kExtensionLeft, first - 11, kDescriptionLeft - 1, first), c.text},
        {"description", BRect(kDescriptionLeft, first - 11, 300, first), c.text},
        {"data type", BRect(DataTypeStart(569), first - 11, 569, first), c.text},
        {"MIME type", BRect(301, first - 11, DataTypeStart(569) - 5, first), c.faint},
        {"second line", BRect(kDescriptionLeft, second - 9, 300, frame.bottom), c.faint},
    };
    for (const Region& r : regions) {
      rgb_color ink = Ink(r.area, c.background);
      EXPECT_LE(Distance(ink, r.want), 16)
          << "row " << c.index << " " << r.what << ": " << Text(ink) << " want " << Text(r.want);
    }
    // The MIME type should end by column 569 - 50 = 519. The scan goes on to 540 so that an
    // overrun is seen, and the lower bound of 515 leaves a few pixels for blank space after the
    // last letter. With no text at all the -1 fails that bound.
    int32 lastMIMEColumn;
    Ink(BRect(301, first - 11, 540, first), c.background, &lastMIMEColumn);
    EXPECT_LE(lastMIMEColumn, 569 - 50) << c.index;
    EXPECT_GE(lastMIMEColumn, 569 - 54) << c.index;
    // Nothing beyond the texts: the background at the row's corners and
    // between the two lines' columns.
    for (BPoint p : {frame.LeftTop(), frame.RightBottom(), BPoint(2, first), BPoint(540, second)})
      EXPECT_TRUE(Same(PixelAt(window, int32(p.x), int32(p.y)), c.background))
          << "row " << c.index << " at " << p.x << ", " << p.y;
  }

  // Drawing must leave the list's own state as it was: the 11 points given in SetUp, the regular
  // face of the plain family, and black as high colour. Otherwise one row's settings would carry
  // over to whatever is drawn next.
  window->Lock();
  BFont font;
  list->GetFont(&font);
  rgb_color high = list->HighColor();
  window->Unlock();
  EXPECT_EQ(font.Face(), B_REGULAR_FACE);
  EXPECT_EQ(font.Size(), 11);
  font_family family, plainFamily;
  font_style style, plainStyle;
  font.GetFamilyAndStyle(&family, &style);
  be_plain_font->GetFamilyAndStyle(&plainFamily, &plainStyle);
  EXPECT_STREQ(family, plainFamily);
  EXPECT_TRUE(Same(high, kBlack)) << Text(high);
}

TEST_F(RowTest, TheWholeFrameIsPaintedWhateverTheCompleteFlag) {
  // With every text empty the row is pure background, so a single colour is right for the whole
  // frame.
  kaduItem* item = Add(Record("", "", "", "", "", "", ""));
  ASSERT_TRUE(kit::testing::ShowAndWait(window));
  window->Lock();
  BRect frame = list->ItemFrame(0);
  rgb_color viewColor = list->ViewColor();
  window->Unlock();
  for (bool selected : {false, true})
    for (bool complete : {false, true}) {
      // Drawn directly over a red frame, so that every pixel left unpainted shows.
      ASSERT_TRUE(window->Lock());
      // The item is selected directly, not through the list, so the colour must follow from the
      // item's own state.
      if (selected)
        item->Select();
      else
        item->Deselect();
      list->SetHighColor(255, 0, 0);
      list->FillRect(frame);
      item->DrawItem(list, frame, complete);
      list->Flush();
      window->Unlock();
      WaitForIdle();
      rgb_color want = selected ? kSelected : viewColor;
      // Up to 570 * 27 = 15390 pixels are compared in each pass, and the ASSERT ends the test at
      // the first wrong one instead of reporting them all.
      for (int32 y = int32(frame.top); y <= int32(frame.bottom); y++)
        for (int32 x = int32(frame.left); x <= int32(frame.right); x++) {
          rgb_color got = PixelAt(window, x, y);
          ASSERT_TRUE(Same(got, want)) << "selected " << selected << " complete " << complete
                                       << " at " << x << ", " << y << ": " << Text(got);
        }
    }
}

}  // namespace
