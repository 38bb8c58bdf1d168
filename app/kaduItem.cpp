#include "kaduItem.h"

#include <cmath>
#include <string>

#include "Font.h"
#include "RowLayout.h"
#include "RowSink.h"
#include "String.h"
#include "View.h"

namespace {

// Fills the whole row in one colour, which also becomes the low colour.
void FillRow(BView* owner, BRect frame, rgb_color color) {
  owner->SetHighColor(color);
  owner->SetLowColor(color);
  owner->FillRect(frame, B_SOLID_HIGH);
}

// The row's five texts where they go: each from its start within its room, on
// its line's baseline, in its face and size. `mimeType` and `second` hold the
// cut MIME type and the composed second line the texts point into.
struct PlacedText {
  const char* text;
  BPoint start;
  float room;
  uint16 face;
  float size;
  bool faint;  // drawn in the lesser text colour
};
struct PlacedRow {
  BString mimeType;
  std::string second;
  PlacedText texts[5];
};

// Every text position is an offset from the row's frame: the first line's
// baseline 15 pixels above the bottom, the second's 3. The extension is bold
// at the owner's size, the rest of the first line regular, the second line
// regular at 10; each stays within its column (see RowLayout.h).
void PlaceRow(const kaduItem& item, const BFont& ownerFont, BRect frame, PlacedRow* row) {
  const float firstLine = frame.bottom - 15;
  const float secondLine = frame.bottom - 3;
  const float size = ownerFont.Size();
  const float descriptionLeft = frame.left + kDescriptionLeft;
  const float mimeRoom = MIMEMaxWidth(frame.left, frame.right);
  BFont regular(ownerFont);
  regular.SetFace(B_REGULAR_FACE);
  row->mimeType = item.MIMEType();
  regular.TruncateString(&row->mimeType, B_TRUNCATE_END, mimeRoom);
  const float mimeLeft = MIMETypeStart(frame.right, regular.StringWidth(row->mimeType.String()));
  const float dataTypeLeft = DataTypeStart(frame.right);
  row->second = SecondLine(item.Application(), item.Company(), item.WebSite());
  row->texts[0] = {item.Extension(),
                   BPoint(frame.left + kExtensionLeft, firstLine),
                   kExtensionWidth,
                   B_BOLD_FACE,
                   size,
                   false};
  row->texts[1] = {item.Description(),
                   BPoint(descriptionLeft, firstLine),
                   mimeLeft - kColumnGap - descriptionLeft,
                   B_REGULAR_FACE,
                   size,
                   false};
  row->texts[2] = {item.DataType(),
                   BPoint(dataTypeLeft, firstLine),
                   frame.right + 1 - dataTypeLeft,
                   B_REGULAR_FACE,
                   size,
                   false};
  row->texts[3] = {
      row->mimeType.String(), BPoint(mimeLeft, firstLine), mimeRoom, B_REGULAR_FACE, size, true};
  row->texts[4] = {row->second.c_str(),
                   BPoint(descriptionLeft, secondLine),
                   frame.right - kColumnGap - descriptionLeft,
                   B_REGULAR_FACE,
                   10,
                   true};
}

// Paints the record as two lines on its own background. Starts from the
// owner's font (the list's plain 11-point font) and leaves it regular at 11
// with the document's text colour as its high colour.
void DrawRecordRow(const kaduItem& item, BView* owner, BRect frame, bool complete) {
  // The row's colours come from the colour table, in the scheme in use.
  FillRow(owner, frame, owner->ViewColor());
  if (item.IsSelected() || complete)
    FillRow(owner, frame,
            item.IsSelected() ? ui_color(B_SELECTION_BACKGROUND_COLOR) : owner->ViewColor());

  const rgb_color textColor = ui_color(!item.IsEnabled()   ? B_DISABLED_TEXT_COLOR
                                       : item.IsSelected() ? B_SELECTION_TEXT_COLOR
                                                           : B_DOCUMENT_TEXT_COLOR);
  const rgb_color faintColor =
      ui_color(item.IsSelected() ? B_SELECTED_SECONDARY_TEXT_COLOR : B_SECONDARY_TEXT_COLOR);

  BFont font;
  owner->GetFont(&font);
  PlacedRow row;
  PlaceRow(item, font, frame, &row);
  for (const PlacedText& text : row.texts) {
    owner->SetHighColor(text.faint ? faintColor : textColor);
    font.SetFace(text.face);
    font.SetSize(text.size);
    owner->SetFont(&font, B_FONT_ALL);
    owner->DrawString(text.text, text.start, text.room);
  }

  owner->SetHighColor(B_DOCUMENT_TEXT_COLOR);
  font.SetFace(B_REGULAR_FACE);
  font.SetSize(11);
  owner->SetFont(&font, B_FONT_ALL);
}

}  // namespace

kaduItem::kaduItem(char const* extension, char* description, char* mimeType, char* dataType,
                   char* application, char* developer, char* webSite)
    : kaduItem([&] {
        const char* const values[kRecordColumnCount] = {
            extension, description, mimeType, dataType, application, developer, webSite};
        return RecordOfRow(kRecordColumnCount, values);
      }()) {}

kaduItem::kaduItem(const RecordTexts& record) : BListItem(0, true), fOwned(PackRecord(record)) {
  fTexts = fOwned.get();
}

kaduItem::~kaduItem() = default;

void kaduItem::DrawItem(BView* owner, BRect frame, bool complete) {
  DrawRecordRow(*this, owner, frame, complete);
}

void kaduItem::Update(BView*, const BFont*) { SetHeight(27); }

bool kaduItem::ToolTipTextAt(BView* owner, BRect frame, BPoint where, BString* text) {
  if (!owner)
    return false;
  BFont font;
  owner->GetFont(&font);
  PlacedRow row;
  PlaceRow(*this, font, frame, &row);
  // The MIME type is measured whole, not as cut for its room.
  row.texts[3].text = MIMEType();
  for (const PlacedText& placed : row.texts) {
    font.SetFace(placed.face);
    font.SetSize(placed.size);
    float width = font.StringWidth(placed.text);
    font_height h;
    font.GetHeight(&h);
    BRect box(placed.start.x, placed.start.y - std::ceil(h.ascent),
              placed.start.x + placed.room - 1, placed.start.y + std::ceil(h.descent));
    if (width > placed.room && box.Contains(where)) {
      text->SetTo(placed.text);
      return true;
    }
  }
  return false;
}

std::string kaduItem::AccessName() const {
  std::string name;
  for (const char* text : {Extension(), Description(), MIMEType(), Application()}) {
    if (*text == '\0')
      continue;
    if (!name.empty())
      name += ", ";
    name += text;
  }
  return name;
}
