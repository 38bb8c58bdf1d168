// Decoding of UTF-8 text into code points.
#ifndef KIT_SUPPORT_UTF8_H
#define KIT_SUPPORT_UTF8_H

#include <cstddef>
#include <cstdint>

namespace Utf8 {

constexpr uint32_t kReplacement = 0xFFFD;

// Decodes the character at text[*pos] (pos < length) and advances *pos past
// it. A malformed or truncated sequence yields U+FFFD and consumes one byte.
inline uint32_t Next(const char* text, size_t length, size_t* pos) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = *pos;
  uint32_t c = s[i];
  int extra;
  uint32_t minimum;
  if (c < 0x80) {
    *pos = i + 1;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1;
    c &= 0x1F;
    minimum = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    c &= 0x0F;
    minimum = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    c &= 0x07;
    minimum = 0x10000;
  } else {
    *pos = i + 1;
    return kReplacement;
  }
  if (i + extra >= length) {
    *pos = i + 1;
    return kReplacement;
  }
  for (int k = 1; k <= extra; k++) {
    if ((s[i + k] & 0xC0) != 0x80) {
      *pos = i + 1;
      return kReplacement;
    }
    c = (c << 6) | (s[i + k] & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    *pos = i + 1;
    return kReplacement;
  }
  *pos = i + 1 + extra;
  return c;
}

}  // namespace Utf8

#endif
