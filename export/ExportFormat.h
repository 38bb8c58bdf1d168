// The five export formats, their menu table and the bytes each one writes.
#ifndef MORVANE_EXPORT_EXPORTFORMAT_H
#define MORVANE_EXPORT_EXPORTFORMAT_H

#include <array>
#include <string>
#include <string_view>

#include "RecordTexts.h"
#include "SupportDefs.h"

enum class ExportFormat { kXML, kCSV, kTAB, kSQL, kHTML };

struct ExportFormatInfo {
  ExportFormat format;
  const char* label;      // the format menu's item
  uint32 code;            // the item's message
  const char* fileName;   // proposed in the save panel
  const char* mimeType;   // written as the file's type attribute
  int32 attributeLength;  // the MIME type with its terminating NUL
  const char* name;       // the command line's name for it
};

// In the order of the format menu, which every lookup follows.
inline constexpr std::array<ExportFormatInfo, 5> kExportFormats = {{
    {ExportFormat::kXML, "XML File (ClientDataSet Format)", 'BCDS', "kadu.xml", "text/xml", 9,
     "xml"},
    {ExportFormat::kCSV, "CSV File", 'CSVF', "kadu.csv", "text/csv", 9, "csv"},
    {ExportFormat::kTAB, "TAB File", 'TDVF', "kadu.tab", "text/tab-separated-values", 26, "tab"},
    {ExportFormat::kSQL, "SQL File", 'SQLF', "kadu.sql", "application/sql", 16, "sql"},
    {ExportFormat::kHTML, "HTML File", 'HTML', "kadu.html", "text/html", 10, "html"},
}};

const ExportFormatInfo& InfoOf(ExportFormat format);
// Null when no format has that message code or name.
const ExportFormatInfo* FindExportFormat(uint32 code);
const ExportFormatInfo* FindExportFormat(std::string_view name);

// Each appends to out, which callers reuse from one record to the next.
void AppendExportHeader(ExportFormat format, std::string& out);
// Returns how many characters the format cannot carry were written as U+FFFD
// (XML and HTML; the other formats copy every byte).
size_t AppendExportRecord(ExportFormat format, const RecordTexts& record, std::string& out);
void AppendExportFooter(ExportFormat format, std::string& out);

#endif
