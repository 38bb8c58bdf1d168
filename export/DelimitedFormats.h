// The comma-separated, tab-separated and SQL script formats. None has a footer.
#ifndef MORVANE_EXPORT_DELIMITEDFORMATS_H
#define MORVANE_EXPORT_DELIMITEDFORMATS_H

#include <string>
#include <string_view>

#include "RecordTexts.h"

inline constexpr std::string_view kCSVHeader =
    "\"EXTENSION\",\"DESCRIPTION\",\"MIME_TYPE\",\"DATA_TYPE\",\"APPLICATION\","
    "\"DEVELOPER\",\"WEBSITE\"\n";
inline constexpr std::string_view kTABHeader =
    "\"EXTENSION\"\t\"DESCRIPTION\"\t\"MIME_TYPE\"\t\"DATA_TYPE\"\t\"APPLICATION\"\t"
    "\"DEVELOPER\"\t\"WEBSITE\"\n";
inline constexpr std::string_view kSQLHeader =
    "CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), DESCRIPTION VARCHAR(230), "
    "MIME_TYPE VARCHAR(254), DATA_TYPE VARCHAR(2), APPLICATION VARCHAR(100), "
    "DEVELOPER VARCHAR(100), WEBSITE VARCHAR(230));\n"
    "CREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION);\n";

// Appends text with every occurrence of quote written twice.
void AppendDoublingQuote(std::string_view text, char quote, std::string& out);

// One line of seven double-quoted fields joined by separator (',' or '\t'); a double
// quote inside a field is doubled so that quote-aware readers get the text back.
void AppendDelimitedRecord(char separator, const RecordTexts& record, std::string& out);

// One INSERT statement with the seven fields as SQL string literals. Returns 0,
// as the other record writers that copy every byte (ExportFormatWriter).
size_t AppendSQLRecord(const RecordTexts& record, std::string& out);

// Each format's pieces, as the format table names them.
inline void AppendCSVHeader(std::string& out) { out += kCSVHeader; }
inline size_t AppendCSVRecord(const RecordTexts& record, std::string& out) {
  AppendDelimitedRecord(',', record, out);
  return 0;
}
inline void AppendTABHeader(std::string& out) { out += kTABHeader; }
inline size_t AppendTABRecord(const RecordTexts& record, std::string& out) {
  AppendDelimitedRecord('\t', record, out);
  return 0;
}
inline void AppendSQLHeader(std::string& out) { out += kSQLHeader; }

#endif
