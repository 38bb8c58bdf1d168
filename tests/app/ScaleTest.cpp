// The main window at scale 2, as on a 4K screen: twice as many pixels each
// way, and its text rendered at twice the size rather than enlarged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DisplayBackend.h"
#include "Font.h"
#include "Painter.h"
#include "ShippedWindow.h"
#include "StringView.h"
#include "WindowTesting.h"

namespace {

// Before anything asks for the scale or the screen.
const bool kScaled =
    setenv("MORVANE_SCALE", "2", 1) == 0 && setenv("MORVANE_SCREEN", "2560x1600", 1) == 0;

// The pixels "Extension" covers drawn in the plain font at scale 1.
BRect InkAtScaleOne(const char* text, const BFont& font) {
  std::vector<uint32> pixels(200 * 40, 0xFFFFFFFFu);
  Painter painter(pixels.data(), 200, 40, 200 * 4, 1);
  BRect box;
  Painter::SetTextRecorder([&](const DrawnText& drawn) { box = drawn.box; });
  painter.DrawString(text, std::strlen(text), BPoint(10, 30), font.RenderFace(), font.Size());
  Painter::SetTextRecorder(nullptr);
  return box;
}

}  // namespace

TEST(Scale, AtScaleTwoTheMainWindowIs1202By702AndItsHeadingTwiceAsTall) {
  ASSERT_TRUE(kScaled);
  ASSERT_EQ(DisplayBackend::Scale(), 2);
  MainWindow* window = ShowShippedWindow("application/x-vnd.morvane-scale-tests");
  ASSERT_NE(window, nullptr);

  // The program keeps its coordinates; the display gets twice the pixels.
  EXPECT_EQ(window->Bounds(), BRect(0, 0, 600, 350));
  int32 width = 0, height = 0;
  kit::testing::Pixels(window, &width, &height);
  EXPECT_EQ(width, 1202);
  EXPECT_EQ(height, 702);

  ASSERT_TRUE(window->Lock());
  BRect frame = window->ExtensionStringView->ConvertToWindow(window->ExtensionStringView->Bounds());
  BFont font;
  window->ExtensionStringView->GetFont(&font);
  window->Unlock();
  BRect one = InkAtScaleOne("Extension", font);
  ASSERT_TRUE(one.IsValid());

  BRect two;
  for (const DrawnText& t : kit::testing::DrawnTexts(window))
    if (t.text == "Extension" && t.box.top >= frame.top * 2 && t.box.bottom <= frame.bottom * 2 + 1)
      two = t.box;
  ASSERT_TRUE(two.IsValid()) << "the heading was not drawn inside its doubled frame";
  EXPECT_NEAR(two.Height() + 1, 2 * (one.Height() + 1), 2);
  EXPECT_NEAR(two.Width() + 1, 2 * (one.Width() + 1), 3);
  kit::testing::SavePng(window, APP_PNG_DIR "/scale-2.png");

  if (window->Lock())
    window->Quit();
  kit::testing::WaitForIdle();
}
