/*
 * Holds the one table that ties a sub-command's name to its help texts and its function, and the
 * error printer the commands share. The program's main walks the table through SubCommands() to
 * list the commands, to find one by name and to call its function pointer. A new command therefore
 * needs an entry here and a Run function declared in the header.
 */
#include "SubCommand.h"

#include <cstdio>

#include "TerminalText.h"

namespace {

// The order here is the order in the usage and help listings. A synopsis is printed on one line
// after the command's name, so it holds no line feed; a description carries its own line breaks
// but no last one, which the printing code adds.
const SubCommand kSubCommands[] = {
    {"build", "SCRIPT.sql OUT.sdb [--force]",
     "Runs the SQL script (CREATE TABLE, CREATE INDEX, INSERT, ...) in an empty\n"
     "database and writes the result as a new version-2 database file. An\n"
     "existing OUT.sdb is replaced only with --force; nothing is written when the\n"
     "script fails.",
     RunBuild},
    {"query", "[--json] DB.sdb BATCH",
     "Runs a batch of statements on the database and prints every row on one\n"
     "line, values joined by '|', NULL as the empty text; with --json every row\n"
     "is a JSON array of strings, null for NULL. The library's error text goes to\n"
     "standard error. Exit status 0 when the batch ran (its closing 'cannot\n"
     "commit' error is none), 1 when the database cannot be opened or the batch\n"
     "failed.",
     RunQuery},
    {"check", "DB.sdb",
     "Checks the structure of the database file and prints 'ok' or the problems\n"
     "found (exit status 1).",
     RunCheck},
    {"export",
     "--format csv|tab|sql|xml|html [--field extension|description|mime|application|"
     "developer --text TEXT | --filter NAME] DB.sdb OUT",
     "Writes the records the window would show for that search (default: every\n"
     "record, as at start-up) in the export format, to OUT or, for -, to standard\n"
     "output. Filters: mime-application, mime-font, mime-audio, mime-image,\n"
     "mime-message, mime-text, mime-video, mime-undefined, duplicates, data-text,\n"
     "data-binary, or their menu codes (MSND, Dupl, ...). A failed write ends the\n"
     "export with exit status 1.",
     RunExport},
    {"lookup", "[--json] [--catalogue DB.sdb] FILE...",
     "For each file: the catalogue's records for the extension its name ends in,\n"
     "the MIME types this machine's shared MIME database gives its name and its\n"
     "content (with libmagic beside it), a line when the two disagree, the type's\n"
     "description in your language and the applications installed for it, the\n"
     "default first. A name is never a pattern. The catalogue is kadu.sdb beside\n"
     "this program unless --catalogue names one. With --json, one JSON array of\n"
     "objects. Exit status 0 when every file was answered, 1 when one could not\n"
     "be read or its extension has no record, 2 when the catalogue cannot be opened\n"
     "or searched (its error is told).",
     RunLookup},
};

}  // namespace

// The span points at the static table, so it and the entries' addresses stay good for the whole
// run.
std::span<const SubCommand> SubCommands() { return kSubCommands; }

void PrintError(const std::string& text) {
  // Only the text is escaped, and the line feed is added afterwards: a line feed inside the text
  // comes out as a backslash and an n, so one error stays on one line.
  const std::string line = "morvane-catalogue: " + TerminalText(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}
