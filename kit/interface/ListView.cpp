/*
 * Keeps borrowed rows in two parallel arrays, the row pointers and their top edges, with fBottom
 * closing the last row; drawing, hit testing and paging all look rows up by those tops. A change
 * to the rows repairs the arrays and the selection index, repaints and refreshes the scroll bar,
 * and then announces a lost selection. Selection requests from mouse, keyboard and accessibility
 * end in Select or DeselectAll, and invocations in Invoke; these post copies of the stored
 * messages through Send. Appending takes a shortcut: it marks the scroll bar as lagging, and
 * UpdateScrollState catches up later.
 */
#include "ListView.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "AppDefs.h"
#include "ScrollBar.h"
#include "Window.h"

namespace {

// The scroll step of an empty list.
constexpr float kDefaultStep = 20;

int64 NowMicroseconds() {
  using namespace std::chrono;
  // A steady clock does not jump when the system time is set, so two "when" values can be
  // subtracted; they are not calendar times.
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Puts the view's drawing state back as it was when it goes out of scope.
class DrawingStateKeeper {
 public:
  explicit DrawingStateKeeper(BView* view)
      : fView(view),
        fHigh(view->HighColor()),
        fLow(view->LowColor()),
        fHighWhich(view->HighColorWhich()),
        fLowWhich(view->LowColorWhich()),
        fMode(view->DrawingMode()) {
    view->GetFont(&fFont);
  }
  ~DrawingStateKeeper() {
    // A colour set by constant goes back by constant, so that HighColorWhich is restored too and
    // not just the rgb value.
    if (fHighWhich != B_NO_COLOR)
      fView->SetHighColor(fHighWhich);
    else
      fView->SetHighColor(fHigh);
    if (fLowWhich != B_NO_COLOR)
      fView->SetLowColor(fLowWhich);
    else
      fView->SetLowColor(fLow);
    fView->SetDrawingMode(fMode);
    fView->SetFont(&fFont);
  }
  // A copy would restore the same view a second time.
  DrawingStateKeeper(const DrawingStateKeeper&) = delete;
  DrawingStateKeeper& operator=(const DrawingStateKeeper&) = delete;

 private:
  BView* fView;
  rgb_color fHigh;
  rgb_color fLow;
  color_which fHighWhich;
  color_which fLowWhich;
  drawing_mode fMode;
  BFont fFont;
};

}  // namespace

BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags), fType(type) {}

// Touches no row: their owner may have deleted them already.
BListView::~BListView() = default;

// --- rows -------------------------------------------------------------------

bool BListView::AddItem(BListItem* item) {
  if (!item)
    return false;
  BFont font;
  GetFont(&font);
  // Update comes before the row is stored because it sets the height that fBottom grows by.
  item->Update(this, &font);
  fItems.push_back(item);
  // The old bottom is the new top: after rows of 20 and 30 pixels, fBottom is 50, so a row of 25
  // gets top 50 and fBottom becomes 75.
  fTops.push_back(fBottom);
  // A negative height counts as zero, which keeps fTops from decreasing; the binary search in
  // RowAt depends on that order.
  fBottom += std::max(0.0f, item->Height());
  // The generation is left alone here, since appending does not renumber the parts of the rows
  // before it.
  NotifyAccess(B_ACCESS_CHILDREN_CHANGED);
  if (Window() && fTops.back() <= Bounds().bottom)
    InvalidateItem(CountItems() - 1);
  // The flag lets the first append of a batch call ScrollStateLags and the following ones skip it,
  // until UpdateScrollBar clears it.
  if (!fScrollBarLags) {
    fScrollBarLags = true;
    ScrollStateLags();
  }
  return true;
}

