// The five export formats, their menu table and the bytes each one writes.
#ifndef MORVANE_EXPORT_EXPORTFORMAT_H
#define MORVANE_EXPORT_EXPORTFORMAT_H

#include <array>
#include <string>
#include <string_view>

#include "DelimitedFormats.h"
#include "MarkupFormats.h"
#include "RecordTexts.h"
#include "SupportDefs.h"

enum class ExportFormat { kXML, kCSV, kTAB, kSQL, kHTML };

// How a format writes a file: its header, each record, its footer (null for
// none), every piece appended to out. A record's writer returns how many
// characters the format cannot carry it wrote as U+FFFD (only XML and HTML
// replace any; the others copy every byte).
struct ExportFormatWriter {
  void (*appendHeader)(std::string& out);
  size_t (*appendRecord)(const RecordTexts& record, std::string& out);
  void (*appendFooter)(std::string& out);
};

// One row per format: what the window and the command line show of it and
// how it is written.
struct ExportFormatInfo {
  ExportFormat format;
  const char* label;      // the format menu's item
  uint32 code;            // the item's message
  const char* fileName;   // proposed in the save panel
  const char* mimeType;   // written as the file's type attribute
  int32 attributeLength;  // the MIME type with its terminating NUL
  const char* name;       // the command line's name for it
  ExportFormatWriter writer;
};

// In the order of the format menu.
inline constexpr std::array<ExportFormatInfo, 5> kExportFormats = {{
    {ExportFormat::kXML,
     "XML File (ClientDataSet Format)",
     'BCDS',
     "kadu.xml",
     "text/xml",
     9,
     "xml",
     {AppendXMLHeader, AppendXMLRecord, AppendXMLFooter}},
    {ExportFormat::kCSV,
     "CSV File",
     'CSVF',
     "kadu.csv",
     "text/csv",
     9,
     "csv",
     {AppendCSVHeader, AppendCSVRecord, nullptr}},
    {ExportFormat::kTAB,
     "TAB File",
     'TDVF',
     "kadu.tab",
     "text/tab-separated-values",
     26,
     "tab",
     {AppendTABHeader, AppendTABRecord, nullptr}},
    {ExportFormat::kSQL,
     "SQL File",
     'SQLF',
     "kadu.sql",
     "application/sql",
     16,
     "sql",
     {AppendSQLHeader, AppendSQLRecord, nullptr}},
    {ExportFormat::kHTML,
     "HTML File",
     'HTML',
     "kadu.html",
     "text/html",
     10,
     "html",
     {AppendHTMLHeader, AppendHTMLRecord, AppendHTMLFooter}},
}};

const ExportFormatInfo& InfoOf(ExportFormat format);
// Null when no format has that message code or name.
const ExportFormatInfo* FindExportFormat(uint32 code);
const ExportFormatInfo* FindExportFormat(std::string_view name);

// The format's writer, for callers that hold only the format. Each appends to
// out, which callers reuse from one record to the next.
void AppendExportHeader(ExportFormat format, std::string& out);
// Returns the characters written as U+FFFD, as the record's writer does.
size_t AppendExportRecord(ExportFormat format, const RecordTexts& record, std::string& out);
void AppendExportFooter(ExportFormat format, std::string& out);

#endif
