/*
 * Keeps a tree of views, each with a frame in its parent's coordinates and a scroll origin of its
 * own, and ties it to a window. Adding a child to an attached view passes the window down the
 * subtree and runs the attach hooks; removing it undoes this. Changes in geometry or visibility
 * are turned into window rectangles, clipped by the ancestors, and handed to the window for
 * repainting. Drawing calls borrow the window's painter, loaded with the view's colours and mode.
 * Without a window, drawing and invalidating paint nothing, while the geometry and the pen still
 * change.
 */
#include "View.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Bitmap.h"
#include "Message.h"
#include "Painter.h"
#include "ScrollBar.h"
#include "String.h"
#include "Window.h"

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name),
      fFrame(frame),
      fResizingMode(resizingMode),
      fFlags(flags),
      fFont(*be_plain_font) {}

// Deletes the children too. The derived part is already gone here, so the detach hooks called for
// this view are BView's own; a subclass that needs its hooks must be removed from its parent
// before it is deleted.
BView::~BView() {
  for (BScrollBar*& bar : fScrollBars)
    if (bar)
      bar->fTarget = nullptr;
  if (fParent)
    RemoveSelf();
  else if (fWindow)
    DetachTree();
  // The list is emptied and each child's fParent cleared first; otherwise the child's destructor
  // would call RemoveSelf and change the list during the walk.
  std::vector<BView*> children;
  children.swap(fChildren);
  for (BView* child : children) {
    child->fParent = nullptr;
    delete child;
  }
}

// Hooks: the defaults do nothing.
void BView::AttachedToWindow() {}
void BView::AllAttached() {}
void BView::DetachedFromWindow() {}
void BView::AllDetached() {}
void BView::Draw(BRect) {}
void BView::MouseDown(BPoint) {}
void BView::MouseUp(BPoint) {}
void BView::MouseMoved(BPoint, uint32, const BMessage*) {}
void BView::KeyDown(const char*, int32) {}
void BView::KeyUp(const char*, int32) {}
void BView::FrameMoved(BPoint) {}
void BView::FrameResized(float, float) {}
void BView::WindowActivated(bool) {}
bool BView::ToolTipTextAt(BPoint, BString*) { return false; }
void BView::MessageReceived(BMessage* message) { BHandler::MessageReceived(message); }

// By default the preferred size is the present one, so ResizeToPreferred changes nothing until a
// subclass overrides this. Either pointer may be null.
void BView::GetPreferredSize(float* width, float* height) {
  if (width)
    *width = fFrame.Width();
  if (height)
    *height = fFrame.Height();
}

void BView::ResizeToPreferred() {
  float width = fFrame.Width(), height = fFrame.Height();
  GetPreferredSize(&width, &height);
  ResizeTo(width, height);
}

// The focus is kept by the window, not the view, so this has no effect on a view without a window.
void BView::MakeFocus(bool focus) {
  if (fWindow)
    fWindow->SetFocus(this, focus);
}

bool BView::IsFocus() const { return fWindow && fWindow->CurrentFocus() == this; }

void BView::ScrollStateLags() {
  if (fWindow)
    fWindow->ViewLags(this);
}

void BView::UpdateScrollState() {}

// --- the tree ---------------------------------------------------------------

void BView::AddChild(BView* child, BView* before) {
  // A view must leave its old parent before it can join another; a refused child is left as it
  // was, with no error reported.
  if (!child || child == this || child->fParent || child->fIsTopView)
    return;
  // A null `before`, or one that is not a child of this view, is not found, and the new child goes
  // to the end.
  auto at = std::find(fChildren.begin(), fChildren.end(), before);
  fChildren.insert(at, child);
  child->fParent = this;
  child->SetNextHandler(this);
  if (fWindow) {
    // Three passes in this order: the whole subtree knows its window before any hook runs,
    // AttachedToWindow goes from parent to children, and AllAttached from children to parent, so a
    // parent's AllAttached finds its children ready.
    child->AttachTree(fWindow);
    child->CallAttached();
    child->CallAllAttached();
    child->InvalidateInParent();
  }
}

