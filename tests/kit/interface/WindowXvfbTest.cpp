// A real window on the SDL display, on a private Xvfb server: it appears with
// its title and size, and a click and typed keys reach its view.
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

#include "DisplayBackend.h"
#include "WindowTestSupport.h"
#include "WindowTesting.h"
#include "Xvfb.h"

using namespace std::chrono_literals;

// The window's part, run in a child process: the SDL display, once opened,
// stays connected until the process ends, which must happen before the X
// server stops. Returns the failures, one a line; empty when all went well.
std::string RunWindowScenario() {
  std::string failures;
  auto check = [&](bool ok, const std::string& what) {
    if (!ok)
      failures += what + "\n";
    return ok;
  };
  if (!check(kit::testing::UseSdlDisplay(), "the SDL display did not open"))
    return failures;

  BWindow* window = new BWindow(BRect(0, 0, 239, 99), "Morvane window test", B_TITLED_WINDOW,
                                B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
  InputView* view = new InputView(window->Bounds(), "input");
  window->AddChild(view);
  window->MoveTo(150, 130);
  view->MakeFocus(true);
  window->Show();

  std::string id;
  for (int i = 0; i < 50 && id.empty(); i++) {
    id = Shell("xdotool search --name '^Morvane window test$' | head -n 1");
    if (!id.empty() && id.back() == '\n')
      id.pop_back();
    if (id.empty())
      std::this_thread::sleep_for(100ms);
  }
  if (!check(!id.empty(), "no X window with the title"))
    return failures;
  std::this_thread::sleep_for(300ms);
  std::string info = Shell("xwininfo -id " + id);
  check(info.find("Width: 240") != std::string::npos, "width is not 240:\n" + info);
  check(info.find("Height: 100") != std::string::npos, "height is not 100:\n" + info);
  check(info.find("Absolute upper-left X:  150") != std::string::npos, "x is not 150:\n" + info);
  check(info.find("Absolute upper-left Y:  130") != std::string::npos, "y is not 130:\n" + info);

  Shell("xdotool windowfocus --sync " + id);
  Shell("xdotool mousemove --window " + id + " 20 30 click 1");
  check(kit::testing::WaitUntil(window,
                                [&] {
                                  for (size_t i = 0; i < view->events.size(); i++)
                                    if (view->events[i] == "down" &&
                                        view->points[i] == BPoint(20, 30))
                                      return true;
                                  return false;
                                }),
        "the click did not reach MouseDown at (20, 30)");

  Shell("xdotool type --delay 30 'gif' && xdotool key Return");
  std::string typed;
  check(kit::testing::WaitUntil(window,
                                [&] {
                                  typed = view->typed;
                                  return typed == "gif\n";
                                }),
        "KeyDown got \"" + typed + "\", not the typed \"gif\\n\"");

  if (window->Lock())
    window->Quit();
  check(Shell("xdotool search --name '^Morvane window test$'").empty(),
        "the X window is still there after Quit");
  return failures;
}

TEST(WindowOnX, RealWindowAppearsWithItsTitleAndSizeAndItsViewGetsClicksAndKeys) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
    if (!HaveProgram(tool))
      GTEST_SKIP() << tool << " is not installed";
  Xvfb server;
  if (!server.Ready())
    GTEST_SKIP() << "Xvfb did not start";

  EXPECT_EQ(RunInChild(RunWindowScenario), "");
}
