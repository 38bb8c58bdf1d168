// The real program on a private Xvfb server, driven with real input: a
// selected row, then the About box from the About button, centred, drawn,
// keeping the main window from taking clicks while it is open, closed and
// opened again, and the program quit with it open. Saves
// pictures of both windows beside the test.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "Xvfb.h"

namespace {

using namespace std::chrono_literals;

// The screen position of a window's top-left corner.
bool WindowPosition(const std::string& id, int* x, int* y) {
  std::string shell = Shell("xdotool getwindowgeometry --shell " + id);
  size_t at = shell.find("X=");
  size_t atY = shell.find("Y=");
  if (at == std::string::npos || atY == std::string::npos)
    return false;
  *x = std::atoi(shell.c_str() + at + 2);
  *y = std::atoi(shell.c_str() + atY + 2);
  return true;
}

// The screen's pixel as "#RRGGBB".
std::string ScreenPixel(int x, int y) {
  std::string txt = Shell("import -window root -crop 1x1+" + std::to_string(x) + "+" +
                          std::to_string(y) + " -depth 8 txt:- 2>/dev/null");
  size_t hash = txt.find(" #");
  if (hash != std::string::npos)
    hash++;
  return hash == std::string::npos ? "" : txt.substr(hash, 7);
}

// Waits up to three seconds for the pixel to take the colour.
bool PixelBecomes(int x, int y, const std::string& colour) {
  for (int i = 0; i < 30; i++) {
    if (ScreenPixel(x, y) == colour)
      return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

void Click(int x, int y) {
  Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

// A copy of the program beside a copy of its catalogue, in a folder of its
// own: the program launches once per executable file, so a copy runs even
// while other tests run the built one.
class Program {
 public:
  Program() {
    char folder[] = "/tmp/morvane-about-XXXXXX";
    if (mkdtemp(folder) == nullptr)
      return;
    fFolder = folder;
    std::error_code error;
    for (const char* name : {"morvane", "kadu.sdb"})
      std::filesystem::copy_file(std::string(MORVANE_BIN_DIR "/") + name, fFolder / name, error);
    std::string executable = (fFolder / "morvane").string();
    fPid = fork();
    if (fPid == 0) {
      setenv("MORVANE_DISPLAY", "sdl", 1);
      setenv("SDL_RENDER_DRIVER", "software", 1);
      execl(executable.c_str(), "morvane", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Program() {
    if (fPid > 0) {
      kill(fPid, SIGKILL);
      waitpid(fPid, nullptr, 0);
    }
    std::error_code error;
    if (!fFolder.empty())
      std::filesystem::remove_all(fFolder, error);
  }
  // The exit status once the program has ended by itself within five
  // seconds; -1 if it is still running then or was killed.
  int Wait() {
    for (int i = 0; i < 50 && fPid > 0; i++) {
      int status = 0;
      if (waitpid(fPid, &status, WNOHANG) == fPid) {
        fPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(100ms);
    }
    return -1;
  }

 private:
  std::filesystem::path fFolder;
  pid_t fPid = -1;
};

constexpr const char* kSelected = "#FFCB00";
constexpr const char* kBand = "#A4B5C5";

TEST(AboutOnX, AboutButtonOpensACentredModalBoxOverTheMainWindow) {
  for (const char* tool : {"Xvfb", "xdotool", "import"})
    if (!HaveProgram(tool))
      GTEST_SKIP() << tool << " is not installed";
  Xvfb server;
  if (!server.Ready())
    GTEST_SKIP() << "Xvfb did not start";
  Program program;

  std::string main = WindowNamed("Morvane");
  ASSERT_FALSE(main.empty()) << "the main window did not appear";
  int mx = 0, my = 0;
  ASSERT_TRUE(WindowPosition(main, &mx, &my));
  std::this_thread::sleep_for(300ms);

  // The list lies at (8, 92) in the window; its rows are 27 pixels high.
  auto rowPixel = [&](int row) { return ScreenPixel(mx + 11, my + 92 + 27 * row + 2); };
  Click(mx + 300, my + 92 + 27 + 13);
  ASSERT_TRUE(PixelBecomes(mx + 11, my + 92 + 27 + 2, kSelected)) << rowPixel(1);
  Shell("import -window " + main + " " PNG_DIR "/main-window-selected-row.png");

  Click(mx + 471, my + 328);
  std::string about = WindowNamed("About");
  ASSERT_FALSE(about.empty()) << "no About box";
  int ax = 0, ay = 0;
  ASSERT_TRUE(WindowPosition(about, &ax, &ay));
  EXPECT_EQ(ax, 341);
  EXPECT_EQ(ay, 258);
  EXPECT_TRUE(PixelBecomes(ax + 5, ay + 100, kBand)) << ScreenPixel(ax + 5, ay + 100);
  Shell("import -window " + about + " " PNG_DIR "/about-box.png");

  // A click on the first row, left of the box, changes nothing.
  ASSERT_LT(mx + 60, ax);
  Click(mx + 60, my + 92 + 13);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(rowPixel(1), kSelected);
  EXPECT_NE(rowPixel(0), kSelected);

#ifdef CLOSE_WINDOW
  // The box's close button destroys it; the next About click opens a new one,
  // centred and drawn the same.
  Shell(std::string(CLOSE_WINDOW " ") + about);
  ASSERT_TRUE(WindowGone("About"));
  Click(mx + 471, my + 328);
  about = WindowNamed("About");
  ASSERT_FALSE(about.empty()) << "no second About box";
  ASSERT_TRUE(WindowPosition(about, &ax, &ay));
  EXPECT_EQ(ax, 341);
  EXPECT_EQ(ay, 258);
  EXPECT_TRUE(PixelBecomes(ax + 5, ay + 100, kBand)) << ScreenPixel(ax + 5, ay + 100);

  // Quitting through the main window's close button with the box open ends
  // the program with status 0.
  Shell(std::string(CLOSE_WINDOW " ") + main);
  EXPECT_EQ(program.Wait(), 0);
#endif
}

}  // namespace
