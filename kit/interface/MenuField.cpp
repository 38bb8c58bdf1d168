/*
 * Shows a label and a button whose menu opens in a separate MenuWindow, and turns mouse, key and
 * accessibility input into one picked item. Open takes a snapshot of the menu through Entries,
 * builds the row geometry and places the window. The window sends its input back as messages
 * carrying the serial of that opening, which MessageReceived compares before acting. Track and
 * KeyDown move fHighlight and end in Pick or Close. fMenuWindow is non-null while the menu is
 * open, and Close is the one place that clears it.
 */
#include "MenuField.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "AppDefs.h"
#include "ControlLook.h"

#include "Menu.h"
#include "MenuItem.h"
#include "Message.h"
#include "Screen.h"
#include "Window.h"

// Tracking the open menu. The pop-up window only draws; every mouse event it
// gets comes here in screen coordinates, and while the menu is open the
// field holds its own window's mouse (SetMouseEventMask) and keys
// (SetKeyGrab), so that all input reaches one place:
//
//   state    event                               next     action
//   closed   mouse down on the button            pressed  open, nothing lit
//   closed   Down, space or Enter (focused)      sticky   open, marked item lit
//   pressed  mouse moved                         pressed  light the item under it
//   pressed  mouse up on an enabled item         closed   pick it
//   pressed  mouse up on the button or on the    sticky   the menu stays open for
//            menu (separator, disabled item)              a second click
//   pressed  mouse up anywhere else              closed   nothing sent
//   sticky   mouse moved                         sticky   light the item under it
//   sticky   mouse down on the menu              pressed  light the item under it
//   sticky   mouse down anywhere else            closed   nothing sent; the click
//            (the button included)                        goes nowhere else
//   open     Up / Down                           same     light the previous / next
//                                                         enabled item
//   open     Enter or space on a lit item        closed   pick it
//   open     Escape, Tab                         closed   nothing sent
//   open     field hidden, disabled or detached  closed   nothing sent
//   open     neither the field's window nor the  closed   nothing sent
//            pop-up active (checked a moment
//            after either is deactivated)
//
// Picking closes the menu, marks the item when the menu is in radio mode and
// sends the item's message to its target, once.

namespace {

// Inside the button: text left of the arrow, the arrow and its margin.
constexpr float kTextInset = 7;
constexpr float kArrowGap = 8;
constexpr float kArrowWidth = 7;
constexpr float kArrowMargin = 6;

// The field's own message: look whether the menu still has the keyboard.
constexpr uint32 kCheckFocusMessage = '_mnF';
constexpr auto kFocusCheckDelay = std::chrono::milliseconds(150);

// The field's parts, for assistive technology.
constexpr int32 kLabelPart = 1;
constexpr int32 kMenuPart = 2;
// Item i of the menu is part 3 + i, so part 5 is the item at index 2. This must stay the highest
// of the three, since every part from here up is taken as an item.
constexpr int32 kFirstItemPart = 3;

}  // namespace

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
                       uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags) {
  Init(label, menu);
}

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
                       bool fixedSize, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), fFixedSize(fixedSize) {
  Init(label, menu);
}

// The order matters: UpdateShownLabel writes into fShownItem and reads fMenu, so both are set
// before it runs. A null menu leaves a field that shows no text and does not open.
void BMenuField::Init(const char* label, BMenu* menu) {
  fLabel = label ? label : "";
  // A label 41.3 wide is rounded up to 42 and puts the button at 47. SetLabel keeps the divider as
  // it is.
  fDivider = fLabel.empty() ? 0 : std::ceil(StringWidth(fLabel.c_str())) + 5;
  fMenu = menu;
  fShownItem = std::make_unique<BMenuItem>("", nullptr);
  if (fMenu)
    fMenu->fField = this;
  SetViewColor(B_PANEL_BACKGROUND_COLOR);
  SetLowColor(B_PANEL_BACKGROUND_COLOR);
  UpdateShownLabel();
  FitHeight();
}

BMenuField::~BMenuField() {
  Close();
  if (fMenu) {
    // Cleared before the delete, so that nothing run by the menu's destruction can reach this
    // half-destroyed field through the link.
    fMenu->fField = nullptr;
    delete fMenu;
  }
}

