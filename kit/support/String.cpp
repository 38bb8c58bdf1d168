/*
 * Implements the byte string on top of std::string, passing incoming C pointers through OrEmpty so
 * that null acts as empty text. Length-limited variants share BoundedLength, and the number
 * operators format their value and then go through Append. Changing methods return the string
 * itself, so calls can be chained.
 */
#include "String.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace {

// std::string must not be given a null pointer, so this stands in front of its calls.
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Length of text, reading no more than maxLength bytes (a negative limit means none).
size_t BoundedLength(const char* text, int32 maxLength) {
  if (text == nullptr || maxLength == 0)
    return 0;
  if (maxLength < 0)
    return std::strlen(text);
  // memchr stops at the limit, so text needs no terminator within maxLength bytes: "abcdef" with 4
  // gives 4, "ab" with 4 gives 2.
  const void* nul = std::memchr(text, '\0', static_cast<size_t>(maxLength));
  return nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text)
                        : static_cast<size_t>(maxLength);
}

}  // namespace

BString::BString(const char* text) : fText(OrEmpty(text)) {}

BString::BString(const char* text, int32 maxLength)
    : fText(OrEmpty(text), BoundedLength(text, maxLength)) {}

BString& BString::operator=(const char* text) { return SetTo(text); }

// An index outside the text reads as NUL instead of failing.
char BString::ByteAt(int32 index) const {
  return index >= 0 && index < Length() ? fText[static_cast<size_t>(index)] : '\0';
}

BString& BString::SetTo(const char* text) {
  fText.assign(OrEmpty(text));
  return *this;
}

BString& BString::SetTo(const char* text, int32 maxLength) {
  fText.assign(OrEmpty(text), BoundedLength(text, maxLength));
  return *this;
}

// A count of zero or less empties the string, whereas Append with such a count leaves it as it
// was.
BString& BString::SetTo(char c, int32 count) {
  fText.assign(count > 0 ? static_cast<size_t>(count) : 0, c);
  return *this;
}

BString& BString::Append(const char* text) {
  fText.append(OrEmpty(text));
  return *this;
}

BString& BString::Append(const char* text, int32 maxLength) {
  fText.append(OrEmpty(text), BoundedLength(text, maxLength));
  return *this;
}

BString& BString::Append(const BString& other) {
  fText.append(other.fText);
  return *this;
}

BString& BString::Append(char c, int32 count) {
  if (count > 0)
    fText.append(static_cast<size_t>(count), c);
  return *this;
}

BString& BString::Prepend(const char* text) {
  fText.insert(0, OrEmpty(text));
  return *this;
}

BString& BString::operator<<(int value) { return Append(std::to_string(value).c_str()); }
BString& BString::operator<<(unsigned int value) { return Append(std::to_string(value).c_str()); }
BString& BString::operator<<(long value) { return Append(std::to_string(value).c_str()); }
BString& BString::operator<<(unsigned long value) { return Append(std::to_string(value).c_str()); }
BString& BString::operator<<(long long value) { return Append(std::to_string(value).c_str()); }
BString& BString::operator<<(unsigned long long value) {
  return Append(std::to_string(value).c_str());
}
BString& BString::operator<<(float value) { return *this << static_cast<double>(value); }
BString& BString::operator<<(double value) {
  char buffer[64];
  // Rounds to two decimals: 2 gives "2.00" and 3.14159 gives "3.14".
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return Append(buffer);
}

// Only ever shortens; a negative length empties the string. The length is in bytes, so a cut can
// fall inside a multi-byte character.
BString& BString::Truncate(int32 newLength) {
  if (newLength < 0)
    newLength = 0;
  if (newLength < Length())
    fText.resize(static_cast<size_t>(newLength));
  return *this;
}

BString& BString::ReplaceAll(const char* search, const char* replacement) {
  // An empty search text would match at every position without advancing, so it changes nothing.
  if (search == nullptr || *search == '\0')
    return *this;
  // Search and replacement are copied first, so they may point into this string.
  std::string from(search), to(OrEmpty(replacement)), result;
  size_t start = 0;
  // Matches are taken left to right without overlap, and inserted text is not searched again:
  // "aaa" with "aa" replaced by "b" gives "ba".
  for (size_t hit; (hit = fText.find(from, start)) != std::string::npos; start = hit + from.size())
    result.append(fText, start, hit - start).append(to);
  result.append(fText, start, std::string::npos);
  fText.swap(result);
  return *this;
}

// An empty or null text is found at offset 0, even in an empty string.
int32 BString::FindFirst(const char* text) const {
  size_t hit = fText.find(OrEmpty(text));
  return hit == std::string::npos ? B_ERROR : static_cast<int32>(hit);
}

int32 BString::FindFirst(char c) const {
  size_t hit = fText.find(c);
  return hit == std::string::npos ? B_ERROR : static_cast<int32>(hit);
}

// strcmp orders by unsigned byte value and stops at the first NUL, so bytes after an embedded NUL
// do not count.
int BString::Compare(const BString& other) const { return std::strcmp(String(), other.String()); }
int BString::Compare(const char* text) const { return std::strcmp(String(), OrEmpty(text)); }
int BString::ICompare(const char* text) const { return strcasecmp(String(), OrEmpty(text)); }
