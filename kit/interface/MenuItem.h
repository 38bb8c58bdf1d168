// One entry of a menu: a label, the message it sends when picked, a mark and
// an enabled state. The item owns its message; a menu owns its items.
//
// Picking an item sends a copy of its message, with "when" (int64, system
// time), "source" (pointer, the item) and "index" (int32, its place in the
// menu), to the item's target: the window of the menu field that shows the
// menu, unless SetTarget named another handler.
#ifndef KIT_INTERFACE_MENUITEM_H
#define KIT_INTERFACE_MENUITEM_H

#include <string>

#include "Messenger.h"
#include "SupportDefs.h"

class BHandler;
class BLooper;
class BMenu;
class BMessage;

class BMenuItem {
 public:
  // Takes ownership of `message` (which may be null). The shortcut is kept
  // and reported, but no key picks the item.
  BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
  virtual ~BMenuItem();
  BMenuItem(const BMenuItem&) = delete;
  BMenuItem& operator=(const BMenuItem&) = delete;

  void SetLabel(const char* label);
  const char* Label() const { return fLabel.c_str(); }

  // In a radio-mode menu, marking an item unmarks the one marked before.
  virtual void SetMarked(bool marked);
  bool IsMarked() const { return fMarked; }
  virtual void SetEnabled(bool enabled);
  bool IsEnabled() const { return fEnabled; }

  char Shortcut(uint32* modifiers = nullptr) const;
  void SetShortcut(char shortcut, uint32 modifiers);

  // Takes ownership of `message`; the previous one is deleted.
  void SetMessage(BMessage* message);
  BMessage* Message() const { return fMessage; }
  // The message's code, 0 without a message.
  uint32 Command() const;

  // The menu holding the item; null before it is added.
  BMenu* Menu() const { return fMenu; }

  // An explicit target; null goes back to the default (the window of the
  // menu field).
  status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
  status_t SetTarget(BMessenger messenger);
  BMessenger Messenger() const;

  // Sends `message` (or the item's own) to the target. B_BAD_VALUE without a
  // message, B_BAD_HANDLER when there is nowhere to send it.
  virtual status_t Invoke(BMessage* message = nullptr);

  // Separators are neither pickable nor marked.
  virtual bool IsSeparator() const { return false; }

 private:
  friend class BMenu;

  std::string fLabel;
  BMessage* fMessage = nullptr;  // owned
  char fShortcut = 0;
  uint32 fModifiers = 0;
  bool fMarked = false;
  bool fEnabled = true;
  BMenu* fMenu = nullptr;
  bool fHasTarget = false;
  BMessenger fTarget;
};

#endif
