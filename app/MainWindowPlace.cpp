// The main window's place between runs: the frame it has when it is not
// maximised, and whether it is, in $XDG_CONFIG_HOME/morvane/window.ini:
//
//   [MainWindow]
//   left=211        the content's top-left on the screen, in coordinates
//   top=208
//   width=601       the content's size, in coordinates, at least the designed
//   height=351      601 x 351
//   maximized=false
#include <algorithm>
#include <cmath>

#include "MainWindow.h"
#include "Screen.h"
#include "SettingsFile.h"

namespace {

constexpr const char* kFolder = "morvane";
constexpr const char* kFile = "window.ini";
constexpr const char* kGroup = "MainWindow";

}  // namespace

void MainWindow::RestorePlace() {
  SettingsFile settings(kFolder, kFile);
  int32 left = 0, top = 0, width = 0, height = 0;
  bool maximized = false;
  if (!settings.GetInt32(kGroup, "left", &left) || !settings.GetInt32(kGroup, "top", &top) ||
      !settings.GetInt32(kGroup, "width", &width) || !settings.GetInt32(kGroup, "height", &height))
    return;
  settings.GetBool(kGroup, "maximized", &maximized);
  float minWidth, maxWidth, minHeight, maxHeight;
  GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
  BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
  // No larger than the screen, no smaller than the designed size.
  float w = std::max(std::min<float>(width - 1, screen.Width()), minWidth);
  float h = std::max(std::min<float>(height - 1, screen.Height()), minHeight);
  BRect frame(left, top, left + w, top + h);
  // A place off the screen (another monitor, another resolution) is not
  // taken: the window stays centred, at the size it had.
  BRect seen = frame & screen;
  if (seen.IsValid() && seen.Width() >= 100 && seen.Height() >= 50)
    MoveTo(frame.LeftTop());
  else
    MoveTo(std::max(0.0f, screen.left + std::floor((screen.Width() - w) / 2)),
           std::max(0.0f, screen.top + std::floor((screen.Height() - h) / 2)));
  ResizeTo(w, h);
  SetMaximized(maximized);
}

void MainWindow::SavePlace() {
  SettingsFile settings(kFolder, kFile);
  BRect frame = RestoredFrame();
  settings.SetInt32(kGroup, "left", static_cast<int32>(frame.left));
  settings.SetInt32(kGroup, "top", static_cast<int32>(frame.top));
  settings.SetInt32(kGroup, "width", static_cast<int32>(frame.Width()) + 1);
  settings.SetInt32(kGroup, "height", static_cast<int32>(frame.Height()) + 1);
  settings.SetBool(kGroup, "maximized", IsMaximized());
  // Not kept is not worth telling: the next run starts centred.
  settings.Save();
}
