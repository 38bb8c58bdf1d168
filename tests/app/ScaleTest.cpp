// The main window at scale 2, as on a 4K screen: twice as many pixels each
// way, and its text rendered at twice the size rather than enlarged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AboutView.h"
#include "AboutWindow.h"
#include "Alert.h"
#include "Box.h"
#include "DisplayBackend.h"
#include "Font.h"
#include "Message.h"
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

namespace {

// How sharp the edges of a picture are: the mean step between neighbouring
// pixels, each step weighted by its own size (sum of d^2 over sum of d, d
// the sum of the three channels' differences). A sharp edge is one step of
// its full height; an edge smoothed over two pixels counts half.
double Sharpness(const std::vector<uint32>& pixels, int32 width, BRect area) {
  auto at = [&](int32 x, int32 y) { return pixels[static_cast<size_t>(y) * width + x]; };
  auto step = [](uint32 a, uint32 b) {
    double d = 0;
    for (int shift = 0; shift < 24; shift += 8)
      d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return d;
  };
  double squares = 0, sum = 0;
  for (int32 y = int32(area.top); y <= int32(area.bottom); y++)
    for (int32 x = int32(area.left); x <= int32(area.right); x++) {
      for (double d : {x < area.right ? step(at(x, y), at(x + 1, y)) : 0.0,
                       y < area.bottom ? step(at(x, y), at(x, y + 1)) : 0.0}) {
        squares += d * d;
        sum += d;
      }
    }
  return sum > 0 ? squares / sum : 0;
}

// The area (display pixels of the scale-2 window) brought down to one pixel
// for each 2 x 2: the picture as it would be at scale 1.
std::vector<uint32> Halved(const std::vector<uint32>& pixels, int32 width, BRect area,
                           int32* halfWidth) {
  int32 w = (area.IntegerWidth() + 1) / 2, h = (area.IntegerHeight() + 1) / 2;
  std::vector<uint32> half(static_cast<size_t>(w) * h);
  for (int32 y = 0; y < h; y++)
    for (int32 x = 0; x < w; x++) {
      uint32 word = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        uint32 total = 0;
        for (int32 dy = 0; dy < 2; dy++)
          for (int32 dx = 0; dx < 2; dx++)
            total += (pixels[static_cast<size_t>(int32(area.top) + 2 * y + dy) * width +
                             int32(area.left) + 2 * x + dx] >>
                      shift) &
                     0xFF;
        word |= ((total + 2) / 4) << shift;
      }
      half[static_cast<size_t>(y) * w + x] = word;
    }
  *halfWidth = w;
  return half;
}

// The picture at scale 2 against itself brought down to scale 1.
double SharpnessRatio(const std::vector<uint32>& pixels, int32 width, BRect area) {
  int32 halfWidth = 0;
  std::vector<uint32> half = Halved(pixels, width, area, &halfWidth);
  double one = Sharpness(
      half, halfWidth, BRect(0, 0, halfWidth - 1, static_cast<float>(half.size() / halfWidth) - 1));
  return one > 0 ? Sharpness(pixels, width, area) / one : 0;
}

// A scale-1 picture smoothed up to scale 2, as the painter enlarges one.
std::vector<uint32> SmoothedUp(const std::vector<uint32>& pixels, int32 width, BRect area,
                               int32* upWidth) {
  int32 halfWidth = 0;
  std::vector<uint32> half = Halved(pixels, width, area, &halfWidth);
  int32 halfHeight = static_cast<int32>(half.size()) / halfWidth;
  std::vector<uint32> up(static_cast<size_t>(halfWidth) * 2 * halfHeight * 2, 0xFF000000u);
  Painter painter(up.data(), halfWidth * 2, halfHeight * 2, halfWidth * 8, 2);
  PixelSource source;
  source.bits = half.data();
  source.width = halfWidth;
  source.height = halfHeight;
  source.bytesPerRow = halfWidth * 4;
  source.space = B_RGB32;
  painter.DrawBitmap(source, BPoint(0, 0));
  *upWidth = halfWidth * 2;
  return up;
}

}  // namespace

