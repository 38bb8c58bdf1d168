// The borderless pop-up window a menu field shows its menu in, and the
// geometry of a menu drawn as a column. Kit-internal.
//
// The window only draws: it shows a copy of the menu's items with one of
// them highlighted, as the menu field tells it (holding the window's lock),
// and hands every mouse event it gets to the field, in screen coordinates,
// as a kMenuMouseMessage. The field decides what the mouse and keys do.
// Where the display gives the pop-up the keyboard after all (X without a
// window manager does), its keys and its activation go to the field too.
#ifndef KIT_INTERFACE_MENUWINDOW_H
#define KIT_INTERFACE_MENUWINDOW_H

#include <string>
#include <vector>

#include "Font.h"
#include "Messenger.h"
#include "Window.h"

namespace kit {

// A mouse event of the pop-up window: "what" (int32, B_MOUSE_DOWN /
// B_MOUSE_MOVED / B_MOUSE_UP), "screen" (point), "buttons" (int32),
// "serial" (int32, the window's).
constexpr uint32 kMenuMouseMessage = '_mnM';
// A key typed into the pop-up window: "bytes" (string), "serial".
constexpr uint32 kMenuKeyMessage = '_mnK';
// The pop-up window was activated or deactivated: "active" (bool), "serial".
constexpr uint32 kMenuActivatedMessage = '_mnA';

struct MenuEntry {
  std::string label;
  bool marked = false;
  bool enabled = true;
  bool separator = false;
};

// Rows from top to bottom inside a 2-pixel border, in window coordinates.
struct MenuGeometry {
  static constexpr float kBorder = 2;
  static constexpr float kTextLeft = 20;   // the mark column is left of it
  static constexpr float kTextRight = 16;  // room right of the widest label
  static constexpr float kSeparatorHeight = 7;

  std::vector<float> tops;
  std::vector<float> bottoms;
  float width = 0;           // right - left of the window's frame
  float height = 0;          // bottom - top
  float baselineOffset = 0;  // from a row's top to its text baseline

  // At least `minWidth` wide.
  static MenuGeometry Build(const std::vector<MenuEntry>& entries, const BFont& font,
                            float minWidth);
  // The row under the point (window coordinates), -1 for none.
  int32 IndexAt(BPoint where) const;
};

}  // namespace kit

class MenuWindow : public BWindow {
 public:
  // `owner` receives the mouse events; `serial` tells this window's apart.
  MenuWindow(BRect frame, const char* title, BMessenger owner, int32 serial);

  // With the window locked.
  void SetContents(const std::vector<kit::MenuEntry>& entries, const BFont& font);
  void SetHighlight(int32 index);
  int32 Highlight() const;

  void WindowActivated(bool active) override;
  // Not shown to assistive technology: the menu field tells of its menu.
  void GetAccessInfo(access_info* info) const override;

 private:
  class ItemsView;
  ItemsView* fView = nullptr;  // the window's
  BMessenger fOwner;
  int32 fSerial;
};

#endif