// Unlinks the child without deleting it, so the caller then owns it.
bool BView::RemoveChild(BView* child) {
  if (!child || child->fParent != this)
    return false;
  if (fWindow) {
    // Must come before the child is unlinked, as InvalidateInParent needs both its window and its
    // parent.
    child->InvalidateInParent();
    child->DetachTree();
  }
  fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
  child->fParent = nullptr;
  child->SetNextHandler(nullptr);
  return true;
}

bool BView::RemoveSelf() { return fParent && fParent->RemoveChild(this); }

BView* BView::ChildAt(int32 index) const {
  return index >= 0 && index < CountChildren() ? fChildren[static_cast<size_t>(index)] : nullptr;
}

BView* BView::NextSibling() const {
  if (!fParent)
    return nullptr;
  auto& s = fParent->fChildren;
  auto it = std::find(s.begin(), s.end(), this);
  return it != s.end() && it + 1 != s.end() ? *(it + 1) : nullptr;
}

BView* BView::PreviousSibling() const {
  if (!fParent)
    return nullptr;
  auto& s = fParent->fChildren;
  auto it = std::find(s.begin(), s.end(), this);
  return it != s.end() && it != s.begin() ? *(it - 1) : nullptr;
}

// The window's top view is not shown to callers: a view directly below it has a null Parent(),
// though fParent is set.
BView* BView::Parent() const { return fParent && !fParent->fIsTopView ? fParent : nullptr; }

// Searches depth first, this view before its children. The top view never matches by its own name,
// but its children are searched.
BView* BView::FindView(const char* name) const {
  if (!name)
    return nullptr;
  if (std::strcmp(Name(), name) == 0 && !fIsTopView)
    return const_cast<BView*>(this);
  for (BView* child : fChildren)
    if (BView* found = child->FindView(name))
      return found;
  return nullptr;
}

void BView::AttachTree(BWindow* window) {
  fWindow = window;
  window->AddHandler(this);
  for (BView* child : fChildren)
    child->AttachTree(window);
}

void BView::CallAttached() {
  AttachedToWindow();
  for (BView* child : fChildren)
    child->CallAttached();
}

void BView::CallAllAttached() {
  for (BView* child : fChildren)
    child->CallAllAttached();
  AllAttached();
}

// DetachedFromWindow runs from parent to children and AllDetached after the children are done.
// Both hooks can still use this view's window, which is cleared last; in AllDetached the children
// have already lost theirs. A second call returns at once.
void BView::DetachTree() {
  if (!fWindow)
    return;
  DetachedFromWindow();
  for (BView* child : fChildren)
    child->DetachTree();
  AllDetached();
  fWindow->ViewDetached(this);
  fWindow->RemoveHandler(this);
  fWindow = nullptr;
}

// --- geometry ---------------------------------------------------------------

BRect BView::Bounds() const {
  // Scrolling shifts the bounds and not the frame: with an origin of (0, 50), a frame 99 wide and
  // 49 high has bounds (0, 50, 99, 99).
  return BRect(fOrigin.x, fOrigin.y, fOrigin.x + fFrame.Width(), fOrigin.y + fFrame.Height());
}

void BView::MoveTo(BPoint where) {
  if (where == fFrame.LeftTop())
    return;
  // Invalidated before and after the change, so that both the area left and the area entered are
  // repainted. The children's frames are relative to this view and need no change.
  InvalidateInParent();
  fFrame.OffsetTo(where);
  InvalidateInParent();
  if (fWindow)
    fWindow->GeometryChanged();
  if (fWindow && (fFlags & B_FRAME_EVENTS))
    FrameMoved(where);
}

