// A push button. Its height is the natural height for its font, whatever
// bottom the frame gives; left, top and right are kept.
//
// Mouse, as a state table:
//   state      event                       next       effect
//   idle       down inside (enabled)       tracking   drawn pressed
//   tracking   moved outside               tracking   drawn raised
//   tracking   moved back inside           tracking   drawn pressed
//   tracking   up inside                   idle       drawn raised, Invoke
//   tracking   up outside                  idle       nothing sent
// Enter or space while the button has the focus invokes it.
#ifndef KIT_INTERFACE_BUTTON_H
#define KIT_INTERFACE_BUTTON_H

#include "Control.h"

class BButton : public BControl {
 public:
  BButton(BRect frame, const char* name, const char* label, BMessage* message,
          uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
          uint32 flags = B_WILL_DRAW | B_NAVIGABLE);

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void MouseUp(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  // Also sets the natural height for the new font.
  void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;
  void SetEnabled(bool enabled) override;

  // The default button is drawn with a second frame.
  void MakeDefault(bool isDefault);
  bool IsDefault() const { return fDefault; }
  bool IsPressed() const { return fPressed; }

  // The height, in pixels, of a button in this font.
  static float NaturalHeight(const BFont& font);

  // A push button with the action "click", which invokes it.
  bool GetAccessInfo(int32 part, access_info* info) const override;
  bool AccessDoAction(int32 part, int32 action) override;

 private:
  void FitHeight();
  void SetPressed(bool pressed);

  bool fTracking = false;
  bool fPressed = false;
  bool fDefault = false;
};

#endif
