// Helpers shared by the dialog tests: finding a window by title and a window
// whose handler opens an alert.
#ifndef TESTS_KIT_DIALOGS_DIALOGTESTSUPPORT_H
#define TESTS_KIT_DIALOGS_DIALOGTESTSUPPORT_H

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "Alert.h"
#include "AppWindows.h"
#include "Button.h"
#include "Message.h"
#include "Screen.h"
#include "View.h"
#include "Window.h"
#include "WindowTesting.h"

// Whether the i-th window of the list has the title (and is shown, when
// asked), locking it for a moment; a window that is going away, or that is
// busy (blocked in an alert), does not count.
inline BWindow* WindowWithTitle(int32 i, const char* title, bool shownOnly, bool* more) {
  BLooper* looper = kit::WindowLooperAt(i);
  *more = looper != nullptr;
  if (!looper || looper->LockWithTimeout(50000) != B_OK)
    return nullptr;
  auto* w = dynamic_cast<BWindow*>(looper);
  bool match = w && std::strcmp(w->Title(), title) == 0 && (!shownOnly || !w->IsHidden());
  looper->Unlock();
  return match ? w : nullptr;
}

// The shown window with that title, once the loopers are idle; null if none.
inline BWindow* FindWindow(const char* title) {
  for (int attempt = 0; attempt < 200; attempt++) {
    kit::testing::WaitForIdle();
    bool more = true;
    for (int32 i = 0; more; i++)
      if (BWindow* w = WindowWithTitle(i, title, true, &more))
        return w;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return nullptr;
}

inline bool WindowGone(const char* title) {
  for (int attempt = 0; attempt < 200; attempt++) {
    kit::testing::WaitForIdle();
    bool found = false, more = true;
    for (int32 i = 0; more; i++)
      if (WindowWithTitle(i, title, false, &more))
        found = true;
    if (!found)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The centre of a view, in its window's coordinates.
inline BPoint CentreOf(BView* view) {
  BRect r = view->ConvertToWindow(view->Bounds());
  return BPoint(std::floor((r.left + r.right) / 2), std::floor((r.top + r.bottom) / 2));
}

inline ::testing::AssertionResult ColorIs(rgb_color got, rgb_color want) {
  if (got.red == want.red && got.green == want.green && got.blue == want.blue)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << int(got.red) << ", " << int(got.green) << ", " << int(got.blue) << "), want ("
         << int(want.red) << ", " << int(want.green) << ", " << int(want.blue) << ")";
}

inline bool ColorIsRed(rgb_color c) { return c.red == 255 && c.green == 0 && c.blue == 0; }

constexpr uint32 kOpenAlert = 'OpAl';

// A red window whose handler for kOpenAlert runs an alert's Go() and keeps
// the index; it notes every mouse down its view gets.
class AlertOpener : public BWindow {
 public:
  explicit AlertOpener(BRect frame)
      : BWindow(frame, "Opener", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE) {
    auto* view = new Probe(Bounds(), this);
    AddChild(view);
  }
  void MessageReceived(BMessage* message) override {
    if (message->what == kOpenAlert) {
      const char* b0 = nullptr;
      const char* b1 = nullptr;
      const char* b2 = nullptr;
      message->FindString("b0", &b0);
      message->FindString("b1", &b1);
      message->FindString("b2", &b2);
      auto* alert = new BAlert("Question", "Something happened.", b0, b1, b2);
      result = alert->Go();
      returned = true;
      return;
    }
    BWindow::MessageReceived(message);
  }

  std::atomic<int32> result{-2};
  std::atomic<bool> returned{false};
  std::atomic<int> clicks{0};

 private:
  class Probe : public BView {
   public:
    Probe(BRect frame, AlertOpener* owner)
        : BView(frame, "probe", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), fOwner(owner) {
      SetViewColor(255, 0, 0);
    }
    void MouseDown(BPoint) override { fOwner->clicks++; }

   private:
    AlertOpener* fOwner;
  };
};

#endif