void BView::ResizeTo(float width, float height) {
  float dw = width - fFrame.Width(), dh = height - fFrame.Height();
  if (dw == 0 && dh == 0)
    return;
  InvalidateInParent();
  fFrame.right = fFrame.left + width;
  fFrame.bottom = fFrame.top + height;
  // Children are laid out before FrameResized is called, so the hook sees their new frames. Each
  // child that changes size passes its own change on to its children in the same way.
  for (BView* child : fChildren)
    child->ApplyParentResize(dw, dh);
  InvalidateInParent();
  if (fWindow)
    fWindow->GeometryChanged();
  if (fWindow && (fFlags & B_FRAME_EVENTS))
    FrameResized(width, height);
}

// Moves and sizes the view after its parent grew by (dw, dh), as its
// resizing mode says.
void BView::ApplyParentResize(float dw, float dh) {
  uint32 mode = fResizingMode;
  bool left, right, hCenter, top, bottom, vCenter;
  if (mode == B_FOLLOW_ALL_SIDES) {
    left = right = top = bottom = true;
    hCenter = vCenter = false;
  } else {
    // A mode counts only when all of its bits are set, so a constant that shares some bits with
    // another is not taken for it.
    left = (mode & B_FOLLOW_LEFT) == B_FOLLOW_LEFT;
    right = (mode & B_FOLLOW_RIGHT) == B_FOLLOW_RIGHT;
    hCenter = (mode & B_FOLLOW_H_CENTER) == B_FOLLOW_H_CENTER;
    top = (mode & B_FOLLOW_TOP) == B_FOLLOW_TOP;
    bottom = (mode & B_FOLLOW_BOTTOM) == B_FOLLOW_BOTTOM;
    vCenter = (mode & B_FOLLOW_V_CENTER) == B_FOLLOW_V_CENTER;
  }
  BRect f = fFrame;
  // If the parent grows by 20, a view that follows left and right grows by 20, one that follows
  // right alone moves by 20, a centred one moves by 10, and others stay.
  if (right && left)
    f.right += dw;
  else if (right)
    f.OffsetBy(dw, 0);
  else if (hCenter)
    f.OffsetBy(dw / 2, 0);
  if (bottom && top)
    f.bottom += dh;
  else if (bottom)
    f.OffsetBy(0, dh);
  else if (vCenter)
    f.OffsetBy(0, dh / 2);
  if (f.LeftTop() != fFrame.LeftTop())
    MoveTo(f.LeftTop());
  if (f.Width() != fFrame.Width() || f.Height() != fFrame.Height())
    ResizeTo(f.Width(), f.Height());
}

// Does not limit `where` to any range. The early return also ends a call back with the same point,
// should a scroll bar make one when told of the new position.
void BView::ScrollTo(BPoint where) {
  if (where == fOrigin)
    return;
  fOrigin = where;
  if (fWindow)
    fWindow->GeometryChanged();
  Invalidate();
  if (fScrollBars[B_HORIZONTAL])
    fScrollBars[B_HORIZONTAL]->TargetScrolled(where.x);
  if (fScrollBars[B_VERTICAL])
    fScrollBars[B_VERTICAL]->TargetScrolled(where.y);
}

BScrollBar* BView::ScrollBar(orientation posture) const {
  return posture == B_HORIZONTAL || posture == B_VERTICAL ? fScrollBars[posture] : nullptr;
}

BPoint BView::ConvertToParent(BPoint p) const {
  // The origin is taken off before the frame is added: with a frame left of 10 and an origin of
  // 30, x = 35 becomes 15 in the parent.
  return BPoint(p.x - fOrigin.x + fFrame.left, p.y - fOrigin.y + fFrame.top);
}

BRect BView::ConvertToParent(BRect r) const {
  return r.OffsetByCopy(fFrame.left - fOrigin.x, fFrame.top - fOrigin.y);
}

BPoint BView::ConvertFromParent(BPoint p) const {
  return BPoint(p.x - fFrame.left + fOrigin.x, p.y - fFrame.top + fOrigin.y);
}

