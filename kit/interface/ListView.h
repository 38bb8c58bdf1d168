// A list of rows (BListItem) shown one below the other, with one row
// selected at most.
//
// The list does not own its rows: RemoveItem and MakeEmpty give them back to
// the caller, and the list's destructor leaves them alone too, so whoever
// adds a row decides when it is deleted.
//
// Layout: the tops of the rows are kept in a table that grows with the list,
// so appending is constant amortised time and finding the row at a height is
// a binary search; inserting or removing in the middle moves the rows below.
// Drawing asks only the rows that meet the update rectangle to draw. Row
// tops are kept exactly, but frames and the scrolling origin are floats like
// every view coordinate: past 16,777,216 pixels of content (about 620,000
// rows of 27 pixels) they round to even pixels and rows may draw a pixel off.
//
// Input: a click selects the row under the pointer (a double click invokes
// it); Up, Down, Page Up, Page Down, Home and End select and scroll the
// selection into view; Enter invokes the selection; Ctrl+C asks to copy it;
// the mouse wheel scrolls.
// Disabled rows are not selected by clicks and keys.
//
// Messages: a copy of the selection message goes to the window each time the
// selection changes, and of the invocation message on invoking, each with
// "index" (int32) and "when" (int64) added. Without them nothing is sent.
// Ctrl+C with a row selected sends B_COPY with the same fields: what a row
// puts on the clipboard is the window's to say.
//
// A vertical BScrollBar targeting the list gets its range, proportion and
// steps from the list whenever rows come or go or the list is resized; rows
// appended one after the other (a batch of results) bring it up to date once,
// before the window next draws or the bar is asked (see BView).
#ifndef KIT_INTERFACE_LISTVIEW_H
#define KIT_INTERFACE_LISTVIEW_H

#include <memory>
#include <vector>

#include "ListItem.h"
#include "Message.h"
#include "View.h"

enum list_view_type {
  B_SINGLE_SELECTION_LIST,
  B_MULTIPLE_SELECTION_LIST,
};

class BListView : public BView {
 public:
  // Only single selection is offered: B_MULTIPLE_SELECTION_LIST behaves as
  // B_SINGLE_SELECTION_LIST.
  BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
            uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
  // Leaves the rows to whoever added them and does not touch them, so they
  // may be deleted before the list.
  ~BListView() override;

  // Rows. The list calls the row's Update with its own font when adding it.
  // False for a null row or an index outside 0..CountItems().
  bool AddItem(BListItem* item);
  bool AddItem(BListItem* item, int32 index);
  // The row taken out, or null for an index out of range.
  BListItem* RemoveItem(int32 index);
  bool RemoveItem(BListItem* item);
  // Takes every row out without deleting any.
  void MakeEmpty();
  int32 CountItems() const { return static_cast<int32>(fItems.size()); }
  bool IsEmpty() const { return fItems.empty(); }
  // Null out of range.
  BListItem* ItemAt(int32 index) const;
  BListItem* FirstItem() const { return ItemAt(0); }
  BListItem* LastItem() const { return ItemAt(CountItems() - 1); }
  // -1 for a row not in the list (a linear search).
  int32 IndexOf(const BListItem* item) const;
  // The row at that point of the list's coordinates, -1 below the last.
  int32 IndexOf(BPoint point) const;
  // The row's frame in the list's coordinates, as wide as the list; invalid
  // out of range.
  BRect ItemFrame(int32 index) const;
  void InvalidateItem(int32 index);

  // Selection. CurrentSelection(0) is the selected row, -1 when none (and for
  // any other index). Select ignores indices out of range.
  int32 CurrentSelection(int32 index = 0) const { return index == 0 ? fSelected : -1; }
  void Select(int32 index, bool extend = false);
  void DeselectAll();
  bool IsItemSelected(int32 index) const { return index >= 0 && index == fSelected; }
  // Scrolls so that the selected row is wholly in view.
  void ScrollToSelection();
  list_view_type ListType() const { return fType; }

  // The list takes ownership of the messages; null sends nothing.
  void SetSelectionMessage(BMessage* message);
  void SetInvocationMessage(BMessage* message);
  BMessage* SelectionMessage() const { return fSelectionMessage.get(); }
  BMessage* InvocationMessage() const { return fInvocationMessage.get(); }
  // Sends the invocation message for the selection; B_ERROR without one.
  status_t Invoke();

  // Hooks.
  virtual void SelectionChanged();
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void MakeFocus(bool focus = true) override;
  void MessageReceived(BMessage* message) override;
  void FrameResized(float newWidth, float newHeight) override;
  // The row's, at the point.
  bool ToolTipTextAt(BPoint where, BString* text) override;
  void AttachedToWindow() override;
  // Lays every row out again with the new font.
  void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;

  // The height of all rows together.
  float ContentHeight() const;

  // A list whose children are its rows (part 1 + the row's index), each
  // named by its row's AccessName, asked when needed; selecting one selects
  // the row, and its action "activate" invokes it. Rows removed or inserted
  // renumber the parts (a new generation).
  bool GetAccessInfo(int32 part, access_info* info) const override;
  int32 CountAccessChildren(int32 part) const override;
  access_node AccessChildAt(int32 part, int32 index) const override;
  access_node AccessParent(int32 part, int32* index) const override;
  bool AccessDoAction(int32 part, int32 action) override;
  bool AccessSelectChild(int32 part, int32 index, bool select) override;

 private:
  // The row reaching furthest down at or above `y`; -1 above the first.
  int32 RowAt(double y) const;
  void Relayout(size_t from);
  void UpdateScrollBar();
  void UpdateScrollState() override;
  void Send(const BMessage* message, int32 index);
  // The nearest enabled row from `index` on in `step`'s direction; -1 for none.
  int32 EnabledFrom(int32 index, int32 step) const;
  void SelectAndShow(int32 index);

  list_view_type fType = B_SINGLE_SELECTION_LIST;
  std::vector<BListItem*> fItems;  // not owned
  std::vector<double> fTops;       // fTops[i]: top of row i; double keeps long lists exact
  double fBottom = 0;              // one past the last row's bottom
  int32 fSelected = -1;
  bool fDrawing = false;        // inside Draw: the rows may change the font
  bool fScrollBarLags = false;  // rows were appended since UpdateScrollBar
  std::unique_ptr<BMessage> fSelectionMessage;
  std::unique_ptr<BMessage> fInvocationMessage;
  uint32 fAccessGeneration = 0;
};

#endif
