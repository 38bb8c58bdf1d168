/*
 * Draws a border with an optional label set into its top edge. Draw works from back to front: the
 * border first, then a patch in the view colour that interrupts the line, then the label's text.
 * SetLabel and SetBorder store a changed value and invalidate the view, so the new look appears at
 * the next Draw.
 */
#include "Box.h"

#include <cmath>

#include "ControlLook.h"

namespace {

constexpr float kLabelLeft = 10;  // where the label's text starts
constexpr float kLabelGap = 3;    // line left out on each side of the label

}  // namespace

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags), fBorder(border) {
  SetViewColor(B_PANEL_BACKGROUND_COLOR);
}

void BBox::AttachedToWindow() { AdoptParentViewColor(); }

void BBox::Draw(BRect) {
  BRect bounds = Bounds();
  font_height h;
  GetFontHeight(&h);
  float lineHeight = std::ceil(h.ascent + h.descent);
  // The border's top runs through the middle of the label's line.
  float top = fLabel.empty() ? bounds.top : bounds.top + std::floor(lineHeight / 2);
  BRect frame(bounds.left, top, bounds.right, bounds.bottom);
  HighColorKeeper keep(this);
  switch (fBorder) {
    case B_FANCY_BORDER:
      ControlLook::DrawEtchedFrame(this, frame);
      break;
    case B_PLAIN_BORDER:
      SetHighColor(B_SHADOW_COLOR);
      StrokeRect(frame);
      break;
    case B_NO_BORDER:
      break;
  }
  if (fLabel.empty())
    return;
  // Bounds are inclusive, hence the 1: a box 100 pixels wide leaves 80 for the label. The patch
  // below is capped to the same room.
  float room = bounds.Width() + 1 - 2 * kLabelLeft;
  float width = std::min(std::ceil(StringWidth(fLabel.c_str())), room);
  SetHighColor(ViewColor());
  // For a label 40 pixels wide this fills columns 7 to 52, which is the text and 3 pixels on each
  // side.
  FillRect(BRect(bounds.left + kLabelLeft - kLabelGap, bounds.top,
                 bounds.left + kLabelLeft + width + kLabelGap - 1, bounds.top + lineHeight - 1));
  ControlLook::DrawLabel(this, fLabel.c_str(),
                         BPoint(bounds.left + kLabelLeft, bounds.top + std::round(h.ascent) - 1),
                         true, room);
}

// The right and bottom lines move with the size, so the whole box is redrawn.
void BBox::FrameResized(float, float) { Invalidate(); }

void BBox::SetLabel(const char* label) {
  // Null counts as an empty label, which brings the border back to the top edge.
  std::string value = label ? label : "";
  if (value == fLabel)
    return;
  fLabel = value;
  Invalidate();
}

void BBox::SetBorder(border_style border) {
  if (border == fBorder)
    return;
  fBorder = border;
  Invalidate();
}

// --- accessibility --------------------------------------------------------------

bool BBox::GetAccessInfo(int32 part, access_info* info) const {
  if (!BView::GetAccessInfo(part, info))
    return false;
  info->role = fLabel.empty() ? B_ACCESS_FILLER : B_ACCESS_PANEL;
  info->name = fLabel;
  return true;
}
