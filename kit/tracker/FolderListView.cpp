/*
 * Draws entries as rows beside a scroll bar of its own, and turns the mouse, keys, wheel and
 * accessibility calls into two row numbers: fTop, the first row shown, and fSelected, -1 for none.
 * Changes go through ScrollToRow() and Select(), which check the range and redraw; SetEntries()
 * resets both directly, because the old numbers mean nothing in a new list. The window hears of a
 * selection or an opening by a posted message carrying the row's index, so it acts after the input
 * has been handled.
 */
#include "FolderListView.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "InterfaceDefs.h"
#include "Message.h"
#include "Window.h"

namespace kit {

namespace {

constexpr float kBarWidth = 14;
constexpr float kMinThumb = 16;
// The colours of the little file picture, the same in both schemes.
constexpr rgb_color kPage = make_color(255, 255, 255);
constexpr rgb_color kPageEdge = make_color(96, 96, 96);
constexpr rgb_color kPageLines = make_color(152, 152, 152);

}  // namespace

FolderListView::FolderListView(BRect frame, const char* name)
    : BView(frame, name, B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS) {
  SetViewColor(B_DOCUMENT_BACKGROUND_COLOR);
  font_height h;
  GetFontHeight(&h);
  fAscent = std::ceil(h.ascent);
  fRowHeight = std::ceil(h.ascent + h.descent) + 5;
}

void FolderListView::SetEntries(std::vector<FolderEntry> entries) {
  fEntries = std::move(entries);
  fSelected = -1;
  fTop = 0;
  Invalidate();
  // Part numbers are row positions, so the same number may now mean another entry; GetAccessInfo()
  // reports this count to mark the change.
  fAccessGeneration++;
  NotifyAccess(B_ACCESS_CHILDREN_CHANGED);
}

// The pointer holds until the next SetEntries(); an index outside the list gives null, which
// callers use as their range check.
const FolderEntry* FolderListView::EntryAt(int32 index) const {
  return index >= 0 && index < CountEntries() ? &fEntries[static_cast<size_t>(index)] : nullptr;
}

void FolderListView::SetEmptyText(const char* text) {
  fEmptyText = text ? text : "";
  Invalidate();
}

BRect FolderListView::RowsArea() const {
  BRect r = Bounds().InsetByCopy(1, 1);
  r.right -= kBarWidth;
  return r;
}

BRect FolderListView::BarArea() const {
  BRect r = Bounds().InsetByCopy(1, 1);
  // The + 1 makes the bar start right after the rows: in a view 460 wide, the rows end at 458 - 14
  // = 444 and the bar runs from 445 to 458.
  r.left = r.right - kBarWidth + 1;
  return r;
}

int32 FolderListView::VisibleRows() const {
  // Counts whole rows only, and at least one, so that paging moves even in a very low view. 205
  // pixels at 20 a row give 10.
  return std::max(1, static_cast<int32>((RowsArea().Height() + 1) / fRowHeight));
}

int32 FolderListView::MaxTop() const { return std::max(0, CountEntries() - VisibleRows()); }

BRect FolderListView::RowFrame(int32 index) const {
  BRect area = RowsArea();
  float top = area.top + static_cast<float>(index - fTop) * fRowHeight;
  return BRect(area.left, top, area.right, top + fRowHeight - 1);
}

BRect FolderListView::ThumbFrame() const {
  BRect bar = BarArea().InsetByCopy(1, 1);
  int32 count = CountEntries();
  int32 visible = VisibleRows();
  // Returning here also keeps MaxTop() above 0 for the division below. For a bar 200 long with 10
  // of 40 rows shown, the thumb is 50 and the travel 150; with fTop at 15 of 30 it stands 75 down.
  if (count <= visible)
    return bar;
  float length = bar.Height() + 1;
  float thumb = std::max(kMinThumb, std::floor(length * static_cast<float>(visible) / count));
  float travel = length - thumb;
  float top =
      bar.top + std::floor(travel * static_cast<float>(fTop) / static_cast<float>(MaxTop()));
  return BRect(bar.left, top, bar.right, top + thumb - 1);
}

void FolderListView::ScrollToRow(int32 row) {
  row = std::clamp(row, 0, MaxTop());
  if (row == fTop)
    return;
  fTop = row;
  Invalidate();
}

void FolderListView::Select(int32 index) {
  if (index < -1 || index >= CountEntries())
    return;
  if (index >= 0) {
    // Scrolls just far enough: with 10 rows shown from 0, row 12 gives 12 - 10 + 1 = 3, so rows 3
    // to 12 show. This is done even for the row already selected, which may have been scrolled
    // away.
    if (index < fTop)
      ScrollToRow(index);
    else if (index >= fTop + VisibleRows())
      ScrollToRow(index - VisibleRows() + 1);
  }
  if (index == fSelected)
    return;
  fSelected = index;
  Invalidate();
  // Clearing the selection is announced to accessibility but not to the window.
  if (index >= 0)
    Post(kMsgFolderListSelected, index);
  NotifyAccess(B_ACCESS_SELECTION_CHANGED);
}

void FolderListView::Post(uint32 what, int32 index) {
  if (!Window())
    return;
  BMessage message(what);
  message.AddInt32("index", index);
  Window()->PostMessage(&message);
}

void FolderListView::Draw(BRect updateRect) {
  BRect b = Bounds();
  // A sunken frame, dark where it has the focus.
  SetHighColor(IsFocus() ? B_KEYBOARD_NAVIGATION_COLOR : B_SHADOW_COLOR);
  StrokeLine(b.LeftBottom(), b.LeftTop());
  StrokeLine(b.LeftTop(), b.RightTop());
  SetHighColor(IsFocus() ? B_KEYBOARD_NAVIGATION_COLOR : B_SHINE_COLOR);
  StrokeLine(b.RightTop(), b.RightBottom());
  StrokeLine(b.RightBottom(), b.LeftBottom());

  BRect area = RowsArea();
  int32 first = fTop + std::max(0, static_cast<int32>((updateRect.top - area.top) / fRowHeight));
  // One row past the whole ones, for the partly visible row at the bottom.
  int32 last = std::min(CountEntries() - 1, fTop + VisibleRows());
  for (int32 i = first; i <= last; i++) {
    BRect row = RowFrame(i) & area;
    if (!row.IsValid())
      continue;
    if (row.top > updateRect.bottom)
      break;
    // Passes the full frame, not the clipped one, so that the picture and text keep their place in
    // the row.
    DrawRow(i, RowFrame(i));
  }
  if (fEntries.empty() && !fEmptyText.empty()) {
    SetHighColor(B_DISABLED_TEXT_COLOR);
    DrawString(fEmptyText.c_str(), BPoint(area.left + 6, area.top + 4 + fAscent),
               area.Width() - 11);
  }

  // The scroll bar: a track with a raised thumb.
  BRect bar = BarArea();
  SetHighColor(B_SHADOW_COLOR);
  StrokeLine(bar.LeftTop(), bar.LeftBottom());
  BRect track = bar;
  track.left += 1;
  SetHighColor(B_SCROLL_BAR_TROUGH_COLOR);
  FillRect(track);
  if (CountEntries() > VisibleRows()) {
    BRect thumb = ThumbFrame();
    SetHighColor(B_FRAME_COLOR);
    StrokeRect(thumb);
    thumb.InsetBy(1, 1);
    SetHighColor(B_PANEL_BACKGROUND_COLOR);
    FillRect(thumb);
    SetHighColor(B_SHINE_COLOR);
    StrokeLine(thumb.LeftBottom(), thumb.LeftTop());
    StrokeLine(thumb.LeftTop(), thumb.RightTop());
    SetHighColor(B_SHADOW_COLOR);
    StrokeLine(thumb.RightTop(), thumb.RightBottom());
    StrokeLine(thumb.RightBottom(), thumb.LeftBottom());
  }
}

void FolderListView::DrawRow(int32 index, BRect frame) {
  const FolderEntry& e = fEntries[static_cast<size_t>(index)];
  if (index == fSelected) {
    SetHighColor(B_SELECTION_BACKGROUND_COLOR);
    FillRect(frame);
  }
  float x = frame.left + 4;
  float mid = std::floor((frame.top + frame.bottom) / 2);
  if (e.folder) {
    // A folder: a tab over a wider body.
    SetHighColor(150, 110, 30);
    StrokeRect(BRect(x, mid - 6, x + 5, mid - 4));
    StrokeRect(BRect(x, mid - 4, x + 13, mid + 5));
    SetHighColor(238, 190, 80);
    FillRect(BRect(x + 1, mid - 5, x + 4, mid - 4));
    FillRect(BRect(x + 1, mid - 3, x + 12, mid + 4));
  } else {
    // A file: a white page.
    SetHighColor(kPageEdge);
    StrokeRect(BRect(x + 2, mid - 6, x + 11, mid + 6));
    SetHighColor(kPage);
    FillRect(BRect(x + 3, mid - 5, x + 10, mid + 5));
    SetHighColor(kPageLines);
    StrokeLine(BPoint(x + 4, mid - 2), BPoint(x + 9, mid - 2));
    StrokeLine(BPoint(x + 4, mid + 1), BPoint(x + 9, mid + 1));
  }
  SetHighColor(index == fSelected ? B_SELECTION_TEXT_COLOR : B_DOCUMENT_TEXT_COLOR);
  float textHeight = fRowHeight - 5;
  // Of the 5 spare pixels 2 go above the text, as 2.5 is rounded down. The text starts 20 pixels
  // after x to clear the picture, which reaches to x + 13.
  float baseline = frame.top + std::floor((fRowHeight - textHeight) / 2) + fAscent;
  DrawString(e.name.c_str(), BPoint(x + 20, baseline), frame.right - 3 - (x + 20));
}

void FolderListView::MouseDown(BPoint where) {
  if (!IsFocus())
    MakeFocus(true);
  int32 clicks = 1;
  if (BMessage* m = Window()->CurrentMessage())
    m->FindInt32("clicks", &clicks);
  if (BarArea().Contains(where)) {
    if (CountEntries() <= VisibleRows())
      return;
    BRect thumb = ThumbFrame();
    if (thumb.Contains(where)) {
      fDraggingThumb = true;
      // Remembers where the thumb was gripped, so that it does not jump to the pointer on the
      // first move. The event mask keeps the moves and the release coming when the pointer leaves
      // the view.
      fDragOffset = where.y - thumb.top;
      SetMouseEventMask(B_POINTER_EVENTS);
    } else if (where.y < thumb.top) {
      ScrollToRow(fTop - VisibleRows());
    } else {
      ScrollToRow(fTop + VisibleRows());
    }
    return;
  }
  BRect area = RowsArea();
  if (!area.Contains(where))
    return;
  int32 row = fTop + static_cast<int32>((where.y - area.top) / fRowHeight);
  if (row >= CountEntries())
    return;
  // Read before Select() changes fSelected. The first click selects and the second opens, so two
  // quick clicks on different rows open nothing.
  bool again = row == fSelected;
  Select(row);
  if (clicks >= 2 && again)
    Post(kMsgFolderListOpened, row);
}

void FolderListView::MouseMoved(BPoint where, uint32, const BMessage*) {
  if (!fDraggingThumb)
    return;
  BRect bar = BarArea().InsetByCopy(1, 1);
  BRect thumb = ThumbFrame();
  float travel = (bar.Height() + 1) - (thumb.Height() + 1);
  // The thumb fills the bar when all rows fit, which would make the division below one by zero.
  if (travel <= 0)
    return;
  float top = std::clamp(where.y - fDragOffset, bar.top, bar.top + travel);
  // The reverse of ThumbFrame(): with travel 150 and MaxTop() 30, a thumb 76 pixels down gives
  // 15.2, rounded to row 15.
  ScrollToRow(static_cast<int32>(std::lround((top - bar.top) / travel * MaxTop())));
}

void FolderListView::MouseUp(BPoint) { fDraggingThumb = false; }

void FolderListView::KeyDown(const char* bytes, int32 numBytes) {
  if (numBytes != 1)
    return BView::KeyDown(bytes, numBytes);
  int32 count = CountEntries();
  if (count == 0)
    return;
  // One row less than the view holds, so that a row of the old page stays in sight.
  int32 page = std::max(1, VisibleRows() - 1);
  switch (bytes[0]) {
    case B_UP_ARROW:
      // With nothing selected, Up starts from the last row, while Down, from -1 + 1, starts at the
      // first.
      Select(fSelected < 0 ? count - 1 : std::max(0, fSelected - 1));
      return;
    case B_DOWN_ARROW:
      Select(std::min(count - 1, fSelected + 1));
      return;
    case B_PAGE_UP:
      Select(std::max(0, fSelected - page));
      return;
    case B_PAGE_DOWN:
      Select(std::min(count - 1, std::max(0, fSelected) + page));
      return;
    case B_HOME:
      Select(0);
      return;
    case B_END:
      Select(count - 1);
      return;
    case B_RETURN:
      if (fSelected >= 0)
        Post(kMsgFolderListOpened, fSelected);
      return;
    default:
      break;
  }
  unsigned char c = static_cast<unsigned char>(bytes[0]);
  if (std::isalnum(c)) {
    // The next row starting with that letter, wrapping around.
    for (int32 step = 1; step <= count; step++) {
      // The last step returns to the selected row itself: of 5 rows with 3 selected, the order is
      // 4, 0, 1, 2, 3. With nothing selected, the search starts at row 0.
      int32 i = (std::max(0, fSelected) + step) % count;
      if (fSelected < 0)
        i = step - 1;
      const std::string& name = fEntries[static_cast<size_t>(i)].name;
      if (!name.empty() && std::tolower(static_cast<unsigned char>(name[0])) == std::tolower(c)) {
        Select(i);
        return;
      }
    }
    return;
  }
  BView::KeyDown(bytes, numBytes);
}

void FolderListView::MakeFocus(bool focus) {
  BView::MakeFocus(focus);
  Invalidate();
}

void FolderListView::MessageReceived(BMessage* message) {
  if (message->what == B_MOUSE_WHEEL_CHANGED) {
    float dy = 0;
    message->FindFloat("be:wheel_delta_y", &dy);
    ScrollToRow(fTop + static_cast<int32>(std::lround(dy * 3)));
    return;
  }
  BView::MessageReceived(message);
}

// --- accessibility --------------------------------------------------------------

bool FolderListView::GetAccessInfo(int32 part, access_info* info) const {
  // Part 0 is the list and part n the row n - 1. Both start from the view's own values, which the
  // code for a row then narrows.
  BView::GetAccessInfo(0, info);
  info->generation = fAccessGeneration;
  if (part == 0) {
    info->role = B_ACCESS_LIST;
    info->states |= B_ACCESS_MANAGES_DESCENDANTS;
    info->selection = true;
    if (fSelected >= 0)
      info->selected = {const_cast<FolderListView*>(this), fSelected + 1};
    return true;
  }
  const FolderEntry* entry = EntryAt(part - 1);
  if (!entry)
    return false;
  const int32 index = part - 1;
  // Read before the mask below drops the list's focus bit; the selected row then reports the focus
  // as its own.
  const bool listFocused = info->states & B_ACCESS_FOCUSED;
  info->states &= B_ACCESS_VISIBLE | B_ACCESS_SHOWING;
  info->states |= B_ACCESS_ENABLED | B_ACCESS_SELECTABLE;
  if (index < fTop || index >= fTop + VisibleRows())
    info->states &= ~B_ACCESS_SHOWING;
  if (index == fSelected) {
    info->states |= B_ACCESS_SELECTED;
    if (listFocused)
      info->states |= B_ACCESS_FOCUSED;
  }
  info->role = B_ACCESS_LIST_ITEM;
  info->name = entry->name;
  info->description = entry->folder ? "Folder" : "File";
  info->frame = RowFrame(index);
  info->actions = {"activate"};
  return true;
}

int32 FolderListView::CountAccessChildren(int32 part) const {
  return part == 0 ? CountEntries() : 0;
}

access_node FolderListView::AccessChildAt(int32 part, int32 index) const {
  if (part != 0 || !EntryAt(index))
    return {};
  return {const_cast<FolderListView*>(this), index + 1};
}

access_node FolderListView::AccessParent(int32 part, int32* index) const {
  if (part == 0)
    return BView::AccessParent(part, index);
  *index = part - 1;
  return {const_cast<FolderListView*>(this), 0};
}

bool FolderListView::AccessDoAction(int32 part, int32 action) {
  if (part == 0 || action != 0 || !EntryAt(part - 1))
    return false;
  // Selects before opening, so that the row is the current one when the window handles the
  // opening, as after a double click.
  Select(part - 1);
  Post(kMsgFolderListOpened, part - 1);
  return true;
}

bool FolderListView::AccessSelectChild(int32 part, int32 index, bool select) {
  if (part != 0 || !EntryAt(index))
    return false;
  // Deselecting a row that is not selected must leave the current one: with 2 selected,
  // deselecting 4 passes 2 again and the selection stays.
  Select(select ? index : (index == fSelected ? -1 : fSelected));
  return true;
}

}  // namespace kit
