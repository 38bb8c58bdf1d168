/*
 * Drives About boxes on an in-memory display and checks their placement, views, painted pixels,
 * keys and modal behaviour. One application object, made by the test environment before the first
 * test and deleted after the last, serves all the tests. A typical test makes a window, shows it,
 * sends it input, waits for the loopers to be idle and then reads pixels or view state. Windows
 * run in threads of their own, so tests lock a shown window before touching its views, and they
 * end it through Closer or wait for it with Gone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "AboutView.h"
#include "AboutWindow.h"
#include "AppWindows.h"
#include "Application.h"
#include "Bitmap.h"
#include "InterfaceDefs.h"
#include "Message.h"
#include "StringView.h"
#include "TextView.h"
#include "Window.h"
#include "WindowTesting.h"

namespace {

using kit::testing::PixelAt;
using kit::testing::WaitForIdle;

// The box asks the application for its executable, whose large icon (from
// about-test.rdef) is transparent in its left half and index 17 in its right.
class ApplicationEnvironment : public ::testing::Environment {
 public:
  // The display is chosen first, so that the application is constructed with it already in place.
  void SetUp() override {
    kit::testing::UseMemoryDisplay();
    fApp = new BApplication("application/x-vnd.morvane-about-tests");
  }
  void TearDown() override { delete fApp; }

 private:
  BApplication* fApp = nullptr;
};
::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

constexpr rgb_color kGrey = {216, 216, 216, 255};
constexpr rgb_color kBand = {164, 181, 197, 255};

// Alpha is left out of the comparison: two colours that differ only there count as the same.
bool Same(rgb_color a, rgb_color b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

std::string Text(rgb_color c) {
  return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
         std::to_string(c.blue) + ")";
}

rgb_color PaletteColor(uint8 index) { return system_colors()->color_list[index]; }

std::string Text(BRect r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// Waits for the window to leave the application's window list. The pointer is only compared, never
// followed, because a closed window has deleted itself. With 200 attempts and 10 ms of sleep after
// each, it gives up after at least two seconds and returns false.
bool Gone(BWindow* window) {
  for (int attempt = 0; attempt < 200; attempt++) {
    WaitForIdle();
    bool found = false;
    for (int32 i = 0; BWindow* w = kit::WindowAt(i); i++)
      if (w == window)
        found = true;
    if (!found)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Quits the window at the end of a test unless the test closed it.
struct Closer {
  BWindow* window;
  // The window is looked up in the list before it is used, as the pointer may already be stale
  // when the test closed the box. Quit needs the lock held and destroys the window together with
  // it, so there is no Unlock, and the loop must not go on afterwards.
  ~Closer() {
    for (int32 i = 0; BWindow* w = kit::WindowAt(i); i++)
      if (w == window && window->Lock()) {
        window->Quit();
        return;
      }
  }
};

TEST(AboutWindow, IsCentredOnTheMainScreen) {
  MemoryDisplay* display = kit::testing::UseMemoryDisplay();
  ASSERT_NE(display, nullptr);
  // The expected corner is half of what the screen leaves over around a box 340 wide and 250 high.
  // For the first screen (1023 - 340) / 2 = 341.5 and (767 - 250) / 2 = 258.5, which give 341 and
  // 258.
  struct Case {
    BRect screen;
    BPoint topLeft;
  } cases[] = {
      {BRect(0, 0, 1023, 767), BPoint(341, 258)},
      {BRect(0, 0, 799, 599), BPoint(229, 174)},  // halves cut towards zero
      {BRect(0, 0, 1279, 1023), BPoint(469, 386)},
  };
  for (const Case& c : cases) {
    display->SetScreenFrame(c.screen);
    auto* window = new AboutWindow("About");
    Closer closer{window};
    EXPECT_EQ(window->Frame().LeftTop(), c.topLeft) << Text(c.screen);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 340, 250));
  }
  // The display is shared by all tests, and the pixel test further down expects the box at (341,
  // 258), which holds only for this screen size.
  display->SetScreenFrame(BRect(0, 0, 1023, 767));
}

TEST(AboutWindow, ViewsHaveTheirFramesFontsAndSettings) {
  auto* window = new AboutWindow("About");
  Closer closer{window};
  EXPECT_STREQ(window->Title(), "About");
  EXPECT_TRUE(window->IsHidden());
  EXPECT_EQ(window->Look(), B_TITLED_WINDOW_LOOK);
  EXPECT_EQ(window->Feel(), B_MODAL_APP_WINDOW_FEEL);
  EXPECT_EQ(window->Flags(), uint32(B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE));

  struct Case {
    const char* name;
    BRect frame;
  } cases[] = {
      {"AboutView", BRect(0, 0, 340, 250)},       {"applicationNameSV", BRect(60, 1, 280, 27)},
      {"versionNumberSV", BRect(65, 1, 335, 27)}, {"copyrightStringSV", BRect(60, 27, 280, 41)},
      {"textTV", BRect(60, 55, 330, 242)},
  };
  for (const Case& c : cases) {
    BView* view = window->FindView(c.name);
    ASSERT_NE(view, nullptr) << c.name;
    EXPECT_EQ(view->Frame(), c.frame) << c.name << " " << Text(view->Frame());
    // The AboutView is itself what View() returns, so it is left out here; the other four views
    // must be its direct children.
    if (view != window->View()) {
      EXPECT_EQ(view->Parent(), window->View()) << c.name;
    }
  }
  EXPECT_EQ(window->View()->ResizingMode(), uint32(B_FOLLOW_ALL_SIDES));
  EXPECT_TRUE(Same(window->View()->ViewColor(), kGrey));

  BFont font;
  window->NameView()->GetFont(&font);
  EXPECT_EQ(font.Face(), be_bold_font->Face());
  EXPECT_EQ(font.Size(), be_bold_font->Size());
  window->VersionView()->GetFont(&font);
  EXPECT_EQ(font.Size(), 10);
  window->CopyrightView()->GetFont(&font);
  EXPECT_EQ(font.Size(), 10);

  BTextView* text = window->TextView();
  EXPECT_EQ(text->TextRect(), BRect(1, 1, 278, 400));
  EXPECT_TRUE(Same(text->ViewColor(), kGrey));
  EXPECT_FALSE(text->IsEditable());
  EXPECT_FALSE(text->IsSelectable());
  EXPECT_TRUE(text->DoesWordWrap());
  text->GetFont(&font);
  EXPECT_EQ(font.Face(), be_plain_font->Face());
  EXPECT_EQ(font.Size(), 10);
}

TEST(AboutWindow, VersionViewFollowsTheNameFivePixelsAfterItsEnd) {
  auto* window = new AboutWindow("About");
  Closer closer{window};
  font_height nameHeight, versionHeight;
  window->NameView()->GetFontHeight(&nameHeight);
  window->VersionView()->GetFontHeight(&versionHeight);
  // Where a string sits its descent above the bottom of its frame, this shift puts both texts on
  // one baseline. With descents 3 and 2 the top is 0: the name's baseline is 27 - 3 = 24 and the
  // version's 0 + 26 - 2 = 24.
  float top = 1 - (nameHeight.descent - versionHeight.descent);
  // The last name is shorter than the one before: the version view moves back.
  for (const char* name : {"Morvane", "A rather longer application name", "Mo"}) {
    window->SetApplicationName(name);
    float w = window->NameView()->StringWidth(name);
    BRect frame = window->VersionView()->Frame();
    EXPECT_STREQ(window->NameView()->Text(), name);
    // The name starts at 60, its text takes w and the gap is 5. A name 50 wide puts the left edge
    // at 115 and, with the right edge fixed at 335, leaves a width of 220.
    EXPECT_FLOAT_EQ(frame.left, w + 65) << name;
    EXPECT_FLOAT_EQ(frame.right, 335) << name;
    EXPECT_FLOAT_EQ(frame.Height(), 26) << name;
    EXPECT_FLOAT_EQ(frame.top, top) << name;
  }
  // A name too wide for the box leaves the version view no width, not less.
  const char* wide = "An application name far too wide to leave any room for its version";
  window->SetApplicationName(wide);
  // Above 270 the left edge, w + 65, passes the fixed right edge of 335, so this makes sure the
  // name really reaches the case under test.
  ASSERT_GT(window->NameView()->StringWidth(wide), 270);
  BRect frame = window->VersionView()->Frame();
  EXPECT_FLOAT_EQ(frame.left, window->NameView()->StringWidth(wide) + 65);
  EXPECT_FLOAT_EQ(frame.Width(), 0);
  EXPECT_FLOAT_EQ(frame.Height(), 26);

  window->SetVersionNumber("1.3.0");
  window->SetCopyrightString("Copyright line");
  window->SetText("one\n\ntwo");
  EXPECT_STREQ(window->VersionView()->Text(), "1.3.0");
  EXPECT_STREQ(window->CopyrightView()->Text(), "Copyright line");
  EXPECT_STREQ(window->TextView()->Text(), "one\n\ntwo");
  EXPECT_EQ(window->TextView()->CountLines(), 3);
}

// What the band and the executable's icon look like along one row of the box:
// transparent icon pixels (x = 21 to 36) show the band up to x = 33 and the
// view colour after it; the icon's own pixels cover x = 37 to 52.
void ExpectBandAndIconRow(BWindow* window, int32 y, bool iconRow) {
  // The row is followed to 60, eight pixels past the icon's last column, to catch an icon drawn
  // too wide. A wrong pixel ends only this helper; the calling test goes on with its next row.
  for (int32 x = 0; x <= 60; x++) {
    rgb_color want = x <= 33 ? kBand : kGrey;
    if (iconRow && x >= 37 && x <= 52)
      want = PaletteColor(17);
    rgb_color got = PixelAt(window, x, y);
    ASSERT_TRUE(Same(got, want)) << "(" << x << ", " << y << ") " << Text(got) << " want "
                                 << Text(want);
  }
}

TEST(AboutWindow, ShowsTheBandAndTheExecutablesIconDrawnOver) {
  // Each box is built anew: two in turn are centred and drawn alike.
  for (int round = 0; round < 2; round++) {
    auto* window = new AboutWindow("About");
    ASSERT_TRUE(kit::testing::ShowAndWait(window));
    EXPECT_EQ(window->Frame().LeftTop(), BPoint(341, 258)) << round;
    // Rows 9 and 42 lie just outside the icon, whose 32 rows run from 10 to 41; 0 and 250 are the
    // first and last rows of the box.
    for (int32 y : {0, 9, 42, 100, 250})
      ExpectBandAndIconRow(window, y, false);
    for (int32 y : {10, 25, 41})
      ExpectBandAndIconRow(window, y, true);
    kit::testing::RequestClose(window);
    ASSERT_TRUE(Gone(window)) << round;
  }
}

TEST(AboutWindow, QuitRequestClosesAndDestroysTheBox) {
  auto* window = new AboutWindow("About");
  ASSERT_TRUE(kit::testing::ShowAndWait(window));
  // Posting returns before the window has handled the message, so the result has to be waited for
  // with Gone.
  window->PostMessage(B_QUIT_REQUESTED);
  EXPECT_TRUE(Gone(window));
}

TEST(AboutWindow, EscapeEnterAndCtrlWCloseTheBoxOtherKeysDoNot) {
  // The last two cases separate key from modifiers: 'w' without them and another letter with them
  // must both leave the box open.
  struct Case {
    uint32 key;
    uint32 modifiers;
    bool closes;
  } cases[] = {{B_ESCAPE, 0, true},
               {B_RETURN, 0, true},
               {'w', B_COMMAND_KEY | B_CONTROL_KEY, true},
               {'w', 0, false},
               {'q', B_COMMAND_KEY | B_CONTROL_KEY, false}};
  for (const Case& c : cases) {
    auto* window = new AboutWindow("About");
    Closer closer{window};
    ASSERT_TRUE(kit::testing::ShowAndWait(window));
    kit::testing::PressKey(window, c.key, c.modifiers);
    if (c.closes) {
      EXPECT_TRUE(Gone(window)) << "key " << c.key;
    } else {
      // Gone would use up all its attempts on a box that stays open, so one idle wait and one look
      // through the window list are used here.
      WaitForIdle();
      bool open = false;
      for (int32 i = 0; BWindow* w = kit::WindowAt(i); i++)
        open |= w == window;
      EXPECT_TRUE(open) << "key " << c.key;
    }
  }
}

// Counts the mouse downs it gets.
class ClickCounter : public BView {
 public:
  explicit ClickCounter(BRect frame) : BView(frame, "counter", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}
  void MouseDown(BPoint) override { clicks++; }
  // Changed in the window's own thread, so the test reads it with the window locked.
  int clicks = 0;
};

TEST(AboutWindow, OtherWindowsTakeNoClicksWhileItIsOpen) {
  auto* other = new BWindow(BRect(10, 10, 210, 110), "Other", B_TITLED_WINDOW, B_NOT_RESIZABLE);
  Closer closeOther{other};
  auto* counter = new ClickCounter(other->Bounds());
  other->AddChild(counter);
  ASSERT_TRUE(kit::testing::ShowAndWait(other));

  auto* about = new AboutWindow("About");
  ASSERT_TRUE(kit::testing::ShowAndWait(about));
  kit::testing::Click(other, BPoint(50, 50));
  WaitForIdle();
  other->Lock();
  EXPECT_EQ(counter->clicks, 0);
  other->Unlock();

  kit::testing::RequestClose(about);
  ASSERT_TRUE(Gone(about));
  // The same click at the same point now counts, which shows that the first one was held back by
  // the open box and had not simply missed the view.
  kit::testing::Click(other, BPoint(50, 50));
  WaitForIdle();
  other->Lock();
  EXPECT_EQ(counter->clicks, 1);
  other->Unlock();
}

TEST(AboutView, StartsTransparentAndTakesIconsOfAnyColourSpace) {
  auto* window = new BWindow(BRect(0, 0, 340, 250), "Plain", B_TITLED_WINDOW, B_NOT_RESIZABLE);
  Closer closer{window};
  auto* view = new AboutView(window->Bounds(), "AboutView", nullptr);
  view->SetViewColor(kGrey);
  window->AddChild(view);
  ASSERT_TRUE(kit::testing::ShowAndWait(window));
  // Nothing copied yet: only the band and the view colour.
  for (int32 y : {10, 25, 41})
    ExpectBandAndIconRow(window, y, false);

  // A red 32-bit icon is converted into the view's palette bitmap.
  BBitmap red(BRect(0, 0, 31, 31), B_RGB32);
  auto* bits = static_cast<uint32*>(red.Bits());
  // A row of 32 four-byte pixels has no padding, so the whole bitmap can be filled as one array.
  for (int32 i = 0; i < 32 * 32; i++)
    bits[i] = 0xffff0000;
  // The window is already running, so its lock keeps it from drawing the view while the icon is
  // replaced.
  window->Lock();
  view->SetIcon(&red);
  window->Unlock();
  WaitForIdle();
  // The map is indexed by a colour of five bits each for red, green and blue, so 31 << 10 is full
  // red with no green or blue.
  uint8 index = system_colors()->index_map[(31 << 10)];
  // Two opposite corners of the icon and a point on the band's last column, x = 33: an opaque icon
  // must cover the band as well as the grey. The checks after the loop take pixels just outside
  // its edges.
  for (BPoint p : {BPoint(21, 10), BPoint(33, 25), BPoint(52, 41)}) {
    rgb_color got = PixelAt(window, int32(p.x), int32(p.y));
    EXPECT_TRUE(Same(got, PaletteColor(index))) << p.x << ", " << p.y << " " << Text(got);
  }
  EXPECT_TRUE(Same(PixelAt(window, 20, 10), kBand));
  EXPECT_TRUE(Same(PixelAt(window, 53, 10), kGrey));
  EXPECT_TRUE(Same(PixelAt(window, 21, 9), kBand));
  EXPECT_TRUE(Same(PixelAt(window, 21, 42), kBand));
}

TEST(AboutView, AnUpdateRightOfTheIconAreaDrawsNothing) {
  auto* window = new AboutWindow("About");
  ASSERT_TRUE(kit::testing::ShowAndWait(window));
  Closer closer{window};
  AboutView* view = window->View();
  // Drawn from the test, outside the window's pass, so that Draw itself decides
  // what it paints: over a grey view, for updates right of and at x = 54.
  struct Case {
    BRect update;
    bool draws;
  } cases[] = {
      {BRect(55, 0, 340, 250), false},
      {BRect(100, 200, 120, 220), false},
      {BRect(54, 200, 60, 250), true},
      {BRect(0, 0, 0, 0), true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(window->Lock());
    // Each case starts from the same state, since a Draw that paints leaves the mode at B_OP_OVER
    // and the high colour black. The colour (1, 2, 3) is a marker that survives only if Draw
    // returns without painting.
    view->SetDrawingMode(B_OP_COPY);
    view->SetHighColor(kGrey);
    view->FillRect(view->Bounds());
    view->SetHighColor(1, 2, 3);
    view->Draw(c.update);
    view->Flush();
    // Mode and colour are read before the lock is released, so that no drawing by the window
    // itself can change them first.
    drawing_mode mode = view->DrawingMode();
    rgb_color high = view->HighColor();
    window->Unlock();
    WaitForIdle();
    std::string what = Text(c.update);
    EXPECT_EQ(mode, c.draws ? B_OP_OVER : B_OP_COPY) << what;
    EXPECT_TRUE(Same(high, c.draws ? make_color(0, 0, 0) : make_color(1, 2, 3))) << what;
    EXPECT_TRUE(Same(PixelAt(window, 5, 100), c.draws ? kBand : kGrey)) << what;
    EXPECT_TRUE(Same(PixelAt(window, 45, 25), c.draws ? PaletteColor(17) : kGrey)) << what;
  }
}

}  // namespace
