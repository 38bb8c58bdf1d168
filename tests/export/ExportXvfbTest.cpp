// The real program on a private Xvfb server, driven with real input the way a
// person exports: a search, the Export button, a path typed into the save
// panel, Enter, Enter on the alert. The file must hold what the command-line
// export writes for the same search on the same catalogue.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "TempDir.h"
#include "Xvfb.h"

namespace {

using namespace std::chrono_literals;

const std::string kProgram = MORVANE_BIN_DIR "/morvane";
const std::string kTool = MORVANE_BIN_DIR "/morvane-catalogue";
const std::string kCatalogue = MORVANE_BIN_DIR "/kadu.sdb";

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Screenshot(const std::string& id, const char* file) {
  const char* dir = std::getenv("MORVANE_SCREENSHOT_DIR");
  if (!dir || !HaveProgram("import"))
    return;
  Shell("import -window " + id + " " + std::string(dir) + "/" + file);
}

// The program, started beside its catalogue; killed if still running at the end.
// The program launches once per user: a private runtime folder keeps it from
// meeting an instance that another test runs meanwhile.
class Program {
 public:
  Program(const std::string& home, const std::string& runtime) {
    pid_t pid = fork();
    if (pid == 0) {
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      setenv("MORVANE_DISPLAY", "sdl", 1);
      setenv("SDL_RENDER_DRIVER", "software", 1);
      setenv("HOME", home.c_str(), 1);
      execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    fPid = pid;
  }
  ~Program() {
    if (fPid > 0) {
      kill(fPid, SIGKILL);
      waitpid(fPid, nullptr, 0);
    }
  }
  // The exit status, or -1 if it has not ended within ten seconds.
  int Wait() {
    for (int i = 0; i < 100 && fPid > 0; i++) {
      int status = 0;
      if (waitpid(fPid, &status, WNOHANG) == fPid) {
        fPid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      std::this_thread::sleep_for(100ms);
    }
    return -1;
  }

 private:
  pid_t fPid = 0;
};

TEST(ExportOnX, SearchExportTypedPathAndEnterWriteTheSearchsRecords) {
  for (const char* tool : {"Xvfb", "xdotool"})
    if (!HaveProgram(tool))
      GTEST_SKIP() << tool << " is not installed";
  Xvfb server;
  if (!server.Ready())
    GTEST_SKIP() << "Xvfb did not start";
  TempDir home;
  TempDir target;
  TempDir runtime;
  Program program(home.Path(), runtime.Path());

  std::string main = WindowNamed("Morvane");
  ASSERT_FALSE(main.empty()) << "no main window on the screen";
  ASSERT_TRUE(GetsFocus(main));
  std::this_thread::sleep_for(300ms);
  // The search text has the focus: replace it and search the extensions.
  Shell("xdotool key ctrl+a");
  Shell("xdotool type --delay 20 htm");
  Shell("xdotool key Return");
  std::this_thread::sleep_for(500ms);
  // The Export button, in the window's coordinates.
  Shell("xdotool mousemove --window " + main + " 549 277 click 1");

  std::string panel = WindowNamed("Save");
  ASSERT_FALSE(panel.empty()) << "no save panel on the screen";
  ASSERT_TRUE(GetsFocus(panel));
  std::this_thread::sleep_for(300ms);
  Screenshot(panel, "export-save-panel.png");
  std::string path = target / "found.html";
  Shell("xdotool type --delay 20 '" + path + "'");
  Shell("xdotool key Return");

  std::string alert = WindowNamed("Export");
  ASSERT_FALSE(alert.empty()) << "no alert on the screen";
  ASSERT_TRUE(GetsFocus(alert));
  std::this_thread::sleep_for(300ms);
  Screenshot(alert, "export-alert.png");
  Screenshot(main, "export-main-window-during-alert.png");
  Shell("xdotool key Return");
  EXPECT_TRUE(WindowGone("Export"));

  std::string expected = Shell(
      "'" + kTool + "' export --format html --field extension --text htm '" + kCatalogue + "' -");
  EXPECT_NE(expected.find("<b>htm</b>"), std::string::npos) << "the search found nothing";
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_EQ(Trimmed(Shell("getfattr --only-values -n user.mime_type '" + path + "'")), "text/html");

  // The Quit button ends the program.
  Shell("xdotool mousemove --window " + main + " 549 331 click 1");
  EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
