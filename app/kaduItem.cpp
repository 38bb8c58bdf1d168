#include "kaduItem.h"

#include <string>

#include "Font.h"
#include "RowLayout.h"
#include "RowSink.h"
#include "String.h"
#include "View.h"

namespace {

// Row colours. The alpha byte is 0 throughout; the list draws in B_OP_COPY,
// which does not blend.
constexpr rgb_color kSelectedRowColor = {255, 203, 0, 0};
constexpr rgb_color kTextColor = {0, 0, 0, 0};
constexpr rgb_color kDisabledTextColor = {126, 126, 126, 0};
constexpr rgb_color kFaintColor = {144, 144, 144, 0};
constexpr rgb_color kSelectedFaintColor = {183, 130, 0, 0};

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
// plain 11-point font) and leaves it regular at 11 with a black high colour.
void DrawRecordRow(const kaduItem& item, BView* owner, BRect frame, bool complete) {
  FillRow(owner, frame, owner->ViewColor());
  if (item.IsSelected() || complete)
    FillRow(owner, frame, item.IsSelected() ? kSelectedRowColor : owner->ViewColor());

  const rgb_color textColor = item.IsEnabled() ? kTextColor : kDisabledTextColor;
  const rgb_color faintColor = item.IsSelected() ? kSelectedFaintColor : kFaintColor;
  const float firstLine = frame.bottom - 15;
  const float secondLine = frame.bottom - 3;

  BFont font;
  owner->GetFont(&font);

  const float descriptionLeft = frame.left + kDescriptionLeft;
  owner->SetHighColor(textColor);
  font.SetFace(B_BOLD_FACE);
  owner->SetFont(&font, B_FONT_ALL);
  owner->DrawString(item.Extension(), BPoint(frame.left + kExtensionLeft, firstLine),
                    kDescriptionLeft - kColumnGap - kExtensionLeft);

  font.SetFace(B_REGULAR_FACE);
  owner->SetFont(&font, B_FONT_ALL);
  BString mimeType(item.MIMEType());
  font.TruncateString(&mimeType, B_TRUNCATE_END, kMIMEMaxWidth);
  const float mimeLeft = MIMETypeStart(frame.right, font.StringWidth(mimeType.String()));

  owner->DrawString(item.Description(), BPoint(descriptionLeft, firstLine),
                    mimeLeft - kColumnGap - descriptionLeft);
  owner->DrawString(item.DataType(), BPoint(frame.left + kDataTypeLeft, firstLine),
                    frame.right + 1 - (frame.left + kDataTypeLeft));

  owner->SetHighColor(faintColor);
  owner->DrawString(mimeType.String(), BPoint(mimeLeft, firstLine), kMIMEMaxWidth);

  std::string second = SecondLine(item.Application(), item.Company(), item.WebSite());
  font.SetSize(10);
  owner->SetHighColor(faintColor);
  owner->SetFont(&font, B_FONT_ALL);
  owner->DrawString(second.c_str(), BPoint(descriptionLeft, secondLine),
                    frame.right - kColumnGap - descriptionLeft);

  owner->SetHighColor(kTextColor);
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

kaduItem::kaduItem(const RecordTexts& record) : BListItem(0, true), fRecord(record) {}

kaduItem::~kaduItem() = default;

void kaduItem::DrawItem(BView* owner, BRect frame, bool complete) {
  DrawRecordRow(*this, owner, frame, complete);
}

void kaduItem::Update(BView*, const BFont*) { SetHeight(27); }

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
