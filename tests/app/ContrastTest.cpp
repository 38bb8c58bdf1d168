// Every text the program draws reads at least 4.5:1 against what it is drawn
// on (WCAG 2, level AA), in the light and in the dark scheme: the main window
// at rest, with a row selected, with its controls disabled and with its
// placeholder row, each of its menus open, the alerts, the save panel, the
// About box, the dialog "What is NAME?" and a tool tip, at scale 1 and (a
// second program from this file) at scale 2. The colours are the drawn
// pixels': for each string the colour most of the pixels around and under it
// have is its background, and the pixel of its glyphs that stands out most
// from that is its ink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "AboutWindow.h"
#include "Alert.h"
#include "AppDefs.h"
#include "AppWindows.h"
#include "CatalogueOpener.h"
#include "Colors.h"
#include "DisplayBackend.h"
#include "FilePanel.h"
#include "ListView.h"
#include "MainWindow.h"
#include "Menu.h"
#include "MenuField.h"
#include "Message.h"
#include "TextControl.h"
#include "ToolTip.h"
#include "WhatIsWindow.h"
#include "WindowTesting.h"
#include "kaduApp.h"

namespace {

#ifdef CONTRAST_AT_SCALE_TWO
// Before anything asks for the scale or the screen.
const bool kScaled =
    setenv("MORVANE_SCALE", "2", 1) == 0 && setenv("MORVANE_SCREEN", "2560x1600", 1) == 0;
#endif

double Linear(uint32 channel) {
  double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(uint32 word) {
  return 0.2126 * Linear((word >> 16) & 0xFF) + 0.7152 * Linear((word >> 8) & 0xFF) +
         0.0722 * Linear(word & 0xFF);
}

double Ratio(uint32 a, uint32 b) {
  double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string Hex(uint32 word) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06x", word & 0xFFFFFF);
  return text;
}

struct Reading {
  std::string where;
  std::string text;
  double ratio;
  uint32 ink, background;
};

// The string's background and ink from the window's pixels, within its box
// and a pixel's ring around it.
Reading Read(const std::string& where, const DrawnText& drawn, const std::vector<uint32>& pixels,
             int32 width, int32 height) {
  const int32 left = std::max(0, int32(drawn.box.left) - 1);
  const int32 top = std::max(0, int32(drawn.box.top) - 1);
  const int32 right = std::min(width - 1, int32(drawn.box.right) + 1);
  const int32 bottom = std::min(height - 1, int32(drawn.box.bottom) + 1);
  std::map<uint32, int> counts;
  for (int32 y = top; y <= bottom; y++)
    for (int32 x = left; x <= right; x++)
      counts[pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF]++;
  uint32 background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                        return a.second < b.second;
                      })->first;
  uint32 ink = background;
  for (int32 y = int32(drawn.box.top); y <= int32(drawn.box.bottom); y++)
    for (int32 x = int32(drawn.box.left); x <= int32(drawn.box.right); x++) {
      uint32 p = pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
      if (Ratio(p, background) > Ratio(ink, background))
        ink = p;
    }
  return {where, drawn.text, Ratio(ink, background), ink, background};
}

class Contrast : public ::testing::TestWithParam<color_scheme> {
 protected:
  void SetUp() override {
    kit::testing::UseMemoryDisplay();
    set_ui_color_scheme(GetParam());
    SetCatalogueDirectoryForTesting(MORVANE_BIN_DIR);
    // The program's resources make it single-launch; the tests run side by side.
    kit::OverrideAppFlags(B_MULTIPLE_LAUNCH);
    app = new kaduApp();
    SetCatalogueDirectoryForTesting(nullptr);
    window = app->Window();
    ASSERT_TRUE(kit::testing::ShowAndWait(window));
  }
  void TearDown() override {
    app->QuitRequested();
    kit::testing::WaitForIdle();
    delete app;
    set_ui_color_scheme(B_LIGHT_COLOR_SCHEME);
  }

  // Reads every string the window draws.
  void Check(const std::string& where, BWindow* shown) {
    ASSERT_NE(shown, nullptr) << where;
    std::vector<DrawnText> texts = kit::testing::DrawnTexts(shown);
    int32 width = 0, height = 0;
    std::vector<uint32> pixels = kit::testing::Pixels(shown, &width, &height);
    ASSERT_FALSE(texts.empty()) << where;
    for (const DrawnText& drawn : texts) {
      // At scale 1 the glyphs of a string of punctuation alone (a search
      // text of "*") are too small for any pixel to take the full ink; such a
      // string counts at scale 2.
      if (std::none_of(
              drawn.text.begin(), drawn.text.end(),
              [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80); }) &&
          DisplayBackend::Scale() == 1)
        continue;
      readings.push_back(Read(where, drawn, pixels, width, height));
    }
  }

  BWindow* Find(const char* title) {
    for (int32 i = 0; BWindow* w = be_app->WindowAt(i); i++)
      if (std::strcmp(w->Title(), title) == 0 && !w->IsHidden())
        return w;
    return nullptr;
  }

  template <typename F>
  void Locked(F f) {
    ASSERT_TRUE(window->Lock());
    f();
    window->Unlock();
  }

  kaduApp* app = nullptr;
  MainWindow* window = nullptr;
  std::vector<Reading> readings;
};