BRect BView::ConvertFromParent(BRect r) const {
  return r.OffsetByCopy(fOrigin.x - fFrame.left, fOrigin.y - fFrame.top);
}

// Adds up the shifts of this view and all its ancestors, the top view included. The result is
// computed anew on each call, so it stays right after any move or scroll.
BPoint BView::WindowOffset() const {
  BPoint offset(0, 0);
  for (const BView* v = this; v; v = v->fParent) {
    offset.x += v->fFrame.left - v->fOrigin.x;
    offset.y += v->fFrame.top - v->fOrigin.y;
  }
  return offset;
}

BPoint BView::ConvertToWindow(BPoint p) const { return p + WindowOffset(); }
BRect BView::ConvertToWindow(BRect r) const { return r.OffsetByCopy(WindowOffset()); }
BPoint BView::ConvertFromWindow(BPoint p) const { return p - WindowOffset(); }

BPoint BView::ConvertToScreen(BPoint p) const {
  BPoint w = ConvertToWindow(p);
  // Without a window the result stays in the coordinates of the topmost ancestor's parent.
  return fWindow ? fWindow->ConvertToScreen(w) : w;
}

BRect BView::ConvertToScreen(BRect r) const {
  // Only the corner is converted; the rectangle keeps its size, as nothing in the tree scales.
  BPoint lt = ConvertToScreen(r.LeftTop());
  return r.OffsetToCopy(lt.x, lt.y);
}

BPoint BView::ConvertFromScreen(BPoint p) const {
  BPoint w = fWindow ? fWindow->ConvertFromScreen(p) : p;
  return ConvertFromWindow(w);
}

BRect BView::ConvertFromScreen(BRect r) const {
  BPoint lt = ConvertFromScreen(r.LeftTop());
  return r.OffsetToCopy(lt.x, lt.y);
}

// The part of the frame left after clipping to the window and every ancestor, in window
// coordinates. Overlapping siblings are not considered. Callers test the result with IsValid(),
// since a hidden or fully clipped view gives BRect().
BRect BView::VisibleWindowRect() const {
  if (!fWindow)
    return BRect();
  BRect visible = fWindow->Bounds();
  for (const BView* v = this; v; v = v->fParent) {
    if (v->fHidden)
      return BRect();
    BRect inWindow = v->fFrame;
    // Each frame is in its parent's coordinates, so it is shifted by the parent's offset, not by
    // the view's own, which would count the frame and origin twice.
    if (v->fParent)
      inWindow.OffsetBy(v->fParent->WindowOffset());
    visible = visible & inWindow;
  }
  return visible.IsValid() ? visible : BRect();
}

void BView::Show() {
  if (!fHidden)
    return;
  fHidden = false;
  if (fWindow)
    fWindow->GeometryChanged();
  InvalidateInParent();
}

void BView::Hide() {
  if (fHidden)
    return;
  InvalidateInParent();
  fHidden = true;
  if (fWindow)
    fWindow->ViewHidden(this);
}

bool BView::IsHidden() const {
  for (const BView* v = this; v; v = v->fParent)
    if (v->fHidden)
      return true;
  return fWindow ? fWindow->IsHidden() : false;
}

// Looks at the views below `lookingFrom` only, whose own flag is not tested. With null it checks
// the whole chain but, unlike IsHidden(), not the window.
bool BView::IsHidden(const BView* lookingFrom) const {
  for (const BView* v = this; v && v != lookingFrom; v = v->fParent)
    if (v->fHidden)
      return true;
  return false;
}

// --- drawing state ----------------------------------------------------------

void BView::SetViewColor(rgb_color color) {
  // Both must match: the same colour value under a named colour is still a change, as the view
  // would stop following that name.
  if (color == fViewColor && fViewWhich == B_NO_COLOR)
    return;
  fViewColor = color;
  fViewWhich = B_NO_COLOR;
  Invalidate();
}

