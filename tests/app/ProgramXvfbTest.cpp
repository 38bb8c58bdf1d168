// The real program on a private X server, driven with real input: a typed
// search, a quick filter and a search field chosen from their menus, then the
// close box; the process ends with status 0. A second launch opens nothing.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Drops a file on the window at (x, y) as a file manager does, through the X
// drag-and-drop protocol (XDND): enter, position, drop once the window
// answers, the URI list on request; true when the window said it finished.
bool DropFile(unsigned long target, int x, int y, const std::string& uri) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return false;
  Window root = DefaultRootWindow(display);
  Window source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
  const Atom uriList = atom("text/uri-list");
  XSetSelectionOwner(display, atom("XdndSelection"), source, CurrentTime);
  auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
  };
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display, target, root, x, y, &rootX, &rootY, &child);
  send("XdndEnter", 5L << 24, static_cast<long>(uriList), 0, 0);
  send("XdndPosition", 0, (long(rootX) << 16) | rootY, CurrentTime,
       static_cast<long>(atom("XdndActionCopy")));
  bool dropped = false, finished = false;
  for (int i = 0; i < 500 && !finished; i++) {
    while (XPending(display) > 0 && !finished) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus") &&
          !dropped) {
        send("XdndDrop", 0, CurrentTime, 0, 0);
        dropped = true;
      } else if (event.type == ClientMessage &&
                 event.xclient.message_type == atom("XdndFinished")) {
        finished = true;
      } else if (event.type == SelectionRequest) {
        const XSelectionRequestEvent& request = event.xselectionrequest;
        const std::string data = uri + "\r\n";
        XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = request.property;
        reply.xselection.time = request.time;
        XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        XFlush(display);
      }
    }
    std::this_thread::sleep_for(10ms);
  }
  XDestroyWindow(display, source);
  XCloseDisplay(display);
  return finished;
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

// A copy of the program of its own, with the shipped catalogue beside it: one
// instance runs per executable file, and other tests may be running the built one.
std::string CopyOfTheProgram(const std::string& prefix) {
  std::string folder = std::string(APP_PNG_DIR) + "/" + prefix + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(kProgram, folder + "/morvane",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(std::string(MORVANE_BIN_DIR) + "/kadu.sdb", folder + "/kadu.sdb",
                             std::filesystem::copy_options::overwrite_existing);
  return folder;
}

// Starts the program on the X server, with `firstOnPath` searched first for
// the programs it runs; its process id, or -1.
pid_t Launch(const std::string& program, const std::string& firstOnPath = "") {
  pid_t pid = fork();
  if (pid == 0) {
    if (!firstOnPath.empty()) {
      const char* path = std::getenv("PATH");
      setenv("PATH", (firstOnPath + ":" + (path != nullptr ? path : "")).c_str(), 1);
    }
    setenv("MORVANE_DISPLAY", "sdl", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    // The window's place of the user's own runs is neither read nor written.
    const std::string folder = program.substr(0, program.rfind('/'));
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

}  // namespace

TEST(ProgramOnX, SearchQuickFilterFieldChoiceThenTheCloseBoxEndsWithStatusZero) {
  for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
    if (!HaveProgram(tool))
      GTEST_SKIP() << tool << " is not installed";
  if (access(kProgram.c_str(), X_OK) != 0)
    GTEST_SKIP() << "no program at " << kProgram;
  Xvfb server;
  if (!server.Ready())
    GTEST_SKIP() << "Xvfb did not start";

  const std::string folder = CopyOfTheProgram("x-program-");
  const std::string program = folder + "/morvane";
  pid_t pid = Launch(program);
  ASSERT_GE(pid, 0);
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
  pid_t second = Launch(program);
  ASSERT_GE(second, 0);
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

// A file dropped on the window is looked up under "Extension", with the
// dialog about it; Ctrl+C on the
// selected record puts its TAB line on the desktop's clipboard; Enter opens its
// web site with the desktop's opener.
TEST(ProgramOnX, ADroppedFilesRecordIsCopiedWithCtrlCAndItsWebSiteOpenedWithEnter) {
  for (const char* tool : {"Xvfb", "xdotool", "xclip"})
    if (!HaveProgram(tool))
      GTEST_SKIP() << tool << " is not installed";
  if (access(kProgram.c_str(), X_OK) != 0)
    GTEST_SKIP() << "no program at " << kProgram;
  Xvfb server;
  if (!server.Ready())
    GTEST_SKIP() << "Xvfb did not start";
  const std::string folder = CopyOfTheProgram("x-copy-");
  // The desktop's opener, standing in: it writes down what it was asked to open.
  std::filesystem::create_directories(folder + "/bin");
  {
    std::ofstream opener(folder + "/bin/xdg-open");
    opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << folder << "/opened'\n";
  }
  std::filesystem::permissions(folder + "/bin/xdg-open", std::filesystem::perms::owner_all);
  pid_t pid = Launch(folder + "/morvane", folder + "/bin");
  ASSERT_GE(pid, 0);
  std::string id = WindowNamed("Morvane");
  if (id.empty() || !GetsFocus(id)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << "no main window with the keyboard";
  }

  EXPECT_TRUE(DropFile(std::stoul(id), 300, 150, "file:///home/user/annual%20report.PDF"));
  // The dialog about the file comes above the window; Escape closes it.
  const std::string dialog = "What is annual report\\.PDF\\?";
  EXPECT_FALSE(WindowNamed(dialog).empty());
  Screenshot(id, "x-drop.png");
  Shell("xdotool key Escape");
  EXPECT_TRUE(WindowGone(dialog));
  // With no window manager to hand it back, the window takes the keyboard anew.
  Shell("xdotool windowfocus " + id);
  EXPECT_TRUE(GetsFocus(id));
  Shell("xdotool mousemove --window " + id + " 100 102 click 1");
  std::this_thread::sleep_for(300ms);
  Shell("xdotool key ctrl+c");
  std::this_thread::sleep_for(300ms);
  std::string line = Shell("xclip -o -selection clipboard");
  EXPECT_EQ(line.rfind("\"pdf\"\t\"", 0), 0u) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 6) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos) << "one line, without a line feed";

  Shell("xdotool key Return");
  std::this_thread::sleep_for(500ms);
  std::string site = line.substr(line.rfind('\t') + 1);  // the last field, quoted
  site = site.substr(1, site.size() - 2);
  ASSERT_FALSE(site.empty());
  std::ifstream opened(folder + "/opened");
  std::string url, more;
  std::getline(opened, url);
  EXPECT_EQ(url, "https://" + site);
  EXPECT_FALSE(std::getline(opened, more)) << "opened once";

  RequestClose(std::stoul(id));
  EXPECT_EQ(WaitForExit(pid, 10), 0);
  std::filesystem::remove_all(folder);
}
