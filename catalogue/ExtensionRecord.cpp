/*
 * Packs a record's texts into one block; the offsets the constructor notes are what Text and Texts
 * later find them by.
 */
#include "ExtensionRecord.h"

#include <cstring>

ExtensionRecord::ExtensionRecord(const RecordTexts& texts) {
  size_t total = 0;
  for (std::string_view text : texts.field)
    total += text.size() + 1;
  fTexts = std::make_unique_for_overwrite<char[]>(total);
  size_t offset = 0;
  for (int column = 0; column < kRecordColumnCount; ++column) {
    const std::string_view text = texts.field[column];
    // The first text starts at 0, so only the later starts are kept: "txt" followed by "Plain"
    // puts 4 in fStarts[0].
    if (column > 0)
      fStarts[column - 1] = static_cast<uint32_t>(offset);
    if (!text.empty())
      std::memcpy(fTexts.get() + offset, text.data(), text.size());
    fTexts[offset + text.size()] = '\0';
    offset += text.size() + 1;
  }
}

RecordTexts ExtensionRecord::Texts() const {
  RecordTexts texts;
  // A default or moved-from record has no block, and its fields stay empty views.
  if (fTexts == nullptr)
    return texts;
  for (int column = 0; column < kRecordColumnCount; ++column) {
    const char* text = Text(static_cast<RecordColumn>(column));
    // Each text ends where the next one starts; the last one at its NUL.
    texts.field[column] = column + 1 < kRecordColumnCount
                              ? std::string_view(text, fStarts[column] - (text - fTexts.get()) - 1)
                              : std::string_view(text);
  }
  return texts;
}
