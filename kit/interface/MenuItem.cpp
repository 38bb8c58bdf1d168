/*
 * Holds one menu entry and sends its message. Changes to the label, mark or enabled state are
 * reported to the menu through Changed, while shortcut, message and target are just stored. Invoke
 * asks Messenger for the target at each call, so without an explicit target the message goes to
 * the window that holds the menu's field at that moment.
 */
#include "MenuItem.h"

#include <chrono>

#include "Errors.h"
#include "Looper.h"
#include "Menu.h"
#include "MenuField.h"
#include "Message.h"
#include "Window.h"

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : fLabel(label ? label : ""), fMessage(message), fShortcut(shortcut), fModifiers(modifiers) {}

BMenuItem::~BMenuItem() { delete fMessage; }

void BMenuItem::SetLabel(const char* label) {
  fLabel = label ? label : "";
  if (fMenu)
    fMenu->Changed();
}

void BMenuItem::SetMarked(bool marked) {
  if (marked == fMarked)
    return;
  fMarked = marked;
  if (fMenu) {
    // The menu is told which item was marked before Changed, so that the mark is settled when the
    // change is announced.
    if (marked)
      fMenu->ItemMarked(this);
    fMenu->Changed();
  }
}

void BMenuItem::SetEnabled(bool enabled) {
  if (enabled == fEnabled)
    return;
  fEnabled = enabled;
  if (fMenu)
    fMenu->Changed();
}

char BMenuItem::Shortcut(uint32* modifiers) const {
  if (modifiers)
    *modifiers = fModifiers;
  return fShortcut;
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers) {
  fShortcut = shortcut;
  fModifiers = modifiers;
}

void BMenuItem::SetMessage(BMessage* message) {
  // Setting the same message again must not delete it, since the item would keep a dangling
  // pointer.
  if (message == fMessage)
    return;
  delete fMessage;
  fMessage = message;
}

uint32 BMenuItem::Command() const { return fMessage ? fMessage->what : 0; }

status_t BMenuItem::SetTarget(const BHandler* handler, const BLooper* looper) {
  if (!handler && !looper) {
    fHasTarget = false;
    fTarget = BMessenger();
    return B_OK;
  }
  status_t status = B_OK;
  BMessenger target(handler, looper, &status);
  // A failed lookup leaves the previous target in place.
  if (status != B_OK)
    return status;
  fTarget = target;
  fHasTarget = true;
  return B_OK;
}

status_t BMenuItem::SetTarget(BMessenger messenger) {
  fTarget = messenger;
  fHasTarget = true;
  return B_OK;
}

BMessenger BMenuItem::Messenger() const {
  if (fHasTarget)
    return fTarget;
  BWindow* window = fMenu && fMenu->Field() ? fMenu->Field()->Window() : nullptr;
  return window ? BMessenger(nullptr, window) : BMessenger();
}

status_t BMenuItem::Invoke(BMessage* message) {
  if (!message)
    message = fMessage;
  if (!message)
    return B_BAD_VALUE;
  BMessenger target = Messenger();
  if (!target.IsValid())
    return B_BAD_HANDLER;
  // The fields are added to a copy, so repeated picks do not pile them up in the item's own
  // message.
  BMessage copy(*message);
  int64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
  copy.AddInt64("when", now);
  copy.AddPointer("source", this);
  copy.AddInt32("index", fMenu ? fMenu->IndexOf(this) : -1);
  return target.SendMessage(&copy);
}
