// The look shared by the controls, menus and lists: the classic grey style
// with one-pixel bevels, aligned to whole pixels, in the colours of the table
// (Colors.h) in the scheme in use.
//
// Every routine draws into the given view in the view's coordinates and puts
// the view's high colour back as it found it.
//
//   raised bevel   light top/left, shadow bottom/right   (buttons, menu fields)
//   sunken bevel   shadow top/left, light bottom/right   (text boxes, bars)
//   etched frame   a shadow rectangle with a light one one pixel inside and
//                  to the right and below it (a box's fancy border)
//   focus mark     a one-pixel rectangle or underline in the keyboard
//                  navigation colour
//
// A disabled control draws its bevels flattened (both edges pulled towards the
// panel colour) and its text in the disabled text colour.
#ifndef KIT_INTERFACE_CONTROLLOOK_H
#define KIT_INTERFACE_CONTROLLOOK_H

#include "Colors.h"
#include "Font.h"
#include "GraphicsDefs.h"
#include "Rect.h"

class BView;

// Puts the view's high colour back, the colour or the table entry it
// followed, when it goes out of scope.
class HighColorKeeper {
 public:
  explicit HighColorKeeper(BView* view);
  ~HighColorKeeper();
  HighColorKeeper(const HighColorKeeper&) = delete;
  HighColorKeeper& operator=(const HighColorKeeper&) = delete;

 private:
  BView* fView;
  rgb_color fColor;
  color_which fWhich;
};

class ControlLook {
 public:
  // `amount` of the way from `from` to `to` (0: from, 1: to).
  static rgb_color Mix(rgb_color from, rgb_color to, float amount);
  // The colour as a disabled control shows it: half way to the panel colour.
  static rgb_color Disabled(rgb_color color) {
    return Mix(color, ui_color(B_PANEL_BACKGROUND_COLOR), 0.5f);
  }
  static rgb_color TextColor(bool enabled) {
    return ui_color(enabled ? B_PANEL_TEXT_COLOR : B_DISABLED_TEXT_COLOR);
  }

  // One-pixel bevels on the outline of `rect`.
  static void DrawRaisedBevel(BView* view, BRect rect, bool enabled = true);
  static void DrawSunkenBevel(BView* view, BRect rect, bool enabled = true);
  // A push button's face: dark frame, raised bevel inside it, the face filled
  // (darker while pressed, when the bevel turns sunken). A default button
  // gets a second dark frame around it; `rect` is then the outer edge.
  static void DrawButton(BView* view, BRect rect, bool enabled, bool pressed,
                         bool isDefault = false);
  // A text box or list frame: sunken bevel, dark inner frame, `fill` inside.
  static void DrawTextBox(BView* view, BRect rect, bool enabled, rgb_color fill);
  // The fancy border; top-left at rect's top-left, the light line ends at
  // rect's bottom-right.
  static void DrawEtchedFrame(BView* view, BRect rect);
  // A horizontal etched line (shadow row above a light row) from x0 to x1.
  static void DrawEtchedHLine(BView* view, float x0, float x1, float y);
  static void DrawFocusFrame(BView* view, BRect rect);
  static void DrawFocusUnderline(BView* view, float x0, float x1, float y);

  // The baseline that centres one line of the font vertically in `rect`,
  // on a whole pixel.
  static float CenteredBaseline(const BFont& font, BRect rect);
  // Whole pixels the font's ascent plus descent cover.
  static float LineHeight(const BFont& font);
  // Draws text in the enabled or disabled text colour within `width` pixels
  // (see BView::DrawString); a negative width reaches the view's right edge.
  static void DrawLabel(BView* view, const char* text, BPoint baseline, bool enabled = true,
                        float width = -1);
};

#endif
