/*
 * Draws the bevels, frames, button faces, text boxes and labels that controls share, looking
 * colours up at each call so that a new scheme shows at the next redraw. The drawing routines work
 * from the outer edge inwards, on coordinates rounded down to whole pixels. Line() and Bevel()
 * change the view's high colour and leave it changed, so a routine calling them holds a
 * HighColorKeeper for its whole body.
 */
#include "ControlLook.h"

#include <cmath>

#include "View.h"

namespace {

void Line(BView* view, float x0, float y0, float x1, float y1, rgb_color color) {
  view->SetHighColor(color);
  view->StrokeLine(BPoint(x0, y0), BPoint(x1, y1));
}

// The four lines share no pixel. For a rectangle from 0 to 9 both ways, the left column covers y 0
// to 9, the top row x 1 to 9, the right column y 1 to 9 and the bottom row x 1 to 8. The top-right
// and bottom-left corners therefore take the topLeft colour.
void Bevel(BView* view, BRect r, rgb_color topLeft, rgb_color bottomRight) {
  Line(view, r.left, r.bottom, r.left, r.top, topLeft);
  Line(view, r.left + 1, r.top, r.right, r.top, topLeft);
  Line(view, r.right, r.top + 1, r.right, r.bottom, bottomRight);
  Line(view, r.left + 1, r.bottom, r.right - 1, r.bottom, bottomRight);
}

rgb_color Shine() { return ui_color(B_SHINE_COLOR); }
rgb_color Shadow() { return ui_color(B_SHADOW_COLOR); }
rgb_color Frame() { return ui_color(B_FRAME_COLOR); }

BRect Whole(BRect r) {
  return BRect(std::floor(r.left), std::floor(r.top), std::floor(r.right), std::floor(r.bottom));
}

}  // namespace

HighColorKeeper::HighColorKeeper(BView* view)
    : fView(view), fColor(view->HighColor()), fWhich(view->HighColorWhich()) {}

HighColorKeeper::~HighColorKeeper() {
  // A colour that followed a table entry is restored as that entry. Restoring its plain value
  // would stop it from following later scheme changes.
  if (fWhich != B_NO_COLOR)
    fView->SetHighColor(fWhich);
  else
    fView->SetHighColor(fColor);
}

// Each channel is rounded to the nearest value: half way from 255 to 216 is 235.5, which gives
// 236. Nothing clamps the result, so amount must stay within 0 to 1 to keep it in a byte. Alpha
// comes from the first colour alone.
rgb_color ControlLook::Mix(rgb_color from, rgb_color to, float amount) {
  auto mix = [amount](uint8 a, uint8 b) {
    return static_cast<uint8>(std::lround(a + (static_cast<float>(b) - a) * amount));
  };
  return make_color(mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue),
                    from.alpha);
}

void ControlLook::DrawRaisedBevel(BView* view, BRect rect, bool enabled) {
  HighColorKeeper keep(view);
  rect = Whole(rect);
  if (enabled)
    Bevel(view, rect, Shine(), Shadow());
  else
    Bevel(view, rect, Disabled(Shine()), Disabled(Shadow()));
}

void ControlLook::DrawSunkenBevel(BView* view, BRect rect, bool enabled) {
  HighColorKeeper keep(view);
  rect = Whole(rect);
  if (enabled)
    Bevel(view, rect, Shadow(), Shine());
  else
    Bevel(view, rect, Disabled(Shadow()), Disabled(Shine()));
}

