/*
 * Draws a push button and turns clicks and keys into a posted message. fTracking records that a
 * press began here and is still held, while fPressed only decides the look, so the pointer can
 * leave and return during one click. The release point decides whether the click counts. Mouse and
 * keyboard both end in Invoke(), and state changes reach the screen through Invalidate() and
 * Draw().
 */
#include "DialogButton.h"

#include <cmath>

#include "Window.h"

namespace kit {

namespace {

constexpr rgb_color kFace = make_color(216, 216, 216);
constexpr rgb_color kFacePressed = make_color(176, 176, 176);
constexpr rgb_color kLight = make_color(255, 255, 255);
constexpr rgb_color kShadow = make_color(152, 152, 152);
constexpr rgb_color kDark = make_color(96, 96, 96);
constexpr rgb_color kFocus = make_color(0, 0, 229);

}  // namespace

DialogButton::DialogButton(BRect frame, const char* name, const char* label, BMessage* message,
                           uint32 resizingMode)
    : BView(frame, name, resizingMode, B_WILL_DRAW | B_NAVIGABLE),
      fLabel(label ? label : ""),
      fMessage(message) {
  SetViewColor(kFace);
}

float DialogButton::NaturalHeight(const BFont& font) {
  font_height h;
  font.GetHeight(&h);
  return std::ceil(h.ascent + h.descent) + 11;
}

float DialogButton::LabelWidth(const BFont& font, const char* label) {
  return std::ceil(font.StringWidth(label ? label : ""));
}

void DialogButton::SetDefault(bool isDefault) {
  if (fDefault == isDefault) return;
  fDefault = isDefault;
  Invalidate();
}

// Does nothing without a message or before the button is in a window. The button keeps ownership
// of the message, so it can be invoked repeatedly.
void DialogButton::Invoke() {
  if (fMessage && Window()) Window()->PostMessage(fMessage.get());
}

void DialogButton::Draw(BRect) {
  BRect r = Bounds();
  // The default button has a second dark ring outside its frame.
  if (fDefault) {
    SetHighColor(kDark);
    StrokeRect(r);
    r.InsetBy(1, 1);
  }
  SetHighColor(kDark);
  StrokeRect(r);
  r.InsetBy(1, 1);
  SetHighColor(fPressed ? kFacePressed : kFace);
  // Fills the bevel's pixels too, so the edge lines must come after it.
  FillRect(r);
  SetHighColor(fPressed ? kShadow : kLight);
  StrokeLine(r.LeftBottom(), r.LeftTop());
  StrokeLine(r.LeftTop(), r.RightTop());
  // These two lines run over the top-right and bottom-left corners already drawn, so both corners
  // end in this second colour.
  SetHighColor(fPressed ? kLight : kShadow);
  StrokeLine(r.RightTop(), r.RightBottom());
  StrokeLine(r.RightBottom(), r.LeftBottom());

  font_height h;
  GetFontHeight(&h);
  BRect b = Bounds();
  float width = StringWidth(fLabel.c_str());
  // Width() + 1 is the number of pixel columns. Bounds from 0 to 74 with a label 40 wide leave 35,
  // so the text starts at 17.
  float x = std::floor(b.left + (b.Width() + 1 - width) / 2);
  float textHeight = std::ceil(h.ascent + h.descent);
  float baseline = std::floor(b.top + (b.Height() + 1 - textHeight) / 2 + h.ascent);
  // The label moves down and right with the sunk face; the focus line below uses the same x and
  // baseline and moves along.
  if (fPressed) {
    x += 1;
    baseline += 1;
  }
  SetHighColor(0, 0, 0);
  DrawString(fLabel.c_str(), BPoint(x, baseline));
  if (IsFocus()) {
    SetHighColor(kFocus);
    StrokeLine(BPoint(x, baseline + 2), BPoint(x + std::ceil(width) - 1, baseline + 2));
  }
}

void DialogButton::SetPressed(bool pressed) {
  if (fPressed == pressed) return;
  fPressed = pressed;
  Invalidate();
}

void DialogButton::MouseDown(BPoint) {
  fTracking = true;
  SetPressed(true);
  // Keeps moves and the release coming while the pointer is outside the view. Without it a release
  // out there could be missed and fTracking would stay set.
  SetMouseEventMask(B_POINTER_EVENTS);
}

void DialogButton::MouseMoved(BPoint where, uint32, const BMessage*) {
  if (fTracking) SetPressed(Bounds().Contains(where));
}

void DialogButton::MouseUp(BPoint where) {
  // Ignores a release whose press did not begin on this button.
  if (!fTracking) return;
  fTracking = false;
  SetPressed(false);
  if (Bounds().Contains(where)) Invoke();
}

void DialogButton::KeyDown(const char* bytes, int32 numBytes) {
  // Only a single-byte key counts; other keys go on to BView for its own handling. The button does
  // not change to its pressed look here.
  if (numBytes == 1 && (bytes[0] == B_RETURN || bytes[0] == B_SPACE)) {
    Invoke();
    return;
  }
  BView::KeyDown(bytes, numBytes);
}

void DialogButton::MakeFocus(bool focus) {
  BView::MakeFocus(focus);
  // Draw() shows the focus line from IsFocus(), so a change of focus needs a redraw.
  Invalidate();
}

}  // namespace kit