bool BListView::AddItem(BListItem* item, int32 index) {
  if (index == CountItems())
    return AddItem(item);
  if (!item || index < 0 || index > CountItems())
    return false;
  BFont font;
  GetFont(&font);
  item->Update(this, &font);
  size_t at = static_cast<size_t>(index);
  fItems.insert(fItems.begin() + index, item);
  // A placeholder that keeps both arrays the same length; Relayout writes the real top.
  fTops.insert(fTops.begin() + index, 0.0);
  fAccessGeneration++;
  NotifyAccess(B_ACCESS_CHILDREN_CHANGED);
  Relayout(at);
  // The same row stays selected under its new number (inserting at 3 with row 3 selected gives 4),
  // so no selection message is due.
  if (fSelected >= index)
    fSelected++;
  BRect bounds = Bounds();
  Invalidate(BRect(bounds.left, static_cast<float>(fTops[at]), bounds.right, bounds.bottom));
  UpdateScrollBar();
  return true;
}

BListItem* BListView::RemoveItem(int32 index) {
  if (index < 0 || index >= CountItems())
    return nullptr;
  size_t at = static_cast<size_t>(index);
  BListItem* item = fItems[at];
  // Read before the erase, because everything from this height down moves up and has to be
  // repainted.
  float top = static_cast<float>(fTops[at]);
  fItems.erase(fItems.begin() + index);
  fTops.erase(fTops.begin() + index);
  fAccessGeneration++;
  NotifyAccess(B_ACCESS_CHILDREN_CHANGED);
  Relayout(at);
  bool selectionGone = fSelected == index;
  if (selectionGone) {
    // The caller gets the row back unselected, ready to be added again or to another list.
    item->Deselect();
    fSelected = -1;
  } else if (fSelected > index) {
    // With row 5 selected, removing row 2 makes it row 4; the selected row itself has not changed.
    fSelected--;
  }
  BRect bounds = Bounds();
  Invalidate(BRect(bounds.left, top, bounds.right, bounds.bottom));
  UpdateScrollBar();
  // Announced last, when rows, tops and scroll bar agree again, so a SelectionChanged override can
  // query the list.
  if (selectionGone) {
    SelectionChanged();
    Send(fSelectionMessage.get(), -1);
    NotifyAccess(B_ACCESS_SELECTION_CHANGED);
  }
  return item;
}

// A row that is not in the list yields index -1, which the other overload turns down.
bool BListView::RemoveItem(BListItem* item) { return RemoveItem(IndexOf(item)) != nullptr; }

void BListView::MakeEmpty() {
  if (fItems.empty())
    return;
  bool hadSelection = fSelected >= 0;
  // Must come before the arrays are cleared, as the selected row is reached through its index.
  if (hadSelection)
    fItems[static_cast<size_t>(fSelected)]->Deselect();
  fSelected = -1;
  fItems.clear();
  fTops.clear();
  fBottom = 0;
  fAccessGeneration++;
  NotifyAccess(B_ACCESS_CHILDREN_CHANGED);
  Invalidate();
  UpdateScrollBar();
  if (hadSelection) {
    SelectionChanged();
    Send(fSelectionMessage.get(), -1);
    NotifyAccess(B_ACCESS_SELECTION_CHANGED);
  }
}

BListItem* BListView::ItemAt(int32 index) const {
  return index >= 0 && index < CountItems() ? fItems[static_cast<size_t>(index)] : nullptr;
}

int32 BListView::IndexOf(const BListItem* item) const {
  if (!item)
    return -1;
  auto it = std::find(fItems.begin(), fItems.end(), item);
  return it == fItems.end() ? -1 : static_cast<int32>(it - fItems.begin());
}

int32 BListView::RowAt(double y) const {
  // Finds the first top greater than y and steps one back. With tops 0, 20 and 50, y = 20 gives
  // row 1 and y = -1 gives -1. Any y beyond the content gives the last row, so IndexOf checks the
  // height as well.
  auto it = std::upper_bound(fTops.begin(), fTops.end(), y);
  return static_cast<int32>(it - fTops.begin()) - 1;
}

