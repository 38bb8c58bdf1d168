// Internal to the kit: the push button of the alert and the file panel. A
// click (press and release inside), or Enter or space while it has the
// focus, posts a copy of its message to its window. The default button of a
// dialog is drawn with a heavier frame; the dialog decides what Enter does.
//
// Mouse states:
//   idle      --down inside-->   pressed (drawn sunk, holds the mouse)
//   pressed   --moved outside--> armed outside (drawn raised)
//   armed out --moved inside-->  pressed
//   pressed   --up-->            idle, message posted
//   armed out --up-->            idle, nothing posted
#ifndef KIT_INTERFACE_DIALOGBUTTON_H
#define KIT_INTERFACE_DIALOGBUTTON_H

#include <memory>
#include <string>

#include "Message.h"
#include "View.h"

namespace kit {

class DialogButton : public BView {
 public:
  // Takes ownership of the message.
  DialogButton(BRect frame, const char* name, const char* label, BMessage* message,
               uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP);

  // The height of a button for the font, and the width its label needs.
  static float NaturalHeight(const BFont& font);
  static float LabelWidth(const BFont& font, const char* label);

  void SetDefault(bool isDefault);
  bool IsDefault() const { return fDefault; }
  const char* Label() const { return fLabel.c_str(); }
  // Posts the message to the window, as a click does.
  void Invoke();

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void MouseUp(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void MakeFocus(bool focus = true) override;

 private:
  void SetPressed(bool pressed);

  std::string fLabel;
  std::unique_ptr<BMessage> fMessage;
  bool fDefault = false;
  bool fTracking = false;
  bool fPressed = false;
};

}  // namespace kit

#endif
