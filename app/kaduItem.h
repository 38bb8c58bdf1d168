// One catalogue record as a row of the result list: the seven texts of a row of
// FILE_EXTENSIONS, copied and owned. An absent value reads as "".
#ifndef MORVANE_APP_KADUITEM_H
#define MORVANE_APP_KADUITEM_H

#include <string>

#include "ExtensionRecord.h"
#include "ListItem.h"
#include "RecordTexts.h"

class kaduItem : public BListItem {
 public:
  // The texts are copied; null ones read as "".
  kaduItem(char const* extension, char* description, char* mimeType, char* dataType,
           char* application, char* developer, char* webSite);
  explicit kaduItem(const RecordTexts& record);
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

  const char* Extension() const { return fRecord.Text(kExtensionColumn); }
  const char* Description() const { return fRecord.Text(kDescriptionColumn); }
  const char* MIMEType() const { return fRecord.Text(kMIMETypeColumn); }
  const char* DataType() const { return fRecord.Text(kDataTypeColumn); }
  const char* Application() const { return fRecord.Text(kApplicationColumn); }
  const char* Company() const { return fRecord.Text(kDeveloperColumn); }
  const char* WebSite() const { return fRecord.Text(kWebSiteColumn); }
  // The record, as the export and the clipboard read it.
  const ExtensionRecord& Record() const { return fRecord; }

 private:
  // In one allocation: a record of a long list costs about 100 bytes beside
  // its texts, the list's own share included.
  ExtensionRecord fRecord;
};

#endif
