// BStatusBar: the fill follows value / max, the value is clamped, and Update
// shows at once even inside a long handler.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ControlsTestSupport.h"
#include "StatusBar.h"

using namespace kit::testing;

namespace {

constexpr rgb_color kBar = {255, 203, 0, 0};

struct BarWindow {
  ControlWindow window{BRect(100, 100, 399, 179)};
  BStatusBar* bar = new BStatusBar(BRect(20, 10, 280, 15), "bar");
  BarWindow() {
    bar->SetBarHeight(13);
    bar->SetBarColor(kBar);
    window->AddChild(bar);
    window.Show();
  }
  // The bar's inside (frame excluded), in window coordinates.
  BRect Inside() {
    BRect r;
    window.Locked([&] { r = bar->ConvertToWindow(bar->BarFrame()).InsetByCopy(2, 2); });
    return r;
  }
  // Bar-coloured pixels along the middle row of the bar, as last presented.
  int32 Filled() {
    BRect in = Inside();
    int32 y = int32((in.top + in.bottom) / 2), n = 0;
    MemoryDisplay* display = MemoryDisplay::Get();
    for (int32 x = int32(in.left) - 2; x <= int32(in.right) + 2; x++) {
      uint32 p = display->PixelAt(window->DisplayWindow(), x, y);
      if ((p & 0xffffff) == 0xffcb00)
        n++;
    }
    return n;
  }
};

}  // namespace

TEST(StatusBarTest, TheFillIsProportionalToValueOverMaxAndTheValueIsClamped) {
  BarWindow w;
  w.window.Locked([&] {
    EXPECT_EQ(w.bar->BarHeight(), 13);
    EXPECT_EQ(w.bar->BarFrame().Height() + 1, 13);
    EXPECT_EQ(w.bar->Frame().left, 20);
    EXPECT_EQ(w.bar->Frame().right, 280);
    EXPECT_EQ(w.bar->Frame().top, 10);
    EXPECT_GT(w.bar->Frame().bottom, 10) << "the height is the bar's, not the frame's";
    w.bar->SetMaxValue(200);
  });
  float width = w.Inside().Width() + 1;
  struct Case {
    float delta;
    float value;  // after the update
    float fraction;
  } cases[] = {
      {0, 0, 0},        {50, 50, 0.25f}, {50, 100, 0.5f},
      {-30, 70, 0.35f}, {130, 200, 1},   {500, 200, 1},  // past the maximum: clamped
      {-1000, 0, 0},                                     // below zero: clamped
      {1, 1, 0.005f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    w.window.Locked([&] { w.bar->Update(c.delta); });
    w.window.Idle();
    w.window.Locked([&] { EXPECT_EQ(w.bar->CurrentValue(), c.value); });
    EXPECT_NEAR(w.Filled(), width * c.fraction, 1.0);
  }
  EXPECT_EQ(w.Filled(), 1) << "the smallest step shows";
  // A lower maximum clamps the value; Reset empties the bar.
  w.window.Locked([&] {
    w.bar->Update(99);
    w.bar->SetMaxValue(50);
    EXPECT_EQ(w.bar->CurrentValue(), 50);
    EXPECT_EQ(w.bar->MaxValue(), 50);
  });
  w.window.Idle();
  EXPECT_NEAR(w.Filled(), width, 1.0);
  w.window.Locked([&] { w.bar->Reset(); });
  w.window.Idle();
  EXPECT_EQ(w.Filled(), 0);
}

TEST(StatusBarTest, UpdateInsideALongHandlerIsPresentedBeforeTheHandlerReturns) {
  BarWindow w;
  int32 atMax = -1, atZero = -1, midway = -1, afterPause = -1;
  float width = w.Inside().Width() + 1;
  w.window->onMessage = [&](BMessage*) {
    // The window is locked and busy here: only an immediate draw shows.
    w.bar->SetMaxValue(4);
    w.bar->Update(2);
    midway = w.Filled();
    w.bar->Update(2);
    atMax = w.Filled();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    w.bar->Update(-1);
    afterPause = w.Filled();
    w.bar->Update(-3);
    atZero = w.Filled();
  };
  w.window->PostMessage('LONG');
  w.window.Idle();
  EXPECT_NEAR(midway, width / 2, 1.0) << "the first update after a while shows";
  EXPECT_NEAR(atMax, width, 1.0) << "reaching the maximum always shows";
  EXPECT_NEAR(afterPause, width * 3 / 4, 1.0);
  EXPECT_EQ(atZero, 0) << "reaching zero always shows";
}
