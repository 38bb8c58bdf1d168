// String views and boxes as drawn, and a picture of every control, enabled
// and disabled, saved for looking at.
#include <gtest/gtest.h>

#include <string>

#include "Box.h"
#include "Button.h"
#include "ControlLook.h"
#include "ControlsTestSupport.h"
#include "StatusBar.h"
#include "StringView.h"
#include "TextControl.h"
#include "TextView.h"

using kit::testing::PixelAt;

namespace {

// Ink is a pixel dark in all three channels. The light panel colour and the pale edges of smoothed
// letters stay above the limit and are not counted.
bool IsInk(rgb_color p) { return p.red < 120 && p.green < 120 && p.blue < 120; }

// Counts the ink in a rectangle of window coordinates with all four edges included, so passing the
// same y twice examines a single row.
int InkInColumns(BWindow* window, int32 x0, int32 x1, int32 y0, int32 y1) {
  int n = 0;
  for (int32 y = y0; y <= y1; y++)
    for (int32 x = x0; x <= x1; x++)
      n += IsInk(PixelAt(window, x, y));
  return n;
}

}  // namespace

TEST(StringViewTest, TextIsClippedToTheFrameAndAlignedAsAsked) {
  ControlWindow window(BRect(100, 100, 299, 159));
  // The parent fills the window from its origin, so the frames of the string views are window
  // coordinates too and can be used directly in the pixel checks.
  window->AddChild(new BView(window->Bounds(), "bg", B_FOLLOW_ALL, 0));
  window->ChildAt(0)->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  // Sixteen wide letters cannot fit into 31 pixels, so the text must be cut at the right edge.
  BStringView* clipped = new BStringView(BRect(10, 10, 40, 21), "clipped", "MMMMMMMMMMMMMMMM");
  BStringView* right = new BStringView(BRect(10, 30, 190, 41), "right", "MM");
  right->SetAlignment(B_ALIGN_RIGHT);
  window->ChildAt(0)->AddChild(clipped);
  window->ChildAt(0)->AddChild(right);
  window.Show();
  EXPECT_STREQ(clipped->Text(), "MMMMMMMMMMMMMMMM");
  EXPECT_GT(InkInColumns(window.get(), 10, 40, 10, 21), 0);
  // Column 41 is the first one past the frame. The rows reach 5 above it and 4 below it, to catch
  // ink that strays in any of these directions.
  EXPECT_EQ(InkInColumns(window.get(), 41, 120, 5, 25), 0) << "nothing past the frame";
  EXPECT_GT(InkInColumns(window.get(), 170, 190, 30, 41), 0) << "right-aligned text at the right";
  EXPECT_EQ(InkInColumns(window.get(), 10, 160, 30, 41), 0);

  // The longer text needs room left of column 160, where the check above found nothing. Ink there
  // afterwards shows that SetText redrew the view.
  window.Locked([&] { right->SetText("Total records: 12"); });
  window.Idle();
  EXPECT_STREQ(right->Text(), "Total records: 12");
  EXPECT_GT(InkInColumns(window.get(), 10, 160, 30, 41), 0);
}

// The letter E stands flat on the baseline and has nothing below it, so its lowest row of ink is
// the baseline. Two fonts of different size give two different descents to check.
TEST(StringViewTest, TheBaselineLiesTheDescentAboveTheBottom) {
  ControlWindow window(BRect(100, 100, 299, 159));
  BFont big(be_bold_font);
  big.SetSize(20);
  BStringView* small = new BStringView(BRect(10, 5, 90, 40), "small", "EEE");
  BStringView* large = new BStringView(BRect(100, 5, 190, 40), "large", "EEE");
  large->SetFont(&big);
  window->AddChild(small);
  window->AddChild(large);
  window.Show();
  for (BStringView* v : {small, large}) {
    BRect r = v->ConvertToWindow(v->Bounds());
    // Stays -1 when nothing was drawn, which then fails the comparison below.
    int32 lowest = -1;
    for (int32 y = int32(r.top); y <= int32(r.bottom); y++)
      if (InkInColumns(window.get(), int32(r.left), int32(r.right), y, y) > 0)
        lowest = y;
    font_height h;
    v->GetFontHeight(&h);
    // With a bottom of 40 and a descent of 2.4, for example, the baseline is at 37.6 and the
    // lowest ink must be in row 37.
    EXPECT_EQ(lowest, int32(std::floor(r.bottom - h.descent))) << v->Name();
  }
}

