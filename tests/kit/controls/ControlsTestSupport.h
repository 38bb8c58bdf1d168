// A window that records the messages it receives, for the control tests.
#ifndef TESTS_KIT_CONTROLS_CONTROLSTESTSUPPORT_H
#define TESTS_KIT_CONTROLS_CONTROLSTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include "Message.h"
#include "View.h"
#include "Window.h"
#include "WindowTesting.h"

class RecordingWindow : public BWindow {
 public:
  explicit RecordingWindow(BRect frame, const char* title = "Controls")
      : BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE) {}

  void MessageReceived(BMessage* message) override {
    // The kit's own codes start with an underscore.
    if ((message->what >> 24) == '_') {
      BWindow::MessageReceived(message);
      return;
    }
    if (onMessage)
      onMessage(message);
    std::lock_guard<std::mutex> l(fLock);
    fMessages.push_back(*message);
  }

  std::vector<BMessage> Messages() {
    std::lock_guard<std::mutex> l(fLock);
    return fMessages;
  }
  std::vector<uint32> Commands() {
    std::vector<uint32> whats;
    for (const BMessage& m : Messages())
      whats.push_back(m.what);
    return whats;
  }
  void Clear() {
    std::lock_guard<std::mutex> l(fLock);
    fMessages.clear();
  }

  // Runs on the window's thread, with the window locked.
  std::function<void(BMessage*)> onMessage;

 private:
  std::mutex fLock;
  std::vector<BMessage> fMessages;
};

// Creates a recording window on the memory display, lets `build` add views,
// shows it, and quits it at the end of the scope.
class ControlWindow {
 public:
  explicit ControlWindow(BRect frame = BRect(100, 100, 399, 249), const char* title = "Controls") {
    kit::testing::UseMemoryDisplay();
    fWindow = new RecordingWindow(frame, title);
  }
  ~ControlWindow() {
    if (fWindow->Lock())
      fWindow->Quit();
  }
  RecordingWindow* operator->() const { return fWindow; }
  RecordingWindow* get() const { return fWindow; }
  void Show() { ASSERT_TRUE(kit::testing::ShowAndWait(fWindow)); }
  // Runs `f` with the window locked, from the test thread.
  template <typename F>
  void Locked(F f) {
    ASSERT_TRUE(fWindow->Lock());
    f();
    fWindow->Unlock();
  }
  void Idle() { ASSERT_TRUE(kit::testing::WaitForIdle()); }

 private:
  RecordingWindow* fWindow;
};

inline bool SameColor(rgb_color a, rgb_color b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

inline BPoint CenterOf(const BView* view) {
  BRect r = view->ConvertToWindow(view->Bounds());
  return BPoint(std::floor((r.left + r.right) / 2), std::floor((r.top + r.bottom) / 2));
}

#endif
