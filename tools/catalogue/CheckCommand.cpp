// morvane-catalogue check: the structure check of a database file.
#include "CatalogueOpener.h"
#include "Check.h"
#include "SubCommand.h"
#include "TerminalText.h"

#include <cstdio>

int RunCheck(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    PrintError("usage: morvane-catalogue check DB.sdb");
    return kUsageError;
  }
  // The structure of any file the opener would read; nothing is created.
  if (const CatalogueError error = CheckCatalogueFile(args[0].c_str()); error.Failed()) {
    PrintError("cannot open " + args[0] + ": " + error.Text());
    return ExitStatus(error);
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
