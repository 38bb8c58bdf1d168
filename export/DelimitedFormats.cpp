/*
 * Appends records to the caller's string as quoted fields, keeping what it already holds. Both
 * writers pass each field through AppendDoublingQuote with their own quote character; separators
 * and line breaks inside a field stay as they are.
 */
#include "DelimitedFormats.h"

void AppendDoublingQuote(std::string_view text, char quote, std::string& out) {
  size_t start = 0;
  for (size_t at = text.find(quote); at != std::string_view::npos; at = text.find(quote, at + 1)) {
    // Copies up to and including the quote, then adds its twin: a"b goes out as a"" and then b.
    out.append(text.data() + start, at + 1 - start);
    out += quote;
    start = at + 1;
  }
  out.append(text.data() + start, text.size() - start);
}

void AppendDelimitedRecord(char separator, const RecordTexts& record, std::string& out) {
  for (int column = 0; column < kRecordColumnCount; column++) {
    if (column > 0) {
      // Closes the field before; the last one is closed after the loop.
      out += '"';
      out += separator;
    }
    out += '"';
    AppendDoublingQuote(record.field[column], '"', out);
  }
  out += "\"\n";
}

size_t AppendSQLRecord(const RecordTexts& record, std::string& out) {
  out +=
      "INSERT INTO FILE_EXTENSIONS (EXTENSION, DESCRIPTION, MIME_TYPE, DATA_TYPE, "
      "APPLICATION, DEVELOPER, WEBSITE) VALUES (";
  for (int column = 0; column < kRecordColumnCount; column++) {
    if (column > 0)
      out += ", ";
    out += '\'';
    AppendDoublingQuote(record.field[column], '\'', out);
    out += '\'';
  }
  out += ");\n";
  return 0;
}
