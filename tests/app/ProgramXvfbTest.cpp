// The real program on a private X server, driven with real input: a typed
// search, a quick filter and a search field chosen from their menus, then the
// close box; the process ends with status 0. A second launch opens nothing.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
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

const std::string kProgram = std::string(MORVANE_BIN_DIR) + "/morvane";

// What the close box of a window manager sends.
void RequestClose(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
}

// Saves the window as a PNG and returns its path.
std::string Screenshot(const std::string& id, const std::string& name) {
  std::string path = std::string(APP_PNG_DIR) + "/" + name;
  Shell("import -window " + id + " " + path);
  std::printf("screenshot: %s\n", path.c_str());
  return path;
}

// The fifth row of the list (window coordinates): all white when the list
// holds four rows or fewer.
bool FifthRowEmpty(const std::string& png) {
  return Trimmed(Shell("convert " + png + " -crop 540x24+12+203 -format '%[fx:mean]' info:")) ==
         "1";
}

// A digest of the search-field chooser's button.
std::string FieldButton(const std::string& png) {
  return Trimmed(Shell("convert " + png + " -crop 80x16+130+16 -format '%#' info:"));
}

// Waits up to `seconds` for the child; its exit status, or -1.
int WaitForExit(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 20; i++) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

}  // namespace

TEST(ProgramOnX, SearchQuickFilterFieldChoiceThenTheCloseBoxEndsWithStatusZero) {
  for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
    if (!HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
  if (access(kProgram.c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << kProgram;
  Xvfb server;
  if (!server.Ready()) GTEST_SKIP() << "Xvfb did not start";

  // A copy of its own, with the shipped catalogue beside it: one instance runs
  // per executable file, and other tests may be running the built one.
  std::string folder = std::string(APP_PNG_DIR) + "/x-program-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  const std::string program = folder + "/morvane";
  std::filesystem::copy_file(kProgram, program, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(std::string(MORVANE_BIN_DIR) + "/kadu.sdb", folder + "/kadu.sdb",
                             std::filesystem::copy_options::overwrite_existing);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("MORVANE_DISPLAY", "sdl", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string id = WindowNamed("Morvane");
  if (id.empty()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << "no main window on the screen";
  }
  // Centred on the 1024 x 768 screen, and the search text has the keyboard.
  std::string geometry = Shell("xdotool getwindowgeometry " + id);
  EXPECT_NE(geometry.find("Position: 211,208"), std::string::npos) << geometry;
  EXPECT_TRUE(GetsFocus(id));
  std::this_thread::sleep_for(300ms);
  std::string start = Screenshot(id, "x-start.png");
  EXPECT_FALSE(FifthRowEmpty(start)) << "every record is listed";

  // A second launch of the same file hands over to the first and ends,
  // opening nothing.
  pid_t second = fork();
  ASSERT_GE(second, 0);
  if (second == 0) {
    setenv("MORVANE_DISPLAY", "sdl", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  EXPECT_EQ(WaitForExit(second, 10), 0);
  std::string windows = Trimmed(Shell("xdotool search --name '^Morvane$'"));
  EXPECT_EQ(windows, id) << "one main window only";
  EXPECT_TRUE(GetsFocus(id));

  // The "*" is selected: typing replaces it; Enter runs the search.
  Shell("xdotool type --delay 30 jpe");
  Shell("xdotool key Return");
  std::this_thread::sleep_for(500ms);
  // Three records have "jpe" in their extension.
  EXPECT_TRUE(FifthRowEmpty(Screenshot(id, "x-search.png")));

  // Quick find: the fourth item, "MIME = image/*".
  Shell("xdotool mousemove --window " + id + " 530 24 click 1");
  std::this_thread::sleep_for(400ms);
  Shell("xdotool key Down Down Down Down Return");
  std::this_thread::sleep_for(500ms);
  std::string quick = Screenshot(id, "x-quick-find.png");
  EXPECT_FALSE(FifthRowEmpty(quick)) << "many image records";

  // Where to find: "Description", the item after the marked "Extension".
  Shell("xdotool mousemove --window " + id + " 150 24 click 1");
  std::this_thread::sleep_for(400ms);
  Shell("xdotool key Down Down Return");
  std::this_thread::sleep_for(500ms);
  std::string description = Screenshot(id, "x-description.png");
  EXPECT_NE(FieldButton(description), FieldButton(quick)) << "the chooser shows another field";

  RequestClose(std::stoul(id));
  EXPECT_EQ(WaitForExit(pid, 10), 0);
  EXPECT_TRUE(Trimmed(Shell("xdotool search --name '^Morvane$'")).empty());
  std::filesystem::remove_all(folder);
}
