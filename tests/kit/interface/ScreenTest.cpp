/*
 * Reads screen sizes through BScreen from a display held in memory, whose frame the test changes
 * and then puts back.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "MemoryDisplay.h"
#include "Screen.h"

namespace {

TEST(Screen, MainScreenFrameIsInclusive) {
  setenv("MORVANE_DISPLAY", "memory", 1);
  BScreen screen(B_MAIN_SCREEN_ID);
  ASSERT_TRUE(screen.IsValid());
  EXPECT_EQ(screen.Frame(), BRect(0, 0, 1023, 767));
  EXPECT_EQ(screen.ColorSpace(), B_RGB32);
  MemoryDisplay::Get()->SetScreenFrame(BRect(0, 0, 1279, 1023));
  // A new BScreen sees the change. Width() is right minus left, so 1280 pixels give 1279.
  EXPECT_EQ(BScreen().Frame().Width(), 1279);
  MemoryDisplay::Get()->SetScreenFrame(BRect(0, 0, 1023, 767));

  BScreen other(screen_id{3});
  EXPECT_FALSE(other.IsValid());
  EXPECT_FALSE(other.Frame().IsValid());
}

}  // namespace
