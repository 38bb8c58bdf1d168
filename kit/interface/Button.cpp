/*
 * Turns mouse, keyboard and accessibility input into Invoke. MouseDown starts tracking, MouseMoved
 * keeps the pressed look in step with the pointer, and MouseUp ends tracking and invokes only if
 * released inside. Keys and the accessibility action invoke at once, without the pressed state.
 * The height follows the font, so the constructor and SetFont both call FitHeight.
 */
#include "Button.h"

#include <algorithm>
#include <cmath>

#include "ControlLook.h"

namespace {
// Room kept on either side of the label, inside the button's border.
constexpr float kLabelInset = 4;
}  // namespace

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {
  FitHeight();
}

float BButton::NaturalHeight(const BFont& font) { return ControlLook::LineHeight(font) + 12; }

void BButton::FitHeight() {
  BFont font;
  GetFont(&font);
  BRect frame = Frame();
  // A frame's height is one less than its pixel count: a line height of 15 gives 27 pixels, so 26
  // is passed. A negative width becomes 0.
  ResizeTo(std::max(frame.Width(), 0.0f), NaturalHeight(font) - 1);
}

void BButton::SetFont(const BFont* font, uint32 mask) {
  BControl::SetFont(font, mask);
  FitHeight();
  Invalidate();
}

void BButton::Draw(BRect) {
  BRect bounds = Bounds();
  ControlLook::DrawButton(this, bounds, IsEnabled(), fPressed, fDefault);
  BFont font;
  GetFont(&font);
  float room = bounds.Width() + 1 - 2 * kLabelInset;
  float width = std::min(StringWidth(Label()), room);
  // An 80-pixel button with a 30-pixel label starts the text 25 pixels in. A label wider than the
  // room starts at the inset.
  float x = std::floor(bounds.left + (bounds.Width() + 1 - width) / 2);
  float y = ControlLook::CenteredBaseline(font, bounds);
  // Shifted before the underline is placed, so text and underline move together.
  if (fPressed) {
    x += 1;
    y += 1;
  }
  ControlLook::DrawLabel(this, Label(), BPoint(x, y), IsEnabled(), room);
  if (IsFocus() && IsEnabled()) {
    font_height h;
    font.GetHeight(&h);
    float under = std::min(y + std::ceil(h.descent), bounds.bottom - 3);
    ControlLook::DrawFocusUnderline(this, x, x + std::ceil(width) - 1, under);
  }
}

void BButton::SetPressed(bool pressed) {
  if (pressed == fPressed)
    return;
  fPressed = pressed;
  Invalidate();
}

void BButton::MouseDown(BPoint) {
  if (!IsEnabled())
    return;
  fTracking = true;
  // Asks for pointer events outside the view too; without them a release elsewhere could go unseen
  // and leave the button tracking.
  SetMouseEventMask(B_POINTER_EVENTS);
  SetPressed(true);
}

void BButton::MouseMoved(BPoint where, uint32, const BMessage*) {
  if (!fTracking)
    return;
  SetPressed(Bounds().Contains(where));
}

void BButton::MouseUp(BPoint where) {
  if (!fTracking)
    return;
  // The state is reset before Invoke, so whatever Invoke sets off finds the button idle and
  // raised.
  fTracking = false;
  SetPressed(false);
  if (Bounds().Contains(where) && IsEnabled())
    Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes) {
  if (IsEnabled() && numBytes == 1 && (bytes[0] == B_ENTER || bytes[0] == B_SPACE)) {
    Invoke();
    return;
  }
  BControl::KeyDown(bytes, numBytes);
}

void BButton::SetEnabled(bool enabled) {
  // Ending the tracking here means that a later MouseUp from the same press does nothing.
  if (!enabled) {
    fTracking = false;
    fPressed = false;
  }
  BControl::SetEnabled(enabled);
}

void BButton::MakeDefault(bool isDefault) {
  if (isDefault == fDefault)
    return;
  fDefault = isDefault;
  Invalidate();
}

// --- accessibility --------------------------------------------------------------

bool BButton::GetAccessInfo(int32 part, access_info* info) const {
  if (!BControl::GetAccessInfo(part, info))
    return false;
  info->role = B_ACCESS_PUSH_BUTTON;
  info->actions = {"click"};
  if (fDefault)
    info->states |= B_ACCESS_DEFAULT;
  if (fPressed)
    info->states |= B_ACCESS_PRESSED;
  return true;
}

bool BButton::AccessDoAction(int32 part, int32 action) {
  // Part 0 is the button itself, and action 0 is the index of "click" in the list GetAccessInfo
  // fills.
  if (part != 0 || action != 0 || !IsEnabled())
    return false;
  Invoke();
  return true;
}