TEST(Scale, AtScaleTwoThePicturesAndTheIconsAreAsSharpAsAtScaleOne) {
  ASSERT_TRUE(kScaled);
  MainWindow* window = ShowShippedWindow("application/x-vnd.morvane-scale-tests");
  ASSERT_NE(window, nullptr);
  int32 width = 0;
  std::vector<uint32> pixels = kit::testing::Pixels(window, &width);
  std::vector<BRect> areas;
  ASSERT_TRUE(window->Lock());
  for (BView* box :
       {static_cast<BView*>(window->QueryBox), static_cast<BView*>(window->ExportBox)}) {
    BView* picture = box->ChildAt(0);
    BRect r = picture->ConvertToWindow(picture->Bounds());
    areas.push_back(BRect(r.left * 2, r.top * 2, r.right * 2 + 1, r.bottom * 2 + 1));
  }
  window->Unlock();

  // The alert the export ends with, opened by a window as the main window
  // opens it.
  struct Opener : BWindow {
    Opener() : BWindow(BRect(10, 10, 109, 59), "Opener", B_TITLED_WINDOW, B_NOT_RESIZABLE) {}
    void MessageReceived(BMessage* message) override {
      if (message->what == 'open')
        (new BAlert("Export", "Export is finished.", "OK"))->Go();
      else
        BWindow::MessageReceived(message);
    }
  };
  Opener* opener = new Opener();
  ASSERT_TRUE(kit::testing::ShowAndWait(opener));
  opener->PostMessage('open');
  ASSERT_TRUE(kit::testing::WaitForIdle());
  BWindow* shown = nullptr;
  for (int32 i = 0; BWindow* w = be_app->WindowAt(i); i++)
    if (std::strcmp(w->Title(), "Export") == 0)
      shown = w;
  ASSERT_NE(shown, nullptr);
  int32 alertWidth = 0;
  std::vector<uint32> alertPixels = kit::testing::Pixels(shown, &alertWidth);
  kit::testing::SavePng(shown, APP_PNG_DIR "/scale-2-alert.png");
  kit::testing::PressKey(shown, B_RETURN);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  if (opener->Lock())
    opener->Quit();

  // The About box's icon.
  AboutWindow* about = new AboutWindow("About");
  ASSERT_TRUE(kit::testing::ShowAndWait(about));
  int32 aboutWidth = 0;
  std::vector<uint32> aboutPixels = kit::testing::Pixels(about, &aboutWidth);
  const BPoint icon = AboutView::kIconPosition;
  if (about->Lock())
    about->Quit();

  struct Case {
    const char* what;
    const std::vector<uint32>* pixels;
    int32 width;
    BRect area;
  } cases[] = {
      {"the Query box's picture", &pixels, width, areas[0]},
      {"the Export box's picture", &pixels, width, areas[1]},
      {"the alert's icon", &alertPixels, alertWidth, BRect(28, 24, 91, 87)},
      {"the About box's icon", &aboutPixels, aboutWidth,
       BRect(icon.x * 2, icon.y * 2, icon.x * 2 + 63, icon.y * 2 + 63)},
  };
  for (const Case& c : cases) {
    double ratio = SharpnessRatio(*c.pixels, c.width, c.area);
    std::printf("%s: edges at scale 2 are %.2f as sharp as at scale 1\n", c.what, ratio);
    EXPECT_GE(ratio, 0.8) << c.what;
    // The measure tells: the same picture smoothed up from scale 1 fails it.
    int32 upWidth = 0;
    std::vector<uint32> up = SmoothedUp(*c.pixels, c.width, c.area, &upWidth);
    double smoothed = SharpnessRatio(
        up, upWidth, BRect(0, 0, upWidth - 1, static_cast<float>(up.size() / upWidth) - 1));
    std::printf("%s smoothed up from scale 1: %.2f\n", c.what, smoothed);
    EXPECT_LT(smoothed, 0.7) << c.what;
  }

  if (window->Lock())
    window->Quit();
  kit::testing::WaitForIdle();
}
