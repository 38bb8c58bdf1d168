// One catalogue record, owned: the seven texts of a row of FILE_EXTENSIONS in a
// single allocation. It is read through the same views (RecordTexts) that a
// row delivered by the library gives, so everything that takes a record takes
// those, whether the record is held or only passing through.
#ifndef MORVANE_CATALOGUE_EXTENSIONRECORD_H
#define MORVANE_CATALOGUE_EXTENSIONRECORD_H

#include <cstdint>
#include <memory>

#include "RecordTexts.h"

class ExtensionRecord {
 public:
  // Seven empty texts.
  ExtensionRecord() = default;
  // Copies the texts; the views need not outlive the record.
  explicit ExtensionRecord(const RecordTexts& texts);
  ExtensionRecord(ExtensionRecord&&) noexcept = default;
  ExtensionRecord& operator=(ExtensionRecord&&) noexcept = default;

  // The column's text, NUL-terminated and never null, valid while the record
  // lives and is not assigned to.
  const char* Text(RecordColumn column) const {
    if (fTexts == nullptr)
      return "";
    return fTexts.get() + (column == kExtensionColumn ? 0 : fStarts[column - 1]);
  }
  // Views of the seven texts, valid as Text's are.
  RecordTexts Texts() const;

 private:
  // The seven texts one after the other, each NUL-terminated, in column
  // order, and where each after the first starts: a row of a catalogue holds
  // at most 16 MiB, so 32 bits are plenty. Null for seven empty texts.
  std::unique_ptr<char[]> fTexts;
  uint32_t fStarts[kRecordColumnCount - 1] = {};
};

#endif
