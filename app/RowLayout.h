// The arithmetic of a record's two-line row, kept apart from the drawing so
// that it can be checked on its own.
#ifndef MORVANE_APP_ROWLAYOUT_H
#define MORVANE_APP_ROWLAYOUT_H

#include <string>

// Every text stays in its column, ending in "…" when it does not fit: the
// extension before the description, the description before the MIME type, the
// MIME type within kMIMEMaxWidth (so that a long one leaves the description
// room), the data type code and the second line before the row's end.
constexpr float kExtensionLeft = 6;
constexpr float kDescriptionLeft = 55;
constexpr float kDataTypeLeft = 545;
constexpr float kColumnGap = 6;
constexpr float kMIMEMaxWidth = 220;

// Where the MIME type starts: right-aligned 50 pixels inside the row's right
// edge, its measured width cut to a whole number towards zero.
inline float MIMETypeStart(float right, float measuredWidth) {
  return right - static_cast<float>(static_cast<int>(measuredWidth)) - 50;
}

// The row's second line: application, developer and web site joined by
// " | ". The separator before the web site depends only on what precedes it,
// so a line with an application or a developer but no web site ends in it.
inline std::string SecondLine(const char* application, const char* developer, const char* webSite) {
  std::string line = application;
  if (*application != '\0' && *developer != '\0')
    line += " | ";
  line += developer;
  if (!line.empty())
    line += " | ";
  line += webSite;
  return line;
}

#endif
