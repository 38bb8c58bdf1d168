/*
 * Lays out the rows of a menu and shows them in a borderless pop-up that picks nothing itself.
 * MenuGeometry turns entries and a font into row positions, which serve both drawing and hit
 * testing. SetContents and SetHighlight bring the state in; mouse, key and activation events go
 * out as messages to the owner, stamped with the serial given at construction. The lit row changes
 * through those two calls, not directly through the mouse events the view sees.
 */
#include "MenuWindow.h"

#include <algorithm>
#include <cmath>

#include "AppDefs.h"
#include "ControlLook.h"

#include "Message.h"
#include "View.h"

namespace kit {

MenuGeometry MenuGeometry::Build(const std::vector<MenuEntry>& entries, const BFont& font,
                                 float minWidth) {
  MenuGeometry g;
  font_height fh;
  font.GetHeight(&fh);
  float textHeight = std::ceil(fh.ascent + fh.descent);
  float rowHeight = textHeight + 5;
  g.baselineOffset = std::floor((rowHeight - textHeight) / 2 + fh.ascent + 0.5f);
  float widest = 0;
  float y = kBorder + 1;
  for (const MenuEntry& e : entries) {
    float h = e.separator ? kSeparatorHeight : rowHeight;
    g.tops.push_back(y);
    g.bottoms.push_back(y + h - 1);
    y += h;
    if (!e.separator)
      widest = std::max(widest, std::ceil(font.StringWidth(e.label.c_str())));
  }
  g.height = y + 1 + kBorder - 1;
  g.width = std::max(std::ceil(minWidth), kTextLeft + widest + kTextRight);
  return g;
}

int32 MenuGeometry::IndexAt(BPoint where) const {
  if (where.x < kBorder || where.x > width - kBorder)
    return -1;
  // The + 1 closes the gap between an inclusive bottom and the next top: with a bottom of 17 and
  // the next top at 18, a point at 17.6 still belongs to the first row.
  for (size_t i = 0; i < tops.size(); i++)
    if (where.y >= tops[i] && where.y < bottoms[i] + 1)
      return static_cast<int32>(i);
  return -1;
}

}  // namespace kit

namespace {

// A check mark whose left end is at (x, y), two pixels thick.
void DrawCheck(BView* view, float x, float y) {
  for (float d = 0; d < 2; d++) {
    view->StrokeLine(BPoint(x, y + d), BPoint(x + 2, y + 2 + d));
    view->StrokeLine(BPoint(x + 2, y + 2 + d), BPoint(x + 7, y - 3 + d));
  }
}

}  // namespace