// --- state ------------------------------------------------------------------

void BMenuField::SetLabel(const char* label) {
  fLabel = label ? label : "";
  Invalidate();
  NotifyAccess(B_ACCESS_NAME_CHANGED, kLabelPart);
}

void BMenuField::SetDivider(float divider) {
  fDivider = std::max(0.0f, divider);
  Invalidate();
}

void BMenuField::SetEnabled(bool enabled) {
  if (enabled == fEnabled)
    return;
  fEnabled = enabled;
  if (!enabled)
    Close();
  Invalidate();
  NotifyAccess(B_ACCESS_STATE_CHANGED, 0, B_ACCESS_ENABLED, enabled);
}

float BMenuField::NaturalHeight() const {
  font_height fh;
  GetFontHeight(&fh);
  return std::ceil(fh.ascent + fh.descent) + 6;
}

void BMenuField::FitHeight() { ResizeTo(Frame().Width(), NaturalHeight()); }

void BMenuField::SetFont(const BFont* font, uint32 mask) {
  BView::SetFont(font, mask);
  FitHeight();
  Invalidate();
}

BRect BMenuField::MenuButtonFrame() const {
  BRect b = Bounds();
  float left = b.left + fDivider;
  float right = b.right;
  if (!fFixedSize)
    right = left + std::ceil(StringWidth(fShownItem->Label())) + kTextInset + kArrowGap +
            kArrowWidth + kArrowMargin;
  // With a divider of 120 in a fixed-size view 100 wide, the right edge would lie left of the left
  // one; this makes it a zero-width frame at 120.
  return BRect(left, b.top, std::max(left, right), b.bottom);
}

void BMenuField::UpdateShownLabel() {
  const char* text = "";
  if (fMenu) {
    BMenuItem* marked = fMenu->IsLabelFromMarked() ? fMenu->FindMarked() : nullptr;
    text = marked ? marked->Label() : fMenu->Name();
  }
  // fShownItem belongs to no menu, so SetLabel only stores the text and notifies nobody.
  fShownItem->SetLabel(text);
}

// Separators keep their row, so an index means the same item in the entries, in fGeometry, in
// fHighlight and in the menu itself.
std::vector<kit::MenuEntry> BMenuField::Entries() const {
  std::vector<kit::MenuEntry> entries;
  if (!fMenu)
    return entries;
  for (int32 i = 0; i < fMenu->CountItems(); i++) {
    BMenuItem* item = fMenu->ItemAt(i);
    kit::MenuEntry e;
    e.separator = item->IsSeparator();
    if (!e.separator) {
      e.label = item->Label();
      e.marked = item->IsMarked();
      e.enabled = item->IsEnabled();
    }
    entries.push_back(e);
  }
  return entries;
}

void BMenuField::MenuChanged() {
  // Copied because Label points into the item's string, which UpdateShownLabel overwrites; a kept
  // pointer could not show the change.
  std::string shown = fShownItem->Label();
  UpdateShownLabel();
  Invalidate();
  if (shown != fShownItem->Label())
    NotifyAccess(B_ACCESS_NAME_CHANGED);
  NotifyAccess(B_ACCESS_SELECTION_CHANGED);
  if (!fMenuWindow)
    return;
  BFont font;
  fMenu->GetFont(&font);
  std::vector<kit::MenuEntry> entries = Entries();
  fGeometry = kit::MenuGeometry::Build(entries, font, fMenuFrame.Width());
  if (!Pickable(fHighlight))
    fHighlight = -1;
  // The pop-up is a looper of its own, so its contents are changed under its lock.
  if (fMenuWindow->Lock()) {
    fMenuWindow->SetContents(entries, font);
    fMenuWindow->SetHighlight(fHighlight);
    fMenuWindow->Unlock();
  }
}

// --- opening and closing ------------------------------------------------------

