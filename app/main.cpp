#include "AccessBridge.h"
#include "DisplayBackend.h"
#include "Settings.h"
#include "kaduApp.h"

#include <unistd.h>
#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] = "usage: morvane [--help | --version]\n";

const char kHelp[] =
    "\n"
    "Morvane looks up file-name extensions in its catalogue, kadu.sdb beside the\n"
    "program: search one field or pick a quick filter, and export what the list\n"
    "shows as CSV, TAB, SQL, XML or HTML. Without arguments it opens its window.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

// Answers --help and --version, which need no display; any other command line
// is a usage error. Returns the exit status.
int AnswerArguments(int argc, char** argv) {
  const bool version = std::strcmp(argv[1], "--version") == 0;
  const bool help = std::strcmp(argv[1], "--help") == 0;
  if (argc == 2 && version) {
    std::printf("morvane %s\n", MORVANE_VERSION);
    return 0;
  }
  if (argc == 2 && help) {
    std::printf("%s%s", kUsage, kHelp);
    return 0;
  }
  std::fprintf(stderr, "morvane: unexpected argument '%s'\n%s", argv[version || help ? 2 : 1],
               kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1)
    return AnswerArguments(argc, argv);
  // Screen readers find the windows from the first one on.
  AccessBridge::Start("Morvane");
  new kaduApp();
  // Without a display the window could be neither seen nor closed: the kit
  // has said why, and the catalogue has been checked and any fault told.
  // The display's threads still run, so no static destructor runs under them.
  if (DisplayBackend::NoDisplay()) {
    std::fflush(nullptr);
    _exit(1);
  }
  be_app->Run();
  AccessBridge::Stop();
  delete be_app;
  return 0;
}