int32 BListView::IndexOf(BPoint point) const {
  int32 row = RowAt(point.y);
  if (row < 0)
    return -1;
  // Rows without height share their top with the next one: take the one
  // that covers the point.
  double top = fTops[static_cast<size_t>(row)];
  if (point.y < top + fItems[static_cast<size_t>(row)]->Height())
    return row;
  return -1;
}

BRect BListView::ItemFrame(int32 index) const {
  if (index < 0 || index >= CountItems())
    return BRect();
  size_t at = static_cast<size_t>(index);
  double top = fTops[at];
  BRect bounds = Bounds();
  // The bottom edge is inclusive: top 20 and height 20 give 20 to 39, and the next row starts at
  // 40. A row of height 0 gets a bottom above its top, an invalid frame that InvalidateItem passes
  // over.
  return BRect(bounds.left, static_cast<float>(top), bounds.right,
               static_cast<float>(top + fItems[at]->Height() - 1));
}

void BListView::InvalidateItem(int32 index) {
  BRect frame = ItemFrame(index);
  if (frame.IsValid())
    Invalidate(frame);
}

float BListView::ContentHeight() const { return static_cast<float>(fBottom); }

void BListView::Relayout(size_t from) {
  // Starts from the row before `from`, whose top must already be right. `from` may equal the row
  // count, as after removing the last row: the loop then does nothing and fBottom becomes the end
  // of the row before.
  double top = from > 0 ? fTops[from - 1] + std::max(0.0f, fItems[from - 1]->Height()) : 0.0;
  for (size_t i = from; i < fItems.size(); i++) {
    fTops[i] = top;
    top += std::max(0.0f, fItems[i]->Height());
  }
  fBottom = top;
}

void BListView::UpdateScrollState() {
  if (fScrollBarLags)
    UpdateScrollBar();
}

void BListView::UpdateScrollBar() {
  fScrollBarLags = false;
  BRect bounds = Bounds();
  // A BRect's height is one less than the pixels it covers, hence the 1.
  float visible = bounds.Height() + 1;
  float content = static_cast<float>(fBottom);
  // The furthest origin that still fills the view: 500 pixels of content in a view of 200 give
  // 300, and a proportion of 0.4.
  float max = std::max(0.0f, content - visible);
  if (BScrollBar* bar = ScrollBar(B_VERTICAL)) {
    // The first row's height stands in for all rows; at least 1, so that rows without height still
    // leave a usable step.
    float step = fItems.empty() ? kDefaultStep : std::max(1.0f, fItems.front()->Height());
    // A page keeps one row of overlap: 200 visible pixels and a step of 20 move by 180. In a very
    // low view it falls back to a single step.
    bar->SetSteps(step, std::max(step, visible - step));
    bar->SetProportion(content > 0 ? std::min(1.0f, visible / content) : 1.0f);
    bar->SetRange(0, max);
  }
  // After rows are removed or the view grows, the origin can lie past the new end; this pulls it
  // back, with or without a scroll bar.
  if (bounds.top > max)
    ScrollTo(bounds.left, max);
}

// --- selection --------------------------------------------------------------

void BListView::Select(int32 index, bool) {
  // Choosing the selected row again sends no second message. Whether the row is enabled is not
  // checked here; the input and accessibility methods do that before calling.
  if (index < 0 || index >= CountItems() || index == fSelected)
    return;
  if (fSelected >= 0) {
    fItems[static_cast<size_t>(fSelected)]->Deselect();
    InvalidateItem(fSelected);
  }
  fSelected = index;
  fItems[static_cast<size_t>(index)]->Select();
  InvalidateItem(index);
  SelectionChanged();
  Send(fSelectionMessage.get(), index);
  NotifyAccess(B_ACCESS_SELECTION_CHANGED);
}

void BListView::DeselectAll() {
  if (fSelected < 0)
    return;
  fItems[static_cast<size_t>(fSelected)]->Deselect();
  InvalidateItem(fSelected);
  fSelected = -1;
  SelectionChanged();
  Send(fSelectionMessage.get(), -1);
  NotifyAccess(B_ACCESS_SELECTION_CHANGED);
}