TEST(BoxTest, TheLabelInterruptsTheEtchedTopLine) {
  ControlWindow window(BRect(100, 100, 299, 199));
  BBox* box = new BBox(BRect(10, 10, 190, 90));
  box->SetLabel("Query");
  window->AddChild(box);
  window.Show();
  // The border's top line: the first shadow row of the left edge's top.
  int32 top = -1;
  // Column 10 is the left edge of the box. Going down it, the first shadow pixel is where the top
  // line meets that edge.
  for (int32 y = 10; y < 30 && top < 0; y++)
    if (SameColor(PixelAt(window.get(), 10, y), ui_color(B_SHADOW_COLOR)))
      top = y;
  // This also catches a search that found nothing, since `top` is then still -1. Every later check
  // reads pixels relative to `top`, so the test stops here.
  ASSERT_GT(top, 10) << "the line runs through the label's middle, below the box's top";
  EXPECT_TRUE(SameColor(PixelAt(window.get(), 150, top), ui_color(B_SHADOW_COLOR)))
      << "line right of the label";
  EXPECT_TRUE(SameColor(PixelAt(window.get(), 150, top + 1), ui_color(B_SHINE_COLOR)))
      << "etched: light below";
  // The same etching turned sideways: the outermost column on the right is the light one.
  EXPECT_TRUE(SameColor(PixelAt(window.get(), 190, 50), ui_color(B_SHINE_COLOR))) << "right edge";
  float labelWidth = box->StringWidth("Query");
  // Counts the columns under the label where the line's colour is missing. Asking for more than
  // half leaves room for a label that does not start exactly at column 20.
  int gaps = 0;
  for (int32 x = 20; x < 20 + int32(labelWidth); x++)
    gaps += !SameColor(PixelAt(window.get(), x, top), ui_color(B_SHADOW_COLOR));
  EXPECT_GT(gaps, labelWidth / 2) << "the line is interrupted under the label";
  EXPECT_GT(InkInColumns(window.get(), 18, 22 + int32(labelWidth), 10, 25), 0) << "label drawn";

  window.Locked([&] {
    box->SetBorder(B_NO_BORDER);
    EXPECT_EQ(box->Border(), B_NO_BORDER);
  });
  window.Idle();
  // The same pixel held the line before, so the panel colour here shows that the border was erased
  // and not merely left out of later drawing.
  EXPECT_TRUE(SameColor(PixelAt(window.get(), 150, top), ui_color(B_PANEL_BACKGROUND_COLOR)));
}

// Every control enabled (left) and disabled (right), saved as a PNG.
TEST(GalleryTest, EveryControlEnabledAndDisabled) {
  ControlWindow window(BRect(100, 100, 579, 359), "Controls");
  BView* bg = new BView(window->Bounds(), "bg", B_FOLLOW_ALL, B_WILL_DRAW);
  bg->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  window->AddChild(bg);
  BTextControl* focused = nullptr;
  // The columns are 237 apart and each box is 230 pixels wide: the first spans 7 to 236, the
  // second 244 to 473, within a window 480 wide.
  for (int column = 0; column < 2; column++) {
    bool enabled = column == 0;
    float left = 7 + column * 237;
    BBox* box = new BBox(BRect(left, 4, left + 229, 250));
    box->SetLabel(enabled ? "Enabled" : "Disabled");
    bg->AddChild(box);
    BButton* button = new BButton(BRect(10, 20, 80, 0), "b", "Find", new BMessage('FIND'));
    BButton* def = new BButton(BRect(90, 20, 160, 0), "d", "Default", nullptr);
    def->MakeDefault(true);
    BTextControl* text = new BTextControl(BRect(10, 52, 218, 0), "t", "What to find:", "déjà vu",
                                          new BMessage('TEXT'));
    BTextControl* empty = new BTextControl(BRect(10, 76, 218, 0), "e", "Empty:", "", nullptr);
    BStringView* sv = new BStringView(BRect(10, 100, 218, 113), "s", "Total records: 1234");
    BStatusBar* bar = new BStatusBar(BRect(10, 116, 218, 0), "bar");
    bar->SetBarHeight(13);
    bar->SetBarColor(make_color(255, 203, 0, 0));
    bar->SetMaxValue(100);
    // Update adds to the current value, which starts at 0, so the left bar is filled to 40 of 100
    // and the right one completely.
    bar->Update(enabled ? 40 : 100);
    BTextView* tv = new BTextView(BRect(10, 150, 218, 238), "tv", BRect(1, 1, 206, 400),
                                  B_FOLLOW_NONE, B_WILL_DRAW);
    tv->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    tv->MakeEditable(false);
    tv->SetText(
        "A read-only text view that wraps its words to the text rectangle.\n\n"
        "An empty line above; line feeds honoured.");
    for (BView* v : {static_cast<BView*>(button), static_cast<BView*>(def),
                     static_cast<BView*>(text), static_cast<BView*>(empty), static_cast<BView*>(sv),
                     static_cast<BView*>(bar), static_cast<BView*>(tv)})
      box->AddChild(v);
    // Only the buttons and text controls are disabled. The string view and the text view look the
    // same in both columns, and the bars differ only in their fill.
    if (!enabled) {
      button->SetEnabled(false);
      def->SetEnabled(false);
      text->SetEnabled(false);
      empty->SetEnabled(false);
    } else {
      focused = text;
    }
  }
  window.Locked([&] {
    // Taking the focus selects the whole text, so the shorter selection has to be set after it.
    focused->MakeFocus(true);
    focused->Select(0, 5);
  });
  window.Show();
  std::string path = std::string(CONTROLS_PNG_DIR) + "/controls-gallery.png";
  // The picture is not compared with a reference; what is asserted is that it could be saved.
  ASSERT_EQ(kit::testing::SavePng(window.get(), path.c_str()), B_OK);
  std::printf("controls gallery: %s\n", path.c_str());
}

