// A list in a scroll view on the SDL display, on a private Xvfb server: the
// real wheel, clicks, keys and a held arrow button scroll and select.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DisplayBackend.h"
#include "ListView.h"
#include "ScrollView.h"
#include "StringItem.h"
#include "WindowTestSupport.h"
#include "WindowTesting.h"
#include "Xvfb.h"

using namespace std::chrono_literals;

// Run in a child process, as the SDL display stays connected until the
// process ends. Returns the failures, one a line.
std::string RunListScenario() {
  std::string failures;
  // Notes a failure and hands the result back, so a caller can go on to further checks or return
  // early when the rest would make no sense.
  auto check = [&](bool ok, const std::string& what) {
    if (!ok)
      failures += what + "\n";
    return ok;
  };
  if (!check(kit::testing::UseSdlDisplay(), "the SDL display did not open"))
    return failures;

  BWindow* window = new BWindow(BRect(0, 0, 299, 199), "Morvane list test", B_TITLED_WINDOW,
                                B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
  BListView* list = new BListView(BRect(10, 10, 209, 159), "list");
  BScrollView* scroll =
      new BScrollView("scroll", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true);
  window->AddChild(scroll);
  std::vector<std::unique_ptr<BStringItem>> rows;
  for (int i = 0; i < 300; i++) {
    rows.push_back(std::make_unique<BStringItem>(("Row " + std::to_string(i)).c_str()));
    list->AddItem(rows.back().get());
  }
  // The height comes from the font in use, so the distances below are counted in rows rather than
  // in pixels. It is read after AddItem, which lays the row out.
  float rowHeight = rows[0]->Height();
  BRect arrow = scroll->ScrollBar(B_VERTICAL)->IncrementArrowFrame();
  // In window coordinates, which stay right when the window is moved and are what xdotool takes
  // with --window. Taken before Show, so no lock is needed yet.
  BPoint arrowAt =
      scroll->ScrollBar(B_VERTICAL)->ConvertToWindow(BPoint(7, (arrow.top + arrow.bottom) / 2));
  window->MoveTo(150, 130);
  window->Show();

  std::string id;
  // Tries for up to 50 x 100 ms, five seconds, until the X server knows a window with exactly this
  // title.
  for (int i = 0; i < 50 && id.empty(); i++) {
    id = Shell("xdotool search --name '^Morvane list test$' | head -n 1");
    // The command's output ends in a newline, which would cut the later command lines in two.
    if (!id.empty() && id.back() == '\n')
      id.pop_back();
    if (id.empty())
      std::this_thread::sleep_for(100ms);
  }
  if (!check(!id.empty(), "no X window with the title"))
    return failures;
  std::this_thread::sleep_for(300ms);
  Shell("xdotool windowfocus --sync " + id);

  // Wheel down over the list (button 5 is one notch towards the end).
  Shell("xdotool mousemove --window " + id + " 60 60 click 5");
  float top = 0;
  check(kit::testing::WaitUntil(window,
                                [&] {
                                  top = list->Bounds().top;
                                  // The list starts at offset 0 and one notch is three rows, so
                                  // rows 0 to 2 are now out of view.
                                  return top == 3 * rowHeight;
                                }),
        "one wheel notch scrolled to " + std::to_string(top) + ", not three rows");

  // A click on the second row in view, then Down.
  Shell("xdotool mousemove --window " + id + " 60 " +
        std::to_string(static_cast<int>(12 + rowHeight + rowHeight / 2)) + " click 1");
  // The list's top is at window y = 10, so the click lands 2 pixels below the middle of the second
  // row in view. With three rows scrolled out that is row 3 + 1 = 4.
  int32 selected = -1;
  check(kit::testing::WaitUntil(window,
                                [&] {
                                  selected = list->CurrentSelection();
                                  return selected == 4;
                                }),
        "the click selected row " + std::to_string(selected) + ", not 4");
  Shell("xdotool key Down");
  check(kit::testing::WaitUntil(window,
                                [&] {
                                  selected = list->CurrentSelection();
                                  return selected == 5;
                                }),
        "Down selected row " + std::to_string(selected) + ", not 5");

  // Holding the down arrow scrolls step after step, and stops on release.
  Shell("xdotool mousemove --window " + id + " " + std::to_string(static_cast<int>(arrowAt.x)) +
        " " + std::to_string(static_cast<int>(arrowAt.y)) + " mousedown 1 sleep 0.9 mouseup 1");
  float held = 0;
  // Selecting rows 4 and 5 scrolled nothing, as both were in view, so the hold is measured from
  // the offset the wheel left. One step is a row, so five rows need the button to repeat.
  check(kit::testing::WaitUntil(window,
                                [&] {
                                  held = list->Bounds().top;
                                  return held >= top + 5 * rowHeight;
                                }),
        "holding the arrow scrolled only to " + std::to_string(held));
  std::this_thread::sleep_for(300ms);
  // Two readings 300 ms apart, the first one well after the release; any repeat still running
  // would make them differ.
  float after = 0;
  // The window has its own thread, so the offset is read under its lock.
  if (window->Lock()) {
    after = list->Bounds().top;
    window->Unlock();
  }
  std::this_thread::sleep_for(300ms);
  if (window->Lock()) {
    check(list->Bounds().top == after, "still scrolling after the release");
    // The rows belong to the vector in this function, so they leave the list before the window
    // goes and before the vector deletes them.
    list->MakeEmpty();
    // Quit is called with the window locked and ends it, so no Unlock follows.
    window->Quit();
  }
  return failures;
}

TEST(ListOnX, WheelClicksKeysAndAHeldArrowWorkWithRealInput) {
  // Both programs come from the machine the test runs on; without either one the test is skipped,
  // not failed.
  for (const char* tool : {"Xvfb", "xdotool"})
    if (!HaveProgram(tool))
      GTEST_SKIP() << tool << " is not installed";
  Xvfb server;
  if (!server.Ready())
    GTEST_SKIP() << "Xvfb did not start";

  // The scenario's failures come back as text, so the comparison prints each failed check in its
  // own words.
  EXPECT_EQ(RunInChild(RunListScenario), "");
}