void BView::SetViewColor(color_which which) {
  if (which == fViewWhich)
    return;
  fViewWhich = which;
  Invalidate();
}

void BView::AdoptParentViewColor() {
  const BView* parent = Parent();
  if (!parent || parent->ViewColor() == B_TRANSPARENT_COLOR)
    return;
  // Copies the name and not its present value, so that the view keeps following the named colour.
  // It is a single copy: later changes to the parent's view colour do not reach this view.
  if (parent->fViewWhich != B_NO_COLOR)
    SetViewColor(parent->fViewWhich);
  else
    SetViewColor(parent->fViewColor);
}

// Changes only the attributes in `mask`; below B_FONT_ALL these are family and style, face and
// size, and other bits are ignored. Nothing is repainted, so a subclass that lays out text must do
// that itself, as BTextView does.
void BView::SetFont(const BFont* font, uint32 mask) {
  if (!font)
    return;
  if (mask == B_FONT_ALL) {
    fFont = *font;
    return;
  }
  if (mask & B_FONT_FAMILY_AND_STYLE) {
    font_family family;
    font_style style;
    font->GetFamilyAndStyle(&family, &style);
    fFont.SetFamilyAndStyle(family, style);
  }
  if (mask & B_FONT_FACE)
    fFont.SetFace(font->Face());
  if (mask & B_FONT_SIZE)
    fFont.SetSize(font->Size());
}

void BView::GetFont(BFont* font) const {
  if (font)
    *font = fFont;
}

void BView::SetFontSize(float size) { fFont.SetSize(size); }

// --- drawing ----------------------------------------------------------------

Painter* BView::PreparePainter() {
  if (!fWindow)
    return nullptr;
  Painter* p = fWindow->PainterFor(this);
  if (!p)
    return nullptr;
  p->SetHighColor(HighColor());
  p->SetLowColor(LowColor());
  p->SetDrawingMode(fDrawingMode);
  return p;
}

void BView::FillRect(BRect rect, const pattern& pat) {
  if (Painter* p = PreparePainter())
    p->FillRect(rect, pat);
}

void BView::StrokeRect(BRect rect, const pattern& pat) {
  if (Painter* p = PreparePainter())
    p->StrokeRect(rect, pat);
}

void BView::StrokeLine(BPoint from, BPoint to, const pattern& pat) {
  if (Painter* p = PreparePainter())
    p->StrokeLine(from, to, pat);
  // The pen moves even when nothing could be painted, so a chain of StrokeLine(to) calls keeps its
  // path.
  fPen = to;
}

void BView::StrokeLine(BPoint to, const pattern& pat) { StrokeLine(fPen, to, pat); }

void BView::DrawString(const char* text) {
  DrawString(text, text ? static_cast<int32>(std::strlen(text)) : 0, fPen);
}

void BView::DrawString(const char* text, int32 length) { DrawString(text, length, fPen); }

void BView::DrawString(const char* text, BPoint where) {
  DrawString(text, text ? static_cast<int32>(std::strlen(text)) : 0, where);
}

void BView::DrawString(const char* text, int32 length, BPoint where) {
  if (!text || length <= 0) {
    // An empty string draws nothing but still moves the pen to `where`.
    fPen = where;
    return;
  }
  size_t n = strnlen(text, static_cast<size_t>(length));
  FontFace* face = fFont.RenderFace();
  float advance = 0;
  Painter* p = face ? PreparePainter() : nullptr;
  if (p)
    advance = p->DrawString(text, n, where, face, fFont.Size());
  else
    advance = fFont.StringWidth(text, static_cast<int32>(n));
  fPen = BPoint(where.x + advance, where.y);
}