// Buttons in each state: plain, focused, pressed, default, disabled.
TEST(GalleryTest, ButtonStates) {
  ControlWindow window(BRect(100, 100, 479, 139), "Buttons");
  BView* bg = new BView(window->Bounds(), "bg", B_FOLLOW_ALL, B_WILL_DRAW);
  bg->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  window->AddChild(bg);
  const char* labels[] = {"Plain", "Focused", "Pressed", "Default", "Disabled"};
  BButton* buttons[5];
  // Each button is 69 pixels wide and starts 74 after the one before: the first spans 8 to 76, the
  // last 304 to 372, within a window 380 wide.
  for (int i = 0; i < 5; i++) {
    buttons[i] = new BButton(BRect(8 + i * 74, 8, 8 + i * 74 + 68, 0), labels[i], labels[i],
                             new BMessage('BUTN'));
    bg->AddChild(buttons[i]);
  }
  buttons[1]->MakeFocus(true);
  buttons[3]->MakeDefault(true);
  buttons[4]->SetEnabled(false);
  window.Show();
  // The press is injected without its release, so the button is still held down while the checks
  // run and the picture is saved.
  DisplayEvent down;
  down.kind = DisplayEvent::kMouseDown;
  down.where = CenterOf(buttons[2]);
  down.buttons = B_PRIMARY_MOUSE_BUTTON;
  down.clicks = 1;
  MemoryDisplay::Get()->Inject(window->DisplayWindow(), down);
  window.Idle();
  // The press has to reach its button without taking the focus from the second one, or the picture
  // would show two states in one button.
  window.Locked([&] {
    EXPECT_TRUE(buttons[2]->IsPressed());
    EXPECT_TRUE(buttons[1]->IsFocus());
  });
  // The focus mark: focus-coloured pixels in the focused button only.
  auto focusPixels = [&](BButton* b) {
    BRect r = b->ConvertToWindow(b->Bounds());
    int n = 0;
    for (int32 y = int32(r.top); y <= int32(r.bottom); y++)
      for (int32 x = int32(r.left); x <= int32(r.right); x++)
        n += SameColor(PixelAt(window.get(), x, y), ui_color(B_KEYBOARD_NAVIGATION_COLOR));
    return n;
  };
  // The mark's exact size is left open: more than a few pixels where the focus is, none at all on
  // the plain button.
  EXPECT_GT(focusPixels(buttons[1]), 10);
  EXPECT_EQ(focusPixels(buttons[0]), 0);
  std::string path = std::string(CONTROLS_PNG_DIR) + "/controls-buttons.png";
  ASSERT_EQ(kit::testing::SavePng(window.get(), path.c_str()), B_OK);
  // The release copies the press, so it happens at the same point, inside the button, with no
  // button left down. It ends the press before the window is quit.
  DisplayEvent up = down;
  up.kind = DisplayEvent::kMouseUp;
  up.buttons = 0;
  MemoryDisplay::Get()->Inject(window->DisplayWindow(), up);
  window.Idle();
}
