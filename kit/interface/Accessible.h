// What the windows and controls are to assistive technology (a screen
// reader, a magnifier): each view describes itself through the access
// members of BView, and a listener (kit/access) carries that to the
// desktop's accessibility bus.
//
// Nodes: a node is a view, or a part of one that the view draws itself and
// numbers from 1 (a control's label, a menu and its items, a list's rows);
// part 0 is the view itself. A window is the node of its top view.
//
// Threads: the access members of a view run with its window locked. Views
// report changes with BView::NotifyAccess; the window collects them and,
// after the message that made them (or at UpdateIfNeeded), hands them to the
// listener, still locked. With no listener installed nothing is collected.
//
// Requests (a screen reader pressing a button, setting a text) reach the
// window as a B_ACCESS_REQUEST message and are handled on its thread, like
// input:
//   "view" (int32)     the view's AccessId
//   "part" (int32)
//   "request" (int32)  an access_request
//   "index" (int32)    the action, or the child to select
//   "start", "end" (int32)  a text selection, byte offsets
//   "text" (string)    the new text
#ifndef KIT_INTERFACE_ACCESSIBLE_H
#define KIT_INTERFACE_ACCESSIBLE_H

#include <string>
#include <vector>

#include "Rect.h"
#include "SupportDefs.h"

class BView;
class BWindow;

enum access_role : uint8 {
  B_ACCESS_NONE,  // not shown to assistive technology
  B_ACCESS_FRAME,
  B_ACCESS_DIALOG,
  B_ACCESS_ALERT,
  B_ACCESS_PANEL,   // a group with a name (a box)
  B_ACCESS_FILLER,  // a plain container
  B_ACCESS_LABEL,
  B_ACCESS_ENTRY,  // one line of editable text
  B_ACCESS_TEXT,   // text to read, several lines
  B_ACCESS_PUSH_BUTTON,
  B_ACCESS_COMBO_BOX,
  B_ACCESS_MENU,
  B_ACCESS_MENU_ITEM,
  B_ACCESS_SEPARATOR,
  B_ACCESS_LIST,
  B_ACCESS_LIST_ITEM,
  B_ACCESS_PROGRESS_BAR,
  B_ACCESS_SCROLL_PANE,
  B_ACCESS_SCROLL_BAR,
  B_ACCESS_IMAGE,
};

// States of a node.
enum : uint32 {
  B_ACCESS_ENABLED = 1u << 0,
  B_ACCESS_VISIBLE = 1u << 1,  // neither it nor an ancestor is hidden
  B_ACCESS_SHOWING = 1u << 2,  // visible, and in a window on the screen
  B_ACCESS_FOCUSABLE = 1u << 3,
  B_ACCESS_FOCUSED = 1u << 4,  // has the keyboard: in the active window
  B_ACCESS_SELECTABLE = 1u << 5,
  B_ACCESS_SELECTED = 1u << 6,
  B_ACCESS_CHECKED = 1u << 7,
  B_ACCESS_ACTIVE = 1u << 8,  // a window that has the keyboard
  B_ACCESS_MODAL = 1u << 9,
  B_ACCESS_EDITABLE = 1u << 10,
  B_ACCESS_READ_ONLY = 1u << 11,
  B_ACCESS_SINGLE_LINE = 1u << 12,
  B_ACCESS_MULTI_LINE = 1u << 13,
  B_ACCESS_SELECTABLE_TEXT = 1u << 14,
  B_ACCESS_EXPANDABLE = 1u << 15,
  B_ACCESS_EXPANDED = 1u << 16,
  B_ACCESS_HAS_POPUP = 1u << 17,
  B_ACCESS_DEFAULT = 1u << 18,  // the button Enter presses
  B_ACCESS_PRESSED = 1u << 19,
  B_ACCESS_VERTICAL = 1u << 20,
  B_ACCESS_HORIZONTAL = 1u << 21,
  // Its children come and go too fast to be kept by a client (a list's rows).
  B_ACCESS_MANAGES_DESCENDANTS = 1u << 22,
};

struct access_node {
  BView* view = nullptr;
  int32 part = 0;

