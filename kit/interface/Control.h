// A view the user operates: a label, a value, an enabled state and a message
// it sends when invoked. The control owns its message.
//
// The target is the control's window unless SetTarget names another. A
// disabled control sends nothing, takes no clicks, refuses the focus and
// draws greyed.
#ifndef KIT_INTERFACE_CONTROL_H
#define KIT_INTERFACE_CONTROL_H

#include <string>

#include "Messenger.h"
#include "View.h"

enum {
  B_CONTROL_OFF = 0,
  B_CONTROL_ON = 1,
};

class BControl : public BView {
 public:
  // Takes ownership of `message` (which may be null).
  BControl(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
           uint32 flags);
  ~BControl() override;

  // Takes the parent's view colour.
  void AttachedToWindow() override;
  // Refused (nothing happens) while the control is disabled.
  void MakeFocus(bool focus = true) override;

  virtual void SetLabel(const char* label);
  const char* Label() const { return fLabel.c_str(); }
  virtual void SetValue(int32 value);
  int32 Value() const { return fValue; }
  // Disabling a focused control takes the focus away from it.
  virtual void SetEnabled(bool enabled);
  bool IsEnabled() const { return fEnabled; }

  // Takes ownership of `message`; the old one is deleted.
  void SetMessage(BMessage* message);
  BMessage* Message() const { return fMessage; }
  uint32 Command() const;
  // A handler attached to a looper (or a looper, with handler null).
  status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
  status_t SetTarget(BMessenger messenger);
  // The target set, or the window when none was; null when neither exists.
  BHandler* Target(BLooper** looper = nullptr) const;

  // Sends a copy of `message` (the control's own when null) with the fields
  // "when" (int64, microseconds) and "source" (pointer to this control).
  // Sends nothing while disabled.
  virtual status_t Invoke(BMessage* message = nullptr);

  // Named by its label; focusable and enabled only while enabled.
  bool GetAccessInfo(int32 part, access_info* info) const override;

 private:
  std::string fLabel;
  BMessage* fMessage = nullptr;  // owned
  BMessenger fTarget;
  bool fTargetSet = false;
  int32 fValue = B_CONTROL_OFF;
  bool fEnabled = true;
};

#endif
