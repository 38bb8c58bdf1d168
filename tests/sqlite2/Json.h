// A small JSON reader for the golden fixtures: objects, arrays, strings
// (with \uXXXX escapes, surrogate pairs included), numbers, true, false, null.
#ifndef MORVANE_TESTS_SQLITE2_JSON_H
#define MORVANE_TESTS_SQLITE2_JSON_H

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace json {

// kind tells which of the other fields holds the value; the rest keep their defaults. On anything
// but an object, Has is therefore false and operator[] throws.
struct Value {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Value> array;
  std::map<std::string, Value> object;

  bool IsNull() const { return kind == Kind::kNull; }
  bool Has(const std::string& key) const { return object.count(key) != 0; }
  // Unlike std::map, a missing key throws instead of adding an empty value, so a misspelt key in a
  // test cannot pass for null.
  const Value& operator[](const std::string& key) const {
    auto it = object.find(key);
    if (it == object.end())
      throw std::runtime_error("no key " + key);
    return it->second;
  }
};

// Recursive descent over one cursor, fAt, that moves forward and does not pass the end of the
// text. Errors leave as exceptions, so no method returns a partial value.
class Parser {
 public:
  explicit Parser(const std::string& text) : fText(text) {}

  Value Parse() {
    Value value = ParseValue();
    Skip();
    // Only white space may follow the outermost value.
    if (fAt != fText.size())
      Fail();
    return value;
  }

 private:
  [[noreturn]] void Fail() { throw std::runtime_error("bad JSON at " + std::to_string(fAt)); }
  void Skip() {
    while (fAt < fText.size() &&
           (fText[fAt] == ' ' || fText[fAt] == '\n' || fText[fAt] == '\r' || fText[fAt] == '\t'))
      ++fAt;
  }
  // Skips white space first, and moves past c only when it is there, so callers can use it to test
  // for an optional character.
  bool Take(char c) {
    Skip();
    if (fAt < fText.size() && fText[fAt] == c) {
      ++fAt;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c))
      Fail();
  }
  bool Word(const char* word) {
    std::string w(word);
    if (fText.compare(fAt, w.size(), w) != 0)
      return false;
    fAt += w.size();
    return true;
  }

  Value ParseValue() {
    Skip();
    if (fAt >= fText.size())
      Fail();
    Value value;
    char c = fText[fAt];
    if (c == '{') {
      ++fAt;
      value.kind = Value::Kind::kObject;
      // The empty object is settled here because the loop below demands a key after the brace and
      // after each comma. A repeated key keeps its last value.
      if (Take('}'))
        return value;
      do {
        Skip();
        std::string key = ParseString();
        Expect(':');
        value.object[key] = ParseValue();
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++fAt;
      value.kind = Value::Kind::kArray;
      if (Take(']'))
        return value;
      do
        value.array.push_back(ParseValue());
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      value.kind = Value::Kind::kString;
      value.string = ParseString();
    } else if (Word("null")) {
    } else if (Word("true")) {
      value.kind = Value::Kind::kBool;
      value.boolean = true;
    } else if (Word("false")) {
      value.kind = Value::Kind::kBool;
    } else {
      // Whatever matched nothing above is tried as a number, and std::stod throws if it is none.
      // The 40-character slice spares copying the rest of the text, and used tells how far to
      // advance.
      size_t used = 0;
      value.kind = Value::Kind::kNumber;
      value.number = std::stod(fText.substr(fAt, 40), &used);
      fAt += used;
    }
    return value;
  }

  unsigned Hex4() {
    if (fAt + 4 > fText.size())
      Fail();
    unsigned v = unsigned(std::stoul(fText.substr(fAt, 4), nullptr, 16));
    fAt += 4;
    return v;
  }

  // Appends code as one to four bytes, with six bits in each byte after the first: 0xe9 becomes
  // 0xc3 0xa9.
  void Utf8(unsigned code, std::string& out) {
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xc0 | code >> 6);
      out += char(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      out += char(0xe0 | code >> 12);
      out += char(0x80 | ((code >> 6) & 0x3f));
      out += char(0x80 | (code & 0x3f));
    } else {
      out += char(0xf0 | code >> 18);
      out += char(0x80 | ((code >> 12) & 0x3f));
      out += char(0x80 | ((code >> 6) & 0x3f));
      out += char(0x80 | (code & 0x3f));
    }
  }

  // The cursor must already stand on the opening quote, since white space is not skipped here.
  // Bytes outside escapes are copied unchanged, so UTF-8 text passes through.
  std::string ParseString() {
    if (fAt >= fText.size() || fText[fAt] != '"')
      Fail();
    ++fAt;
    std::string out;
    while (fAt < fText.size() && fText[fAt] != '"') {
      char c = fText[fAt++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (fAt >= fText.size())
        Fail();
      char e = fText[fAt++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          unsigned code = Hex4();
          if (code >= 0xd800 && code < 0xdc00 && Word("\\u")) {
            unsigned low = Hex4();
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
          }
          Utf8(code, out);
          break;
        }
        // Covers the escapes that stand for themselves: the quote, the backslash and the slash.
        default:
          out += e;
          break;
      }
    }
    if (fAt >= fText.size())
      Fail();
    ++fAt;
    return out;
  }

  // A reference, so the text must outlive the parser; the free function Parse below uses both
  // within one expression.
  const std::string& fText;
  size_t fAt = 0;
};

inline Value Parse(const std::string& text) { return Parser(text).Parse(); }

}  // namespace json

#endif
