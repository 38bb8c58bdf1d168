/*
 * Writes records as runs of NUL-terminated texts and finds them again by walking the NULs.
 * PackRecord and Add both cut a text at its first NUL, because one left inside would shift the
 * later columns for PackedText and UnpackRecord.
 */
#include "RecordBatch.h"

#include <cstring>
#include <string_view>

namespace {

// The text up to its first NUL, if it holds one.
std::string_view UpToNul(std::string_view text) {
  // An empty view may have a null pointer, which memchr must not be given.
  const void* nul = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size());
  return nul != nullptr ? text.substr(0, static_cast<const char*>(nul) - text.data()) : text;
}

}  // namespace

const char* PackedText(const char* packed, RecordColumn column) {
  for (int k = 0; k < column; ++k)
    packed += std::strlen(packed) + 1;
  return packed;
}

RecordTexts UnpackRecord(const char* packed) {
  RecordTexts texts;
  for (std::string_view& field : texts.field) {
    field = packed;
    packed += field.size() + 1;
  }
  return texts;
}

std::unique_ptr<char[]> PackRecord(const RecordTexts& record) {
  size_t total = 0;
  for (std::string_view text : record.field)
    total += UpToNul(text).size() + 1;
  auto packed = std::make_unique_for_overwrite<char[]>(total);
  char* at = packed.get();
  for (std::string_view text : record.field) {
    text = UpToNul(text);
    if (!text.empty())
      std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\0';
    at += text.size() + 1;
  }
  return packed;
}

void RecordBatch::Reserve(size_t bytes, size_t records) {
  fTexts.reserve(bytes);
  fStarts.reserve(records);
}

void RecordBatch::Add(const RecordTexts& record) {
  // Taken before the texts go in, and kept as an offset rather than a pointer, so it still holds
  // when fTexts grows and moves.
  fStarts.push_back(static_cast<uint32_t>(fTexts.size()));
  for (std::string_view text : record.field) {
    text = UpToNul(text);
    fTexts.insert(fTexts.end(), text.begin(), text.end());
    fTexts.push_back('\0');
  }
}

void RecordBatch::ShrinkToFit() {
  fTexts.shrink_to_fit();
  fStarts.shrink_to_fit();
}