void BListView::ScrollToSelection() {
  BRect frame = ItemFrame(fSelected);
  if (!frame.IsValid())
    return;
  BRect bounds = Bounds();
  // Moves no further than needed: with 200 visible pixels, a row at 300 to 319 below the view
  // scrolls to 319 - 199 = 120. For a row taller than the view the minimum picks its top, so its
  // beginning shows.
  if (frame.top < bounds.top)
    ScrollTo(bounds.left, frame.top);
  else if (frame.bottom > bounds.bottom)
    ScrollTo(bounds.left, std::min(frame.top, frame.bottom - bounds.Height()));
}

void BListView::SelectionChanged() {}

void BListView::SetSelectionMessage(BMessage* message) { fSelectionMessage.reset(message); }

void BListView::SetInvocationMessage(BMessage* message) { fInvocationMessage.reset(message); }

status_t BListView::Invoke() {
  if (!fInvocationMessage)
    return B_ERROR;
  // Without a selection the index sent is -1; KeyDown checks for a selected row before it calls
  // this.
  Send(fInvocationMessage.get(), fSelected);
  return B_OK;
}

void BListView::Send(const BMessage* message, int32 index) {
  if (!message || !Window())
    return;
  // The fields go into a copy because adding them to the stored message would pile up another
  // "index" with each send.
  BMessage copy(*message);
  copy.AddInt32("index", index);
  copy.AddInt64("when", NowMicroseconds());
  copy.AddPointer("source", this);
  Window()->PostMessage(&copy);
}

int32 BListView::EnabledFrom(int32 index, int32 step) const {
  // A start outside the rows ends the loop at once, so callers may pass fSelected - 1 or fSelected
  // + 1 unchecked. `step` must not be 0, or a disabled row would hold the loop forever.
  for (; index >= 0 && index < CountItems(); index += step)
    if (fItems[static_cast<size_t>(index)]->IsEnabled())
      return index;
  return -1;
}

void BListView::SelectAndShow(int32 index) {
  // No row found leaves the selection where it is, as with Up on the first row.
  if (index < 0)
    return;
  Select(index);
  ScrollToSelection();
}

// --- drawing ----------------------------------------------------------------

void BListView::Draw(BRect update) {
  fDrawing = true;
  {
    DrawingStateKeeper keep(this);
    // Begins with the row covering the top of the update rectangle; RowAt's -1 for a point above
    // the first row becomes 0.
    for (int32 i = std::max<int32>(0, RowAt(update.top)); i < CountItems(); i++) {
      size_t at = static_cast<size_t>(i);
      if (fTops[at] > update.bottom)
        break;
      if (fItems[at]->Height() <= 0)
        continue;
      fItems[at]->DrawItem(this, ItemFrame(i), true);
    }
    // Below the last row: the view colour.
    if (fBottom <= update.bottom) {
      SetHighColor(ViewColor());
      SetDrawingMode(B_OP_COPY);
      // fBottom is the first free pixel: with content ending at 100 and an update from 80 to 150,
      // the fill covers 100 to 150.
      FillRect(BRect(update.left, std::max(update.top, static_cast<float>(fBottom)), update.right,
                     update.bottom));
    }
  }
  // Reset after the inner block, because the keeper's destructor calls SetFont, which must still
  // find fDrawing true or it would lay out all rows on each draw.
  fDrawing = false;
}

bool BListView::ToolTipTextAt(BPoint where, BString* text) {
  int32 index = IndexOf(where);
  BListItem* item = ItemAt(index);
  return item && item->ToolTipTextAt(this, ItemFrame(index), where, text);
}

void BListView::SetFont(const BFont* font, uint32 mask) {
  BFont before;
  GetFont(&before);
  BView::SetFont(font, mask);
  BFont after;
  GetFont(&after);
  // Rows change the font while they draw; only a font set from outside the
  // drawing lays the rows out again.
  if (fDrawing || after == before || fItems.empty())
    return;
  // Rows get the merged font, since `font` counts only for the attributes in `mask`. Their heights
  // must be new before Relayout adds them up.
  for (BListItem* item : fItems)
    item->Update(this, &after);
  Relayout(0);
  Invalidate();
  UpdateScrollBar();
}

