// One catalogue record as a row of the result list: the seven texts of a row of
// FILE_EXTENSIONS, an absent value reading as "". A row of the window's list
// only points at its record, which the list's store keeps packed with the
// others of its batch (RecordBatch.h); a row made on its own keeps a packed
// copy of its texts.
#ifndef MORVANE_APP_KADUITEM_H
#define MORVANE_APP_KADUITEM_H

#include <memory>
#include <string>

#include "ListItem.h"
#include "RecordBatch.h"
#include "RecordTexts.h"

class kaduItem : public BListItem {
 public:
  // The texts are copied; null ones read as "".
  kaduItem(char const* extension, char* description, char* mimeType, char* dataType,
           char* application, char* developer, char* webSite);
  explicit kaduItem(const RecordTexts& record);
  // A row for a record packed elsewhere, which must outlive the row.
  static kaduItem Of(const char* packed) { return kaduItem(packed); }
  kaduItem(kaduItem&&) noexcept = default;
  ~kaduItem() override;

  // Draws the record as a two-line row.
  void DrawItem(BView* owner, BRect frame, bool complete = false) override;
  // Sets the row height, 27; nothing else.
  void Update(BView* owner, const BFont* font) override;
  // The whole of a text the row cut short, where it is drawn.
  bool ToolTipTextAt(BView* owner, BRect frame, BPoint where, BString* text) override;
  // The extension, description, MIME type and application, those the record
  // has, joined by commas.
  std::string AccessName() const override;

  const char* Extension() const { return PackedText(fTexts, kExtensionColumn); }
  const char* Description() const { return PackedText(fTexts, kDescriptionColumn); }
  const char* MIMEType() const { return PackedText(fTexts, kMIMETypeColumn); }
  const char* DataType() const { return PackedText(fTexts, kDataTypeColumn); }
  const char* Application() const { return PackedText(fTexts, kApplicationColumn); }
  const char* Company() const { return PackedText(fTexts, kDeveloperColumn); }
  const char* WebSite() const { return PackedText(fTexts, kWebSiteColumn); }
  // The record, as the export and the clipboard read it.
  RecordTexts Texts() const { return UnpackRecord(fTexts); }
  // Whether the row keeps its own copy of the texts (it was made on its own).
  bool OwnsTexts() const { return fOwned != nullptr; }

 private:
  explicit kaduItem(const char* packed) : BListItem(0, true), fTexts(packed) {}

  // A row of a long list costs the list's share, these and BListItem's own
  // few bytes: about 60 bytes beside its texts.
  const char* fTexts;              // packed
  std::unique_ptr<char[]> fOwned;  // fTexts, when they are the row's own
};

#endif
