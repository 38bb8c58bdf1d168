/*
 * Checks which button index an alert's Go() returns, what happens to the window blocked behind it,
 * and how alerts wrap and size their text. Most tests post a message to an opener window, whose
 * own thread then sits inside Go() while the test thread finds the alert by title and sends it
 * clicks or keys. The opener stores the index before it sets its flag, so the tests wait for idle
 * loopers or for the alert to go before they read either. The sizing and wrapping tests need no
 * opener and use BAlert directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "DialogTestSupport.h"

using namespace kit::testing;

namespace {

// The alert is null when none appeared. After a press it closes itself, so from then on only the
// opener may be used.
struct Opened {
  AlertOpener* opener = nullptr;
  BWindow* alert = nullptr;
};

// Shows an opener and lets its thread open an alert with the given buttons.
Opened OpenAlert(const std::vector<const char*>& labels) {
  UseMemoryDisplay();
  Opened o;
  o.opener = new AlertOpener(BRect(50, 50, 249, 149));
  EXPECT_TRUE(ShowAndWait(o.opener));
  BMessage m(kOpenAlert);
  // The opener's handler reads just "b0", "b1" and "b2", so at most three labels count; a name
  // left out stays null there and gives no button.
  for (size_t i = 0; i < labels.size(); i++)
    m.AddString(("b" + std::to_string(i)).c_str(), labels[i]);
  // Posting makes Go() block the opener's thread and leaves the test thread free to press buttons.
  o.opener->PostMessage(&m);
  o.alert = FindWindow("Question");
  return o;
}

// Quit() needs the window locked and destroys it, so no Unlock() follows. A null opener is
// accepted.
void Close(AlertOpener* opener) {
  if (opener && opener->Lock())
    opener->Quit();
}

enum class Way { kClick, kEnter, kEscape };

// For the two key cases the clicked field is not read.
struct PressCase {
  const char* name;
  std::vector<const char*> labels;
  Way way;
  int32 clicked;  // for kClick
  int32 expected;
};

class AlertPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(AlertPress, GoOnAWindowThreadReturnsThePressedButtonsIndex) {
  const PressCase& c = GetParam();
  Opened o = OpenAlert(c.labels);
  ASSERT_NE(o.alert, nullptr);
  EXPECT_FALSE(o.opener->returned);
  switch (c.way) {
    case Way::kClick: {
      ASSERT_TRUE(o.alert->Lock());
      BView* button = o.alert->FindView(("button" + std::to_string(c.clicked)).c_str());
      ASSERT_NE(button, nullptr);
      BPoint centre = CentreOf(button);
      // The alert's thread needs this lock to handle the click, so it is released first.
      o.alert->Unlock();
      Click(o.alert, centre);
      break;
    }
    case Way::kEnter:
      PressKey(o.alert, B_RETURN);
      break;
    case Way::kEscape:
      PressKey(o.alert, B_ESCAPE);
      break;
  }
  EXPECT_TRUE(WaitForIdle());
  EXPECT_TRUE(o.opener->returned);
  // The opener's result starts at -2, which is neither a button index nor the -1 of an alert that
  // was quit, so a stale value cannot pass.
  EXPECT_EQ(o.opener->result, c.expected);
  EXPECT_TRUE(WindowGone("Question"));
  Close(o.opener);
}

// Enter presses the last button, index 2 of three, and Escape the first, index 0 of two. With a
// single button Enter gives 0.
INSTANTIATE_TEST_SUITE_P(
    Ways, AlertPress,
    ::testing::Values(
        PressCase{"ClickFirstOfThree", {"Cancel", "Maybe", "OK"}, Way::kClick, 0, 0},
        PressCase{"ClickMiddle", {"Cancel", "Maybe", "OK"}, Way::kClick, 1, 1},
        PressCase{"ClickOnly", {"OK"}, Way::kClick, 0, 0},
        PressCase{"EnterPressesTheLast", {"Cancel", "Maybe", "OK"}, Way::kEnter, 0, 2},
        PressCase{"EnterWithOne", {"OK"}, Way::kEnter, 0, 0},
        PressCase{"EscapePressesTheFirst", {"Cancel", "Replace"}, Way::kEscape, 0, 0}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

TEST(Alert, EscapeDoesNothingWithASingleButton) {
  Opened o = OpenAlert({"OK"});
  ASSERT_NE(o.alert, nullptr);
  PressKey(o.alert, B_ESCAPE);
  EXPECT_TRUE(WaitForIdle());
  // Go() has not returned, so the alert is still up; the Enter that follows shows it still takes
  // keys.
  EXPECT_FALSE(o.opener->returned);
  PressKey(o.alert, B_RETURN);
  EXPECT_TRUE(WindowGone("Question"));
  EXPECT_EQ(o.opener->result, 0);
  Close(o.opener);
}

TEST(Alert, BlockedWindowKeepsItsPixelsAndDropsInput) {
  Opened o = OpenAlert({"OK"});
  ASSERT_NE(o.alert, nullptr);
  // The opener's thread is inside Go(): its pixels stay, and a click on it
  // is not delivered, neither now nor once the alert has gone.
  EXPECT_TRUE(ColorIsRed(PixelAt(o.opener, 20, 20)));
  Click(o.opener, BPoint(20, 20));
  EXPECT_TRUE(WaitForIdle());
  EXPECT_TRUE(ColorIsRed(PixelAt(o.opener, 20, 20)));
  PressKey(o.alert, B_RETURN);
  EXPECT_TRUE(WindowGone("Question"));
  EXPECT_TRUE(o.opener->returned);
  // Checked after the alert has gone, when a click that had merely been queued would have arrived.
  EXPECT_EQ(o.opener->clicks, 0);
  // Afterwards it takes input again.
  Click(o.opener, BPoint(20, 20));
  EXPECT_TRUE(WaitForIdle());
  // Exactly one: a late delivery of the first click would make it two.
  EXPECT_EQ(o.opener->clicks, 1);
  Close(o.opener);
}

TEST(Alert, AnotherThreadWaitingForTheBlockedWindowsLockGetsItAfterThePress) {
  Opened o = OpenAlert({"Cancel", "OK"});
  ASSERT_NE(o.alert, nullptr);
  std::atomic<bool> locked{false};
  std::thread app([&] {
    if (o.opener->Lock()) {
      locked = true;
      o.opener->Unlock();
    }
  });
  // Gives the thread time to reach Lock(). If it starts late the next check still passes, so a
  // slow machine cannot fail it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(locked);  // the handler in Go() still holds it
  PressKey(o.alert, B_RETURN);
  // The thread gets the lock only once the handler has returned, so after the join the result is
  // already stored.
  app.join();
  EXPECT_TRUE(locked);
  EXPECT_EQ(o.opener->result, 1);
  Close(o.opener);
}

TEST(Alert, GoReturnsMinusOneWhenTheAlertIsQuitWithoutAPress) {
  Opened o = OpenAlert({"Cancel", "OK"});
  ASSERT_NE(o.alert, nullptr);
  ASSERT_TRUE(o.alert->Lock());
  // Called from the test thread with the lock held; Go(), waiting on the opener's thread, must
  // notice that the alert went away without a press.
  o.alert->Quit();  // as the application's quit loop does
  EXPECT_TRUE(WaitForIdle());
  EXPECT_TRUE(o.opener->returned);
  EXPECT_EQ(o.opener->result, -1);
  Close(o.opener);
}

TEST(Alert, IsCentredAndSizedToItsWrappedText) {
  UseMemoryDisplay();
  std::string longText;
  for (int i = 0; i < 40; i++)
    longText += "word ";
  auto* shortAlert = new BAlert("Short", "Done.", "OK");
  auto* longAlert = new BAlert("Long", longText.c_str(), "OK");
  BRect screen = BScreen().Frame();
  for (BAlert* a : {shortAlert, longAlert}) {
    BRect f = a->Frame();
    // The tolerance of 1 leaves room for rounding to whole pixels.
    EXPECT_NEAR((f.left + f.right) / 2, (screen.left + screen.right) / 2, 1);
    EXPECT_NEAR((f.top + f.bottom) / 2, (screen.top + screen.bottom) / 2, 1);
    EXPECT_EQ(a->Feel(), B_MODAL_APP_WINDOW_FEEL);
  }
  EXPECT_GT(longAlert->Frame().Height(), shortAlert->Frame().Height());
  // Two hundred characters must make the alert taller, not ever wider.
  EXPECT_LT(longAlert->Frame().Width(), 420);
  shortAlert->Quit();
  longAlert->Quit();
}

TEST(Alert, WrapTextBreaksAtSpacesNewlinesAndInsideLongWords) {
  const BFont& font = *be_plain_font;
  // Exactly the width of "aaaa bbbb", so a line that just fills the width has to be accepted.
  // Unlike the text view's lines, these lose the space at the break.
  float width = font.StringWidth("aaaa bbbb");
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"aaaa bbbb cccc", {"aaaa bbbb", "cccc"}},
      {"aaaa\nbbbb", {"aaaa", "bbbb"}},
      {"aaaa\n\nbbbb", {"aaaa", "", "bbbb"}},
      {"", {""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BAlert::WrapText(font, c.text, width), c.lines) << c.text;
  // Words too long for a line are cut between characters, never inside a
  // multibyte one, and nothing is lost.
  for (std::string word :
       {std::string(30, 'a'), std::string("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
                                          "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9")}) {
    std::vector<std::string> lines = BAlert::WrapText(font, word, width);
    EXPECT_GT(lines.size(), 1u);
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(font.StringWidth(line.c_str()), width) << line;
      // UTF-8 continuation bytes have 10 as their top bits, which the mask turns into 0x80. "é" is
      // C3 A9: a line starting at C3 gives 0xC0 and passes, while one cut inside the character
      // would start at A9 and fail.
      EXPECT_NE(static_cast<uint8>(line[0]) & 0xC0, 0x80) << line;
      joined += line;
    }
    EXPECT_EQ(joined, word);
  }
}

}  // namespace

namespace {

// Saves the alerts of every kind as PNG files for a person to look at, in
// MORVANE_SCREENSHOT_DIR when it is set.
TEST(Alert, ScreenshotsOfEachKind) {
  const char* dir = std::getenv("MORVANE_SCREENSHOT_DIR");
  if (!dir)
    GTEST_SKIP() << "MORVANE_SCREENSHOT_DIR is not set";
  UseMemoryDisplay();
  struct Kind {
    const char* file;
    alert_type type;
    const char* text;
    std::vector<const char*> labels;
  } kinds[] = {
      {"alert-info.png", B_INFO_ALERT, "Export is finished.", {"OK"}},
      {"alert-warning.png",
       B_WARNING_ALERT,
       "A file named \"kadu.html\" already exists in \"/home/user\". Do you want to replace it?",
       {"Cancel", "Replace"}},
      {"alert-stop.png", B_STOP_ALERT, "The folder could not be read.", {"Cancel", "Retry", "OK"}},
      {"alert-idea.png", B_IDEA_ALERT, "Tip: type a path with a slash to save elsewhere.", {"OK"}},
  };
  for (const Kind& k : kinds) {
    auto* alert =
        new BAlert("Screenshot", k.text, k.labels[0], k.labels.size() > 1 ? k.labels[1] : nullptr,
                   k.labels.size() > 2 ? k.labels[2] : nullptr, B_WIDTH_AS_USUAL, k.type);
    // The alert is shown without Go(), so the test thread does not block and can save its pixels.
    ASSERT_TRUE(ShowAndWait(alert));
    EXPECT_EQ(SavePng(alert, (std::string(dir) + "/" + k.file).c_str()), B_OK);
    if (alert->Lock())
      alert->Quit();
  }
}

}  // namespace