// --- input ------------------------------------------------------------------

void BListView::MouseDown(BPoint where) {
  if (Flags() & B_NAVIGABLE)
    MakeFocus(true);
  int32 index = IndexOf(where);
  if (index < 0 || !fItems[static_cast<size_t>(index)]->IsEnabled())
    return;
  // Stays 1 when there is no current message or it has no "clicks" field, so the click simply
  // selects.
  int32 clicks = 1;
  if (Window() && Window()->CurrentMessage())
    Window()->CurrentMessage()->FindInt32("clicks", &clicks);
  // The first click of a double click has selected the row, so the second finds it selected. If
  // the second lands on another row, it selects that one instead.
  if (clicks >= 2 && index == fSelected) {
    Invoke();
    return;
  }
  Select(index);
}

void BListView::KeyDown(const char* bytes, int32 numBytes) {
  // Characters of several bytes, and every key on an empty list, go to the base class; the code
  // below may count on at least one row.
  if (numBytes != 1 || fItems.empty()) {
    BView::KeyDown(bytes, numBytes);
    return;
  }
  int32 modifiers = 0;
  if (Window() && Window()->CurrentMessage())
    Window()->CurrentMessage()->FindInt32("modifiers", &modifiers);
  // The key is consumed even when no row is selected and nothing is sent.
  if ((modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) && (bytes[0] == 'c' || bytes[0] == 'C')) {
    if (fSelected >= 0) {
      BMessage copy(B_COPY);
      Send(&copy, fSelected);
    }
    return;
  }
  int32 last = CountItems() - 1;
  float page = Bounds().Height() + 1;
  // Without a selection, paging is measured from the top of the visible part.
  double selectedTop = fSelected >= 0 ? fTops[static_cast<size_t>(fSelected)] : Bounds().top;
  switch (bytes[0]) {
    case B_UP_ARROW:
      SelectAndShow(fSelected < 0 ? EnabledFrom(0, 1) : EnabledFrom(fSelected - 1, -1));
      break;
    case B_DOWN_ARROW:
      SelectAndShow(EnabledFrom(fSelected + 1, 1));
      break;
    case B_HOME:
      SelectAndShow(EnabledFrom(0, 1));
      break;
    case B_END:
      SelectAndShow(EnabledFrom(last, -1));
      break;
    case B_PAGE_DOWN: {
      // With rows of 20 pixels and a page of 200, row 3 (top 60) leads to height 260, row 13. If
      // that row is disabled, the search goes on downwards first and then back up.
      int32 target = std::min(last, std::max(0, RowAt(selectedTop + page)));
      int32 found = EnabledFrom(target, 1);
      SelectAndShow(found >= 0 ? found : EnabledFrom(target, -1));
      break;
    }
    case B_PAGE_UP: {
      // The mirror image: row 13 at 260 leads to height 60, row 3, and a height above the content
      // becomes row 0.
      int32 target = std::max(0, RowAt(selectedTop - page));
      int32 found = EnabledFrom(target, -1);
      SelectAndShow(found >= 0 ? found : EnabledFrom(target, 1));
      break;
    }
    case B_RETURN:
      if (fSelected >= 0)
        Invoke();
      break;
    default:
      BView::KeyDown(bytes, numBytes);
  }
}

void BListView::MessageReceived(BMessage* message) {
  if (message->what != B_MOUSE_WHEEL_CHANGED) {
    BView::MessageReceived(message);
    return;
  }
  if (BScrollBar* bar = ScrollBar(B_VERTICAL)) {
    bar->MessageReceived(message);
    return;
  }
  float dy = 0;
  message->FindFloat("be:wheel_delta_y", &dy);
  float step = fItems.empty() ? kDefaultStep : std::max(1.0f, fItems.front()->Height());
  BRect bounds = Bounds();
  float max = std::max(0.0f, static_cast<float>(fBottom) - (bounds.Height() + 1));
  // Three steps for each unit of delta: from the top, delta 1 and step 20 ask for 60, but 250
  // pixels of content in a view of 200 stop it at 50.
  ScrollTo(bounds.left, std::clamp(std::round(bounds.top + dy * 3 * step), 0.0f, max));
}

