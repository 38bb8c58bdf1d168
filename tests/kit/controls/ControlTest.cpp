// BControl and BButton: invoking, the disabled state, mouse tracking, keys.
#include <gtest/gtest.h>

#include "Button.h"
#include "ControlsTestSupport.h"
#include "Font.h"

using namespace kit::testing;

namespace {

constexpr uint32 kPressed = 'BUTN';

// Two buttons in a shown window. The member initialisers create the buttons before the constructor
// body runs, and once added they belong to the window, so nothing here deletes them. Their frames
// end at 5, above the top at 20, because a button sets its own height.
struct ButtonWindow {
  ControlWindow window;
  BButton* button = new BButton(BRect(20, 20, 120, 5), "button", "Press", new BMessage(kPressed));
  BButton* other = new BButton(BRect(140, 20, 240, 5), "other", "Other", new BMessage('OTHR'));
  ButtonWindow() {
    window->AddChild(button);
    window->AddChild(other);
    window.Show();
  }
};

}  // namespace

TEST(ButtonTest, TakesItsNaturalHeightWhateverBottomTheFrameGivesKeepingLeftTopRight) {
  ControlWindow window;
  // The bottom lies above the top, as a layout may pass it.
  BButton* button = new BButton(BRect(506, 35, 578, 17), "b", "Find", nullptr);
  BRect frame = button->Frame();
  EXPECT_EQ(frame.left, 506);
  EXPECT_EQ(frame.top, 35);
  EXPECT_EQ(frame.right, 578);
  // A BRect's Height is bottom minus top, one less than the number of pixel rows, hence the + 1.
  EXPECT_EQ(frame.Height() + 1, BButton::NaturalHeight(*be_plain_font));
  EXPECT_GE(frame.Height() + 1, 20);
  EXPECT_LE(frame.Height() + 1, 26);
  // A bigger font makes a taller button.
  BFont big(be_plain_font);
  big.SetSize(20);
  button->SetFont(&big);
  EXPECT_GT(button->Frame().Height(), frame.Height());
  EXPECT_EQ(button->Frame().right, 578);
  // This button was never added to a window, so the test still owns it.
  delete button;
}

TEST(ButtonTest, AClickInsideSendsTheMessageWithWhenAndSource) {
  ButtonWindow w;
  Click(w.window.get(), CenterOf(w.button));
  // Input is handled in the window's own thread, so each test lets the window go idle between
  // sending input and checking the result.
  w.window.Idle();
  std::vector<BMessage> got = w.window->Messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].what, kPressed);
  int64 when = 0;
  EXPECT_EQ(got[0].FindInt64("when", &when), B_OK);
  EXPECT_GT(when, 0);
  void* source = nullptr;
  EXPECT_EQ(got[0].FindPointer("source", &source), B_OK);
  EXPECT_EQ(source, w.button);
}

TEST(ButtonTest, PressedWhileTheMouseIsDownInsideAndInvokedOnlyOnReleaseInside) {
  ButtonWindow w;
  MemoryDisplay* display = UseMemoryDisplay();
  display_window_id id = w.window->DisplayWindow();
  BPoint inside = CenterOf(w.button);
  // The button is at most 26 rows high, so a point 60 below its centre is well clear of it.
  BPoint outside(inside.x, inside.y + 60);

  DisplayEvent down;
  down.kind = DisplayEvent::kMouseDown;
  down.where = inside;
  down.buttons = B_PRIMARY_MOUSE_BUTTON;
  down.clicks = 1;
  // Sends the press alone, without a release, so the state in between can be looked at.
  display->Inject(id, down);
  w.window.Idle();
  w.window.Locked([&] { EXPECT_TRUE(w.button->IsPressed()); });
  EXPECT_TRUE(w.window->Commands().empty()) << "nothing is sent on the press";

  // Out: drawn raised; back in: pressed again.
  MoveMouse(w.window.get(), outside, B_PRIMARY_MOUSE_BUTTON);
  w.window.Idle();
  w.window.Locked([&] { EXPECT_FALSE(w.button->IsPressed()); });
  MoveMouse(w.window.get(), inside, B_PRIMARY_MOUSE_BUTTON);
  w.window.Idle();
  w.window.Locked([&] { EXPECT_TRUE(w.button->IsPressed()); });

  // Released outside: nothing.
  MoveMouse(w.window.get(), outside, B_PRIMARY_MOUSE_BUTTON);
  DisplayEvent up;
  up.kind = DisplayEvent::kMouseUp;
  up.where = outside;
  display->Inject(id, up);
  w.window.Idle();
  EXPECT_TRUE(w.window->Commands().empty());
  w.window.Locked([&] { EXPECT_FALSE(w.button->IsPressed()); });

  // Pressed outside and released inside: nothing either.
  Drag(w.window.get(), outside, inside);
  w.window.Idle();
  EXPECT_TRUE(w.window->Commands().empty());

  // Pressed, out and back in, released inside: a click.
  display->Inject(id, down);
  MoveMouse(w.window.get(), outside, B_PRIMARY_MOUSE_BUTTON);
  MoveMouse(w.window.get(), inside, B_PRIMARY_MOUSE_BUTTON);
  // Reuses the release event from above with only its place changed.
  up.where = inside;
  display->Inject(id, up);
  w.window.Idle();
  // The list has not been cleared since the start, so a single entry also proves that none of the
  // earlier gestures sent anything.
  EXPECT_EQ(w.window->Commands(), std::vector<uint32>{kPressed});
}

