#include "TerminalText.h"

#include <cstdio>

#include "Utf8.h"

namespace {

// The short escape of a C0 control character, or 0 for the \xNN form.
char ShortEscape(unsigned char c) {
  switch (c) {
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\v':
      return 'v';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    case 0x1b:
      return 'e';
    default:
      return 0;
  }
}

}  // namespace

void AppendTerminalText(std::string& out, std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    // Printable ASCII goes out as it is, a run at a time.
    const size_t start = at;
    while (at < text.size() && text[at] >= 0x20 && text[at] < 0x7f && text[at] != '\\')
      ++at;
    out.append(text.data() + start, at - start);
    if (at == text.size())
      break;
    const size_t from = at;
    const uint32_t c = Utf8::Next(text.data(), text.size(), &at);
    char escape[8];
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 && ShortEscape(static_cast<unsigned char>(c)) != 0) {
      out += '\\';
      out += ShortEscape(static_cast<unsigned char>(c));
    } else if (c < 0x20 || c == 0x7f ||
               (c == Utf8::kReplacement && at == from + 1 &&
                static_cast<unsigned char>(text[from]) >= 0x80)) {
      // A control byte, or a byte that begins no valid sequence.
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[from]));
      out += escape;
    } else if (c >= 0x80 && c <= 0x9f) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out.append(text.data() + from, at - from);
    }
  }
}

std::string TerminalText(std::string_view text) {
  std::string out;
  AppendTerminalText(out, text);
  return out;
}
