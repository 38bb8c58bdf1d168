/*
 * Shows progress as a line of text above a bar, and hands mouse events on to whatever view lies
 * beneath. Update goes through SetTo, which stores texts and value and lets Changed redraw the
 * bar, at once if the window allows it and the last such draw is not too recent. The height
 * follows from the font and the bar height, so both setters refit the view. A press picks the view
 * that gets the moves and the release after it.
 */
#include "StatusBar.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "ControlLook.h"
#include "Window.h"

namespace {

constexpr float kTextGap = 3;              // between the text line and the bar
constexpr int64 kPresentInterval = 15000;  // microseconds between immediate draws

int64 NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

BStatusBar::BStatusBar(BRect frame, const char* name, const char* label, const char* trailingLabel)
    : BView(frame, name, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW),
      fLabel(label ? label : ""),
      fTrailingLabel(trailingLabel ? trailingLabel : "") {
  SetViewColor(B_TRANSPARENT_COLOR);
  FitHeight();
}

// Takes a point in the parent's coordinates. Later children are drawn on top, so the search runs
// backwards: with children A, B, this bar and C, it skips C and tries B before A. Null when only
// the parent is under the point.
BView* BStatusBar::ViewBelow(BPoint where) const {
  BView* parent = Parent();
  if (!parent)
    return nullptr;
  BView* found = nullptr;
  for (int32 i = parent->CountChildren() - 1; i >= 0 && !found; i--) {
    BView* sibling = parent->ChildAt(i);
    if (sibling == this) {
      found = nullptr;
      // Only views drawn before this one lie under it.
      for (int32 j = i - 1; j >= 0 && !found; j--) {
        BView* v = parent->ChildAt(j);
        if (!v->IsHidden() && v->Frame().Contains(where))
          found = v;
      }
      break;
    }
  }
  // Down to the deepest child under the point.
  while (found) {
    // Each level has its own coordinates, so the point is converted again on the way down.
    BPoint local = found->ConvertFromParent(where);
    BView* deeper = nullptr;
    for (int32 i = found->CountChildren() - 1; i >= 0 && !deeper; i--) {
      BView* child = found->ChildAt(i);
      if (!child->IsHidden() && child->Frame().Contains(local))
        deeper = child;
    }
    if (!deeper)
      break;
    where = local;
    found = deeper;
  }
  return found;
}

BView* BStatusBar::MouseTarget() const {
  BView* parent = Parent();
  if (!fMouseTarget || !parent)
    return nullptr;
  // Still in the parent's tree: searched without touching the pointer, which
  // may be stale if the view was deleted meanwhile.
  std::vector<BView*> stack{parent};
  while (!stack.empty()) {
    BView* v = stack.back();
    stack.pop_back();
    // Called anew for each event, since a handler may have removed or deleted the view since the
    // last one.
    if (v == fMouseTarget && v != parent)
      return v;
    for (int32 i = 0; i < v->CountChildren(); i++)
      stack.push_back(v->ChildAt(i));
  }
  return nullptr;
}

void BStatusBar::MouseDown(BPoint where) {
  BPoint inParent = ConvertToParent(where);
  fMouseTarget = ViewBelow(inParent);
  // The target may sit at any depth in the parent's tree, so the point goes through window
  // coordinates.
  if (BView* target = MouseTarget())
    target->MouseDown(target->ConvertFromWindow(ConvertToWindow(where)));
}

void BStatusBar::MouseMoved(BPoint where, uint32, const BMessage* dragMessage) {
  if (BView* target = MouseTarget()) {
    BPoint local = target->ConvertFromWindow(ConvertToWindow(where));
    // The transit passed in concerns this bar, so it is worked out again for the target, as inside
    // or outside only. Without a press there is no target and the move is dropped.
    target->MouseMoved(local, target->Bounds().Contains(local) ? B_INSIDE_VIEW : B_OUTSIDE_VIEW,
                       dragMessage);
  }
}

void BStatusBar::MouseUp(BPoint where) {
  if (BView* target = MouseTarget())
    target->MouseUp(target->ConvertFromWindow(ConvertToWindow(where)));
  fMouseTarget = nullptr;
}

BRect BStatusBar::BarFrame() const {
  BFont font;
  GetFont(&font);
  float top = ControlLook::LineHeight(font) + kTextGap;
  BRect bounds = Bounds();
  // With a line height of 15 and a bar height of 16, the bar takes rows 18 to 33, and FitHeight
  // gives the view a Height() of 33.
  return BRect(bounds.left, bounds.top + top, bounds.right, bounds.top + top + fBarHeight - 1);
}

void BStatusBar::FitHeight() {
  BFont font;
  GetFont(&font);
  ResizeTo(std::max(Frame().Width(), 0.0f),
           ControlLook::LineHeight(font) + kTextGap + fBarHeight - 1);
}

void BStatusBar::SetFont(const BFont* font, uint32 mask) {
  BView::SetFont(font, mask);
  FitHeight();
  Invalidate();
}

void BStatusBar::Draw(BRect) {
  BRect bounds = Bounds();
  BFont font;
  GetFont(&font);
  BRect line(bounds.left, bounds.top, bounds.right, bounds.top + ControlLook::LineHeight(font) - 1);
  float baseline = ControlLook::CenteredBaseline(font, line);
  std::string left = fLabel;
  if (!fText.empty())
    left += (left.empty() ? "" : " ") + fText;
  std::string right = fTrailingText;
  if (!fTrailingLabel.empty())
    right += (right.empty() ? "" : " ") + fTrailingLabel;
  // The right text is measured first and the left one gets what remains, less a gap of 4 pixels.
  // In a view 200 pixels wide, a right text of 50 leaves 146.
  float rightWidth = std::min(std::ceil(StringWidth(right.c_str())), bounds.Width() + 1);
  float rightLeft = bounds.right + 1 - rightWidth;
  if (!right.empty())
    ControlLook::DrawLabel(this, right.c_str(), BPoint(rightLeft, baseline), true, rightWidth);
  if (!left.empty())
    ControlLook::DrawLabel(this, left.c_str(), BPoint(bounds.left, baseline), true,
                           (right.empty() ? bounds.right + 1 : rightLeft - 4) - bounds.left);

  BRect bar = BarFrame();
  ControlLook::DrawTextBox(this, bar, true, ui_color(B_DOCUMENT_BACKGROUND_COLOR));
  BRect inside = bar.InsetByCopy(2, 2);
  if (!inside.IsValid() || fMax <= 0 || fValue <= 0)
    return;
  float width = inside.Width() + 1;
  // Of 100 pixels, 50 out of 200 fills 25, while 1 out of 300 rounds to 0 and draws nothing.
  float filled = std::round(width * std::min(fValue / fMax, 1.0f));
  if (filled < 1)
    return;
  HighColorKeeper keep(this);
  SetHighColor(BarColor());
  FillRect(BRect(inside.left, inside.top, inside.left + filled - 1, inside.bottom));
}

void BStatusBar::Changed(bool atEnd) {
  NotifyAccess(B_ACCESS_VALUE_CHANGED);
  Invalidate(BarFrame());
  BWindow* window = Window();
  if (!window || window->IsHidden() || !window->IsLocked())
    return;
  int64 now = NowMicroseconds();
  // A fast series of updates draws at most once per interval. A skipped one stays invalidated, so
  // a later draw shows the newest value. The two ends are exempt, so an empty or full bar is not
  // held back.
  if (!atEnd && now - fLastPresent < kPresentInterval)
    return;
  fLastPresent = now;
  window->UpdateIfNeeded();
}

void BStatusBar::Update(float delta, const char* text, const char* trailingText) {
  // Counts from the clamped value: at 95 of 100, adding 10 and then taking 10 away ends at 90.
  SetTo(fValue + delta, text, trailingText);
}

void BStatusBar::SetTo(float value, const char* text, const char* trailingText) {
  bool textChanged = false;
  // A null text keeps the present one; an empty string clears it.
  if (text && fText != text) {
    fText = text;
    textChanged = true;
  }
  if (trailingText && fTrailingText != trailingText) {
    fTrailingText = trailingText;
    textChanged = true;
  }
  // The upper limit is raised to 0 at least, because std::clamp needs its limits in order. A value
  // that is not a number keeps the old one, yet the texts still apply.
  float clamped = std::clamp(value, 0.0f, std::max(fMax, 0.0f));
  if (std::isnan(value))
    clamped = fValue;
  if (clamped == fValue && !textChanged)
    return;
  fValue = clamped;
  if (textChanged) {
    // Changed redraws only the bar, so new text needs the whole view invalidated.
    Invalidate();
    NotifyAccess(B_ACCESS_NAME_CHANGED);
  }
  Changed(fValue <= 0 || fValue >= fMax);
}

void BStatusBar::Reset(const char* label, const char* trailingLabel) {
  // Unlike in SetTo, null clears the label here. The maximum and the bar's colour stay.
  fLabel = label ? label : "";
  fTrailingLabel = trailingLabel ? trailingLabel : "";
  fText.clear();
  fTrailingText.clear();
  fValue = 0;
  Invalidate();
  NotifyAccess(B_ACCESS_NAME_CHANGED);
  NotifyAccess(B_ACCESS_VALUE_CHANGED);
}

void BStatusBar::SetMaxValue(float max) {
  if (std::isnan(max))
    return;
  fMax = max;
  // Lowering the maximum from 100 to 50 cuts a value of 80 to 50, and raising it again does not
  // bring the 80 back.
  fValue = std::clamp(fValue, 0.0f, std::max(fMax, 0.0f));
  Invalidate(BarFrame());
}

void BStatusBar::SetBarHeight(float height) {
  // Written as a negation so that a height that is not a number is refused too.
  if (!(height >= 1))
    return;
  // Invalidated before and after the resize, to cover both the old and the new area.
  Invalidate();
  fBarHeight = std::round(height);
  FitHeight();
  Invalidate();
}

void BStatusBar::SetBarColor(rgb_color color) {
  fBarColor = color;
  fBarColorSet = true;
  Invalidate(BarFrame());
}

// --- accessibility --------------------------------------------------------------

bool BStatusBar::GetAccessInfo(int32 part, access_info* info) const {
  if (!BView::GetAccessInfo(part, info))
    return false;
  info->role = B_ACCESS_PROGRESS_BAR;
  // The same order as on screen, from left to right, with empty parts left out so no double spaces
  // arise.
  for (const std::string* text : {&fLabel, &fText, &fTrailingText, &fTrailingLabel}) {
    if (text->empty())
      continue;
    if (!info->name.empty())
      info->name += ' ';
    info->name += *text;
  }
  info->hasValue = true;
  info->value = fValue;
  info->maximum = std::max(fMax, 0.0f);
  return true;
}
