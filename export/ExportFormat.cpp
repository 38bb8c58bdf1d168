/*
 * Finds rows of kExportFormats by enum value, message code or command-line name, and passes
 * header, record and footer calls to the writer functions of the row found.
 */
#include "ExportFormat.h"

#include <cstring>

namespace {

constexpr bool AttributeLengthsMatch() {
  for (const ExportFormatInfo& info : kExportFormats) {
    // The stored length counts the terminating NUL: "text/xml" has 8 characters, so its row must
    // say 9.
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
  // Reached only by a value that has no row; a reference cannot be null, so the last row, HTML,
  // stands in.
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
  InfoOf(format).writer.appendHeader(out);
}

size_t AppendExportRecord(ExportFormat format, const RecordTexts& record, std::string& out) {
  return InfoOf(format).writer.appendRecord(record, out);
}

void AppendExportFooter(ExportFormat format, std::string& out) {
  if (const auto appendFooter = InfoOf(format).writer.appendFooter)
    appendFooter(out);
}
