// The sub-commands of morvane-catalogue. Each lives in its own source file and
// has one entry in the table of SubCommands.cpp.
#ifndef MORVANE_TOOLS_CATALOGUE_SUBCOMMAND_H
#define MORVANE_TOOLS_CATALOGUE_SUBCOMMAND_H

#include <span>
#include <string>
#include <vector>

#include "CatalogueError.h"

struct SubCommand {
  const char* name;
  const char* synopsis;     // the arguments, for the usage line
  const char* description;  // a few lines for --help
  // Runs with the arguments after the sub-command's name; returns the exit
  // status.
  int (*run)(const std::vector<std::string>& args);
};

std::span<const SubCommand> SubCommands();

// Exit status for a wrong command line.
inline constexpr int kUsageError = 2;

// Prints "morvane-catalogue: text" on standard error, the text made safe for a
// terminal (TerminalText.h).
void PrintError(const std::string& text);

// A command's exit status after an error of the catalogue: 0 for none (or the
// closing error of a batch), 1 for any other.
inline int ExitStatus(const CatalogueError& error) { return error.Failed() ? 1 : 0; }

int RunBuild(const std::vector<std::string>& args);
int RunQuery(const std::vector<std::string>& args);
int RunCheck(const std::vector<std::string>& args);
int RunExport(const std::vector<std::string>& args);
int RunLookup(const std::vector<std::string>& args);

#endif