void BMenuField::Open(bool byKeyboard) {
  if (fMenuWindow || !fMenu || !fEnabled || !Window())
    return;
  BFont font;
  fMenu->GetFont(&font);
  std::vector<kit::MenuEntry> entries = Entries();
  BRect button = ConvertToScreen(MenuButtonFrame());
  fGeometry = kit::MenuGeometry::Build(entries, font, button.Width());

  // Below the button, else above it, else as high as the screen allows;
  // moved left where it would leave the screen's right edge.
  BRect screen = BScreen().Frame();
  float w = fGeometry.width, h = fGeometry.height;
  float x = button.left, y = button.bottom + 1;
  // On a screen from 0 to 767, a menu 100 high under a button from 700 to 717 would end at 818, so
  // it starts at 599 and ends at 699, just above the button. A menu 720 high with the button at 50
  // to 67 fits neither way and starts at 767 - 720 = 47.
  if (y + h > screen.bottom) {
    if (button.top - 1 - h >= screen.top)
      y = button.top - 1 - h;
    else
      y = std::max(screen.top, screen.bottom - h);
  }
  if (x + w > screen.right)
    x = screen.right - w;
  // Checked after the right edge, so a menu wider than the screen shows its left side.
  if (x < screen.left)
    x = screen.left;
  fMenuFrame = BRect(x, y, x + w, y + h);

  fHighlight = -1;
  // No window exists yet, so fHighlight is set directly here and in MoveHighlight; SetHighlight
  // would return without doing anything. Without a pickable marked item, the first enabled one is
  // lit.
  if (byKeyboard) {
    int32 marked = fMenu->FindMarkedIndex();
    fHighlight = Pickable(marked) ? marked : -1;
    if (fHighlight < 0)
      MoveHighlight(1);
  }
  // Messages from an earlier pop-up can still be queued when a new one opens. If that one had
  // serial 4 and this one gets 5, its late mouse-up is dropped.
  fSerial++;
  fMenuWindow = new MenuWindow(fMenuFrame, fMenu->Name(), BMessenger(this), fSerial);
  fMenuWindow->SetContents(entries, font);
  fMenuWindow->SetHighlight(fHighlight);
  fMenuWindow->Show();
  Window()->SetKeyGrab(this);
  fTracking = byKeyboard ? Tracking::kSticky : Tracking::kPressed;
  // After a mouse press the mask is set later, by Track, when the button is released and the menu
  // stays open.
  if (byKeyboard)
    SetMouseEventMask(B_POINTER_EVENTS);
  Invalidate();
  NotifyAccess(B_ACCESS_STATE_CHANGED, 0, B_ACCESS_EXPANDED, 1);
  if (fHighlight >= 0)
    NotifyAccess(B_ACCESS_FOCUS, kFirstItemPart + fHighlight);
}

// With no menu open this only resets fTracking, so the hooks and Pick call it without checking
// first.
void BMenuField::Close(bool releaseMouse) {
  fTracking = Tracking::kClosed;
  if (!fMenuWindow)
    return;
  MenuWindow* menu = fMenuWindow;
  // Cleared before anything else is called, so that a hook run by the steps below sees a closed
  // menu and a nested Close returns early.
  fMenuWindow = nullptr;
  fHighlight = -1;
  bool hadKeyboard = fMenuActive;
  fMenuActive = false;
  // Quit is called with the window locked and deletes it, so the pointer is not used afterwards.
  if (menu->Lock())
    menu->Quit();
  if (BWindow* window = Window()) {
    if (window->KeyGrab() == this)
      window->SetKeyGrab(nullptr);
    if (releaseMouse)
      SetMouseEventMask(0);
    // The keyboard goes back to the window it was taken from.
    if (hadKeyboard)
      window->Activate();
  }
  Invalidate();
  NotifyAccess(B_ACCESS_STATE_CHANGED, 0, B_ACCESS_EXPANDED, 0);
  if (IsFocus())
    NotifyAccess(B_ACCESS_FOCUS);
}

// Out-of-range indexes such as -1 are passed straight to ItemAt, so the callers depend on it
// returning null for them.
bool BMenuField::Pickable(int32 index) const {
  BMenuItem* item = fMenu ? fMenu->ItemAt(index) : nullptr;
  return item && !item->IsSeparator() && item->IsEnabled();
}

