// One catalogue record as a row of the result list: the seven texts of a row of
// FILE_EXTENSIONS, copied and owned. An absent value reads as "".
#ifndef MORVANE_APP_KADUITEM_H
#define MORVANE_APP_KADUITEM_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ListItem.h"
#include "RecordTexts.h"

class kaduItem : public BListItem {
 public:
  kaduItem(char const* extension, char* description, char* mimeType, char* dataType,
           char* application, char* developer, char* webSite);
  ~kaduItem() override;

  // Draws the record as a two-line row.
  void DrawItem(BView* owner, BRect frame, bool complete = false) override;
  // Sets the row height, 27; nothing else.
  void Update(BView* owner, const BFont* font) override;
  // The whole of a text the row cut short, where it is drawn.
  bool ToolTipTextAt(BView* owner, BRect frame, BPoint where, BString* text) override;

  const char* Extension() const;
  const char* Description() const;
  const char* MIMEType() const;
  const char* DataType() const;
  const char* Application() const;
  const char* Company() const;
  const char* WebSite() const;

 private:
  static constexpr int kFieldCount = 7;

  const char* Text(int field) const { return fTexts.get() + (field == 0 ? 0 : fStarts[field - 1]); }

  // The seven texts one after the other, each NUL-terminated, in field order,
  // and where each after the first starts: a row of a catalogue holds at most
  // 16 MiB, so 32 bits are plenty. A record of a long list costs about 100
  // bytes beside its texts, the list's own share included.
  std::unique_ptr<char[]> fTexts;
  uint32_t fStarts[kFieldCount - 1] = {};
};

// The record's seven texts in column order, as the export writes them; they
// live as long as the record.
RecordTexts TextsOfRecord(const kaduItem& item);

#endif
