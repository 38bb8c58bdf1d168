/*
 * Keeps a scroll bar and its target view in step. A change made here runs through SetValue, which
 * rounds and clamps, to ValueChanged, which scrolls the target; a scroll begun by the target
 * arrives in TargetScrolled and only moves the thumb. Methods that read or step the value call
 * CatchUp first, because the target's state may lag. Drawing and hit testing share the same frame
 * methods, so what is drawn is what can be clicked. A press on the thumb is followed by MouseMoved
 * and MouseUp, while a press elsewhere is repeated in a loop inside MouseDown.
 */
#include "ScrollBar.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "ControlLook.h"
#include "Message.h"
#include "Window.h"

namespace {

// The shortest thumb, in pixels, however much content there is.
constexpr float kMinThumb = 12;
// Small steps per notch of the mouse wheel.
constexpr float kWheelSteps = 3;

// Holding an arrow or the trough repeats its step after a pause.
constexpr auto kRepeatDelay = std::chrono::milliseconds(350);
constexpr auto kRepeatInterval = std::chrono::milliseconds(50);
// Shorter than the repeat interval, so a release is noticed between two steps instead of after the
// next one.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

}  // namespace

BScrollBar::BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
                       orientation direction)
    : BView(frame, name,
            direction == B_VERTICAL ? B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT
                                    : B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
            B_WILL_DRAW),
      fOrientation(direction == B_HORIZONTAL ? B_HORIZONTAL : B_VERTICAL) {
  SetViewColor(B_PANEL_BACKGROUND_COLOR);
  // The fields are set directly and the target comes last, so creating a bar does not scroll its
  // target.
  fMin = min;
  fMax = std::max(min, max);
  fValue = fMin;
  SetTarget(target);
}

BScrollBar::~BScrollBar() { Detach(); }

void BScrollBar::SetTarget(BView* target) {
  if (target == fTarget)
    return;
  // The old target's slot must be cleared before fTarget is overwritten, or that view would keep a
  // pointer to a bar that no longer serves it.
  Detach();
  if (target)
    Attach(target);
}

void BScrollBar::Attach(BView* target) {
  // The bar being replaced forgets the target but is not deleted; it lives on without one.
  if (BScrollBar* old = target->fScrollBars[fOrientation])
    old->fTarget = nullptr;
  target->fScrollBars[fOrientation] = this;
  fTarget = target;
}

void BScrollBar::Detach() {
  // The slot is cleared only while it still names this bar, so a bar that has since taken the
  // place is not unhooked.
  if (fTarget && fTarget->fScrollBars[fOrientation] == this)
    fTarget->fScrollBars[fOrientation] = nullptr;
  fTarget = nullptr;
}

void BScrollBar::SetRange(float min, float max) {
  max = std::max(min, max);
  if (min == fMin && max == fMax)
    return;
  // The new limits are stored before SetValue, which clamps against them. With value 80, going
  // from 0..100 to 0..50 calls SetValue(80), which stores 50 and scrolls the target there.
  fMin = min;
  fMax = max;
  Invalidate();
  if (fValue < fMin || fValue > fMax)
    SetValue(fValue);
}

void BScrollBar::CatchUp() const {
  if (fTarget)
    fTarget->UpdateScrollState();
}

void BScrollBar::GetRange(float* min, float* max) const {
  CatchUp();
  if (min)
    *min = fMin;
  if (max)
    *max = fMax;
}

float BScrollBar::Value() const {
  CatchUp();
  return fValue;
}

float BScrollBar::Proportion() const {
  CatchUp();
  return fProportion;
}

void BScrollBar::SetValue(float value) {
  CatchUp();
  // Rounding comes before clamping, so an end that is not a whole number can still be reached: in
  // 0..10.25, 10.4 becomes 10 and 12.7 becomes 10.25.
  value = std::clamp(std::round(value), fMin, fMax);
  if (value == fValue)
    return;
  fValue = value;
  Invalidate();
  ValueChanged(value);
}

