// Opens real windows with the SDL display on a private Xvfb server and checks
// them with the X tools a person would use.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GLibLoop.h"
#include "InterfaceDefs.h"
#include "SdlDisplay.h"
#include "TempDir.h"
#include "Xvfb.h"

// Last: Xlib defines macros with common names.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

// Events arrive on the display thread; the test waits for them.
struct WaitingSink : EventSink {
  // Guards events, which the display thread appends to while the test thread reads.
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<DisplayEvent> events;

  void DisplayEventArrived(const DisplayEvent& e) override {
    std::lock_guard<std::mutex> guard(lock);
    events.push_back(e);
    arrived.notify_all();
  }
  // Searches everything received since the start, so an event that came before the call counts
  // too. Events are never removed, so a predicate must be specific enough not to match an older
  // one. It runs with the lock held and must not call back into this sink. Gives up after 5
  // seconds.
  template <typename P>
  bool WaitFor(P predicate) {
    std::unique_lock<std::mutex> guard(lock);
    return arrived.wait_for(guard, 5s, [&] {
      for (const auto& e : events)
        if (predicate(e))
          return true;
      return false;
    });
  }
  std::string TypedText() {
    std::lock_guard<std::mutex> guard(lock);
    std::string text;
    for (const auto& e : events)
      if (e.kind == DisplayEvent::kKeyDown)
        text += e.bytes;
    return text;
  }
};

