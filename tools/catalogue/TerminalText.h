// Text for a terminal, shared by every sub-command that prints a name or a
// text it did not write itself, on standard output and on standard error.
#ifndef MORVANE_TOOLS_CATALOGUE_TERMINALTEXT_H
#define MORVANE_TOOLS_CATALOGUE_TERMINALTEXT_H

#include <string>
#include <string_view>

// Appends text so that a terminal shows it and obeys none of it: valid UTF-8
// passes through, but every control character (C0, DEL and C1) is written as
// an escape (\e, \n, \t, \x7f, \u009b, ...), every byte that is not part of
// valid UTF-8 as \xNN, and the backslash as \\, so that each escape reads back
// unambiguously.
void AppendTerminalText(std::string& out, std::string_view text);
std::string TerminalText(std::string_view text);

#endif