void BScrollBar::ValueChanged(float newValue) {
  if (!fTarget)
    return;
  // While this is set, TargetScrolled ignores what the target reports, so the scroll started here
  // does not come back as a second change. The other axis keeps its present origin.
  fScrolling = true;
  BRect bounds = fTarget->Bounds();
  if (fOrientation == B_VERTICAL)
    fTarget->ScrollTo(bounds.left, newValue);
  else
    fTarget->ScrollTo(newValue, bounds.top);
  fScrolling = false;
}

void BScrollBar::TargetScrolled(float origin) {
  if (fScrolling || origin == fValue)
    return;
  // The origin is stored unclamped and ValueChanged is not called, as the target has already
  // moved. ThumbFrame clamps for itself, so an origin outside the range still gives a thumb within
  // the trough.
  fValue = origin;
  Invalidate();
}

void BScrollBar::SetProportion(float proportion) {
  proportion = std::clamp(proportion, 0.0f, 1.0f);
  if (proportion == fProportion)
    return;
  fProportion = proportion;
  Invalidate();
}

void BScrollBar::SetSteps(float smallStep, float largeStep) {
  // Steps of 0 and 0 become 1 and 1, so a step away from an end of a whole-number range always
  // moves the value.
  fSmallStep = std::max(1.0f, smallStep);
  fLargeStep = std::max(fSmallStep, largeStep);
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const {
  CatchUp();
  if (smallStep)
    *smallStep = fSmallStep;
  if (largeStep)
    *largeStep = fLargeStep;
}

// --- geometry ---------------------------------------------------------------

BRect BScrollBar::DecrementArrowFrame() const {
  BRect b = Bounds();
  // Width() and Height() are one less than the pixel count. With a Width() of 14 each square arrow
  // takes 15 rows, so both need a Height() of at least 29. A lower bar is split between them: at
  // Height() 20 the upper arrow gets rows 0 to 10 and the lower one 11 to 20.
  float side = b.Width();
  if (b.Height() < 2 * side + 1)
    return BRect(b.left, b.top, b.right, b.top + std::floor(b.Height() / 2));
  return BRect(b.left, b.top, b.right, b.top + side);
}

BRect BScrollBar::IncrementArrowFrame() const {
  BRect b = Bounds();
  BRect up = DecrementArrowFrame();
  float side = b.Width();
  if (b.Height() < 2 * side + 1)
    return BRect(b.left, up.bottom + 1, b.right, b.bottom);
  return BRect(b.left, b.bottom - side, b.right, b.bottom);
}

BRect BScrollBar::TroughFrame() const {
  BRect b = Bounds();
  // Where the arrows meet, the bottom lies above the top and the frame is invalid; Draw and
  // ThumbFrame test for that.
  return BRect(b.left, DecrementArrowFrame().bottom + 1, b.right, IncrementArrowFrame().top - 1);
}

BRect BScrollBar::ThumbFrame() const {
  CatchUp();
  BRect trough = TroughFrame();
  // An empty range has no thumb, and leaving here also avoids dividing by zero below.
  if (fMax <= fMin || !trough.IsValid())
    return BRect();
  float room = trough.Height() + 1;
  // For a trough of 100 rows, proportion 0.25, range 0..300 and value 100, the length is 25 and
  // the thumb starts (100 - 25) / 3 = 25 rows down. In a trough shorter than kMinThumb the thumb
  // fills it.
  float length = std::min(room, std::max(kMinThumb, std::round(room * fProportion)));
  float at = (std::clamp(fValue, fMin, fMax) - fMin) / (fMax - fMin);
  float top = trough.top + std::round((room - length) * at);
  return BRect(trough.left, top, trough.right, top + length - 1);
}

float BScrollBar::ValueForThumbTop(float thumbTop) const {
  BRect trough = TroughFrame();
  BRect thumb = ThumbFrame();
  // The inverse of ThumbFrame: with 100 rows and a thumb of 25, travel is 75, so a top 25 rows
  // down in a range of 0..300 gives 100. The result may lie outside the range; SetValue clamps it.
  float travel = (trough.Height() + 1) - (thumb.Height() + 1);
  if (travel <= 0)
    return fMin;
  return fMin + (thumbTop - trough.top) / travel * (fMax - fMin);
}

// --- drawing ----------------------------------------------------------------

// The bar draws a dark line along its left edge, against its target, and
// between its parts; the frame it sits in (a scroll view's border) gives the
// other edges.
void BScrollBar::DrawArrow(BRect frame, bool up, bool pressed) {
  bool enabled = fMax > fMin;
  // The face leaves out the left column and the row next to the trough, where the dark lines go.
  BRect face(frame.left + 1, up ? frame.top : frame.top + 1, frame.right,
             up ? frame.bottom - 1 : frame.bottom);
  SetHighColor(pressed ? B_CONTROL_PRESSED_COLOR : B_PANEL_BACKGROUND_COLOR);
  FillRect(face);
  SetHighColor(B_FRAME_COLOR);
  float edge = up ? frame.bottom : frame.top;
  StrokeLine(BPoint(frame.left, edge), BPoint(frame.right, edge));
  if (pressed)
    ControlLook::DrawSunkenBevel(this, face, enabled);
  else
    ControlLook::DrawRaisedBevel(this, face, enabled);
  // A triangle, four rows high, centred in the face.
  float cx = std::floor((face.left + face.right) / 2);
  float cy = std::floor((face.top + face.bottom) / 2);
  SetHighColor(enabled ? B_PANEL_TEXT_COLOR : B_DISABLED_TEXT_COLOR);
  // The rows are 1, 3, 5 and 7 pixels wide, from the tip to the base; the down arrow starts its
  // tip at the bottom.
  for (int32 row = 0; row < 4; row++) {
    float y = up ? cy - 2 + row : cy + 1 - row;
    StrokeLine(BPoint(cx - row, y), BPoint(cx + row, y));
  }
}

void BScrollBar::Draw(BRect) {
  CatchUp();
  BRect bounds = Bounds();
  BRect trough = TroughFrame();
  if (trough.IsValid()) {
    SetHighColor(B_SCROLL_BAR_TROUGH_COLOR);
    FillRect(trough);
  }
  SetHighColor(B_FRAME_COLOR);
  StrokeLine(bounds.LeftTop(), bounds.LeftBottom());
  if (fOrientation != B_VERTICAL)
    return;
  DrawArrow(DecrementArrowFrame(), true, fPressed == kDecrement);
  DrawArrow(IncrementArrowFrame(), false, fPressed == kIncrement);
  SetHighColor(B_FRAME_COLOR);
  StrokeLine(bounds.LeftTop(), bounds.LeftBottom());
  BRect thumb = ThumbFrame();
  if (!thumb.IsValid())
    return;
  BRect face(thumb.left + 1, thumb.top + 1, thumb.right, thumb.bottom - 1);
  SetHighColor(fPressed == kThumb ? B_CONTROL_PRESSED_COLOR : B_PANEL_BACKGROUND_COLOR);
  FillRect(face);
  SetHighColor(B_FRAME_COLOR);
  StrokeLine(thumb.LeftTop(), thumb.RightTop());
  StrokeLine(thumb.LeftBottom(), thumb.RightBottom());
  ControlLook::DrawRaisedBevel(this, face);
  // Three grip lines in the middle of a thumb long enough for them.
  if (thumb.Height() >= 14) {
    // Each grip line is a dark row with a light one below it, six rows in all from cy - 2 to cy +
    // 3.
    float cy = std::floor((thumb.top + thumb.bottom) / 2);
    for (float y = cy - 2; y <= cy + 2; y += 2) {
      SetHighColor(B_SHADOW_COLOR);
      StrokeLine(BPoint(face.left + 3, y), BPoint(face.right - 3, y));
      SetHighColor(B_SHINE_COLOR);
      StrokeLine(BPoint(face.left + 3, y + 1), BPoint(face.right - 3, y + 1));
    }
  }
  SetHighColor(B_PANEL_TEXT_COLOR);
}

// --- input ------------------------------------------------------------------

BScrollBar::Part BScrollBar::PartAt(BPoint where) const {
  if (DecrementArrowFrame().Contains(where))
    return kDecrement;
  if (IncrementArrowFrame().Contains(where))
    return kIncrement;
  BRect thumb = ThumbFrame();
  if (!TroughFrame().Contains(where))
    return kNone;
  if (thumb.Contains(where))
    return kThumb;
  return where.y < thumb.top ? kPageUp : kPageDown;
}

bool BScrollBar::Step(Part part) {
  CatchUp();
  // Read after CatchUp, so a lagging target does not count as a step. From 95 in 0..100 a step of
  // 10 reaches 100 and returns true; the next one returns false, which ends the repeating in
  // MouseDown.
  float before = fValue;
  switch (part) {
    case kDecrement:
      SetValue(fValue - fSmallStep);
      break;
    case kIncrement:
      SetValue(fValue + fSmallStep);
      break;
    case kPageUp:
      SetValue(fValue - fLargeStep);
      break;
    case kPageDown:
      SetValue(fValue + fLargeStep);
      break;
    default:
      break;
  }
  return fValue != before;
}

void BScrollBar::MouseDown(BPoint where) {
  CatchUp();
  if (fOrientation != B_VERTICAL || fMax <= fMin)
    return;
  Part part = PartAt(where);
  if (part == kNone)
    return;
  fPressed = part;
  Invalidate();
  if (part == kThumb) {
    // Keeps the grabbed spot of the thumb under the pointer, so the thumb does not jump on the
    // first move.
    fGrabOffset = where.y - ThumbFrame().top;
    // Has moves and the release delivered even when the pointer leaves the narrow bar during the
    // drag.
    SetMouseEventMask(B_POINTER_EVENTS);
    return;
  }
  if (!Step(part))
    return;
  // Repeats while the button is held over the same part, as long as there is
  // further to go; a released button (even one still queued) ends it.
  using Clock = std::chrono::steady_clock;
  Clock::time_point next = Clock::now() + kRepeatDelay;
  for (;;) {
    // This loop keeps the handler from returning, so the invalidated parts have to be drawn from
    // here.
    if (Window())
      Window()->UpdateIfNeeded();
    std::this_thread::sleep_for(kPollInterval);
    BPoint at;
    uint32 buttons = 0;
    GetMouse(&at, &buttons, true);
    if (!buttons)
      break;
    if (Clock::now() < next)
      continue;
    // Counted from now, not from the time that was due, so a slow redraw is not followed by a
    // burst of steps.
    next = Clock::now() + kRepeatInterval;
    // The part is looked up afresh each time. Paging stops once the thumb arrives under the
    // pointer, but the loop goes on until the release and resumes stepping if the pointer is back
    // over the same part.
    if (PartAt(at) == part && !Step(part))
      break;
  }
  fPressed = kNone;
  Invalidate();
}

void BScrollBar::MouseMoved(BPoint where, uint32, const BMessage*) {
  if (fPressed == kThumb)
    SetValue(ValueForThumbTop(where.y - fGrabOffset));
}

void BScrollBar::MouseUp(BPoint) {
  // The repeat loop clears fPressed itself, so a release arriving after it has nothing to do.
  if (fPressed == kNone)
    return;
  fPressed = kNone;
  Invalidate();
}

void BScrollBar::MessageReceived(BMessage* message) {
  if (message->what == B_MOUSE_WHEEL_CHANGED) {
    CatchUp();
    float dx = 0, dy = 0;
    message->FindFloat("be:wheel_delta_x", &dx);
    message->FindFloat("be:wheel_delta_y", &dy);
    float delta = fOrientation == B_VERTICAL ? dy : dx;
    // A delta of 1 with a small step of 10 moves 30 pixels. The wheel message ends here even when
    // nothing can scroll.
    if (delta != 0 && fMax > fMin)
      SetValue(fValue + delta * kWheelSteps * fSmallStep);
    return;
  }
  BView::MessageReceived(message);
}

// --- accessibility --------------------------------------------------------------

bool BScrollBar::GetAccessInfo(int32 part, access_info* info) const {
  if (!BView::GetAccessInfo(part, info))
    return false;
  info->role = B_ACCESS_SCROLL_BAR;
  info->states |= fOrientation == B_VERTICAL ? B_ACCESS_VERTICAL : B_ACCESS_HORIZONTAL;
  info->hasValue = true;
  // Value() catches up with the target, so the limits read after it are current too.
  info->value = Value();
  info->minimum = fMin;
  info->maximum = fMax;
  return true;
}
