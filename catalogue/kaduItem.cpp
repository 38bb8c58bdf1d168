/*
 * Keeps a list row's seven texts as its own copy and draws two of them. The constructor packs them
 * into one block and notes where each starts; the accessors ask for them by their position in its
 * argument order. DrawItem hands the item to DrawRecordRow, which reads it through those
 * accessors.
 */
#include "kaduItem.h"

#include <cstring>

#include "Font.h"
#include "View.h"

namespace {

// The background of a selected row.
constexpr rgb_color kSelectedRowColor = {255, 203, 0, 255};

// Paints the record's row: the background, then its texts. Kept apart from
// DrawItem so that the look of a row can change in one place.
void DrawRecordRow(const kaduItem& item, BView* owner, BRect frame, bool complete) {
  // An unselected row is filled only on a complete redraw; otherwise the texts go over what is
  // already there. The low colour is set either way, since DrawString smooths the glyphs' edges
  // towards it.
  if (item.IsSelected() || complete) {
    rgb_color background = item.IsSelected() ? kSelectedRowColor : owner->ViewColor();
    owner->SetHighColor(background);
    owner->FillRect(frame);
    owner->SetLowColor(background);
  } else {
    owner->SetLowColor(owner->ViewColor());
  }

  font_height height;
  owner->GetFontHeight(&height);
  // DrawString places text by its baseline, not its top: with frame.top 27 and an ascent of 12 it
  // is 41.
  float baseline = frame.top + 2 + height.ascent;
  owner->SetHighColor(0, 0, 0);
  owner->DrawString(item.Extension(), BPoint(frame.left + 4, baseline));
  owner->DrawString(item.Description(), BPoint(frame.left + 84, baseline));
}

}  // namespace

kaduItem::kaduItem(char const* extension, char* description, char* mimeType, char* dataType,
                   char* application, char* developer, char* webSite)
    : BListItem(0, true) {
  const char* texts[kFieldCount] = {extension,   description, mimeType, dataType,
                                    application, developer,   webSite};
  size_t lengths[kFieldCount];
  size_t total = 0;
  for (int field = 0; field < kFieldCount; ++field) {
    // A null text counts as empty and is stored as a lone NUL, so the two cannot be told apart
    // later.
    lengths[field] = texts[field] != nullptr ? std::strlen(texts[field]) : 0;
    total += lengths[field] + 1;
  }
  fTexts = std::make_unique<char[]>(total);
  size_t offset = 0;
  for (int field = 0; field < kFieldCount; ++field) {
    fOffsets[field] = offset;
    if (lengths[field] > 0)
      std::memcpy(fTexts.get() + offset, texts[field], lengths[field]);
    fTexts[offset + lengths[field]] = '\0';
    offset += lengths[field] + 1;
  }
}

kaduItem::~kaduItem() = default;

void kaduItem::DrawItem(BView* owner, BRect frame, bool complete) {
  DrawRecordRow(*this, owner, frame, complete);
}

void kaduItem::Update(BView*, const BFont*) {
  // A fixed height, whatever the font; the base class would derive one from it.
  SetHeight(27);
}

const char* kaduItem::Extension() const { return Text(0); }
const char* kaduItem::Description() const { return Text(1); }
const char* kaduItem::MIMEType() const { return Text(2); }
const char* kaduItem::DataType() const { return Text(3); }
const char* kaduItem::Application() const { return Text(4); }
const char* kaduItem::Company() const { return Text(5); }
const char* kaduItem::WebSite() const { return Text(6); }
