// The shared bevels and marks land on whole pixels in the style's colours.
#include <gtest/gtest.h>

#include "ControlLook.h"
#include "View.h"
#include "Window.h"
#include "WindowTesting.h"

using kit::testing::PixelAt;

namespace {

// Draws the shapes at known places. The view starts at the window's top-left corner, so view and
// window coordinates agree and the table of pixels can use the numbers from Draw directly.
class LookView : public BView {
 public:
  LookView() : BView(BRect(0, 0, 99, 59), "look", B_FOLLOW_NONE, B_WILL_DRAW) {
    // Gives the pixels that no shape touches a known colour to compare with.
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  }
  void Draw(BRect) override {
    ControlLook::DrawRaisedBevel(this, BRect(2, 2, 21, 11), true);
    // The same bevel in its disabled form, whose colours the table derives with
    // ControlLook::Disabled.
    ControlLook::DrawRaisedBevel(this, BRect(2, 20, 21, 29), false);
    // A right edge of 49.6 tells cutting from rounding: cutting gives 49, while rounding would
    // give 50, where the panel colour is expected.
    ControlLook::DrawSunkenBevel(this, BRect(30, 2, 49.6f, 11.4f), true);
    ControlLook::DrawEtchedFrame(this, BRect(60, 2, 90, 30));
  }
};

// Leaves alpha out of the comparison.
bool Same(rgb_color a, rgb_color b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

TEST(ControlLookTest, BevelsAndEtchedFramesUseTheStyleColoursOnWholePixels) {
  // Has to come before the window is made, so that the window opens on the display in memory whose
  // pixels can be read.
  kit::testing::UseMemoryDisplay();
  BWindow* window = new BWindow(BRect(50, 50, 149, 109), "Look", B_TITLED_WINDOW, 0);
  window->AddChild(new LookView);
  ASSERT_TRUE(kit::testing::ShowAndWait(window));

  struct Case {
    int32 x, y;
    rgb_color want;
    const char* what;
  } cases[] = {
      {2, 2, ui_color(B_SHINE_COLOR), "raised: top-left corner light"},
      {21, 5, ui_color(B_SHADOW_COLOR), "raised: right edge shadow"},
      {10, 11, ui_color(B_SHADOW_COLOR), "raised: bottom edge shadow"},
      {10, 6, ui_color(B_PANEL_BACKGROUND_COLOR), "raised: inside untouched"},
      {2, 25, ControlLook::Disabled(ui_color(B_SHINE_COLOR)), "disabled: left edge flattened"},
      {21, 25, ControlLook::Disabled(ui_color(B_SHADOW_COLOR)), "disabled: right edge flattened"},
      {30, 5, ui_color(B_SHADOW_COLOR), "sunken: left edge shadow"},
      {49, 5, ui_color(B_SHINE_COLOR), "sunken: fractional right edge lands on x = 49"},
      {50, 5, ui_color(B_PANEL_BACKGROUND_COLOR), "sunken: nothing past the whole-pixel edge"},
      {60, 10, ui_color(B_SHADOW_COLOR), "etched: outer left line shadow"},
      {61, 10, ui_color(B_SHINE_COLOR), "etched: inner left line light"},
      {90, 10, ui_color(B_SHINE_COLOR), "etched: right edge light"},
      {89, 10, ui_color(B_SHADOW_COLOR), "etched: shadow just inside the right edge"},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Same(PixelAt(window, c.x, c.y), c.want)) << c.what;
  // Quit needs the lock and destroys the window along with its view, so neither is deleted here.
  if (window->Lock())
    window->Quit();
}
