// A progress bar: a line for texts, then a bar in a sunken frame filled in
// proportion to CurrentValue() / MaxValue(). The value stays between 0 and
// the maximum. The view's height follows the font and the bar height.
//
// The view is transparent: only the bar and the texts are drawn, so views
// that lie under its empty text line (a layout may put a button there) stay
// visible, and the mouse, which the bar does not use, goes on to them.
//
// Update draws the bar at once, even in the middle of a long handler on the
// window's thread: it presents the window then, at most about every 15 ms,
// and always when the value reaches 0 or the maximum. Otherwise the change
// shows with the next drawing pass.
#ifndef KIT_INTERFACE_STATUSBAR_H
#define KIT_INTERFACE_STATUSBAR_H

#include <string>

#include "View.h"

class BStatusBar : public BView {
 public:
  BStatusBar(BRect frame, const char* name, const char* label = nullptr,
             const char* trailingLabel = nullptr);

  void Draw(BRect updateRect) override;
  // Handed on to the view under the bar.
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void MouseUp(BPoint where) override;
  void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;

  // Adds delta to the value; non-null texts replace the current ones.
  void Update(float delta, const char* text = nullptr, const char* trailingText = nullptr);
  // The value set outright.
  void SetTo(float value, const char* text = nullptr, const char* trailingText = nullptr);
  // Value 0, texts cleared, the labels replaced.
  void Reset(const char* label = nullptr, const char* trailingLabel = nullptr);
  // A maximum of 0 or less shows an empty bar.
  void SetMaxValue(float max);
  float MaxValue() const { return fMax; }
  float CurrentValue() const { return fValue; }
  void SetBarHeight(float height);
  float BarHeight() const { return fBarHeight; }
  void SetBarColor(rgb_color color);
  rgb_color BarColor() const { return fBarColorSet ? fBarColor : ui_color(B_STATUS_BAR_COLOR); }
  const char* Label() const { return fLabel.c_str(); }
  const char* TrailingLabel() const { return fTrailingLabel.c_str(); }
  const char* Text() const { return fText.c_str(); }
  const char* TrailingText() const { return fTrailingText.c_str(); }

  // The rectangle of the bar, frame included, in the view's coordinates.
  BRect BarFrame() const;

  // A progress bar with its value, named by its texts.
  bool GetAccessInfo(int32 part, access_info* info) const override;

 private:
  void FitHeight();
  void Changed(bool atEnd);
  // The deepest view under `where` (parent coordinates) among the siblings
  // drawn before this one; null when none.
  BView* ViewBelow(BPoint where) const;
  // fMouseTarget if it is still in the window, else null.
  BView* MouseTarget() const;

  std::string fLabel;
  std::string fTrailingLabel;
  std::string fText;
  std::string fTrailingText;
  float fMax = 100;
  float fValue = 0;
  float fBarHeight = 16;
  rgb_color fBarColor = {50, 150, 255, 255};
  bool fBarColorSet = false;      // else the table's
  int64 fLastPresent = 0;         // microseconds, steady clock
  BView* fMouseTarget = nullptr;  // gets the mouse from a press to its release
};

#endif
