/*
 * Measures and paints one row of text for a list. Update turns the width of the text into the
 * width of the row, DrawItem paints the text inside the same margins, and ToolTipTextAt checks
 * with them whether the text is cut. The three work out the indent separately, so a change to one
 * must go into the others.
 */
#include "StringItem.h"

#include <cmath>

#include "ControlLook.h"
#include "Font.h"
#include "String.h"
#include "View.h"

namespace {
// Room left of the text, per outline level too.
constexpr float kTextInset = 4;
}  // namespace

BStringItem::BStringItem(const char* text, uint32 outlineLevel, bool expanded)
    : BListItem(outlineLevel, expanded) {
  SetText(text);
}

void BStringItem::SetText(const char* text) { fText = text ? text : ""; }

void BStringItem::Update(BView* owner, const BFont* font) {
  BListItem::Update(owner, font);
  const BFont& f = font ? *font : *be_plain_font;
  // The margin grows with the level and is counted on both sides: level 2 gives 4 * 3 = 12, so a
  // text 50 wide makes a row 74 wide.
  float indent = kTextInset * static_cast<float>(OutlineLevel() + 1);
  SetWidth(std::ceil(f.StringWidth(fText.c_str())) + 2 * indent);
}

void BStringItem::DrawItem(BView* owner, BRect frame, bool complete) {
  if (!owner)
    return;
  rgb_color background = IsSelected() ? ui_color(B_SELECTION_BACKGROUND_COLOR) : owner->ViewColor();
  if (IsSelected() || complete) {
    owner->SetHighColor(background);
    owner->FillRect(frame);
  }
  owner->SetLowColor(background);
  owner->SetHighColor(!IsEnabled()   ? B_DISABLED_TEXT_COLOR
                      : IsSelected() ? B_SELECTION_TEXT_COLOR
                                     : B_DOCUMENT_TEXT_COLOR);
  float indent = kTextInset * static_cast<float>(OutlineLevel() + 1);
  BFont font;
  owner->GetFont(&font);
  owner->DrawString(fText.c_str(),
                    BPoint(frame.left + indent, ControlLook::CenteredBaseline(font, frame)),
                    frame.Width() + 1 - 2 * indent);
}

bool BStringItem::ToolTipTextAt(BView* owner, BRect frame, BPoint, BString* text) {
  if (!owner)
    return false;
  BFont font;
  owner->GetFont(&font);
  float indent = kTextInset * static_cast<float>(OutlineLevel() + 1);
  if (fText.empty() || font.StringWidth(fText.c_str()) <= frame.Width() + 1 - 2 * indent)
    return false;
  text->SetTo(fText.c_str());
  return true;
}
