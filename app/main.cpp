#include "AccessBridge.h"
#include "DisplayBackend.h"
#include "Settings.h"
#include "kaduApp.h"

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: morvane [FILE...] | [--help | --version]\n";

const char kHelp[] =
    "\n"
    "Morvane looks up file-name extensions in its catalogue, kadu.sdb beside the\n"
    "program: search one field or pick a quick filter, and export what the list\n"
    "shows as CSV, TAB, SQL, XML or HTML. Without arguments it opens its window.\n"
    "With files, it looks up the first: the list shows the records of its\n"
    "extension, and a dialog tells what the file is and what opens it here. When\n"
    "Morvane runs already, the files go to its window.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

// Answers --help and --version, which need no display, or finds the files the
// command line names (every argument after a "--" is one). Returns the exit
// status, or -1 when the program is to run.
int AnswerArguments(int argc, char** argv, std::vector<std::string>* files) {
  const bool version = argc > 1 && std::strcmp(argv[1], "--version") == 0;
  const bool help = argc > 1 && std::strcmp(argv[1], "--help") == 0;
  if (argc == 2 && version) {
    std::printf("morvane %s\n", MORVANE_VERSION);
    return 0;
  }
  if (argc == 2 && help) {
    std::printf("%s%s", kUsage, kHelp);
    return 0;
  }
  if (version || help) {
    std::fprintf(stderr, "morvane: unexpected argument '%s'\n%s", argv[2], kUsage);
    return 2;
  }
  bool options = true;
  for (int i = 1; i < argc; i++) {
    if (options && std::strcmp(argv[i], "--") == 0) {
      options = false;
    } else if (options && argv[i][0] == '-') {
      std::fprintf(stderr, "morvane: unexpected argument '%s'\n%s", argv[i], kUsage);
      return 2;
    } else {
      files->push_back(argv[i]);
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  const int answered = AnswerArguments(argc, argv, &files);
  if (answered >= 0)
    return answered;
  BApplication::SetLaunchFiles(files);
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