// Opens alerts from its own thread, as the main window does.
class AlertOpener : public BWindow {
 public:
  AlertOpener() : BWindow(BRect(10, 10, 109, 59), "Opener", B_TITLED_WINDOW, B_NOT_RESIZABLE) {}
  void MessageReceived(BMessage* message) override {
    int32 type = B_INFO_ALERT;
    if (message->FindInt32("type", &type) == B_OK)
      (new BAlert("Alert", "The export could not be written: the disk is full.", "OK", nullptr,
                  nullptr, B_WIDTH_AS_USUAL, static_cast<alert_type>(type)))
          ->Go();
    else
      BWindow::MessageReceived(message);
  }
};

TEST_P(Contrast, EveryTextReadsAtLeast4Point5To1) {
  Check("main window", window);

  Locked([&] { window->SearchResults->Select(1); });
  ASSERT_TRUE(kit::testing::WaitForIdle());
  Check("main window, a row selected", window);

  Locked([&] { window->ExportIsRun(true); });
  ASSERT_TRUE(kit::testing::WaitForIdle());
  Check("main window, its controls disabled", window);
  Locked([&] { window->ExportIsRun(false); });

  // Each menu, one of its items lit.
  for (BMenuField* field : {window->FindParams, window->QuickFindMenuField, window->ExportParams}) {
    BPoint button;
    std::string name;
    Locked([&] {
      button = field->ConvertToWindow(field->MenuButtonFrame()).LeftTop() + BPoint(5, 5);
      name = field->Menu()->Name();
    });
    kit::testing::Click(window, button);
    ASSERT_TRUE(kit::testing::WaitForIdle());
    kit::testing::PressKey(window, B_DOWN_ARROW);
    ASSERT_TRUE(kit::testing::WaitForIdle());
    Check("the menu " + name, Find(name.c_str()));
    kit::testing::PressKey(window, B_ESCAPE);
    ASSERT_TRUE(kit::testing::WaitForIdle());
  }

  // The alerts, of each kind of icon.
  AlertOpener* opener = new AlertOpener();
  ASSERT_TRUE(kit::testing::ShowAndWait(opener));
  for (alert_type type : {B_INFO_ALERT, B_WARNING_ALERT, B_STOP_ALERT}) {
    BMessage open('open');
    open.AddInt32("type", type);
    opener->PostMessage(&open);
    ASSERT_TRUE(kit::testing::WaitForIdle());
    BWindow* alert = Find("Alert");
    Check("an alert of kind " + std::to_string(type), alert);
    kit::testing::PressKey(alert, B_RETURN);
    ASSERT_TRUE(kit::testing::WaitForIdle());
  }
  if (opener->Lock())
    opener->Quit();

  // The save panel.
  window->PostMessage(kPressExport);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  BFilePanel* panel = nullptr;
  Locked([&] { panel = window->SavePanel; });
  ASSERT_NE(panel, nullptr);
  Check("the save panel", panel->Window());
  delete panel;

  // The placeholder row of a search that finds nothing.
  Locked([&] { window->FindText->SetText("no-such-extension-anywhere"); });
  window->PostMessage('Find');
  ASSERT_TRUE(kit::testing::WaitForIdle());
  Check("main window, nothing found", window);

  // The About box.
  app->AboutRequested();
  ASSERT_TRUE(kit::testing::WaitForIdle());
  Check("the About box", Find("About"));

  // The dialog "What is NAME?", with its warning.
  FileFacts facts;
  facts.path = "/tmp/report.pdf";
  facts.name = "report.pdf";
  facts.hasExtension = true;
  facts.nameType = "application/pdf";
  facts.contentType = "application/zip";
  facts.disagree = true;
  facts.type = "application/pdf";
  facts.description = "PDF document";
  WhatIsWindow* whatIs = new WhatIsWindow(std::move(facts));
  ASSERT_TRUE(kit::testing::ShowAndWait(whatIs));
  Check("the dialog What is", whatIs);
  if (whatIs->Lock())
    whatIs->Quit();

  // A tool tip.
  ToolTipWindow* tip = new ToolTipWindow("A text too long for its column", BPoint(100, 100));
  ASSERT_TRUE(kit::testing::ShowAndWait(tip));
  Check("a tool tip", tip);
  if (tip->Lock())
    tip->Quit();

  ASSERT_GT(readings.size(), 100u);
  if (std::getenv("CONTRAST_DUMP"))
    for (const Reading& r : readings)
      std::printf("%.2f %s | %s | %s on %s\n", r.ratio, r.where.c_str(), r.text.c_str(),
                  Hex(r.ink).c_str(), Hex(r.background).c_str());
  const Reading* lowest = &readings.front();
  for (const Reading& r : readings) {
    EXPECT_GE(r.ratio, 4.5) << r.where << ": \"" << r.text << "\" " << Hex(r.ink) << " on "
                            << Hex(r.background);
    if (r.ratio < lowest->ratio)
      lowest = &r;
  }
  std::printf("scale %d, %s scheme: %zu texts, the lowest contrast %.2f:1 (%s: \"%s\", %s on %s)\n",
              static_cast<int>(DisplayBackend::Scale()),
              GetParam() == B_DARK_COLOR_SCHEME ? "dark" : "light", readings.size(), lowest->ratio,
              lowest->where.c_str(), lowest->text.c_str(), Hex(lowest->ink).c_str(),
              Hex(lowest->background).c_str());
}

#ifdef CONTRAST_AT_SCALE_TWO
INSTANTIATE_TEST_SUITE_P(AtScaleTwo, Contrast,
#else
INSTANTIATE_TEST_SUITE_P(AtScaleOne, Contrast,
#endif
                         ::testing::Values(B_LIGHT_COLOR_SCHEME, B_DARK_COLOR_SCHEME),
                         [](const auto& info) {
                           return info.param == B_DARK_COLOR_SCHEME ? "Dark" : "Light";
                         });

}  // namespace