  bool operator==(const access_node& o) const { return view == o.view && part == o.part; }
  bool operator!=(const access_node& o) const { return !(*this == o); }
};

// What a node is, as GetAccessInfo tells it.
struct access_info {
  access_role role = B_ACCESS_FILLER;
  std::string name;
  std::string description;
  uint32 states = 0;
  // In the view's coordinates; invalid when the node has no place.
  BRect frame;
  // The node labelled by this one, and the one labelling it.
  access_node labelFor;
  access_node labelledBy;
  // A text to read (entries, text views): UTF-8, with the caret and the
  // selection [selectionStart, selectionEnd) as byte offsets.
  bool hasText = false;
  std::string text;
  int32 caret = 0;
  int32 selectionStart = 0;
  int32 selectionEnd = 0;
  // A value in a range (a progress bar).
  bool hasValue = false;
  double value = 0;
  double minimum = 0;
  double maximum = 0;
  // What AccessDoAction can do, by index: "click", "press"...
  std::vector<const char*> actions;
  // The node has children to select (AccessSelectChild takes the index of
  // one); `selected` is the one selected, no view for none.
  bool selection = false;
  access_node selected;
  // Changes of the name are worth telling at once (a count line).
  bool live = false;
  // Changes whenever the view's parts are renumbered (a list's rows
  // replaced): a part named with an older generation no longer exists.
  uint32 generation = 0;
};

enum access_event_kind : uint8 {
  B_ACCESS_WINDOW_SHOWN,
  B_ACCESS_WINDOW_HIDDEN,
  // The window is being destroyed: told on its own, from its destructor,
  // where only the node's AccessId is still to be read.
  B_ACCESS_WINDOW_CLOSED,
  B_ACCESS_WINDOW_ACTIVATED,
  B_ACCESS_WINDOW_DEACTIVATED,
  B_ACCESS_FOCUS,  // the node has the keyboard now
  B_ACCESS_NAME_CHANGED,
  B_ACCESS_STATE_CHANGED,  // `offset` holds the state bit, `length` 1 or 0
  B_ACCESS_TEXT_INSERTED,  // `offset` and `length` in characters, `text`
  B_ACCESS_TEXT_REMOVED,   // the same, `text` the text removed
  B_ACCESS_CARET_MOVED,
  B_ACCESS_TEXT_SELECTION_CHANGED,
  B_ACCESS_SELECTION_CHANGED,  // which child is selected
  B_ACCESS_CHILDREN_CHANGED,   // children came or went (a list's rows)
  B_ACCESS_VALUE_CHANGED,
};

struct access_event {
  access_event_kind kind = B_ACCESS_FOCUS;
  access_node node;
  int32 offset = 0;
  int32 length = 0;
  std::string text;
};

enum access_request : int32 {
  B_ACCESS_DO_ACTION,
  B_ACCESS_SET_TEXT,
  B_ACCESS_SELECT_TEXT,
  B_ACCESS_SELECT_CHILD,
  B_ACCESS_DESELECT_CHILD,
  B_ACCESS_GRAB_FOCUS,
};

enum : uint32 { B_ACCESS_REQUEST = '_acR' };

// The process's listener; kit/access installs one while the accessibility
// bus is there.
class BAccessListener {
 public:
  virtual ~BAccessListener();
  // The events of one window, in the order they happened, with the window
  // locked by the calling thread. Must return without waiting for anything.
  virtual void AccessEvents(BWindow* window, const std::vector<access_event>& events) = 0;
};

namespace kit {

// Null stops the events. The listener must outlive every window's use of it:
// one that lives as long as the process is the sound kind.
void SetAccessListener(BAccessListener* listener);
BAccessListener* AccessListener();

// The number of characters in the first `bytes` bytes of UTF-8 text.
int32 CharacterCount(const char* text, size_t bytes);

// Events for a text that changed from `before` to `after`: what was removed
// and what was inserted in place of it, as characters.
void NotifyTextChange(BView* view, int32 part, const std::string& before, const std::string& after);

}  // namespace kit

#endif
