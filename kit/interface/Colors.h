// The kit's one table of colours, in a light and a dark scheme. Every view,
// control, menu, list row and dialog draws from it, through ui_color() at the
// time it draws, or by giving a view an entry of the table as its view, high
// or low colour (BView::SetViewColor(color_which)...), which then follows the
// scheme. Each text colour reads at least 4.5:1 against the background it is
// meant for, in both schemes (the contrast test checks the drawn pixels).
//
// The scheme in use is process-wide. Setting another one has every window of
// the process redraw, through a message to each, so that no view is touched
// from the thread that set it.
#ifndef KIT_INTERFACE_COLORS_H
#define KIT_INTERFACE_COLORS_H

#include "GraphicsDefs.h"
#include "SupportDefs.h"

enum color_which : uint8 {
  B_NO_COLOR = 0,  // not an entry: a view colour given as it is

  // Panels: the background of windows, boxes and controls, and their texts.
  B_PANEL_BACKGROUND_COLOR,
  B_PANEL_TEXT_COLOR,
  // The text of a disabled control or item, on a panel, a control's face or a
  // disabled text box.
  B_DISABLED_TEXT_COLOR,
  // Bevels and frames: the lit edge, the shaded edge, the dark outline.
  B_SHINE_COLOR,
  B_SHADOW_COLOR,
  B_FRAME_COLOR,
  // A button's or menu field's face, and the face while it is pressed.
  B_CONTROL_BACKGROUND_COLOR,
  B_CONTROL_PRESSED_COLOR,

  // Documents: text boxes and lists.
  B_DOCUMENT_BACKGROUND_COLOR,
  B_DOCUMENT_TEXT_COLOR,
  B_DISABLED_DOCUMENT_COLOR,
  // A selected row or selected text, and the text on it.
  B_SELECTION_BACKGROUND_COLOR,
  B_SELECTION_TEXT_COLOR,
  // Text of lesser weight in a list row, unselected and selected.
  B_SECONDARY_TEXT_COLOR,
  B_SELECTED_SECONDARY_TEXT_COLOR,

  // The mark of the view that has the keyboard focus.
  B_KEYBOARD_NAVIGATION_COLOR,

  // Menus.
  B_MENU_BACKGROUND_COLOR,
  B_MENU_SELECTION_BACKGROUND_COLOR,
  B_MENU_ITEM_TEXT_COLOR,
  B_MENU_SELECTED_ITEM_TEXT_COLOR,

  // A scroll bar's trough, a progress bar's bar.
  B_SCROLL_BAR_TROUGH_COLOR,
  B_STATUS_BAR_COLOR,

  // Tool tips.
  B_TOOL_TIP_BACKGROUND_COLOR,
  B_TOOL_TIP_TEXT_COLOR,

  // The stripe down an alert's left side behind its icon, and the band down
  // an About box's.
  B_ALERT_STRIPE_COLOR,
  B_BANNER_COLOR,

  B_COLOR_WHICH_COUNT
};

enum color_scheme : uint8 {
  B_LIGHT_COLOR_SCHEME,
  B_DARK_COLOR_SCHEME,
};

// The entry in the scheme in use, or in the one named. B_NO_COLOR and values
// past the table give opaque black.
rgb_color ui_color(color_which which);
rgb_color ui_color(color_which which, color_scheme scheme);

color_scheme ui_color_scheme();
// Makes the scheme the one in use; when it changes, every window redraws.
// Any thread may call it.
void set_ui_color_scheme(color_scheme scheme);

namespace kit {
// Chooses the scheme the desktop prefers (DesktopAppearance.h) and follows
// the portal's changes from then on. The window layer calls it once, when the
// process makes its first window. On the in-memory display, which has no
// desktop, only MORVANE_COLOR_SCHEME counts.
void FollowDesktopColorScheme();
}  // namespace kit

#endif
