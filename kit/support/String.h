// A byte string that is always NUL-terminated; String() never returns null.
// Null char pointers given to it read as the empty text.
#ifndef KIT_SUPPORT_STRING_H
#define KIT_SUPPORT_STRING_H

#include <string>

#include "SupportDefs.h"

// Wraps a std::string behind an interface with int32 lengths and offsets, all counted in bytes.
// Lookups outside the text and null pointers have defined results, so callers need not check
// first. The operators are thin forwards to Append and Compare, which keeps the rules for null and
// order in those methods.
class BString {
 public:
  BString() = default;
  // Not explicit, so a C string can be passed wherever a BString is expected.
  BString(const char* text);
  // Takes at most maxLength bytes, stopping earlier at a NUL; a negative limit takes the whole
  // text.
  BString(const char* text, int32 maxLength);
  BString(const BString&) = default;
  BString(BString&&) noexcept = default;
  BString& operator=(const BString&) = default;
  BString& operator=(BString&&) noexcept = default;
  BString& operator=(const char* text);

  // The pointer belongs to the string and holds only until the string is next changed or
  // destroyed.
  const char* String() const { return fText.c_str(); }
  int32 Length() const { return static_cast<int32>(fText.size()); }
  bool IsEmpty() const { return fText.empty(); }
  char ByteAt(int32 index) const;
  char operator[](int32 index) const { return ByteAt(index); }

  BString& SetTo(const char* text);
  BString& SetTo(const char* text, int32 maxLength);
  BString& SetTo(const BString& other) { return *this = other; }
  BString& SetTo(char c, int32 count);

  BString& Append(const char* text);
  BString& Append(const char* text, int32 maxLength);
  BString& Append(const BString& other);
  BString& Append(char c, int32 count);
  BString& Prepend(const char* text);
  BString& operator+=(const char* text) { return Append(text); }
  BString& operator+=(const BString& other) { return Append(other); }
  BString& operator+=(char c) { return Append(c, 1); }

  // Numbers are written in decimal; floating-point values with two decimals.
  BString& operator<<(const char* text) { return Append(text); }
  BString& operator<<(const BString& other) { return Append(other); }
  // A char is appended as a character, not as a number: << 'A' adds "A", while << 65 adds "65".
  BString& operator<<(char c) { return Append(c, 1); }
  BString& operator<<(int value);
  BString& operator<<(unsigned int value);
  BString& operator<<(long value);
  BString& operator<<(unsigned long value);
  BString& operator<<(long long value);
  BString& operator<<(unsigned long long value);
  BString& operator<<(float value);
  BString& operator<<(double value);

  BString& Truncate(int32 newLength);
  BString& ReplaceAll(const char* search, const char* replacement);
  // Byte offset of the first match, or B_ERROR when there is none.
  int32 FindFirst(const char* text) const;
  int32 FindFirst(char c) const;

  int Compare(const BString& other) const;
  int Compare(const char* text) const;
  // Ignores case byte by byte under the current C locale, so it is no Unicode case folding.
  int ICompare(const char* text) const;

  // Compares full lengths, embedded NULs included, unlike the ordering operators below, which go
  // through Compare and stop at a NUL.
  bool operator==(const BString& o) const { return fText == o.fText; }
  bool operator!=(const BString& o) const { return fText != o.fText; }
  bool operator<(const BString& o) const { return Compare(o) < 0; }
  bool operator<=(const BString& o) const { return Compare(o) <= 0; }
  bool operator>(const BString& o) const { return Compare(o) > 0; }
  bool operator>=(const BString& o) const { return Compare(o) >= 0; }
  // A null pointer equals the empty string here, as Compare reads it as "".
  bool operator==(const char* t) const { return Compare(t) == 0; }
  bool operator!=(const char* t) const { return Compare(t) != 0; }
  bool operator<(const char* t) const { return Compare(t) < 0; }
  bool operator<=(const char* t) const { return Compare(t) <= 0; }
  bool operator>(const char* t) const { return Compare(t) > 0; }
  bool operator>=(const char* t) const { return Compare(t) >= 0; }

 private:
  std::string fText;
};

// Lets the C string stand on the left, as in "text" == name.
inline bool operator==(const char* t, const BString& s) { return s == t; }
inline bool operator!=(const char* t, const BString& s) { return s != t; }

#endif
