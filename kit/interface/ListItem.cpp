#include "ListItem.h"

#include <cmath>

#include "Font.h"
#include "View.h"

namespace {
// Pixels added to a line of text to make a row.
constexpr float kRowMargin = 2;
}  // namespace

BListItem::~BListItem() = default;

void BListItem::Update(BView* owner, const BFont* font) {
  font_height h;
  (font ? *font : *be_plain_font).GetHeight(&h);
  SetHeight(std::ceil(h.ascent + h.descent + h.leading) + kRowMargin);
  if (owner)
    SetWidth(owner->Bounds().Width());
}

bool BListItem::ToolTipTextAt(BView*, BRect, BPoint, BString*) { return false; }
std::string BListItem::AccessName() const { return std::string(); }
