// Small views and helpers shared by the window and view tests.
#ifndef TESTS_KIT_INTERFACE_WINDOWTESTSUPPORT_H
#define TESTS_KIT_INTERFACE_WINDOWTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Message.h"
#include "View.h"
#include "Window.h"
#include "WindowTesting.h"

// Shows a window on the memory display and quits it (from the test thread,
// with the lock held) at the end of the test.
class ShownWindow {
 public:
  explicit ShownWindow(BWindow* window) : fWindow(window) {}
  ~ShownWindow() {
    // Skips a window handed over by release(). Quit() must be called with the lock held and
    // destroys the window, so there is no Unlock() afterwards.
    if (fWindow && fWindow->Lock())
      fWindow->Quit();
  }
  BWindow* operator->() const { return fWindow; }
  BWindow* get() const { return fWindow; }
  void Show() { ASSERT_TRUE(kit::testing::ShowAndWait(fWindow)); }
  // Quitting elsewhere (for tests of Quit itself).
  BWindow* release() {
    // Passes the duty to quit the window to the caller. The guard holds null from then on, so
    // get() and the arrow operator must not be relied on.
    BWindow* w = fWindow;
    fWindow = nullptr;
    return w;
  }

 private:
  BWindow* fWindow;
};

inline BWindow* NewWindow(BRect frame, const char* title = "Test") {
  // The memory display is chosen before the window is made. Tests that construct a BWindow
  // subclass themselves make this call first.
  kit::testing::UseMemoryDisplay();
  return new BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
}

// A view that fills everything it may with one colour when drawn.
class FillView : public BView {
 public:
  FillView(BRect frame, const char* name, rgb_color fill, rgb_color viewColor)
      : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fFill(fill) {
    SetViewColor(viewColor);
  }
  // The huge rectangle relies on clipping, so whatever is painted shows the area drawing was
  // allowed to reach. The count is raised first, so a subclass calling this sees the current pass
  // included.
  void Draw(BRect update) override {
    draws++;
    lastUpdate = update;
    SetHighColor(fFill);
    FillRect(BRect(-1000, -1000, 1000, 1000));
  }
  // Does not invalidate: the new colour appears at the next Draw().
  void SetFill(rgb_color fill) { fFill = fill; }

  int draws = 0;
  BRect lastUpdate;

 private:
  rgb_color fFill;
};

// A view that writes down the input it gets.
class InputView : public BView {
 public:
  InputView(BRect frame, const char* name, uint32 flags = B_WILL_DRAW | B_NAVIGABLE)
      : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, flags) {}
  void MouseDown(BPoint where) override {
    Log("down", where);
    // The click count and buttons are not arguments of MouseDown, so they are taken from the
    // message being handled. Without one, the earlier values stay.
    if (BMessage* m = Window()->CurrentMessage()) {
      m->FindInt32("clicks", &clicks);
      m->FindInt32("buttons", &buttons);
    }
  }
  void MouseUp(BPoint where) override { Log("up", where); }
  void MouseMoved(BPoint where, uint32 transit, const BMessage*) override {
    // Indexed by transit, so the order must follow the values of the transit constants: 0 gives
    // "moved entered", 2 gives "moved exited".
    static const char* names[] = {"entered", "inside", "exited", "outside"};
    Log(std::string("moved ") + names[transit], where);
  }
  void KeyDown(const char* bytes, int32 numBytes) override {
    // Appends by length, so a character of several bytes, such as the two of "é", is kept whole.
    typed.append(bytes, static_cast<size_t>(numBytes));
  }
  void MessageReceived(BMessage* message) override {
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
      // Overwrites the last delta and does not add to it. Returning here keeps the wheel message
      // from going on to the parent view.
      message->FindFloat("be:wheel_delta_y", &wheel);
      return;
    }
    BView::MessageReceived(message);
  }
  // The one place that adds to both lists, so events[i] and points[i] describe the same input.
  void Log(const std::string& what, BPoint where) {
    events.push_back(what);
    points.push_back(where);
  }

  std::vector<std::string> events;
  std::vector<BPoint> points;
  std::string typed;
  int32 clicks = 0;
  int32 buttons = 0;
  float wheel = 0;
};

// Compares red, green and blue but not alpha, and reports both colours on a mismatch.
inline ::testing::AssertionResult ColorIs(rgb_color got, rgb_color want) {
  if (got.red == want.red && got.green == want.green && got.blue == want.blue)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << int(got.red) << ", " << int(got.green) << ", " << int(got.blue) << "), want ("
         << int(want.red) << ", " << int(want.green) << ", " << int(want.blue) << ")";
}

constexpr rgb_color kRed = make_color(255, 0, 0);
constexpr rgb_color kGreen = make_color(0, 255, 0);
constexpr rgb_color kBlue = make_color(0, 0, 255);
constexpr rgb_color kYellow = make_color(255, 255, 0);
constexpr rgb_color kGrey = make_color(216, 216, 216);
constexpr rgb_color kWhite = make_color(255, 255, 255);

#endif
