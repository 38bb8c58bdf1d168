// morvane-catalogue: builds, queries and checks version-2 catalogue files.
#include "Settings.h"
#include "SubCommand.h"

#include <cstdio>
#include <cstring>

namespace {

// The stream is a parameter because usage goes to standard output when help is asked for, and to
// standard error after a wrong command line.
void PrintUsage(FILE* to) {
  std::fprintf(to, "usage:\n");
  for (const SubCommand& c : SubCommands())
    std::fprintf(to, "  morvane-catalogue %s %s\n", c.name, c.synopsis);
  std::fprintf(to,
               "  morvane-catalogue help [COMMAND]\n"
               "  morvane-catalogue --help | --version\n");
}

void PrintHelp() {
  std::printf(
      "morvane-catalogue: builds, queries and checks the SQLite 2 catalogue files\n"
      "(kadu.sdb) that Morvane reads.\n\n");
  PrintUsage(stdout);
  for (const SubCommand& c : SubCommands())
    std::printf("\n%s %s\n%s\n", c.name, c.synopsis, c.description);
}

void PrintCommandHelp(const SubCommand& c) {
  std::printf("usage: morvane-catalogue %s %s\n\n%s\n", c.name, c.synopsis, c.description);
}

// Exact, case-sensitive match. The pointer leads into the static table, so callers may keep it;
// null means there is no such command.
const SubCommand* FindCommand(const char* name) {
  for (const SubCommand& c : SubCommands()) {
    if (std::strcmp(name, c.name) == 0)
      return &c;
  }
  return nullptr;
}

// Returns the status, so that main can report and leave in one statement.
int UsageError(const std::string& text) {
  PrintError(text);
  PrintUsage(stderr);
  return kUsageError;
}

bool IsHelp(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return kUsageError;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    if (argc > 2)
      return UsageError(std::string("unexpected argument '") + argv[2] + "'");
    std::printf("morvane-catalogue %s\n", MORVANE_VERSION);
    return 0;
  }
  // help, help COMMAND, and --help with or without a command.
  if (IsHelp(argv[1]) || std::strcmp(argv[1], "help") == 0) {
    // argv[2], if there is one, names the command: "help query" has argc 3, while "help query x"
    // has 4 and is refused for the x.
    if (argc == 2) {
      PrintHelp();
      return 0;
    }
    if (argc > 3)
      return UsageError(std::string("unexpected argument '") + argv[3] + "'");
    if (const SubCommand* c = FindCommand(argv[2])) {
      PrintCommandHelp(*c);
      return 0;
    }
    return UsageError(std::string("unknown command '") + argv[2] + "'");
  }
  const SubCommand* c = FindCommand(argv[1]);
  if (!c)
    return UsageError(std::string("unknown command '") + argv[1] + "'");
  std::vector<std::string> args(argv + 2, argv + argc);
  // Help is looked for in every position before the command runs, so "build a.sql b.sdb --help"
  // writes nothing. It also means that no command can receive "-h" or "--help" as a plain
  // argument.
  for (const std::string& a : args) {
    if (IsHelp(a.c_str())) {
      PrintCommandHelp(*c);
      return 0;
    }
  }
  // The sub-command's return value becomes the exit status of the process.
  return c->run(args);
}