int32 BMenuField::PickableAt(BPoint screen) const {
  if (!fMenuWindow || !fMenuFrame.Contains(screen))
    return -1;
  int32 index = fGeometry.IndexAt(screen - fMenuFrame.LeftTop());
  return Pickable(index) ? index : -1;
}

void BMenuField::SetHighlight(int32 index) {
  // The same index again is ignored, so moving the mouse within one row causes no redraw and no
  // repeated focus notice.
  if (index == fHighlight || !fMenuWindow)
    return;
  fHighlight = index;
  if (fMenuWindow->Lock()) {
    fMenuWindow->SetHighlight(index);
    fMenuWindow->Unlock();
  }
  if (index >= 0)
    NotifyAccess(B_ACCESS_FOCUS, kFirstItemPart + index);
}

// Walks from the lit item to the next pickable one and does not wrap. With item 0 enabled, 1 a
// separator, 2 disabled and 3 enabled, Down goes from 0 to 3, and a second Down finds nothing and
// leaves 3 lit.
void BMenuField::MoveHighlight(int32 step) {
  if (!fMenu)
    return;
  int32 n = fMenu->CountItems();
  int32 i = fHighlight;
  // With nothing lit the walk starts just outside the list, so Down tries item 0 first and Up
  // tries item n - 1.
  if (i < 0)
    i = step > 0 ? -1 : n;
  for (i += step; i >= 0 && i < n; i += step) {
    if (Pickable(i)) {
      if (fMenuWindow)
        SetHighlight(i);
      else
        fHighlight = i;
      return;
    }
  }
}

// The message goes out last, after the menu is closed and the mark is set. An item that is already
// marked still sends its message. Accessibility calls come here even while the menu is closed.
void BMenuField::Pick(int32 index) {
  if (!Pickable(index))
    return;
  BMenuItem* item = fMenu->ItemAt(index);
  Close();
  if (fMenu->IsRadioMode())
    item->SetMarked(true);
  item->Invoke();
}

void BMenuField::Track(uint32 what, BPoint screen) {
  if (fTracking == Tracking::kClosed)
    return;
  bool onMenu = fMenuFrame.Contains(screen);
  bool onButton = MenuButtonFrame().Contains(ConvertFromScreen(screen));
  int32 index = PickableAt(screen);
  switch (what) {
    case B_MOUSE_MOVED:
      // In the sticky state, leaving the menu keeps the last item lit. With the button held, index
      // is -1 out there and the light goes off, as it does over a separator in both states.
      if (onMenu || fTracking == Tracking::kPressed)
        SetHighlight(index);
      break;
    case B_MOUSE_DOWN:
      if (onMenu) {
        fTracking = Tracking::kPressed;
        SetHighlight(index);
      } else {
        Close(false);
      }
      break;
    case B_MOUSE_UP:
      if (fTracking != Tracking::kPressed)
        break;
      if (index >= 0) {
        Pick(index);
      } else if (onMenu || onButton) {
        fTracking = Tracking::kSticky;
        // No button is held from here on, so the mask is needed to keep hearing of moves and
        // clicks outside the view.
        SetMouseEventMask(B_POINTER_EVENTS);
      } else {
        Close();
      }
      break;
  }
}

// --- hooks --------------------------------------------------------------------

void BMenuField::AttachedToWindow() {
  AdoptParentViewColor();
  SetLowColor(ViewColor());
}

void BMenuField::DetachedFromWindow() { Close(); }

void BMenuField::Hide() {
  Close();
  BView::Hide();
}

void BMenuField::CheckFocusSoon() {
  // The thread carries a messenger and the serial, not the field's pointer, because the field may
  // be deleted during the wait. MessageReceived decides, from the state at that later moment.
  BMessenger self(this);
  int32 serial = fSerial;
  std::thread([self, serial] {
    std::this_thread::sleep_for(kFocusCheckDelay);
    BMessage check(kCheckFocusMessage);
    check.AddInt32("serial", serial);
    self.SendMessage(&check);
  }).detach();
}

void BMenuField::WindowActivated(bool active) {
  if (!active && fMenuWindow)
    CheckFocusSoon();
  if (IsFocus())
    Invalidate();
}