void BView::DrawString(const char* text, BPoint where, float width, uint32 mode) {
  BString shown(text);
  fFont.TruncateString(&shown, mode, width);
  Painter* p = PreparePainter();
  // Cuts whatever still passes the width after truncation; the other three sides are left open.
  // With x = 10 and a width of 50 the last column is 59, which makes 50 columns. The inner
  // DrawString fetches the painter again and relies on this clip still being in force.
  if (p)
    p->PushClip(BRect(-1.0e6f, -1.0e6f, std::floor(where.x + width) - 1, 1.0e6f));
  DrawString(shown.String(), where);
  if (p)
    p->PopClip();
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where) {
  if (!bitmap || bitmap->InitCheck() != B_OK)
    return;
  BRect bounds = bitmap->Bounds();
  // The target has the same inclusive size as the bitmap, so it is drawn without scaling.
  DrawBitmap(bitmap, BRect(where.x, where.y, where.x + static_cast<float>(bounds.IntegerWidth()),
                           where.y + static_cast<float>(bounds.IntegerHeight())));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect viewRect) {
  if (!bitmap || bitmap->InitCheck() != B_OK)
    return;
  Painter* p = PreparePainter();
  if (!p)
    return;
  PixelSource source;
  // The source points at the bitmap's own pixels, so the bitmap must stay alive during the call.
  // Sizes are counts, one more than the inclusive extent: bounds from 0 to 15 give 16.
  source.bits = bitmap->Bits();
  source.width = bitmap->Bounds().IntegerWidth() + 1;
  source.height = bitmap->Bounds().IntegerHeight() + 1;
  source.bytesPerRow = bitmap->BytesPerRow();
  source.space = bitmap->ColorSpace();
  p->DrawBitmap(source, viewRect);
}

void BView::Flush() const {
  if (fWindow)
    fWindow->FlushDrawing();
}

void BView::Invalidate() { Invalidate(Bounds()); }

void BView::Invalidate(BRect rect) {
  if (!fWindow || !rect.IsValid())
    return;
  BRect visible = VisibleWindowRect();
  if (!visible.IsValid())
    return;
  // Clipped to what can be seen, so a rectangle scrolled out of view costs no repaint.
  BRect inWindow = ConvertToWindow(rect) & visible;
  if (inWindow.IsValid())
    fWindow->InvalidateWindowRect(inWindow);
}

// Marks the area the view covers in its parent (its whole frame, so that the
// parent repaints what the view leaves behind when it moves or goes away).
void BView::InvalidateInParent() {
  // Asks whether the parent is visible, not this view, so it works just as well from Hide and
  // Show, whichever way the view's own flag stands. The top view has no parent and marks nothing.
  if (!fWindow || !fParent)
    return;
  BRect visible = fParent->VisibleWindowRect();
  if (!visible.IsValid())
    return;
  BRect inWindow = fFrame.OffsetByCopy(fParent->WindowOffset()) & visible;
  if (inWindow.IsValid())
    fWindow->InvalidateWindowRect(inWindow);
}

// --- input ------------------------------------------------------------------

void BView::GetMouse(BPoint* location, uint32* buttons, bool checkQueue) {
  BPoint where;
  uint32 held = 0;
  if (fWindow)
    fWindow->MouseState(&where, &held, checkQueue);
  if (location)
    *location = ConvertFromWindow(where);
  if (buttons)
    *buttons = held;
}

status_t BView::SetMouseEventMask(uint32 mask, uint32) {
  if (!fWindow)
    return B_ERROR;
  // A mask without B_POINTER_EVENTS passes null and so gives up the capture; the view is still
  // named as the one asking. The second parameter is ignored.
  fWindow->SetMouseCapture(mask & B_POINTER_EVENTS ? this : nullptr, this);
  return B_OK;
}

// --- accessibility ------------------------------------------------------------

