// BTextView for reading: line feeds, empty lines and word wrap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "TextView.h"

namespace {

std::vector<std::string> Lines(const BTextView& view) {
  std::vector<std::string> lines;
  for (int32 i = 0; i < view.CountLines(); i++)
    lines.push_back(view.LineText(i));
  return lines;
}

}  // namespace

// The cases share one rectangle, sized from the font, so the expected breaks hold whatever the
// plain font's widths are. A case with an empty list of lines gets the looser check further down.
TEST(TextViewTest, LineFeedsStartLinesAndWordWrapBreaksAtSpacesWithinTheTextRect) {
  BFont font(be_plain_font);
  // The rectangle is two wider than this, so "alpha beta" fits on a line and "alpha beta gamma"
  // does not. The space at the break stays at the end of its line, hence "alpha beta " in the
  // table.
  float fit = font.StringWidth("alpha beta");
  using L = std::vector<std::string>;
  struct Case {
    const char* what;
    const char* text;
    bool wrap;
    L lines;
  } cases[] = {
      {"line feeds honoured, empty lines kept", "one\n\nthree", true, L{"one", "", "three"}},
      {"a final line feed ends with an empty line", "one\n", true, L{"one", ""}},
      {"the empty text is one empty line", "", true, L{""}},
      {"wrapped at the last space that fits", "alpha beta gamma", true, L{"alpha beta ", "gamma"}},
      {"no wrap: one line however long", "alpha beta gamma", false, L{"alpha beta gamma"}},
      {"a word wider than the rectangle is broken", "abcdefghijklmnopqrstuvwxyzabcdefghij", true,
       L{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BTextView view(BRect(0, 0, 200, 100), "tv", BRect(0, 0, fit + 2, 400), B_FOLLOW_NONE,
                   B_WILL_DRAW);
    view.SetWordWrap(c.wrap);
    view.SetText(c.text);
    EXPECT_STREQ(view.Text(), c.text);
    // Where a long word breaks depends on the font, so no exact lines are listed for it.
    if (!c.lines.empty()) {
      EXPECT_EQ(Lines(view), c.lines);
      continue;
    }
    // Every piece fits, and together they are the text.
    std::string joined;
    for (const std::string& line : Lines(view)) {
      // The limit is one more than the rectangle's width of fit + 2.
      EXPECT_LE(font.StringWidth(line.c_str()), fit + 3) << line;
      joined += line;
    }
    EXPECT_GT(view.CountLines(), 1);
    EXPECT_EQ(joined, c.text);
  }
}

TEST(TextViewTest, WrappingNeverSplitsAMultibyteCharacter) {
  BFont font(be_plain_font);
  std::string text;
  for (int i = 0; i < 40; i++)
    text += "é";
  BTextView view(BRect(0, 0, 100, 100), "tv", BRect(0, 0, font.StringWidth("ééééé"), 400),
                 B_FOLLOW_NONE, B_WILL_DRAW);
  view.SetText(text.c_str());
  ASSERT_GT(view.CountLines(), 1);
  // Each "é" takes two bytes in UTF-8, so five of them make ten bytes and a cut inside one would
  // leave an odd size.
  for (int32 i = 0; i < view.CountLines(); i++)
    EXPECT_EQ(view.LineText(i).size() % 2, 0u) << "line " << i;
}

TEST(TextViewTest, TheTextIsDrawnInTheTextRectInItsColourLineUnderLine) {
  ControlWindow window(BRect(100, 100, 299, 199));
  BTextView* view = new BTextView(BRect(10, 10, 189, 89), "tv", BRect(20, 5, 170, 400),
                                  B_FOLLOW_NONE, B_WILL_DRAW);
  view->SetViewColor(216, 216, 216);
  rgb_color red = make_color(200, 0, 0);
  view->SetFontAndColor(be_plain_font, B_FONT_ALL, &red);
  view->SetText("MMMM\n\nMMMM");
  window->AddChild(view);
  window.Show();
  float lineHeight = view->LineHeight();
  // Red ink in rows of the first and third lines, none in the second's.
  auto inkInRows = [&](float top, float bottom) {
    // Grey 216 fails the green test and the text's 200, 0, 0 passes both, with room for blended
    // edges.
    int n = 0;
    for (int32 y = int32(top); y <= int32(bottom); y++)
      for (int32 x = 10; x < 190; x++) {
        rgb_color p = kit::testing::PixelAt(window.get(), x, y);
        if (p.red > 150 && p.green < 100) {
          n++;
          EXPECT_GE(x, 30) << "left of the text rectangle";
        }
      }
    return n;
  };
  // The view's top plus the text rectangle's top, in window coordinates; the left edge is likewise
  // 10 + 20 = 30. With a line height of 12 the three lines would cover rows 15 to 26, 27 to 38 and
  // 39 to 50.
  float top = 10 + 5;
  EXPECT_GT(inkInRows(top, top + lineHeight - 1), 0);
  EXPECT_EQ(inkInRows(top + lineHeight, top + 2 * lineHeight - 1), 0);
  EXPECT_GT(inkInRows(top + 2 * lineHeight, top + 3 * lineHeight - 1), 0);
}