void BMenuField::MakeFocus(bool focus) {
  bool was = IsFocus();
  BView::MakeFocus(focus);
  // IsFocus is asked again because the base class decides whether the request took effect.
  if (!IsFocus())
    Close();
  if (was != IsFocus())
    Invalidate();
}

void BMenuField::Draw(BRect) {
  BRect bounds = Bounds();
  font_height fh;
  GetFontHeight(&fh);
  float textHeight = std::ceil(fh.ascent + fh.descent);
  // The + 1 turns the rectangle's height into a count of pixel rows. With height 18, text 12 high
  // and an ascent of 9.2, this is (19 - 12) / 2 + 9.2 = 12.7, rounded down to 12.
  float baseline = std::floor((bounds.Height() + 1 - textHeight) / 2 + fh.ascent);
  const rgb_color text = ControlLook::TextColor(fEnabled);
  const rgb_color shine = ui_color(B_SHINE_COLOR);
  const rgb_color shadow = ui_color(B_SHADOW_COLOR);

  if (!fLabel.empty()) {
    SetLowColor(ViewColor());
    SetHighColor(text);
    DrawString(fLabel.c_str(), BPoint(bounds.left + 1, baseline), fDivider - 2);
  }

  BRect r = MenuButtonFrame();
  if (!r.IsValid() || r.Width() < 4)
    return;
  bool open = fMenuWindow != nullptr;
  rgb_color face = fEnabled ? ui_color(B_CONTROL_BACKGROUND_COLOR) : ViewColor();
  SetHighColor(fEnabled ? B_FRAME_COLOR : B_SHADOW_COLOR);
  StrokeRect(r);
  BRect in = r.InsetByCopy(1, 1);
  SetHighColor(face);
  FillRect(in);
  if (fEnabled) {
    // Raised when closed, sunk while the menu is open.
    SetHighColor(open ? shadow : shine);
    StrokeLine(BPoint(in.left, in.bottom), BPoint(in.left, in.top));
    StrokeLine(BPoint(in.right, in.top));
    SetHighColor(open ? shine : shadow);
    StrokeLine(BPoint(in.right, in.top + 1), BPoint(in.right, in.bottom));
    StrokeLine(BPoint(in.left + 1, in.bottom));
  }

  // The arrow: a small triangle pointing down.
  float ax = r.right - kArrowMargin - kArrowWidth + 1;
  float ay = std::floor(r.top + (r.Height() - 3) / 2);
  SetHighColor(text);
  // Each row loses one pixel at both ends, so the widths are 7, 5, 3 and 1; a different
  // kArrowWidth needs a different number of rows.
  for (float i = 0; i < 4; i++)
    StrokeLine(BPoint(ax + i, ay + i), BPoint(ax + kArrowWidth - 1 - i, ay + i));

  float textLeft = r.left + kTextInset;
  // A text 40 wide gives a fitted button of 40 + 7 + 8 + 7 + 6 = 68. This leaves 68 - 25 = 43 for
  // it, so the button does not cut off the text it was sized for.
  float room = ax - kArrowGap + 2 - textLeft;
  SetLowColor(face);
  SetHighColor(text);
  DrawString(fShownItem->Label(), BPoint(textLeft, baseline), room);
  if (IsFocus() && fEnabled && Window() && Window()->IsActive()) {
    // DrawString leaves the pen at the end of the text it drew, so the underline follows the
    // visible text but stops 3 short of the arrow.
    float right = std::min(std::ceil(PenLocation().x), ax - 3);
    SetHighColor(B_KEYBOARD_NAVIGATION_COLOR);
    StrokeLine(BPoint(textLeft, baseline + 2), BPoint(right, baseline + 2));
  }
}

void BMenuField::MouseDown(BPoint where) {
  // While open, even a press on the button goes to Track, which closes the menu; opening again
  // here would make the button unable to close it.
  if (fMenuWindow) {
    Track(B_MOUSE_DOWN, ConvertToScreen(where));
    return;
  }
  if (!fEnabled || !MenuButtonFrame().Contains(where))
    return;
  Open(false);
}

void BMenuField::MouseMoved(BPoint where, uint32, const BMessage*) {
  if (fMenuWindow)
    Track(B_MOUSE_MOVED, ConvertToScreen(where));
}

