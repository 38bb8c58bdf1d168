#include "Colors.h"

#include <atomic>
#include <cstring>

#include "AppWindows.h"
#include "DesktopAppearance.h"
#include "DisplayBackend.h"
#include "Window.h"

namespace {

struct Entry {
  color_which which;
  rgb_color light;
  rgb_color dark;
};

constexpr rgb_color Grey(uint8 level) { return make_color(level, level, level); }

// The two schemes side by side. The light one is the platform's classic grey
// look; the dark one keeps its shapes and its yellow, darkened where text
// stands on it. Contrast of the texts against their backgrounds (WCAG 2),
// with room for antialiasing, which draws small text lighter than its colour:
//   light: panel text 14.7, disabled text on the panel 6.0, secondary text on
//          a document 5.7, selected secondary text 5.6
//   dark:  panel text 10.5, disabled text on the panel 5.6, secondary text on
//          a document 6.4, selected secondary text 5.7
constexpr Entry kTable[] = {
    {B_NO_COLOR, Grey(0), Grey(0)},
    {B_PANEL_BACKGROUND_COLOR, Grey(216), Grey(50)},
    {B_PANEL_TEXT_COLOR, Grey(0), Grey(232)},
    {B_DISABLED_TEXT_COLOR, Grey(76), Grey(172)},
    {B_SHINE_COLOR, Grey(255), Grey(78)},
    {B_SHADOW_COLOR, Grey(152), Grey(30)},
    {B_FRAME_COLOR, Grey(96), Grey(16)},
    {B_CONTROL_BACKGROUND_COLOR, Grey(228), Grey(66)},
    {B_CONTROL_PRESSED_COLOR, Grey(184), Grey(38)},
    {B_DOCUMENT_BACKGROUND_COLOR, Grey(255), Grey(30)},
    {B_DOCUMENT_TEXT_COLOR, Grey(0), Grey(232)},
    {B_DISABLED_DOCUMENT_COLOR, Grey(236), Grey(42)},
    {B_SELECTION_BACKGROUND_COLOR, make_color(255, 203, 0), make_color(100, 76, 0)},
    {B_SELECTION_TEXT_COLOR, Grey(0), Grey(240)},
    {B_SECONDARY_TEXT_COLOR, Grey(102), Grey(160)},
    {B_SELECTED_SECONDARY_TEXT_COLOR, make_color(104, 70, 0), make_color(240, 214, 140)},
    {B_KEYBOARD_NAVIGATION_COLOR, make_color(0, 0, 229), make_color(110, 170, 255)},
    {B_MENU_BACKGROUND_COLOR, Grey(216), Grey(50)},
    {B_MENU_SELECTION_BACKGROUND_COLOR, Grey(152), Grey(90)},
    {B_MENU_ITEM_TEXT_COLOR, Grey(0), Grey(232)},
    {B_MENU_SELECTED_ITEM_TEXT_COLOR, Grey(0), Grey(240)},
    {B_SCROLL_BAR_TROUGH_COLOR, Grey(184), Grey(36)},
    {B_STATUS_BAR_COLOR, make_color(50, 150, 255), make_color(60, 140, 230)},
    {B_TOOL_TIP_BACKGROUND_COLOR, make_color(255, 255, 225), make_color(64, 64, 52)},
    {B_TOOL_TIP_TEXT_COLOR, Grey(0), Grey(232)},
    {B_ALERT_STRIPE_COLOR, Grey(184), Grey(36)},
    {B_BANNER_COLOR, make_color(164, 181, 197), make_color(40, 52, 66)},
};

// The table lists every entry once, in order, so an entry is its own index.
constexpr bool InOrder() {
  for (int i = 0; i < B_COLOR_WHICH_COUNT; i++)
    if (kTable[i].which != i)
      return false;
  return sizeof kTable / sizeof kTable[0] == B_COLOR_WHICH_COUNT;
}
static_assert(InOrder(), "every colour once, in the order of color_which");

std::atomic<color_scheme> sScheme{B_LIGHT_COLOR_SCHEME};

color_scheme SchemeFor(int32 portal) {
  return DesktopAppearance::Current(portal) == DesktopAppearance::Scheme::kDark
             ? B_DARK_COLOR_SCHEME
             : B_LIGHT_COLOR_SCHEME;
}

}  // namespace

rgb_color ui_color(color_which which, color_scheme scheme) {
  if (which >= B_COLOR_WHICH_COUNT)
    return Grey(0);
  return scheme == B_DARK_COLOR_SCHEME ? kTable[which].dark : kTable[which].light;
}

rgb_color ui_color(color_which which) { return ui_color(which, sScheme.load()); }

color_scheme ui_color_scheme() { return sScheme.load(); }

void set_ui_color_scheme(color_scheme scheme) {
  if (sScheme.exchange(scheme) != scheme)
    kit::PostToWindows(B_COLORS_UPDATED);
}

void kit::FollowDesktopColorScheme() {
  if (DesktopAppearance::Overridden()) {
    set_ui_color_scheme(SchemeFor(DesktopAppearance::kNoPortal));
    return;
  }
  if (std::strcmp(DisplayBackend::Default()->Name(), "memory") == 0)
    return;
  set_ui_color_scheme(SchemeFor(DesktopAppearance::ReadPortalColorScheme()));
  DesktopAppearance::WatchPortalColorScheme(
      [](int32 portal) { set_ui_color_scheme(SchemeFor(portal)); });
}
