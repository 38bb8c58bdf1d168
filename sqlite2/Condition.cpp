#include "Condition.h"

#include <cstring>

namespace sqlite2 {

namespace {

// The bits of a UTF-8 lead byte from 0xc0 up that belong to its character.
const uint8_t kLeadBits[64] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
};

// One character, as SQLite 3 reads it: a lead byte takes every continuation
// byte after it; an overlong form, a surrogate or U+FFFE/U+FFFF reads as
// U+FFFD; a stray continuation byte is a character of its own.
uint32_t ReadChar(const uint8_t*& p) {
  uint32_t c = *p++;
  if (c >= 0xc0) {
    c = kLeadBits[c - 0xc0];
    while ((*p & 0xc0) == 0x80)
      c = (c << 6) + (0x3f & *p++);
    if (c < 0x80 || (c & 0xfffff800) == 0xd800 || (c & 0xfffffffe) == 0xfffe)
      c = 0xfffd;
  }
  return c;
}

uint32_t Lower(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
uint32_t Upper(uint32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

struct Wildcards {
  uint32_t any;   // % or *
  uint32_t one;   // _ or ?
  bool foldCase;  // ASCII letters only
};

const Wildcards kLike = {'%', '_', true};
const Wildcards kGlob = {'*', '?', false};

enum Match { kMatch, kNoMatch, kNoWildcardMatch };

// The search for a match goes forward only: once a run wildcard's following
// text cannot be found anywhere further on, no earlier choice can help, and
// the whole match fails at once.
Match Compare(const uint8_t* pattern, const uint8_t* text, const Wildcards& w) {
  uint32_t c;
  while ((c = ReadChar(pattern)) != 0) {
    if (c == w.any) {
      // A run of wildcards: each single one takes one character.
      while ((c = ReadChar(pattern)) == w.any || c == w.one)
        if (c == w.one && ReadChar(text) == 0)
          return kNoWildcardMatch;
      if (c == 0)
        return kMatch;
      if (c < 0x80) {
        char stop[3] = {char(c), 0, 0};
        if (w.foldCase) {
          stop[0] = char(Upper(c));
          stop[1] = char(Lower(c));
        }
        for (;;) {
          text += strcspn(reinterpret_cast<const char*>(text), stop);
          if (*text == 0)
            break;
          ++text;
          Match m = Compare(pattern, text, w);
          if (m != kNoMatch)
            return m;
        }
      } else {
        uint32_t t;
        while ((t = ReadChar(text)) != 0) {
          if (t != c)
            continue;
          Match m = Compare(pattern, text, w);
          if (m != kNoMatch)
            return m;
        }
      }
      return kNoWildcardMatch;
    }
    uint32_t t = ReadChar(text);
    if (c == t)
      continue;
    if (w.foldCase && c < 0x80 && t < 0x80 && Lower(c) == Lower(t))
      continue;
    if (c == w.one && t != 0)
      continue;
    return kNoMatch;
  }
  return *text == 0 ? kMatch : kNoMatch;
}

}  // namespace

bool Condition::GlobIsSimple(const std::string& pattern) {
  return pattern.find('[') == std::string::npos;
}

bool Condition::Holds(const char* text, uint32_t length) const {
  if (text == nullptr)
    return false;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* pattern = reinterpret_cast<const uint8_t*>(value.c_str());
  if (op == Op::kLike)
    return Compare(pattern, bytes, kLike) == kMatch;
  if (op == Op::kGlob)
    return Compare(pattern, bytes, kGlob) == kMatch;
  size_t common = length < value.size() ? length : value.size();
  int order = memcmp(text, value.data(), common);
  if (order == 0)
    order = length < value.size() ? -1 : length > value.size() ? 1 : 0;
  switch (op) {
    case Op::kEqual:
      return order == 0;
    case Op::kLess:
      return order < 0;
    case Op::kLessOrEqual:
      return order <= 0;
    case Op::kGreater:
      return order > 0;
    default:
      return order >= 0;
  }
}

}  // namespace sqlite2
