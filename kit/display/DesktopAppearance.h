// The desktop's preference between a light and a dark look.
//
// The rule: MORVANE_COLOR_SCHEME ("dark" or "light") overrides everything;
// else the XDG desktop portal's setting org.freedesktop.appearance
// color-scheme (1 prefer dark, 2 prefer light), read over the session bus,
// when a portal runs and states a preference; else a GTK_THEME that ends in
// ":dark" (such as "Adwaita:dark") asks for dark; else light.
//
// The portal is reached through GDBus on the session bus the environment
// names (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus); no bus is ever
// started for it. Its SettingChanged signal arrives on GLib's loop thread
// (GLibLoop.h).
#ifndef KIT_DISPLAY_DESKTOPAPPEARANCE_H
#define KIT_DISPLAY_DESKTOPAPPEARANCE_H

#include <functional>

#include "SupportDefs.h"

namespace DesktopAppearance {

enum class Scheme { kLight, kDark };

// The portal's values of color-scheme.
enum : int32 {
  kNoPortal = -1,  // no portal answered
  kNoPreference = 0,
  kPreferDark = 1,
  kPreferLight = 2,
};

// The rule above, given the two variables' values (null when unset) and the
// portal's value.
Scheme Choose(const char* morvaneScheme, int32 portal, const char* gtkTheme);

// Whether MORVANE_COLOR_SCHEME names a scheme; then the desktop is not asked.
bool Overridden();

// The portal's color-scheme, or kNoPortal when there is no session bus or no
// portal answers within a second. Any thread.
int32 ReadPortalColorScheme();

// From now on calls `changed` on GLib's loop thread with the portal's value
// whenever it changes, and once soon with the value the portal gives then (for
// a portal that was too slow to answer ReadPortalColorScheme). Once per
// process; false when there is no session bus.
bool WatchPortalColorScheme(std::function<void(int32)> changed);

// The scheme the rule gives with the environment and the portal as they are.
Scheme Current(int32 portal);

}  // namespace DesktopAppearance

#endif