void BMenuField::MouseUp(BPoint where) {
  if (fMenuWindow)
    Track(B_MOUSE_UP, ConvertToScreen(where));
}

void BMenuField::KeyDown(const char* bytes, int32 numBytes) {
  // A character of several bytes is none of the keys handled below. An open menu swallows it;
  // otherwise the base class gets it.
  if (numBytes != 1) {
    if (!fMenuWindow)
      BView::KeyDown(bytes, numBytes);
    return;
  }
  char key = bytes[0];
  if (!fMenuWindow) {
    if (fEnabled && (key == B_DOWN_ARROW || key == B_SPACE || key == B_ENTER))
      Open(true);
    else
      BView::KeyDown(bytes, numBytes);
    return;
  }
  switch (key) {
    case B_UP_ARROW:
      MoveHighlight(-1);
      break;
    case B_DOWN_ARROW:
      MoveHighlight(1);
      break;
    case B_ENTER:
    case B_SPACE:
      if (Pickable(fHighlight))
        Pick(fHighlight);
      break;
    case B_ESCAPE:
    case B_TAB:
      Close();
      break;
    default:
      break;
  }
}

void BMenuField::MessageReceived(BMessage* message) {
  if (message->what == kit::kMenuMouseMessage) {
    int32 serial = 0, what = 0;
    BPoint screen;
    message->FindInt32("serial", &serial);
    message->FindInt32("what", &what);
    message->FindPoint("screen", &screen);
    // fSerial is at least 1 once a menu has opened, so a message without a serial leaves 0 here
    // and does not match.
    if (fMenuWindow && serial == fSerial)
      Track(static_cast<uint32>(what), screen);
    return;
  }
  int32 serial = -1;
  message->FindInt32("serial", &serial);
  bool current = fMenuWindow && serial == fSerial;
  switch (message->what) {
    case kit::kMenuKeyMessage: {
      const char* bytes = "";
      message->FindString("bytes", &bytes);
      // Keys that reach the pop-up take the same path as keys the field gets itself; an empty
      // string has size 0 and is ignored there.
      if (current)
        KeyDown(bytes, static_cast<int32>(std::string(bytes).size()));
      return;
    }
    case kit::kMenuActivatedMessage: {
      bool active = false;
      message->FindBool("active", &active);
      if (current) {
        fMenuActive = active;
        if (!active)
          CheckFocusSoon();
      }
      return;
    }
    case kCheckFocusMessage:
      // If the pop-up reported itself active within the 150 ms, or the field's window is active
      // again, the menu stays. A check started for an earlier menu does not close this one.
      if (current && !fMenuActive && Window() && !Window()->IsActive())
        Close();
      return;
  }
  BView::MessageReceived(message);
}

// --- accessibility --------------------------------------------------------------

int32 BMenuField::AccessLabelPart() const { return fLabel.empty() ? 0 : kLabelPart; }

