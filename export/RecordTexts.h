// The seven texts of one catalogue record, as the export formats read them.
#ifndef MORVANE_EXPORT_RECORDTEXTS_H
#define MORVANE_EXPORT_RECORDTEXTS_H

#include <array>
#include <string_view>

// Column positions of FILE_EXTENSIONS; every format lists the fields in this order.
enum RecordColumn {
  kExtensionColumn,
  kDescriptionColumn,
  kMIMETypeColumn,
  kDataTypeColumn,
  kApplicationColumn,
  kDeveloperColumn,
  kWebSiteColumn,
  kRecordColumnCount
};

inline constexpr std::array<std::string_view, kRecordColumnCount> kRecordColumnNames = {
    "EXTENSION", "DESCRIPTION", "MIME_TYPE", "DATA_TYPE",
    "APPLICATION", "DEVELOPER", "WEBSITE"};

// Views of the record's texts in column order; an absent value is the empty text.
// The texts must outlive the views.
struct RecordTexts {
  std::array<std::string_view, kRecordColumnCount> field;
};

// Reads any record type with the seven accessors of the result list's items.
template <typename Record>
RecordTexts TextsOfRecord(const Record& record) {
  return {{record.Extension(), record.Description(), record.MIMEType(), record.DataType(),
           record.Application(), record.Company(), record.WebSite()}};
}

#endif
