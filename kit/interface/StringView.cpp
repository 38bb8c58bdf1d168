/*
 * Draws one line of text at the place its alignment asks for, and offers the whole text as a tool
 * tip when it is wider than the view. Nothing measured is kept: drawing and the tip both measure
 * with the current font, so a new font or text needs no more than a redraw.
 */
#include "StringView.h"

#include <cmath>

#include "ControlLook.h"
#include "String.h"

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
                         uint32 flags)
    : BView(frame, name, resizingMode, flags), fText(text ? text : "") {
  SetViewColor(B_PANEL_BACKGROUND_COLOR);
  SetHighColor(B_PANEL_TEXT_COLOR);
}

void BStringView::AttachedToWindow() { AdoptParentViewColor(); }

void BStringView::Draw(BRect) {
  if (fText.empty())
    return;
  BRect bounds = Bounds();
  BFont font;
  GetFont(&font);
  float x = bounds.left;
  float space = bounds.Width() + 1 - StringWidth(fText.c_str());
  // With 100 pixels of view and 60 of text, space is 40: right alignment starts at 40, centred at
  // 20. A text wider than the view stays at the left, so that its beginning shows.
  if (fAlignment != B_ALIGN_LEFT && space > 0)
    x += fAlignment == B_ALIGN_RIGHT ? space : space / 2;
  x = std::floor(x);
  font_height h;
  font.GetHeight(&h);
  DrawString(fText.c_str(), BPoint(x, std::floor(bounds.bottom - h.descent)), bounds.right + 1 - x);
}

bool BStringView::ToolTipTextAt(BPoint, BString* text) {
  if (fText.empty() || StringWidth(fText.c_str()) <= Bounds().Width() + 1)
    return false;
  text->SetTo(fText.c_str());
  return true;
}

void BStringView::SetFont(const BFont* font, uint32 mask) {
  BView::SetFont(font, mask);
  Invalidate();
}

void BStringView::SetText(const char* text) {
  std::string value = text ? text : "";
  // An equal text returns early and so causes neither a redraw nor a name change notice.
  if (value == fText)
    return;
  fText = value;
  Invalidate();
  NotifyAccess(B_ACCESS_NAME_CHANGED);
}

void BStringView::SetAlignment(alignment flag) {
  if (flag == fAlignment)
    return;
  fAlignment = flag;
  Invalidate();
}

// --- accessibility --------------------------------------------------------------

bool BStringView::GetAccessInfo(int32 part, access_info* info) const {
  if (!BView::GetAccessInfo(part, info))
    return false;
  info->role = B_ACCESS_LABEL;
  info->name = fText;
  return true;
}