bool BMenuField::GetAccessInfo(int32 part, access_info* info) const {
  if (part == kLabelPart) {
    if (!BView::GetAccessInfo(part, info))
      return false;
    info->name = fLabel;
    info->frame = BRect(0, 0, std::max(0.0f, fDivider - 1), Bounds().bottom);
    return true;
  }
  BMenuItem* item = nullptr;
  if (part >= kFirstItemPart && !(item = fMenu ? fMenu->ItemAt(part - kFirstItemPart) : nullptr))
    return false;
  if (part < 0 || (part == kMenuPart && !fMenu))
    return false;
  BView::GetAccessInfo(0, info);
  const bool open = fMenuWindow != nullptr;
  const int32 marked = fMenu ? fMenu->FindMarkedIndex() : -1;
  if (!fEnabled)
    info->states &= ~(B_ACCESS_ENABLED | B_ACCESS_FOCUSABLE);
  if (part == 0) {
    info->role = B_ACCESS_COMBO_BOX;
    info->name = fShownItem->Label();
    info->frame = MenuButtonFrame();
    info->states |= B_ACCESS_EXPANDABLE | B_ACCESS_HAS_POPUP;
    if (open)
      info->states |= B_ACCESS_EXPANDED;
    if (open && fHighlight >= 0)
      info->states &= ~B_ACCESS_FOCUSED;  // the lit item has it
    info->actions = {"press"};
    info->selection = true;
    if (marked >= 0)
      info->selected = {const_cast<BMenuField*>(this), kFirstItemPart + marked};
    return true;
  }
  // The menu and its items show only while the menu is open; then their
  // frames are those of the pop-up window, brought into the field's
  // coordinates.
  const uint32 inherited = info->states & B_ACCESS_ENABLED;
  info->states = inherited;
  info->labelledBy = {};
  info->frame = BRect();
  if (open)
    info->states |= B_ACCESS_VISIBLE | B_ACCESS_SHOWING;
  if (part == kMenuPart) {
    info->role = B_ACCESS_MENU;
    if (open)
      info->frame = ConvertFromScreen(fMenuFrame);
    info->selection = true;
    if (marked >= 0)
      info->selected = {const_cast<BMenuField*>(this), kFirstItemPart + marked};
    return true;
  }
  const int32 index = part - kFirstItemPart;
  info->name = item->Label();
  if (item->IsSeparator()) {
    info->role = B_ACCESS_SEPARATOR;
    info->states &= ~B_ACCESS_ENABLED;
  } else {
    info->role = B_ACCESS_MENU_ITEM;
    info->states |= B_ACCESS_SELECTABLE;
    if (!item->IsEnabled())
      info->states &= ~B_ACCESS_ENABLED;
    if (index == marked)
      info->states |= B_ACCESS_SELECTED | B_ACCESS_CHECKED;
    if (open && index == fHighlight)
      info->states |= B_ACCESS_FOCUSED;
    info->actions = {"click"};
  }
  // The rows are those of the last layout; an item beyond them keeps the empty frame, and tops is
  // not read past its end.
  if (open && index < static_cast<int32>(fGeometry.tops.size())) {
    BPoint corner = fMenuFrame.LeftTop();
    info->frame =
        ConvertFromScreen(BRect(corner.x, corner.y + fGeometry.tops[index],
                                corner.x + fGeometry.width, corner.y + fGeometry.bottoms[index]));
  }
  return true;
}

int32 BMenuField::CountAccessChildren(int32 part) const {
  if (!fMenu)
    return 0;
  if (part == 0)
    return 1;
  return part == kMenuPart ? fMenu->CountItems() : 0;
}

access_node BMenuField::AccessChildAt(int32 part, int32 index) const {
  BMenuField* self = const_cast<BMenuField*>(this);
  if (part == 0 && index == 0 && fMenu)
    return {self, kMenuPart};
  if (part == kMenuPart && fMenu && index >= 0 && index < fMenu->CountItems())
    return {self, kFirstItemPart + index};
  return {};
}

// The inverse of AccessChildAt: part 5 is child 2 of the menu, and the menu is child 0 of the
// field.
access_node BMenuField::AccessParent(int32 part, int32* index) const {
  BMenuField* self = const_cast<BMenuField*>(this);
  if (part == kMenuPart) {
    *index = 0;
    return {self, 0};
  }
  if (part >= kFirstItemPart) {
    *index = part - kFirstItemPart;
    return {self, kMenuPart};
  }
  return BView::AccessParent(part, index);
}

bool BMenuField::AccessDoAction(int32 part, int32 action) {
  if (action != 0 || !fEnabled)
    return false;
  if (part == 0) {
    if (fMenuWindow) {
      Close();
    } else {
      // The focus is taken before opening, because MakeFocus closes the menu when the field does
      // not end up focused.
      MakeFocus(true);
      Open(true);
    }
    return true;
  }
  if (part < kFirstItemPart || !Pickable(part - kFirstItemPart))
    return false;
  Pick(part - kFirstItemPart);
  return true;
}

// The field and the menu both report the marked item as their selection, so both accept an item
// index here. Selecting is a full pick that sends the message; deselecting is refused.
bool BMenuField::AccessSelectChild(int32 part, int32 index, bool select) {
  if ((part != 0 && part != kMenuPart) || !select || !fEnabled || !Pickable(index))
    return false;
  Pick(index);
  return true;
}
