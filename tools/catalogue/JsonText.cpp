/*
 * Makes one pass over a NUL-terminated string, classifying each position as ASCII, a valid
 * multi-byte UTF-8 sequence or a stray byte, and appends the JSON form to out. The surrounding
 * quotes are left to the caller.
 */
#include "JsonText.h"

#include <cstdio>

void AppendJsonText(std::string& out, const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    unsigned char c = *p;
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        default:
          if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
          } else {
            out += char(c);
          }
      }
      p++;
      continue;
    }
    // Length and lowest code point of the sequence c starts.
    int length = c >= 0xc2 && c <= 0xdf   ? 2
                 : c >= 0xe0 && c <= 0xef ? 3
                 : c >= 0xf0 && c <= 0xf4 ? 4
                                          : 0;
    bool valid = length > 0;
    // The terminating NUL is not a continuation byte, so a sequence cut off by the end of the text
    // stops the loop there and nothing beyond it is read.
    for (int i = 1; valid && i < length; i++)
      valid = (p[i] & 0xc0) == 0x80;
    if (valid && length == 3) {
      // No overlong forms, no surrogates.
      valid = !(c == 0xe0 && p[1] < 0xa0) && !(c == 0xed && p[1] >= 0xa0);
    } else if (valid && length == 4) {
      valid = !(c == 0xf0 && p[1] < 0x90) && !(c == 0xf4 && p[1] >= 0x90);
    }
    if (valid && c == 0xc2 && p[1] < 0xa0) {
      // A C1 control character: escaped like the others, so that no
      // terminal obeys it.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", p[1]);
      out += hex;
      p += length;
    } else if (valid) {
      out.append(reinterpret_cast<const char*>(p), length);
      p += length;
    } else {
      out += "\xef\xbf\xbd";
      // Skipping one byte lets the next one be judged afresh: e2 82 41 gives two replacement
      // characters and then A, so the letter is not swallowed.
      p++;
    }
  }
}
