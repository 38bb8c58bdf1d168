// Internal to the kit: the file panel's list of a folder's entries, one row
// each, with a folder or a file mark, the selected row in the selection
// yellow, and a vertical scroll bar at the right. Only the rows in view are
// drawn.
//
// It posts to its window:
//   kMsgFolderListSelected  "index"   a row was selected (click or keys)
//   kMsgFolderListOpened    "index"   a row was double-clicked, or Enter
//                                     pressed with a row selected
//
// Mouse, on the scroll bar:
//   down on the thumb        drag: the thumb follows the pointer until up
//   down above/below thumb   one page up/down
// Keys: Up/Down, Page Up/Down, Home/End move the selection; a letter selects
// the next row starting with it; Enter opens the selected row.
#ifndef KIT_TRACKER_FOLDERLISTVIEW_H
#define KIT_TRACKER_FOLDERLISTVIEW_H

#include <string>
#include <vector>

#include "View.h"

namespace kit {

enum : uint32 {
  kMsgFolderListSelected = '_fls',
  kMsgFolderListOpened = '_flo',
};

struct FolderEntry {
  std::string name;
  bool folder = false;
};

class FolderListView : public BView {
 public:
  FolderListView(BRect frame, const char* name);

  // Nothing selected, scrolled to the top.
  void SetEntries(std::vector<FolderEntry> entries);
  int32 CountEntries() const { return static_cast<int32>(fEntries.size()); }
  const FolderEntry* EntryAt(int32 index) const;
  // A grey line shown when the list is empty ("" for none).
  void SetEmptyText(const char* text);

  int32 CurrentSelection() const { return fSelected; }
  // Selects the row (-1 for none), scrolls it into view and posts
  // kMsgFolderListSelected when the selection changed.
  void Select(int32 index);
  int32 TopRow() const { return fTop; }
  void ScrollToRow(int32 row);
  float RowHeight() const { return fRowHeight; }
  // The row's rectangle in the view's coordinates (it may be out of view).
  BRect RowFrame(int32 index) const;
  int32 VisibleRows() const;

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void MouseUp(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void MakeFocus(bool focus = true) override;
  void MessageReceived(BMessage* message) override;

  // A list whose children are the entries (part 1 + the index), named by
  // their names and described as folders or files; selecting one selects
  // the row, and its action "activate" opens it. New entries are a new
  // generation of parts.
  bool GetAccessInfo(int32 part, access_info* info) const override;
  int32 CountAccessChildren(int32 part) const override;
  access_node AccessChildAt(int32 part, int32 index) const override;
  access_node AccessParent(int32 part, int32* index) const override;
  bool AccessDoAction(int32 part, int32 action) override;
  bool AccessSelectChild(int32 part, int32 index, bool select) override;

 private:
  BRect RowsArea() const;
  BRect BarArea() const;
  BRect ThumbFrame() const;
  int32 MaxTop() const;
  void Post(uint32 what, int32 index);
  void DrawRow(int32 index, BRect frame);

  std::vector<FolderEntry> fEntries;
  std::string fEmptyText;
  int32 fSelected = -1;
  int32 fTop = 0;
  float fRowHeight = 16;
  float fAscent = 10;
  bool fDraggingThumb = false;
  float fDragOffset = 0;  // pointer to thumb top, while dragging
  uint32 fAccessGeneration = 0;
};

}  // namespace kit

#endif