void BListView::MakeFocus(bool focus) {
  bool was = IsFocus();
  BView::MakeFocus(focus);
  // A scroll view around the list shows the focus on its border.
  if (IsFocus() != was && Parent())
    Parent()->Invalidate();
}

void BListView::FrameResized(float, float) { UpdateScrollBar(); }

void BListView::AttachedToWindow() { UpdateScrollBar(); }

// --- accessibility --------------------------------------------------------------

bool BListView::GetAccessInfo(int32 part, access_info* info) const {
  if (part == 0) {
    BView::GetAccessInfo(0, info);
    info->role = B_ACCESS_LIST;
    info->states |= B_ACCESS_MANAGES_DESCENDANTS;
    info->selection = true;
    if (fSelected >= 0)
      info->selected = {const_cast<BListView*>(this), fSelected + 1};
    info->generation = fAccessGeneration;
    return true;
  }
  const int32 index = part - 1;
  BListItem* item = ItemAt(index);
  if (!item)
    return false;
  BView::GetAccessInfo(0, info);
  // Saved before the next line strips the list's own states, as the selected row takes over the
  // focus below.
  const bool listFocused = info->states & B_ACCESS_FOCUSED;
  info->states &= B_ACCESS_VISIBLE | B_ACCESS_SHOWING;
  info->role = B_ACCESS_LIST_ITEM;
  info->name = item->AccessName();
  info->frame = ItemFrame(index);
  info->labelledBy = {};
  // A row scrolled out of the list's bounds is still visible in principle but not showing.
  if (!info->frame.Intersects(Bounds()))
    info->states &= ~B_ACCESS_SHOWING;
  if (item->IsEnabled())
    info->states |= B_ACCESS_ENABLED | B_ACCESS_SELECTABLE;
  if (index == fSelected) {
    info->states |= B_ACCESS_SELECTED;
    if (listFocused)
      info->states |= B_ACCESS_FOCUSED;
  }
  if (fInvocationMessage)
    info->actions = {"activate"};
  info->generation = fAccessGeneration;
  return true;
}

int32 BListView::CountAccessChildren(int32 part) const { return part == 0 ? CountItems() : 0; }

access_node BListView::AccessChildAt(int32 part, int32 index) const {
  if (part != 0 || index < 0 || index >= CountItems())
    return {};
  return {const_cast<BListView*>(this), index + 1};
}

access_node BListView::AccessParent(int32 part, int32* index) const {
  if (part == 0)
    return BView::AccessParent(part, index);
  *index = part - 1;
  return {const_cast<BListView*>(this), 0};
}

bool BListView::AccessDoAction(int32 part, int32 action) {
  BListItem* item = ItemAt(part - 1);
  // Everything is checked before Select, so a refused action leaves the selection alone. Action 0
  // is the "activate" that GetAccessInfo lists.
  if (part == 0 || action != 0 || !item || !item->IsEnabled() || !fInvocationMessage)
    return false;
  // Invoke sends the selected index, so the row has to be selected first.
  Select(part - 1);
  ScrollToSelection();
  Invoke();
  return true;
}

bool BListView::AccessSelectChild(int32 part, int32 index, bool select) {
  if (part != 0 || !ItemAt(index))
    return false;
  if (!select) {
    // Deselecting a row that is not selected succeeds without a change, as the state is already
    // the one asked for.
    if (index == fSelected)
      DeselectAll();
    return true;
  }
  if (!ItemAt(index)->IsEnabled())
    return false;
  Select(index);
  ScrollToSelection();
  return true;
}