bool BView::GetAccessInfo(int32 part, access_info* info) const {
  // The top view stands for the window, which describes itself.
  if (part == 0 && fIsTopView && fWindow) {
    fWindow->GetAccessInfo(info);
    return true;
  }
  int32 label = AccessLabelPart();
  // Part 0 is the view itself; the only other part known here is its label, and only if
  // AccessLabelPart gives a number other than 0.
  if (part != 0 && (label == 0 || part != label))
    return false;
  const bool visible = !IsHidden(nullptr);
  info->states = B_ACCESS_ENABLED;
  if (visible)
    info->states |= B_ACCESS_VISIBLE;
  // Visible means that no view in the chain is hidden; showing also needs a window that is not
  // hidden.
  if (visible && fWindow && !fWindow->IsHidden())
    info->states |= B_ACCESS_SHOWING;
  if (part != 0) {
    info->role = B_ACCESS_LABEL;
    info->labelFor = {const_cast<BView*>(this), 0};
    return true;
  }
  info->role = B_ACCESS_FILLER;
  info->frame = Bounds();
  if (fFlags & B_NAVIGABLE)
    info->states |= B_ACCESS_FOCUSABLE;
  // IsFocus is true only with a window, so fWindow can be used here without a test.
  if (IsFocus() && fWindow->IsActive())
    info->states |= B_ACCESS_FOCUSED;
  if (label != 0)
    info->labelledBy = {const_cast<BView*>(this), label};
  return true;
}

int32 BView::AccessLabelPart() const { return 0; }

// A child with a label counts as two nodes, the label and then the child. AccessChildAt must keep
// the same count and order, as AccessParent searches by both.
int32 BView::CountAccessChildren(int32 part) const {
  if (part != 0)
    return 0;
  int32 count = 0;
  for (BView* child : fChildren)
    count += child->AccessLabelPart() != 0 ? 2 : 1;
  return count;
}

access_node BView::AccessChildAt(int32 part, int32 index) const {
  if (part != 0 || index < 0 || index >= CountAccessChildren(part))
    return {};
  // With three children of which the second has a label, the indexes are 0 for the first, 1 for
  // the label, 2 for the second and 3 for the third.
  for (BView* child : fChildren) {
    if (int32 label = child->AccessLabelPart()) {
      if (index-- == 0)
        return {child, label};
    }
    if (index-- == 0)
      return {child, 0};
  }
  return {};
}

// A view and its label both have the view's parent as their parent. `index` must not be null; it
// stays at -1 when there is no parent, the part is unknown or the node is not found among the
// children.
access_node BView::AccessParent(int32 part, int32* index) const {
  *index = -1;
  if (!fParent || (part != 0 && part != AccessLabelPart()))
    return {};
  const access_node self{const_cast<BView*>(this), part};
  for (int32 i = 0, n = fParent->CountAccessChildren(0); i < n; i++) {
    if (fParent->AccessChildAt(0, i) == self) {
      *index = i;
      break;
    }
  }
  return {fParent, 0};
}

// The base view has nothing to act on, so these all refuse; a subclass overrides those it
// supports.
bool BView::AccessDoAction(int32, int32) { return false; }
bool BView::AccessSetText(int32, const char*) { return false; }
bool BView::AccessSelectText(int32, int32, int32) { return false; }
bool BView::AccessSelectChild(int32, int32, bool) { return false; }

int32 BView::AccessId() const {
  // Numbers are given on the first request, starting at 1, from one counter for all views; 0 marks
  // a view that has none yet. Once given, a view's number stays the same.
  static std::atomic<int32> sLastId{0};
  if (fAccessId == 0)
    fAccessId = ++sLastId;
  return fAccessId;
}

void BView::NotifyAccess(access_event_kind kind, int32 part, int32 offset, int32 length,
                         std::string text) {
  // With no listener or no window the event is dropped here, before anything is built, so callers
  // may report every change without checking first.
  if (!fWindow || !kit::AccessListener())
    return;
  access_event event;
  event.kind = kind;
  event.node = {this, part};
  event.offset = offset;
  event.length = length;
  event.text = std::move(text);
  fWindow->QueueAccessEvent(std::move(event));
}
