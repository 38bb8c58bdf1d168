// The program's command line: --help and --version answer without a display,
// other options are usage errors, and no window is ever opened for them;
// files make the program run, which without a display it cannot.
#include "Command.h"
#include "Settings.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

struct Case {
  const char* arguments;
  int status;
  const char* out;  // the whole standard output
  const char* err;  // a text standard error holds; "" for none at all
};

TEST(ProgramArguments, HelpAndVersionAnswerWithoutADisplayAndOtherOptionsAreUsageErrors) {
  const std::string usage = "usage: morvane [FILE...] | [--help | --version]\n";
  const std::string version = std::string("morvane ") + MORVANE_VERSION + "\n";
  const Case cases[] = {
      {"--version", 0, version.c_str(), ""},
      {"--help", 0, nullptr, ""},
      {"--frobnicate", 2, "", "morvane: unexpected argument '--frobnicate'\n"},
      {"kadu.sdb -x", 2, "", "unexpected argument '-x'"},
      {"-h", 2, "", "unexpected argument '-h'"},
      {"--version --help", 2, "", "unexpected argument '--help'"},
      {"--help extra", 2, "", "unexpected argument 'extra'"},
  };
  TempDir dir;
  // Files are for the window: without a display the program says so.
  for (const char* files : {"kadu.sdb", "-- --help", "a.pdf b.jpg"}) {
    SCOPED_TRACE(files);
    const CommandResult r = RunCommand(
        "env -u DISPLAY -u WAYLAND_DISPLAY -u MORVANE_DISPLAY XDG_RUNTIME_DIR='" + dir.Path() +
        "' timeout 20 " + std::string(MORVANE_BIN_DIR) + "/morvane " + files + " 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("cannot open the display"), std::string::npos) << r.output;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // No display of any kind: the program must not need one to answer, and a
    // window it wrongly tried to open would fail or time out.
    const CommandResult r = RunCommand(
        "{ env -u DISPLAY -u WAYLAND_DISPLAY -u MORVANE_DISPLAY timeout 20 " +
        std::string(MORVANE_BIN_DIR) + "/morvane " + c.arguments + " 2>" + (dir / "err") + "; }");
    std::ifstream in(dir / "err");
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(r.status, c.status);
    if (c.out)
      EXPECT_EQ(r.output, c.out);
    else
      EXPECT_EQ(r.output.rfind(usage, 0), 0u) << r.output;
    if (*c.err) {
      EXPECT_NE(err.find(c.err), std::string::npos) << err;
      EXPECT_NE(err.find(usage), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

}  // namespace
