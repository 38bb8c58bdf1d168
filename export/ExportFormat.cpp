#include "ExportFormat.h"

#include <cstring>

#include "DelimitedFormats.h"
#include "MarkupFormats.h"

namespace {

constexpr bool AttributeLengthsMatch() {
  for (const ExportFormatInfo& info : kExportFormats) {
    if (std::char_traits<char>::length(info.mimeType) + 1 !=
        static_cast<size_t>(info.attributeLength))
      return false;
  }
  return true;
}
static_assert(AttributeLengthsMatch());

}  // namespace

const ExportFormatInfo& InfoOf(ExportFormat format) {
  for (const ExportFormatInfo& info : kExportFormats) {
    if (info.format == format)
      return info;
  }
  return kExportFormats.back();
}

const ExportFormatInfo* FindExportFormat(uint32 code) {
  for (const ExportFormatInfo& info : kExportFormats) {
    if (info.code == code)
      return &info;
  }
  return nullptr;
}

const ExportFormatInfo* FindExportFormat(std::string_view name) {
  for (const ExportFormatInfo& info : kExportFormats) {
    if (name == info.name)
      return &info;
  }
  return nullptr;
}

void AppendExportHeader(ExportFormat format, std::string& out) {
  switch (format) {
    case ExportFormat::kXML:
      out += kXMLHeader;
      break;
    case ExportFormat::kCSV:
      out += kCSVHeader;
      break;
    case ExportFormat::kTAB:
      out += kTABHeader;
      break;
    case ExportFormat::kSQL:
      out += kSQLHeader;
      break;
    case ExportFormat::kHTML:
      AppendHTMLHeader(out);
      break;
  }
}

size_t AppendExportRecord(ExportFormat format, const RecordTexts& record, std::string& out) {
  switch (format) {
    case ExportFormat::kXML:
      return AppendXMLRecord(record, out);
    case ExportFormat::kCSV:
      AppendDelimitedRecord(',', record, out);
      break;
    case ExportFormat::kTAB:
      AppendDelimitedRecord('\t', record, out);
      break;
    case ExportFormat::kSQL:
      AppendSQLRecord(record, out);
      break;
    case ExportFormat::kHTML:
      return AppendHTMLRecord(record, out);
  }
  return 0;
}

void AppendExportFooter(ExportFormat format, std::string& out) {
  switch (format) {
    case ExportFormat::kXML:
      out += kXMLFooter;
      break;
    case ExportFormat::kHTML:
      AppendHTMLFooter(out);
      break;
    case ExportFormat::kCSV:
    case ExportFormat::kTAB:
    case ExportFormat::kSQL:
      break;
  }
}
