#include "kaduItem.h"

#include <cstring>
#include <string>

#include "Font.h"
#include "RowLayout.h"
#include "String.h"
#include "View.h"

namespace {

// Fills the whole row in one colour, which also becomes the low colour.
void FillRow(BView* owner, BRect frame, rgb_color color) {
  owner->SetHighColor(color);
  owner->SetLowColor(color);
  owner->FillRect(frame, B_SOLID_HIGH);
}

// Paints the record as two lines on its own background, each text within its
// column (see RowLayout.h). Every text position
// is an offset from the row's frame: the first line's baseline 15 pixels
// above the bottom, the second's 3. Starts from the owner's font (the list's
// plain 11-point font) and leaves it regular at 11 with the document's text
// colour as its high colour.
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
  const float firstLine = frame.bottom - 15;
  const float secondLine = frame.bottom - 3;

  BFont font;
  owner->GetFont(&font);

  const float descriptionLeft = frame.left + kDescriptionLeft;
  owner->SetHighColor(textColor);
  font.SetFace(B_BOLD_FACE);
  owner->SetFont(&font, B_FONT_ALL);
  owner->DrawString(item.Extension(), BPoint(frame.left + kExtensionLeft, firstLine),
                    kExtensionWidth);

  font.SetFace(B_REGULAR_FACE);
  owner->SetFont(&font, B_FONT_ALL);
  const float mimeRoom = MIMEMaxWidth(frame.left, frame.right);
  BString mimeType(item.MIMEType());
  font.TruncateString(&mimeType, B_TRUNCATE_END, mimeRoom);
  const float mimeLeft = MIMETypeStart(frame.right, font.StringWidth(mimeType.String()));
  const float dataTypeLeft = DataTypeStart(frame.right);

  owner->DrawString(item.Description(), BPoint(descriptionLeft, firstLine),
                    mimeLeft - kColumnGap - descriptionLeft);
  owner->DrawString(item.DataType(), BPoint(dataTypeLeft, firstLine),
                    frame.right + 1 - dataTypeLeft);

  owner->SetHighColor(faintColor);
  owner->DrawString(mimeType.String(), BPoint(mimeLeft, firstLine), mimeRoom);

  std::string second = SecondLine(item.Application(), item.Company(), item.WebSite());
  font.SetSize(10);
  owner->SetHighColor(faintColor);
  owner->SetFont(&font, B_FONT_ALL);
  owner->DrawString(second.c_str(), BPoint(descriptionLeft, secondLine),
                    frame.right - kColumnGap - descriptionLeft);

  owner->SetHighColor(B_DOCUMENT_TEXT_COLOR);
  font.SetSize(11);
  owner->SetFont(&font, B_FONT_ALL);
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
    lengths[field] = texts[field] != nullptr ? std::strlen(texts[field]) : 0;
    total += lengths[field] + 1;
  }
  fTexts = std::make_unique_for_overwrite<char[]>(total);
  size_t offset = 0;
  for (int field = 0; field < kFieldCount; ++field) {
    if (field > 0)
      fStarts[field - 1] = static_cast<uint32_t>(offset);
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

void kaduItem::Update(BView*, const BFont*) { SetHeight(27); }

const char* kaduItem::Extension() const { return Text(0); }
const char* kaduItem::Description() const { return Text(1); }
const char* kaduItem::MIMEType() const { return Text(2); }
const char* kaduItem::DataType() const { return Text(3); }
const char* kaduItem::Application() const { return Text(4); }
const char* kaduItem::Company() const { return Text(5); }
const char* kaduItem::WebSite() const { return Text(6); }

RecordTexts TextsOfRecord(const kaduItem& item) {
  return {{item.Extension(), item.Description(), item.MIMEType(), item.DataType(),
           item.Application(), item.Company(), item.WebSite()}};
}
