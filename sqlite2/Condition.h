// A condition on one column that the virtual table checks on a row's bytes
// before SQLite 3 sees the row, with exactly the meaning SQLite 3 gives it:
//
//   op         true when the column's value v (NULL: never true)
//   kEqual     equals the text, bytewise (BINARY collation)
//   kLess ...  compares so, bytewise, a prefix before the longer text
//   kLike      matches the LIKE pattern: % any run of characters, _ one
//              character, ASCII letters in either case; no escape
//   kGlob      matches the GLOB pattern: * and ?, case kept; no [...] sets
//
// Characters are read as SQLite 3 reads UTF-8, so that even bytes that are
// not valid UTF-8 compare as they do there.
#ifndef MORVANE_SQLITE2_CONDITION_H
#define MORVANE_SQLITE2_CONDITION_H

#include <cstdint>
#include <string>

namespace sqlite2 {

struct Condition {
  enum class Op : char {
    kEqual = '=',
    kLess = '<',
    kLessOrEqual = 'l',
    kGreater = '>',
    kGreaterOrEqual = 'g',
    kLike = 'L',
    kGlob = 'G',
  };

  // Whether a GLOB pattern is one this condition checks (no [...] set).
  static bool GlobIsSimple(const std::string& pattern);

  // text is NUL-terminated after length bytes and holds no NUL; nullptr for
  // NULL.
  bool Holds(const char* text, uint32_t length) const;

  Op op = Op::kEqual;
  int column = 0;
  std::string value;
};

}  // namespace sqlite2

#endif