void ControlLook::DrawButton(BView* view, BRect rect, bool enabled, bool pressed, bool isDefault) {
  HighColorKeeper keep(view);
  rect = Whole(rect);
  rgb_color frame = enabled ? Frame() : Disabled(Frame());
  // The extra ring takes its pixel from the button itself. With a rectangle 0 to 49 wide, a
  // default button has frames at 0 and 1, its bevel at 2 and its face from 3 to 46; without the
  // ring each part lies one pixel further out.
  if (isDefault) {
    view->SetHighColor(frame);
    view->StrokeRect(rect);
    rect.InsetBy(1, 1);
  }
  view->SetHighColor(frame);
  view->StrokeRect(rect);
  rect.InsetBy(1, 1);
  rgb_color face = ui_color(pressed ? B_CONTROL_PRESSED_COLOR : B_CONTROL_BACKGROUND_COLOR);
  // The disabled face takes precedence over the pressed one.
  if (!enabled)
    face = ui_color(B_PANEL_BACKGROUND_COLOR);
  view->SetHighColor(face);
  view->FillRect(rect.InsetByCopy(1, 1));
  if (pressed)
    Bevel(view, rect, Shadow(), Mix(ui_color(B_PANEL_BACKGROUND_COLOR), Shine(), 0.5f));
  else if (enabled)
    Bevel(view, rect, Shine(), Shadow());
  else
    Bevel(view, rect, Disabled(Shine()), Disabled(Shadow()));
}

void ControlLook::DrawTextBox(BView* view, BRect rect, bool enabled, rgb_color fill) {
  HighColorKeeper keep(view);
  rect = Whole(rect);
  // The nested call restores the high colour when it returns, so the frame colour has to be set
  // after it. For a width of 0 to 99 the bevel lies at 0, the frame at 1 and the fill from 2 to
  // 97.
  DrawSunkenBevel(view, rect, enabled);
  rect.InsetBy(1, 1);
  view->SetHighColor(enabled ? Frame() : Disabled(Frame()));
  view->StrokeRect(rect);
  rect.InsetBy(1, 1);
  view->SetHighColor(fill);
  view->FillRect(rect);
}

void ControlLook::DrawEtchedFrame(BView* view, BRect rect) {
  HighColorKeeper keep(view);
  rect = Whole(rect);
  view->SetHighColor(Shadow());
  view->StrokeRect(BRect(rect.left, rect.top, rect.right - 1, rect.bottom - 1));
  view->SetHighColor(Shine());
  // Drawn second, so the light line wins where the two rectangles cross. For a rectangle from 0 to
  // 9 the shadow one spans 0 to 8 and the light one 1 to 9, crossing at (8, 1) and (1, 8).
  view->StrokeRect(BRect(rect.left + 1, rect.top + 1, rect.right, rect.bottom));
}

void ControlLook::DrawEtchedHLine(BView* view, float x0, float x1, float y) {
  HighColorKeeper keep(view);
  y = std::floor(y);
  Line(view, x0, y, x1, y, Shadow());
  Line(view, x0, y + 1, x1, y + 1, Shine());
}

void ControlLook::DrawFocusFrame(BView* view, BRect rect) {
  HighColorKeeper keep(view);
  view->SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
  view->StrokeRect(Whole(rect));
}

void ControlLook::DrawFocusUnderline(BView* view, float x0, float x1, float y) {
  HighColorKeeper keep(view);
  Line(view, std::floor(x0), std::floor(y), std::floor(x1), std::floor(y),
       ui_color(B_KEYBOARD_NAVIGATION_COLOR));
}

float ControlLook::LineHeight(const BFont& font) {
  font_height h;
  font.GetHeight(&h);
  return std::ceil(h.ascent + h.descent);
}

float ControlLook::CenteredBaseline(const BFont& font, BRect rect) {
  font_height h;
  font.GetHeight(&h);
  // A rectangle's edges are both drawn pixels, hence the added one. With top 0, bottom 19, ascent
  // 9 and descent 3, the height is 20, the text starts at row 4 and the baseline is row 12, the
  // last of the nine ascent rows.
  float height = rect.Height() + 1;
  float top = rect.top + std::floor((height - (h.ascent + h.descent)) / 2);
  return std::floor(top + h.ascent + 0.5f) - 1;
}

void ControlLook::DrawLabel(BView* view, const char* text, BPoint baseline, bool enabled,
                            float width) {
  if (!text || !*text)
    return;
  HighColorKeeper keep(view);
  view->SetHighColor(TextColor(enabled));
  BPoint at(std::floor(baseline.x), std::floor(baseline.y));
  // Counts the pixel columns from the text's start through the right edge: with a right edge of 99
  // and a start at 10, that is 90.
  if (width < 0)
    width = view->Bounds().right + 1 - at.x;
  view->DrawString(text, at, width);
}
