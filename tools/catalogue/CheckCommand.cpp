// morvane-catalogue check: the structure check of a database file.
#include "Check.h"
#include "SubCommand.h"
#include "TerminalText.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

int RunCheck(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    PrintError("usage: morvane-catalogue check DB.sdb");
    return kUsageError;
  }
  struct stat st;
  if (stat(args[0].c_str(), &st) != 0) {
    PrintError("cannot open " + args[0] + ": " + std::strerror(errno));
    return 1;
  }
  std::vector<std::string> problems = sqlite2::CheckDatabase(args[0].c_str());
  if (problems.empty()) {
    std::printf("ok\n");
    return 0;
  }
  for (const std::string& p : problems)
    std::printf("%s\n", TerminalText(p).c_str());
  return 1;
}
