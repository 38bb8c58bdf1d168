// Controls on a real X server: typing (with a non-ASCII letter), select all,
// copy and paste through the desktop clipboard, Enter, and a button click.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "Button.h"
#include "ControlsTestSupport.h"
#include "DisplayBackend.h"
#include "TextControl.h"
#include "WindowTesting.h"
#include "Xvfb.h"

using namespace std::chrono_literals;

// Run in a child process, which must end before the X server stops. Returns
// the failures, one a line.
std::string RunControlsScenario() {
  std::string failures;
  // Failures are gathered as text rather than through gtest, because an assertion that fails in
  // the child process would not be recorded in the parent's test result. The flag is handed back
  // so that a step the rest depends on can end the scenario early.
  auto check = [&](bool ok, const std::string& what) {
    if (!ok)
      failures += what + "\n";
    return ok;
  };
  // The display has to be chosen before the first window is created on it.
  if (!check(kit::testing::UseSdlDisplay(), "the SDL display did not open"))
    return failures;

  RecordingWindow* window = new RecordingWindow(BRect(0, 0, 299, 119), "Morvane controls test");
  BView* bg = new BView(window->Bounds(), "bg", B_FOLLOW_ALL, B_WILL_DRAW);
  bg->SetViewColor(216, 216, 216);
  window->AddChild(bg);
  BTextControl* first =
      new BTextControl(BRect(10, 10, 289, 0), "first", "First:", "*", new BMessage('ENTR'));
  // Without a message this control adds nothing to Commands(), so the counts checked below come
  // from the first control and the button.
  BTextControl* second = new BTextControl(BRect(10, 40, 289, 0), "second", "Second:", "", nullptr);
  BButton* button = new BButton(BRect(10, 75, 100, 0), "button", "Press", new BMessage('BUTN'));
  bg->AddChild(first);
  bg->AddChild(second);
  bg->AddChild(button);
  window->MoveTo(150, 130);
  first->MakeFocus(true);
  window->Show();

  std::string id;
  // The window appears on the server some time after Show, so the search is repeated up to 50
  // times, 100 ms apart. The anchors in the pattern make the whole title match.
  for (int i = 0; i < 50 && id.empty(); i++) {
    id = Shell("xdotool search --name '^Morvane controls test$' | head -n 1");
    // The id is pasted into later command lines, where a trailing newline would cut the command in
    // two.
    if (!id.empty() && id.back() == '\n')
      id.pop_back();
    if (id.empty())
      std::this_thread::sleep_for(100ms);
  }
  if (!check(!id.empty(), "no X window with the title"))
    return failures;
  // The search can find a window that is not mapped yet, and X gives the input focus only to a
  // viewable one.
  std::this_thread::sleep_for(300ms);
  Shell("xdotool windowfocus --sync " + id);

  // The focused control's "*" is selected: typing replaces it.
  Shell("xdotool type --delay 40 'caf\u00e9s' && xdotool key BackSpace Left Home Delete");
  std::string text;
  // Backspace drops the "s", Left and Home bring the caret to the start, and Delete removes the
  // "c": "cafés" becomes "afé".
  check(kit::testing::WaitUntil(window, [&] { return (text = first->Text()) == "afé"; }),
        "typed and edited text is \"" + text + "\", not \"afé\"");

  Shell("xdotool key ctrl+a ctrl+c Return");
  // Select all and copy send no message, so Enter's is the only one. The copy leaves "afé" on the
  // clipboard for the paste below.
  check(kit::testing::WaitUntil(window, [&] { return window->Commands().size() == 1; }),
        "Enter sent nothing");

  // The centre of the control is x = 149. Going 60 further right, to 209, puts the click well past
  // the label.
  BPoint second_point = CenterOf(second) + BPoint(60, 0);
  Shell("xdotool mousemove --window " + id + " " + std::to_string(int(second_point.x)) + " " +
        std::to_string(int(second_point.y)) + " click 1");
  // The second paste goes in at the caret the first one left, so the text doubles instead of being
  // replaced.
  Shell("xdotool key ctrl+v ctrl+v");
  check(kit::testing::WaitUntil(window, [&] { return (text = second->Text()) == "aféafé"; }),
        "pasted text is \"" + text + "\", not \"aféafé\"");

  BPoint press = CenterOf(button);
  Shell("xdotool mousemove --window " + id + " " + std::to_string(int(press.x)) + " " +
        std::to_string(int(press.y)) + " click 1");
  // Enter's message is still at index 0, so the click has to add exactly one more.
  check(kit::testing::WaitUntil(window,
                                [&] {
                                  std::vector<uint32> c = window->Commands();
                                  return c.size() == 2 && c[1] == 'BUTN';
                                }),
        "the button click sent nothing");

  // Quit needs the lock and destroys the window with its views, so none of the pointers above may
  // be used after it.
  if (window->Lock())
    window->Quit();
  return failures;
}

TEST(ControlsOnX, TypingEditingClipboardAndClicksWorkWithRealInput) {
  // A machine without these programs skips the test instead of failing it; GTEST_SKIP leaves the
  // test at the first one missing.
  for (const char* tool : {"Xvfb", "xdotool"})
    if (!HaveProgram(tool))
      GTEST_SKIP() << tool << " is not installed";
  Xvfb server;
  if (!server.Ready())
    GTEST_SKIP() << "Xvfb did not start";

  // An empty string means success. Otherwise the comparison prints the collected failure lines.
  EXPECT_EQ(RunInChild(RunControlsScenario), "");
}