TEST(SdlDisplayOnX, RealWindowHasItsSizeTitleFixedSizeAndInput) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "xprop"}) {
    if (!HaveProgram(tool))
      GTEST_SKIP() << tool << " is not installed";
  }
  Xvfb server;
  if (!server.Ready())
    GTEST_SKIP() << "Xvfb did not start";
  // Opened once the server is up, and declared after it so that it is destroyed first.
  std::unique_ptr<SdlDisplay> display = SdlDisplay::Open();
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->ScreenFrame(), BRect(0, 0, 1023, 767));

  WaitingSink sink;
  WindowSpec spec;
  spec.frame = BRect(100, 120, 439, 369);  // 340 x 250
  spec.title = "Morvane display test";
  spec.flags = kWindowNotResizable | kWindowNotZoomable;
  display_window_id window = display->CreateWindow(spec, &sink);
  ASSERT_NE(window, 0u);
  // Grey with a red square from 50 to 99 in both directions, so that a pixel read back from the
  // screen can be told from the background.
  std::vector<uint32> pixels(340 * 250, 0xFFD8D8D8u);
  for (int y = 50; y < 100; y++)
    for (int x = 50; x < 100; x++)
      pixels[y * 340 + x] = 0xFFFF0000u;
  BRect all(0, 0, 339, 249);
  display->Present(window, pixels.data(), 340, 250, 340 * 4, &all, 1);
  display->ShowWindow(window, true);

  std::string id;
  // The window appears to X clients some time after ShowWindow, so the search is repeated for up
  // to 50 x 100 ms. The trailing newline is cut because the id goes into the middle of later
  // commands, where it would end the command early.
  for (int i = 0; i < 50 && id.empty(); i++) {
    id = Shell("xdotool search --name '^Morvane display test$' | head -n 1");
    if (!id.empty() && id.back() == '\n')
      id.pop_back();
    if (id.empty())
      std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(id.empty()) << "no X window with the title";
  // Having been found does not mean the window is already placed and painted; this gives it time
  // to settle.
  std::this_thread::sleep_for(300ms);

  std::string info = Shell("xwininfo -id " + id);
  EXPECT_NE(info.find("Width: 340"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 250"), std::string::npos) << info;
  EXPECT_NE(info.find("Absolute upper-left X:  100"), std::string::npos) << info;
  EXPECT_NE(info.find("Absolute upper-left Y:  120"), std::string::npos) << info;
  EXPECT_EQ(Shell("xdotool getwindowname " + id), "Morvane display test\n");
  // X has no flag for a fixed size. It is expressed by equal minimum and maximum sizes in the
  // hints.
  std::string hints = Shell("xprop -id " + id + " WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("minimum size: 340 by 250"), std::string::npos) << hints;
  EXPECT_NE(hints.find("maximum size: 340 by 250"), std::string::npos) << hints;

  // The presented pixels are on the screen.
  if (HaveProgram("import")) {
    // Point (60, 60) lies inside the red square. The text output starts with a header line, so the
    // last line is the pixel.
    std::string pixel =
        Shell("import -window " + id + " -crop 1x1+60+60 -depth 8 txt:- | tail -n 1");
    EXPECT_NE(pixel.find("#FF0000"), std::string::npos) << pixel;
  }

  // Typed keys go to the window that has the focus, so it is set before any are sent.
  Shell("xdotool windowfocus --sync " + id);
  // With --window the position is relative to the window, which is why the event must report the
  // same (20, 30).
  Shell("xdotool mousemove --window " + id + " 20 30 click 1");
  EXPECT_TRUE(sink.WaitFor([](const DisplayEvent& e) {
    return e.kind == DisplayEvent::kMouseDown && e.where == BPoint(20, 30) &&
           e.buttons == B_PRIMARY_MOUSE_BUTTON && e.clicks == 1;
  }));
  EXPECT_TRUE(sink.WaitFor(
      [](const DisplayEvent& e) { return e.kind == DisplayEvent::kMouseUp && e.buttons == 0; }));

  Shell("xdotool type --delay 30 'gif' && xdotool key Return BackSpace Left");
  // Left is sent last, so once it has arrived the earlier keys have too and the whole text can be
  // compared.
  EXPECT_TRUE(sink.WaitFor([](const DisplayEvent& e) {
    return e.kind == DisplayEvent::kKeyDown && e.bytes[0] == B_LEFT_ARROW;
  }));
  // Return arrives as a newline, BackSpace as \b and the left arrow as the byte 0x1c.
  EXPECT_EQ(sink.TypedText(), "gif\n\b\x1c");

  // Shortcuts: Control with a letter comes as that letter with the command key.
  Shell("xdotool key ctrl+q");
  EXPECT_TRUE(sink.WaitFor([](const DisplayEvent& e) {
    return e.kind == DisplayEvent::kKeyDown && e.bytes[0] == 'q' && (e.modifiers & B_COMMAND_KEY);
  }));

  display->MoveWindow(window, BPoint(300, 200));
  // Waits for the report of the move before asking the X server, which could otherwise still give
  // the old position.
  EXPECT_TRUE(sink.WaitFor([](const DisplayEvent& e) {
    return e.kind == DisplayEvent::kMoved && e.where == BPoint(300, 200);
  }));
  info = Shell("xwininfo -id " + id);
  EXPECT_NE(info.find("Absolute upper-left X:  300"), std::string::npos) << info;

  display->SetClipboardText("*.sdb");
  EXPECT_EQ(display->ClipboardText(), "*.sdb");

  display->DestroyWindow(window);
  // Asked once without retries: the window must be gone from the server by the time DestroyWindow
  // has returned.
  EXPECT_TRUE(Shell("xdotool search --name '^Morvane display test$'").empty());
}

}  // namespace

namespace {

// A menu has to appear exactly where the program puts it. The override redirect state tells a
// window manager to leave the window alone, so it gets no frame and is not moved.
TEST(SdlDisplayOnX, PopUpWindowsAreUnmanagedAndPlacedExactly) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo"}) {
    if (!HaveProgram(tool))
      GTEST_SKIP() << tool << " is not installed";
  }
  Xvfb server;
  if (!server.Ready())
    GTEST_SKIP() << "Xvfb did not start";
  std::unique_ptr<SdlDisplay> display = SdlDisplay::Open();
  ASSERT_NE(display, nullptr);
  WaitingSink sink;
  WindowSpec spec;
  spec.frame = BRect(500, 400, 619, 459);
  spec.title = "Morvane menu";
  spec.kind = WindowKind::kPopUp;
  display_window_id window = display->CreateWindow(spec, &sink);
  ASSERT_NE(window, 0u);
  display->ShowWindow(window, true);
  std::string id;
  for (int i = 0; i < 50 && id.empty(); i++) {
    id = Shell("xdotool search --name '^Morvane menu$' | head -n 1");
    if (!id.empty() && id.back() == '\n')
      id.pop_back();
    if (id.empty())
      std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(id.empty());
  std::this_thread::sleep_for(200ms);
  std::string info = Shell("xwininfo -id " + id);
  EXPECT_NE(info.find("Override Redirect State: yes"), std::string::npos) << info;
  // The frame runs from 500 to 619 inclusive, hence 120.
  EXPECT_NE(info.find("Width: 120"), std::string::npos) << info;
  EXPECT_NE(info.find("Absolute upper-left X:  500"), std::string::npos) << info;
  EXPECT_NE(info.find("Absolute upper-left Y:  400"), std::string::npos) << info;
  display->DestroyWindow(window);
}

// SDL wakes its event wait by sending an event to one of the program's
// windows, which another thread may be destroying: the request then fails. Such
// an error must not end the program, as Xlib's own handler would.
TEST(SdlDisplayOnX, ARequestAboutAGoneWindowLeavesTheProgramRunning) {
  if (!HaveProgram("Xvfb"))
    GTEST_SKIP() << "Xvfb is not installed";
  Xvfb server;
  if (!server.Ready())
    GTEST_SKIP() << "Xvfb did not start";
  std::unique_ptr<SdlDisplay> display = SdlDisplay::Open();
  ASSERT_NE(display, nullptr);
  // A second connection, made directly with Xlib. Error handlers there belong to the whole
  // process, so the one in force while the display is open also receives this connection's errors.
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  ::Window gone = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(x, gone);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = gone;
  event.xclient.format = 32;
  // The request is only queued here and names a window that no longer exists. The error comes back
  // during the XSync below; had the default handler been in force, the process would exit there.
  // Reaching the end is therefore the check.
  XSendEvent(x, gone, False, NoEventMask, &event);
  XSync(x, False);  // the BadWindow error is handled here
  XCloseDisplay(x);
}

}  // namespace

namespace {

// The desktop's opener, xdg-open, replaced on the PATH by scripts that act as
// the real one does: it fails without a browser, succeeds, or waits for the
// browser it starts until that exits. OpenURL never waits for it.
TEST(SdlDisplayOnX, TheDesktopsOpenerTellsWhetherAnApplicationOpenedTheURL) {
  if (!HaveProgram("Xvfb"))
    GTEST_SKIP() << "Xvfb is not installed";
  Xvfb server;
  if (!server.Ready())
    GTEST_SKIP() << "Xvfb did not start";
  std::unique_ptr<SdlDisplay> display = SdlDisplay::Open();
  ASSERT_NE(display, nullptr);
  // The opener's loop thread ends with the test, as it does with the application.
  struct StopLoop {
    // A destructor runs also when an ASSERT returns early, and since this object is declared after
    // the display, the loop stops before the display is destroyed.
    ~StopLoop() { GLibLoop::Stop(); }
  } stopLoop;
  TempDir bin;
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
  // The test's folder goes in front so its xdg-open is found first; the rest stays because the
  // scripts need dirname and sleep.
  setenv("PATH", (bin.Path() + ":" + path).c_str(), 1);

  struct Answer {
    std::mutex lock;
    std::condition_variable told;
    int opened = -1;  // not yet told
    // False when the limit passes without an answer. An answer given before the call is seen at
    // once, because the predicate is tested before waiting.
    bool Wait(std::chrono::milliseconds limit) {
      std::unique_lock<std::mutex> guard(lock);
      return told.wait_for(guard, limit, [&] { return opened >= 0; });
    }
  };
  // The number is the expected answer: 0 for a failure, 1 for success, -1 for none while the
  // script runs. The last script writes its process id and then uses exec, so sleep keeps that id
  // and can be killed by it.
  const struct {
    const char* script;
    int opened;
  } kCases[] = {
      {"echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", 0},
      {"printf %s \"$1\" > \"$(dirname \"$0\")/asked\"", 1},
      {"echo $$ > \"$(dirname \"$0\")/browser\"; exec sleep 60", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    bin.WriteFile("xdg-open", std::string("#!/bin/sh\n") + c.script + "\n");
    chmod((bin / "xdg-open").c_str(), 0755);
    // Shared with the callback, which may still be called after a failed ASSERT has left this
    // test.
    auto answer = std::make_shared<Answer>();
    const auto start = std::chrono::steady_clock::now();
    display->OpenURL("https://www.example.org/a?b=1&c", [answer](bool opened) {
      std::lock_guard<std::mutex> guard(answer->lock);
      answer->opened = opened ? 1 : 0;
      answer->told.notify_all();
    });
    // The third script would run for 60 seconds, so a call that waited for it could not pass.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "OpenURL waited";
    if (c.opened >= 0) {
      ASSERT_TRUE(answer->Wait(20s));
      EXPECT_EQ(answer->opened, c.opened);
      continue;
    }
    // A browser that stays: nothing is told while it runs, a failure once it
    // is killed.
    for (int i = 0; i < 200 && bin.ReadFile("browser").empty(); i++)
      std::this_thread::sleep_for(20ms);
    // The script has written its id by now and is known to be running, so silence here means the
    // answer is being held back, not that nothing has started.
    EXPECT_FALSE(answer->Wait(300ms));
    kill(std::stoi(bin.ReadFile("browser")), SIGTERM);
    ASSERT_TRUE(answer->Wait(20s));
    EXPECT_EQ(answer->opened, 0);
  }
  // The & and ? would be special to a shell, so an unchanged address shows that it was passed as a
  // single argument and not pasted into a command line.
  EXPECT_EQ(bin.ReadFile("asked"), "https://www.example.org/a?b=1&c");
  setenv("PATH", path.c_str(), 1);
}

}  // namespace
