// The extension record: the seven texts of one catalogue row, in column order,
// as the export formats and the command-line tools read them.
#ifndef MORVANE_CATALOGUE_RECORDTEXTS_H
#define MORVANE_CATALOGUE_RECORDTEXTS_H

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
    "EXTENSION", "DESCRIPTION", "MIME_TYPE", "DATA_TYPE", "APPLICATION", "DEVELOPER", "WEBSITE"};

// Views of the record's texts in column order; an absent value is the empty text.
// The texts must outlive the views.
struct RecordTexts {
  std::array<std::string_view, kRecordColumnCount> field;
};

#endif
