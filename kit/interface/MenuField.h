// A label and a menu button that opens a pop-up menu. The field owns its
// menu and deletes it with itself.
//
// The divider is the offset, in the view, at which the menu button begins;
// the label is drawn left of it. A fixed-size field's button reaches to the
// view's right edge; otherwise the button is as wide as the text it shows
// (plus its arrow and margins) and follows that text. The text is the label
// of the menu's marked item when the menu takes its label from the marked
// item and one is marked, else the menu's name.
//
// The view takes the natural height of a menu field at its font, keeping its
// left, top and right.
#ifndef KIT_INTERFACE_MENUFIELD_H
#define KIT_INTERFACE_MENUFIELD_H

#include <memory>
#include <string>
#include <vector>

#include "MenuWindow.h"
#include "View.h"

class BMenu;
class BMenuItem;

class BMenuField : public BView {
 public:
  // A fixed-size field.
  BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
             uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
             uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
  BMenuField(BRect frame, const char* name, const char* label, BMenu* menu, bool fixedSize,
             uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
             uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
  ~BMenuField() override;

  void SetLabel(const char* label);
  const char* Label() const { return fLabel.c_str(); }
  void SetDivider(float divider);
  float Divider() const { return fDivider; }
  BMenu* Menu() const { return fMenu; }
  // An item standing for the menu button: its label is the text shown.
  BMenuItem* MenuItem() const { return fShownItem.get(); }
  bool IsFixedSize() const { return fFixedSize; }

  // A disabled field is greyed, closes its menu and refuses clicks and keys.
  virtual void SetEnabled(bool enabled);
  bool IsEnabled() const { return fEnabled; }

  // Where the menu button is, in the view's coordinates.
  BRect MenuButtonFrame() const;
  bool IsMenuOpen() const { return fMenuWindow != nullptr; }
  // The shown menu's frame in screen coordinates; invalid when closed.
  BRect MenuFrame() const { return fMenuWindow ? fMenuFrame : BRect(); }

  void AttachedToWindow() override;
  void DetachedFromWindow() override;
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void MouseUp(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void MakeFocus(bool focus = true) override;
  void WindowActivated(bool active) override;
  void Hide() override;
  void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;
  void MessageReceived(BMessage* message) override;

  // A combo box named by the text it shows, with the action "press" (open or
  // close the menu), labelled by its label (part 1); its child is the menu
  // (part 2), whose children are the items (part 3 on), each with the action
  // "click". The marked item is the selected one; the lit item of the open
  // menu has the focus.
  bool GetAccessInfo(int32 part, access_info* info) const override;
  int32 AccessLabelPart() const override;
  int32 CountAccessChildren(int32 part) const override;
  access_node AccessChildAt(int32 part, int32 index) const override;
  access_node AccessParent(int32 part, int32* index) const override;
  bool AccessDoAction(int32 part, int32 action) override;
  bool AccessSelectChild(int32 part, int32 index, bool select) override;

 private:
  friend class BMenu;

  enum class Tracking {
    kClosed,
    kPressed,  // open, a button held since it opened or since a press on the menu
    kSticky,   // open, no button held: waiting for a click
  };

  void Init(const char* label, BMenu* menu);
  void MenuChanged();
  void UpdateShownLabel();
  void FitHeight();
  float NaturalHeight() const;
  std::vector<kit::MenuEntry> Entries() const;

  void Open(bool byKeyboard);
  // Sends nothing. `releaseMouse` false keeps the mouse until the buttons
  // are up, so that the click that closed the menu goes nowhere else.
  void Close(bool releaseMouse = true);
  void Pick(int32 index);
  void Track(uint32 what, BPoint screen);
  void SetHighlight(int32 index);
  int32 PickableAt(BPoint screen) const;
  bool Pickable(int32 index) const;
  void MoveHighlight(int32 step);
  // Closes the menu a moment later unless its window or the field's is
  // active by then: when the display hands the keyboard to the pop-up, the
  // field's window loses it first.
  void CheckFocusSoon();

  std::string fLabel;
  float fDivider = 0;
  bool fFixedSize = true;
  bool fEnabled = true;
  BMenu* fMenu = nullptr;  // owned
  std::unique_ptr<BMenuItem> fShownItem;

  Tracking fTracking = Tracking::kClosed;
  MenuWindow* fMenuWindow = nullptr;  // quit by Close
  BRect fMenuFrame;                   // screen coordinates
  kit::MenuGeometry fGeometry;
  int32 fHighlight = -1;
  int32 fSerial = 0;
  bool fMenuActive = false;  // the pop-up window has the keyboard
};

#endif
