/*
 * Tests the display that keeps its windows in memory, along with the rule that picks the display
 * scale. Tests create windows with a recording sink, call the display to present pixels, inject
 * input or change window state, and then inspect the stored pixels, the saved files or the
 * recorded events. Events reach the sink before the injecting call returns, so the tests read them
 * at once, without waiting or locking. Apart from the one that asks for the shared instance, the
 * window tests build their own display and share no windows.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MemoryDisplay.h"

namespace {

// Keeps events in order of arrival and takes no lock, which suffices while they are delivered on
// the test's own thread.
struct Recorder : EventSink {
  std::vector<DisplayEvent> events;
  void DisplayEventArrived(const DisplayEvent& e) override { events.push_back(e); }
  std::vector<DisplayEvent::Kind> Kinds() const {
    std::vector<DisplayEvent::Kind> kinds;
    for (const auto& e : events)
      kinds.push_back(e.kind);
    return kinds;
  }
};

// BRect edges are inclusive: a frame from 100 to 109 is 10 pixels wide, so buffers passed to
// Present must be one larger than the difference of the edges.
WindowSpec Spec(BRect frame, const char* title, WindowKind kind = WindowKind::kTitled) {
  WindowSpec spec;
  spec.frame = frame;
  spec.title = title;
  spec.kind = kind;
  spec.flags = kWindowNotResizable;
  return spec;
}

TEST(MemoryDisplay, TheEnvironmentChoosesIt) {
  // Set before either call below, since it decides which display they return.
  setenv("MORVANE_DISPLAY", "memory", 1);
  ASSERT_NE(MemoryDisplay::Get(), nullptr);
  EXPECT_STREQ(DisplayBackend::Default()->Name(), "memory");
}

TEST(MemoryDisplay, ScreenIsTenTwentyFourByDefaultAndSettable) {
  MemoryDisplay display;
  EXPECT_EQ(display.ScreenFrame(), BRect(0, 0, 1023, 767));
  display.SetScreenFrame(BRect(0, 0, 799, 599));
  EXPECT_EQ(display.ScreenFrame(), BRect(0, 0, 799, 599));
}

TEST(MemoryDisplay, PresentCopiesOnlyTheGivenRectangles) {
  MemoryDisplay display;
  Recorder sink;
  display_window_id w = display.CreateWindow(Spec(BRect(100, 100, 109, 104), "Small"), &sink);
  ASSERT_NE(w, 0u);
  std::vector<uint32> buffer(10 * 5, 0xFF112233u);
  BRect rects[] = {BRect(1, 1, 2, 2), BRect(8, 3, 40, 40)};  // the second runs off the window
  // The 40 is the length of a buffer row in bytes: 10 pixels of 4 bytes.
  display.Present(w, buffer.data(), 10, 5, 40, rects, 2);
  int32 width = 0, height = 0;
  std::vector<uint32> pixels = display.Pixels(w, &width, &height);
  EXPECT_EQ(width, 10);
  EXPECT_EQ(height, 5);
  int32 copied = 0;
  for (uint32 p : pixels)
    copied += p == 0xFF112233u;
  // The first rectangle covers 2 x 2 pixels. The second is clipped to columns 8 to 9 and rows 3 to
  // 4, another 2 x 2, so 8 pixels are copied in all.
  EXPECT_EQ(copied, 4 + 2 * 2);
  // Pixels that were never presented stay opaque black.
  EXPECT_EQ(display.PixelAt(w, 0, 0), 0xFF000000u);
  EXPECT_EQ(display.PixelAt(w, 9, 4), 0xFF112233u);
}

TEST(MemoryDisplay, SavesAWindowAsPng) {
  MemoryDisplay display;
  Recorder sink;
  display_window_id w = display.CreateWindow(Spec(BRect(0, 0, 5, 2), "Shot"), &sink);
  // Red, green and blue all differ (255, 128, 0), so a swapped channel order would show in the
  // file.
  std::vector<uint32> buffer(6 * 3, 0xFFFF8000u);
  BRect all(0, 0, 5, 2);
  display.Present(w, buffer.data(), 6, 3, 24, &all, 1);
  // The process id keeps test runs going on at the same time from writing the same file.
  std::string path = testing::TempDir() + "shot-" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(display.SavePng(w, path.c_str()), B_OK);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 6u);
  EXPECT_EQ(image.height, 3u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[1], 128);
  EXPECT_EQ(rgb[2], 0);
  unlink(path.c_str());

  EXPECT_NE(display.SavePng(w, "/nonexistent-dir/x.png"), B_OK);
  EXPECT_EQ(display.SavePng(999, path.c_str()), B_BAD_VALUE);
}

TEST(MemoryDisplay, ScreenshotFolderGetsEveryPresentedWindow) {
  std::string folder = testing::TempDir() + "shots-" + std::to_string(getpid());
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  setenv("MORVANE_SCREENSHOTS", folder.c_str(), 1);
  MemoryDisplay display;
  // The display takes the folder when it is constructed, so the variable can go before anything is
  // presented, and displays made later do not inherit it.
  unsetenv("MORVANE_SCREENSHOTS");
  Recorder sink;
  display_window_id w = display.CreateWindow(Spec(BRect(0, 0, 3, 3), "About box"), &sink);
  std::vector<uint32> buffer(16, 0xFF00FF00u);
  BRect all(0, 0, 3, 3);
  display.Present(w, buffer.data(), 4, 4, 16, &all, 1);
  // The name is the window id, a dash and the title with its space turned into an underscore, as
  // in 1-About_box.png for id 1.
  std::string path = folder + "/" + std::to_string(w) + "-About_box.png";
  EXPECT_EQ(access(path.c_str(), R_OK), 0) << path;
  unlink(path.c_str());
  rmdir(folder.c_str());
}

TEST(MemoryDisplay, InjectedInputReachesTheSink) {
  MemoryDisplay display;
  Recorder sink;
  display_window_id w = display.CreateWindow(Spec(BRect(0, 0, 99, 99), "Input"), &sink);

  // The count of 2 does not repeat the click: one press is sent that carries clicks == 2.
  display.Click(w, BPoint(12, 34), B_PRIMARY_MOUSE_BUTTON, 2, B_SHIFT_KEY);
  using K = DisplayEvent;
  ASSERT_EQ(sink.Kinds(), (std::vector<K::Kind>{K::kMouseMoved, K::kMouseDown, K::kMouseUp}));
  EXPECT_EQ(sink.events[1].where, BPoint(12, 34));
  EXPECT_EQ(sink.events[1].buttons, B_PRIMARY_MOUSE_BUTTON);
  EXPECT_EQ(sink.events[1].clicks, 2);
  EXPECT_EQ(sink.events[1].modifiers, B_SHIFT_KEY);
  // The buttons field tells what is still held after the event, hence 0 on release.
  EXPECT_EQ(sink.events[2].buttons, 0u);

  sink.events.clear();
  display.TypeText(w, "a\xC3\xA9");
  display.PressKey(w, B_RETURN);
  // Input goes by character, not by byte: the letter, the two-byte UTF-8 character and Return each
  // give a key down and a key up, so the downs are at 0, 2 and 4.
  ASSERT_EQ(sink.events.size(), 6u);
  EXPECT_EQ(sink.events[0].kind, K::kKeyDown);
  EXPECT_STREQ(sink.events[0].bytes, "a");
  EXPECT_EQ(sink.events[1].kind, K::kKeyUp);
  EXPECT_STREQ(sink.events[2].bytes, "\xC3\xA9");
  EXPECT_STREQ(sink.events[4].bytes, "\n");

  sink.events.clear();
  display.Drag(w, BPoint(0, 0), BPoint(40, 20), 4);
  ASSERT_EQ(sink.events.size(), 7u);  // moved, down, four moves, up
  EXPECT_EQ(sink.events[1].kind, K::kMouseDown);
  // Four steps from (0, 0) to (40, 20) advance by (10, 5). Event 2 is the first step and event 3
  // the second, at (20, 10).
  EXPECT_EQ(sink.events[3].where, BPoint(20, 10));
  EXPECT_EQ(sink.events[3].buttons, B_PRIMARY_MOUSE_BUTTON);
  EXPECT_EQ(sink.events[6].kind, K::kMouseUp);
  EXPECT_EQ(sink.events[6].where, BPoint(40, 20));

  sink.events.clear();
  display.RequestClose(w);
  ASSERT_EQ(sink.Kinds(), (std::vector<K::Kind>{K::kCloseRequested}));
}

TEST(MemoryDisplay, ShowingActivatesAndMovingReports) {
  MemoryDisplay display;
  Recorder a, b, menu;
  display_window_id wa = display.CreateWindow(Spec(BRect(0, 0, 99, 99), "A"), &a);
  display_window_id wb = display.CreateWindow(Spec(BRect(0, 0, 99, 99), "B"), &b);
  display_window_id wm =
      display.CreateWindow(Spec(BRect(0, 0, 49, 49), "menu", WindowKind::kPopUp), &menu);
  using K = DisplayEvent;
  display.ShowWindow(wa, true);
  EXPECT_EQ(display.ActiveWindow(), wa);
  display.ShowWindow(wb, true);
  EXPECT_EQ(display.ActiveWindow(), wb);
  // Activating one window first takes the activation from the previous one, which is told so.
  EXPECT_EQ(a.Kinds(), (std::vector<K::Kind>{K::kActivated, K::kDeactivated}));
  display.ShowWindow(wm, true);  // a pop-up takes no focus
  EXPECT_EQ(display.ActiveWindow(), wb);
  EXPECT_TRUE(menu.events.empty());
  display.ActivateWindow(wa);
  EXPECT_EQ(display.ActiveWindow(), wa);
  display.ShowWindow(wa, false);
  // Hiding the active window leaves none active, although the other titled window is still shown.
  EXPECT_EQ(display.ActiveWindow(), 0u);

  display.MoveWindow(wb, BPoint(341, 258));
  ASSERT_EQ(b.events.back().kind, K::kMoved);
  EXPECT_EQ(b.events.back().where, BPoint(341, 258));
  MemoryDisplay::WindowState state;
  ASSERT_TRUE(display.GetWindowState(wb, &state));
  EXPECT_EQ(state.spec.frame, BRect(341, 258, 440, 357));  // size kept
  EXPECT_EQ(display.FindWindow("B"), wb);
  EXPECT_EQ(display.FindWindow("C"), 0u);
}

TEST(MemoryDisplay, DestroyedWindowsGetNoMoreEvents) {
  MemoryDisplay display;
  Recorder sink;
  display_window_id w = display.CreateWindow(Spec(BRect(0, 0, 9, 9), "Gone"), &sink);
  // From here on the id is stale. Calls with it must do nothing, and the destruction itself sends
  // no event either.
  display.DestroyWindow(w);
  display.Click(w, BPoint(1, 1));
  display.ShowWindow(w, true);
  display.MoveWindow(w, BPoint(5, 5));
  EXPECT_TRUE(sink.events.empty());
  EXPECT_TRUE(display.Windows().empty());
  EXPECT_TRUE(display.Pixels(w).empty());
}

// The first usable setting wins, and a usable one is a whole number in range: an empty string, x,
// 0, 2.5 and 9 are passed over. With neither usable the resolution decides, 192 / 96 giving 2, and
// an unknown resolution of 0 gives 1.
TEST(DisplayScale, MorvaneScaleThenGdkScaleThenTheResourceDpi) {
  struct Case {
    const char* morvane;
    const char* gdk;
    float dpi;
    int32 scale;
    bool asksDpi;
  } cases[] = {
      {nullptr, nullptr, 96, 1, true}, {nullptr, nullptr, 192, 2, true},
      {nullptr, nullptr, 0, 1, true},  {nullptr, "2", 96, 2, false},
      {"3", "2", 192, 3, false},       {"1", nullptr, 192, 1, false},
      {"", "2", 96, 2, false},         {"x", nullptr, 192, 2, true},
      {"0", "9", 96, 1, true},         {"2.5", nullptr, 96, 1, true},
  };
  for (const Case& c : cases) {
    bool asked = false;
    // The resolution is passed as a function so that it is looked up only when both settings fail,
    // which asked records.
    int32 scale = DisplayBackend::ChooseScale(c.morvane, c.gdk, [&] {
      asked = true;
      return c.dpi;
    });
    EXPECT_EQ(scale, c.scale) << (c.morvane ? c.morvane : "-") << " " << (c.gdk ? c.gdk : "-");
    EXPECT_EQ(asked, c.asksDpi);
  }
}

}  // namespace
