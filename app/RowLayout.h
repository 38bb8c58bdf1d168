// The arithmetic of a record's two-line row, kept apart from the drawing so
// that it can be checked on its own.
#ifndef MORVANE_APP_ROWLAYOUT_H
#define MORVANE_APP_ROWLAYOUT_H

#include <string>

// Every text stays in its column, ending in "…" when it does not fit: the
// extension before the description, the description before the MIME type, the
// MIME type within its room (so that a long one leaves the description room),
// the data type code and the second line before the row's end.
//
// At the designed width (the row from 0 to 569) the extension's column holds
// every extension of the catalogue of up to 12 characters. A wider row shares
// what it gains: a third to the MIME type's room, the rest to the description
// and the second line; the data type code keeps to the right edge.
constexpr float kDesignedRight = 569;
constexpr float kExtensionLeft = 6;
constexpr float kDescriptionLeft = 96;
constexpr float kDataTypeFromRight = 24;
constexpr float kColumnGap = 6;
constexpr float kMIMEMaxWidth = 220;
// The room of the extension's column.
constexpr float kExtensionWidth = kDescriptionLeft - kColumnGap - kExtensionLeft;

// Where the data type code starts: 24 pixels inside the row's right edge.
inline float DataTypeStart(float right) { return right - kDataTypeFromRight; }

// The MIME type's room in a row from `left` to `right`.
inline float MIMEMaxWidth(float left, float right) {
  float gained = right - left - kDesignedRight;
  return kMIMEMaxWidth + (gained > 0 ? gained / 3 : 0);
}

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
