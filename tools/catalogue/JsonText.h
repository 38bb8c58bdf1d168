// Text for JSON output, shared by the sub-commands that print it.
#ifndef MORVANE_TOOLS_CATALOGUE_JSONTEXT_H
#define MORVANE_TOOLS_CATALOGUE_JSONTEXT_H

#include <string>

// Appends text as the inside of a JSON string. Valid UTF-8 passes through but
// for control characters (C0, DEL and C1), which are escaped; a byte that is
// not part of a valid UTF-8 sequence becomes U+FFFD.
void AppendJsonText(std::string& out, const char* text);

#endif
