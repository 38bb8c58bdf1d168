/*
 * Keeps a control's label, value, enabled state and message, and turns an invocation into a
 * message to a target. The setters for label, value and enabled state return early when nothing
 * changes, so redraws and accessibility notices follow real changes. Invoke() stamps a copy of the
 * message and sends it through fTarget when fTargetSet is true, else to the window the control is
 * in at that moment.
 */
#include "Control.h"

#include <chrono>

#include "ControlLook.h"
#include "Message.h"
#include "Window.h"

namespace {

// The steady clock never runs backwards, so differences between two "when" values are usable as
// intervals. It does not tell the time of day.
bigtime_t NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), fLabel(label ? label : ""), fMessage(message) {
  SetViewColor(B_PANEL_BACKGROUND_COLOR);
}

BControl::~BControl() { delete fMessage; }

void BControl::AttachedToWindow() { AdoptParentViewColor(); }

void BControl::MakeFocus(bool focus) {
  if (focus && !fEnabled)
    return;
  BView::MakeFocus(focus);
  Invalidate();
}

void BControl::SetLabel(const char* label) {
  std::string text = label ? label : "";
  if (text == fLabel)
    return;
  fLabel = text;
  Invalidate();
  NotifyAccess(B_ACCESS_NAME_CHANGED);
}

void BControl::SetValue(int32 value) {
  if (value == fValue)
    return;
  fValue = value;
  Invalidate();
}

void BControl::SetEnabled(bool enabled) {
  if (enabled == fEnabled)
    return;
  // The state is stored before the focus is given up. MakeFocus() refuses only a request to gain
  // focus, so the call with false still gets through on a disabled control.
  fEnabled = enabled;
  if (!enabled && IsFocus())
    MakeFocus(false);
  Invalidate();
  NotifyAccess(B_ACCESS_STATE_CHANGED, 0, B_ACCESS_ENABLED, enabled);
}

void BControl::SetMessage(BMessage* message) {
  // Setting the same pointer again must stop here, or the delete below would free the message that
  // is then kept.
  if (message == fMessage)
    return;
  delete fMessage;
  fMessage = message;
}

uint32 BControl::Command() const { return fMessage ? fMessage->what : 0; }

status_t BControl::SetTarget(const BHandler* handler, const BLooper* looper) {
  if (!handler && !looper) {
    fTarget = BMessenger();
    fTargetSet = false;
    return B_OK;
  }
  status_t result = B_OK;
  // Built in a local first, so that a failure leaves the previous target in force.
  BMessenger messenger(handler, looper, &result);
  if (result != B_OK)
    return result;
  fTarget = messenger;
  fTargetSet = true;
  return B_OK;
}

status_t BControl::SetTarget(BMessenger messenger) {
  fTarget = messenger;
  // An invalid messenger clears the flag, which makes the window the target again.
  fTargetSet = messenger.IsValid();
  return B_OK;
}

BHandler* BControl::Target(BLooper** looper) const {
  if (fTargetSet)
    return fTarget.Target(looper);
  if (looper)
    *looper = Window();
  return Window();
}

status_t BControl::Invoke(BMessage* message) {
  if (!fEnabled)
    return B_NOT_ALLOWED;
  if (!message)
    message = fMessage;
  if (!message)
    return B_BAD_VALUE;
  // The fields go into a copy, so the control's own message stays as it was set and can be sent
  // again without leftovers.
  BMessage copy(*message);
  copy.AddInt64("when", NowMicroseconds());
  copy.AddPointer("source", this);
  if (fTargetSet)
    return fTarget.SendMessage(&copy);
  if (BWindow* window = Window())
    return window->PostMessage(&copy);
  return B_BAD_VALUE;
}

// --- accessibility --------------------------------------------------------------

bool BControl::GetAccessInfo(int32 part, access_info* info) const {
  if (!BView::GetAccessInfo(part, info))
    return false;
  info->name = fLabel;
  if (!fEnabled)
    info->states &= ~(B_ACCESS_ENABLED | B_ACCESS_FOCUSABLE);
  return true;
}
