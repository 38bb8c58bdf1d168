// The probe program on a private Xvfb server with the SDL display, driven
// with real input: a path typed into its save panel reaches its window as
// folder and leaf, and Enter in its alert returns the default button.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "TempDir.h"
#include "Xvfb.h"

namespace {

using namespace std::chrono_literals;

// The probe, its standard output read line by line.
class Probe {
 public:
  explicit Probe(const std::string& home) {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      dup2(fds[1], 1);
      setenv("MORVANE_DISPLAY", "sdl", 1);
      // SDL's own software renderer: the GL one of the X server's software
      // driver reports races inside the driver when a process opens several
      // windows under ThreadSanitizer.
      setenv("SDL_RENDER_DRIVER", "software", 1);
      setenv("HOME", home.c_str(), 1);
      execl(DIALOGS_PROBE, DIALOGS_PROBE, "save", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    fPid = pid;
    fOut = fds[0];
  }
  ~Probe() {
    if (fPid > 0) {
      for (int i = 0; i < 50; i++) {
        if (waitpid(fPid, nullptr, WNOHANG) == fPid) {
          fPid = 0;
          break;
        }
        std::this_thread::sleep_for(100ms);
      }
      if (fPid > 0) {
        kill(fPid, SIGKILL);
        waitpid(fPid, nullptr, 0);
      }
    }
    if (fOut >= 0)
      close(fOut);
  }
  // The next line, without its newline; "" after 10 seconds.
  std::string ReadLine() {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      size_t nl = fBuffer.find('\n');
      if (nl != std::string::npos) {
        std::string line = fBuffer.substr(0, nl);
        fBuffer.erase(0, nl + 1);
        return line;
      }
      pollfd p{fOut, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char chunk[256];
        ssize_t n = read(fOut, chunk, sizeof chunk);
        if (n <= 0)
          break;
        fBuffer.append(chunk, static_cast<size_t>(n));
      }
    }
    return "";
  }

 private:
  pid_t fPid = 0;
  int fOut = -1;
  std::string fBuffer;
};

std::string WindowNamed(const std::string& title) {
  for (int i = 0; i < 100; i++) {
    std::string id = Shell("xdotool search --name '^" + title + "$' | head -n 1");
    if (!id.empty() && id.back() == '\n')
      id.pop_back();
    if (!id.empty())
      return id;
    std::this_thread::sleep_for(100ms);
  }
  return "";
}

// Whether the window gets the keyboard within a few seconds.
bool GetsFocus(const std::string& id) {
  for (int i = 0; i < 100; i++) {
    std::string focus = Shell("xdotool getwindowfocus");
    if (!focus.empty() && focus.back() == '\n')
      focus.pop_back();
    if (focus == id)
      return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

void Screenshot(const std::string& id, const char* file) {
  const char* dir = std::getenv("MORVANE_SCREENSHOT_DIR");
  if (!dir || !HaveProgram("import"))
    return;
  Shell("import -window " + id + " " + std::string(dir) + "/" + file);
}

TEST(DialogsOnX, TypedPathSavesThereAndEnterPressesTheAlertsDefaultButton) {
  for (const char* tool : {"Xvfb", "xdotool"})
    if (!HaveProgram(tool))
      GTEST_SKIP() << tool << " is not installed";
  Xvfb server;
  if (!server.Ready())
    GTEST_SKIP() << "Xvfb did not start";
  TempDir home;
  TempDir target;
  Probe probe(home.Path());

  std::string panel = WindowNamed("Save");
  ASSERT_FALSE(panel.empty()) << "no save panel on the screen";
  EXPECT_TRUE(GetsFocus(panel));
  std::this_thread::sleep_for(300ms);
  Screenshot(panel, "x-save-panel.png");
  // The panel has the keyboard, and the proposed name is selected: typing
  // replaces it.
  Shell("xdotool type --delay 20 '" + target.Path() + "/name.txt'");
  Shell("xdotool key Return");
  EXPECT_EQ(probe.ReadLine(), "saved " + target.Path() + "|name.txt");

  std::string alert = WindowNamed("Probe alert");
  ASSERT_FALSE(alert.empty()) << "no alert on the screen";
  EXPECT_TRUE(GetsFocus(alert));
  std::this_thread::sleep_for(300ms);
  Screenshot(alert, "x-alert.png");
  Shell("xdotool key Return");
  EXPECT_EQ(probe.ReadLine(), "alert 2");
}

}  // namespace