class MenuWindow::ItemsView : public BView {
 public:
  ItemsView(BRect frame, BMessenger owner, int32 serial)
      : BView(frame, "menu items", B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
        fOwner(owner),
        fSerial(serial) {
    SetViewColor(B_MENU_BACKGROUND_COLOR);
  }

  void SetContents(const std::vector<kit::MenuEntry>& entries, const BFont& font) {
    fEntries = entries;
    SetFont(&font);
    // The window was sized from the owner's layout, so the same entries, font and width give the
    // same rows here, and the row the owner hits is the row drawn.
    fGeometry = kit::MenuGeometry::Build(fEntries, font, Bounds().Width());
    if (fHighlight >= static_cast<int32>(fEntries.size()))
      fHighlight = -1;
    Invalidate();
  }

  void SetHighlight(int32 index) {
    if (index == fHighlight)
      return;
    // Only the row losing the light and the row gaining it are redrawn; InvalidateRow ignores -1.
    InvalidateRow(fHighlight);
    fHighlight = index;
    InvalidateRow(fHighlight);
  }
  int32 Highlight() const { return fHighlight; }

  void Draw(BRect) override {
    BRect b = Bounds();
    SetHighColor(B_FRAME_COLOR);
    StrokeRect(b);
    SetHighColor(B_SHINE_COLOR);
    StrokeLine(BPoint(b.left + 1, b.bottom - 1), BPoint(b.left + 1, b.top + 1));
    StrokeLine(BPoint(b.right - 1, b.top + 1));
    SetHighColor(B_SHADOW_COLOR);
    StrokeLine(BPoint(b.right - 1, b.top + 2), BPoint(b.right - 1, b.bottom - 1));
    StrokeLine(BPoint(b.left + 2, b.bottom - 1));
    float left = kit::MenuGeometry::kBorder, right = b.right - kit::MenuGeometry::kBorder;
    for (size_t i = 0; i < fEntries.size() && i < fGeometry.tops.size(); i++) {
      const kit::MenuEntry& e = fEntries[i];
      float top = fGeometry.tops[i], bottom = fGeometry.bottoms[i];
      if (e.separator) {
        float y = top + std::floor(kit::MenuGeometry::kSeparatorHeight / 2) - 1;
        ControlLook::DrawEtchedHLine(this, left + 3, right - 3, y);
        continue;
      }
      bool lit = static_cast<int32>(i) == fHighlight && e.enabled;
      color_which back = lit ? B_MENU_SELECTION_BACKGROUND_COLOR : B_MENU_BACKGROUND_COLOR;
      SetHighColor(back);
      FillRect(BRect(left, top, right, bottom));
      SetLowColor(back);
      SetHighColor(!e.enabled ? B_DISABLED_TEXT_COLOR
                   : lit      ? B_MENU_SELECTED_ITEM_TEXT_COLOR
                              : B_MENU_ITEM_TEXT_COLOR);
      if (e.marked)
        DrawCheck(this, left + 5, top + std::floor((bottom - top) / 2) + 1);
      DrawString(e.label.c_str(),
                 BPoint(kit::MenuGeometry::kTextLeft, top + fGeometry.baselineOffset),
                 right - 3 - kit::MenuGeometry::kTextLeft);
    }
  }

  void MouseDown(BPoint where) override { Forward(B_MOUSE_DOWN, where); }
  void MouseMoved(BPoint where, uint32, const BMessage*) override { Forward(B_MOUSE_MOVED, where); }
  void MouseUp(BPoint where) override { Forward(B_MOUSE_UP, where); }
  void KeyDown(const char* bytes, int32 numBytes) override {
    BMessage m(kit::kMenuKeyMessage);
    // The string is built from the given length, so bytes needs no terminating null.
    m.AddString("bytes", std::string(bytes, static_cast<size_t>(numBytes)).c_str());
    m.AddInt32("serial", fSerial);
    fOwner.SendMessage(&m);
  }

 private:
  void InvalidateRow(int32 index) {
    if (index < 0 || index >= static_cast<int32>(fGeometry.tops.size()))
      return;
    Invalidate(BRect(0, fGeometry.tops[static_cast<size_t>(index)], Bounds().right,
                     fGeometry.bottoms[static_cast<size_t>(index)]));
  }

  void Forward(uint32 what, BPoint where) {
    int32 buttons = 0;
    if (BMessage* current = Window()->CurrentMessage())
      current->FindInt32("buttons", &buttons);
    BMessage m(kit::kMenuMouseMessage);
    m.AddInt32("what", static_cast<int32>(what));
    // Screen coordinates mean the same to the field, whose window has a different origin.
    m.AddPoint("screen", ConvertToScreen(where));
    m.AddInt32("buttons", buttons);
    m.AddInt32("serial", fSerial);
    fOwner.SendMessage(&m);
  }

  BMessenger fOwner;
  int32 fSerial;
  std::vector<kit::MenuEntry> fEntries;
  kit::MenuGeometry fGeometry;
  int32 fHighlight = -1;
};

// The window asks not to take the keyboard, and accepts the first click so that a press on an item
// counts at once instead of merely activating the window.
MenuWindow::MenuWindow(BRect frame, const char* title, BMessenger owner, int32 serial)
    : BWindow(frame, title, B_NO_BORDER_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL,
              B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_AVOID_FOCUS |
                  B_WILL_ACCEPT_FIRST_CLICK),
      fOwner(owner),
      fSerial(serial) {
  fView = new ItemsView(Bounds(), owner, serial);
  AddChild(fView);
  // If the window gets the keyboard after all, its keys go to the view, which forwards them.
  fView->MakeFocus(true);
}

void MenuWindow::WindowActivated(bool active) {
  BMessage m(kit::kMenuActivatedMessage);
  m.AddBool("active", active);
  m.AddInt32("serial", fSerial);
  fOwner.SendMessage(&m);
}

void MenuWindow::SetContents(const std::vector<kit::MenuEntry>& entries, const BFont& font) {
  fView->SetContents(entries, font);
}

void MenuWindow::SetHighlight(int32 index) { fView->SetHighlight(index); }

int32 MenuWindow::Highlight() const { return fView->Highlight(); }

// The role is none because the field already presents the menu and its items as parts of its own.
void MenuWindow::GetAccessInfo(access_info* info) const {
  BWindow::GetAccessInfo(info);
  info->role = B_ACCESS_NONE;
}