TEST(ButtonTest, EnterAndSpaceInvokeTheFocusedButtonOnly) {
  ButtonWindow w;
  PressKey(w.window.get(), B_ENTER);
  w.window.Idle();
  EXPECT_TRUE(w.window->Commands().empty()) << "no button has the focus yet";

  w.window.Locked([&] { w.button->MakeFocus(true); });
  PressKey(w.window.get(), B_ENTER);
  PressKey(w.window.get(), B_SPACE);
  // An ordinary key must not invoke: three keys are pressed but two commands are expected.
  PressKey(w.window.get(), 'x');
  w.window.Idle();
  EXPECT_EQ(w.window->Commands(), (std::vector<uint32>{kPressed, kPressed}));

  // Tab moves the focus to the other button.
  w.window->Clear();
  PressKey(w.window.get(), B_TAB);
  PressKey(w.window.get(), B_SPACE);
  w.window.Idle();
  EXPECT_EQ(w.window->Commands(), std::vector<uint32>{'OTHR'});
}

TEST(ControlTest, ADisabledControlSendsNothingRefusesTheFocusAndIsSkippedByTab) {
  ButtonWindow w;
  w.window.Locked([&] {
    w.button->MakeFocus(true);
    w.button->SetEnabled(false);
    EXPECT_FALSE(w.button->IsFocus()) << "disabling takes the focus away";
    // Asks for the focus again while disabled, which is a separate rule from losing it on being
    // disabled.
    w.button->MakeFocus(true);
    EXPECT_FALSE(w.button->IsFocus());
    // Invoking from code is refused as well, not just clicks and keys.
    EXPECT_EQ(w.button->Invoke(), B_NOT_ALLOWED);
  });
  Click(w.window.get(), CenterOf(w.button));
  PressKey(w.window.get(), B_ENTER);
  w.window.Idle();
  w.window.Locked([&] { EXPECT_FALSE(w.button->IsPressed()); });
  EXPECT_TRUE(w.window->Commands().empty());

  // Tab from the enabled button goes round past the disabled one.
  w.window.Locked([&] { w.other->MakeFocus(true); });
  // With two buttons and one of them disabled, the only stop left is the button that Tab started
  // from.
  PressKey(w.window.get(), B_TAB);
  w.window.Idle();
  w.window.Locked([&] { EXPECT_TRUE(w.other->IsFocus()); });

  // Enabled again, it works.
  w.window.Locked([&] { w.button->SetEnabled(true); });
  Click(w.window.get(), CenterOf(w.button));
  w.window.Idle();
  // One entry means that the click made while the button was disabled was dropped and not kept for
  // later.
  EXPECT_EQ(w.window->Commands(), std::vector<uint32>{kPressed});
}

TEST(ControlTest, ATargetOtherThanTheWindowReceivesTheMessage) {
  ButtonWindow w;
  RecordingWindow* elsewhere = new RecordingWindow(BRect(500, 100, 600, 200), "Elsewhere");
  ASSERT_TRUE(ShowAndWait(elsewhere));
  w.window.Locked([&] {
    // No handler is named, only a looper, so the message goes to that window as a whole.
    EXPECT_EQ(w.button->SetTarget(nullptr, elsewhere), B_OK);
    BLooper* looper = nullptr;
    w.button->Target(&looper);
    EXPECT_EQ(looper, elsewhere);
  });
  Click(w.window.get(), CenterOf(w.button));
  w.window.Idle();
  EXPECT_TRUE(w.window->Commands().empty());
  EXPECT_EQ(elsewhere->Commands(), std::vector<uint32>{kPressed});
  // Quit must be called with the lock held and destroys the window, so there is no delete.
  if (elsewhere->Lock())
    elsewhere->Quit();
}

TEST(ControlTest, ADisabledButtonIsDrawnWithGreyTextAndFlattenedBevels) {
  ButtonWindow w;
  // Finds the darkest red value inside the button. The scan starts 3 pixels in from the left and
  // top and ends 3 before the right and bottom, so that the dark bevel lines cannot pass for the
  // label. Red alone is enough to tell black from grey. PixelAt takes window coordinates, hence
  // the conversion.
  auto darkest = [&](BButton* b) {
    BRect r = b->ConvertToWindow(b->Bounds());
    int darkest = 255;
    for (int32 y = int32(r.top) + 3; y < int32(r.bottom) - 2; y++)
      for (int32 x = int32(r.left) + 3; x < int32(r.right) - 2; x++)
        darkest = std::min<int>(darkest, PixelAt(w.window.get(), x, y).red);
    return darkest;
  };
  EXPECT_LT(darkest(w.button), 40) << "enabled: black label";
  BRect r = w.button->ConvertToWindow(w.button->Bounds());
  // Lies one pixel in from the right edge and 5 rows down, on the bevel. The same point is read
  // again after disabling, so the two colours can be compared directly.
  rgb_color shadowEnabled = PixelAt(w.window.get(), int32(r.right) - 1, int32(r.top) + 5);
  w.window.Locked([&] { w.button->SetEnabled(false); });
  // The button has to be redrawn before its pixels are read again.
  w.window.Idle();
  int grey = darkest(w.button);
  // The disabled text grey is 76 in the light scheme: no black left, and
  // still readable (4.5:1 against the panel).
  EXPECT_GE(grey, 70) << "disabled: no black left";
  EXPECT_LE(grey, 100) << "disabled: the label is still there, in grey";
  rgb_color shadowDisabled = PixelAt(w.window.get(), int32(r.right) - 1, int32(r.top) + 5);
  EXPECT_GT(shadowDisabled.red, shadowEnabled.red) << "the bevel's shadow is flattened";
}
