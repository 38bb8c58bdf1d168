// Uses the program's window on an X display as a person does, through XTest,
// and measures how long it keeps them waiting: the time from starting it to
// its first record row, and the longest wait between an input and its echo
// on the screen while the start-up listing, the search "*", a second search
// ("e1%") and an export of what it found run, each given a few seconds. An input is a key typed
// into the search text (a letter, then Backspace, again and again: its echo
// is the text field changing) or, while the export runs and the search text
// is disabled, a turn of the wheel over the list (its echo, the list
// scrolling). A wait also ends when the export's alert shows, which takes
// the window's input from then on. For a reference, the median echo of keys
// typed into the idle window after the start-up listing. Also the program's
// peak memory after each of the start-up listing, "*" and the export.
//
// Prints one figure a line, "name value", for scripts (scale-bench.py). The
// window is assumed at scale 1 on a display without a window manager, over a
// catalogue in which the search finds records, so that they can be exported.
// Usage: bench-window-use PROGRAM FOLDER (where the export is written) [TEXT]
// (the second search's text, by default "e1%")
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "GreyWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

// Places in the main window (its own coordinates), on its designed layout.
struct Area {
  int x, y, width, height;
};
constexpr Area kSearchText = {122, 44, 380, 16};  // the text of "What to find:"
constexpr Area kListRows = {20, 100, 540, 140};
constexpr int kExportButton[2] = {548, 277};
constexpr Area kExportLabel = {528, 270, 42, 14};  // black when the button is enabled
constexpr int kList[2] = {300, 150};

constexpr auto kPhase = std::chrono::seconds(3);
constexpr auto kEchoTimeout = std::chrono::seconds(30);

class Session {
 public:
  Session(Display* display, Window window, pid_t pid)
      : fDisplay(display), fWindow(window), fPid(pid) {}

  // The window's pixels in the area, as the screen shows them.
  std::vector<uint32_t> Pixels(Window window, const Area& area) {
    std::vector<uint32_t> pixels;
    IgnoringXErrors ignoring(fDisplay);
    if (XImage* image = XGetImage(fDisplay, window, area.x, area.y, unsigned(area.width),
                                  unsigned(area.height), AllPlanes, ZPixmap)) {
      for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
          pixels.push_back(uint32_t(XGetPixel(image, x, y) & 0xffffff));
      XDestroyImage(image);
    }
    return pixels;
  }

  // Whether the area of the main window holds a black pixel (text drawn in
  // the colour of enabled controls and of records).
  bool Black(const Area& area) {
    IgnoringXErrors ignoring(fDisplay);
    return HasDarkPixel(fDisplay, fWindow, area.x, area.y, area.width, area.height);
  }

  void Key(KeySym sym, bool control = false) {
    const KeyCode code = XKeysymToKeycode(fDisplay, sym);
    const bool shift = XkbKeycodeToKeysym(fDisplay, code, 0, 0) != sym;
    const KeyCode shiftCode = XKeysymToKeycode(fDisplay, XK_Shift_L);
    const KeyCode controlCode = XKeysymToKeycode(fDisplay, XK_Control_L);
    // Some milliseconds between the events, as a typist leaves them (and as
    // the program's toolkit expects to tell a key from the text it types).
    const unsigned long pause = control || shift ? 8 : 0;
    if (control)
      XTestFakeKeyEvent(fDisplay, controlCode, True, 0);
    if (shift)
      XTestFakeKeyEvent(fDisplay, shiftCode, True, 0);
    XTestFakeKeyEvent(fDisplay, code, True, pause);
    XTestFakeKeyEvent(fDisplay, code, False, 8);
    if (shift)
      XTestFakeKeyEvent(fDisplay, shiftCode, False, 8);
    if (control)
      XTestFakeKeyEvent(fDisplay, controlCode, False, 8);
    XFlush(fDisplay);
  }

  void Type(const std::string& text) {
    for (char c : text) {
      KeySym sym = c == '/'   ? XK_slash
                   : c == '*' ? XK_asterisk
                   : c == '.' ? XK_period
                   : c == '-' ? XK_minus
                   : c == '_' ? XK_underscore
                   : c == '%' ? XK_percent
                              : KeySym(static_cast<unsigned char>(c));
      Key(sym);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
  }

  // The pointer over the place of the window, in its coordinates.
  void MoveTo(Window window, int x, int y) {
    IgnoringXErrors ignoring(fDisplay);
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(fDisplay, window, DefaultRootWindow(fDisplay), x, y, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(fDisplay, DefaultScreen(fDisplay), rootX, rootY, 0);
    XFlush(fDisplay);
  }

  void Button(unsigned button) {
    XTestFakeButtonEvent(fDisplay, button, True, 0);
    XTestFakeButtonEvent(fDisplay, button, False, 0);
    XFlush(fDisplay);
  }

  void Focus(Window window) {
    IgnoringXErrors ignoring(fDisplay);
    XSetInputFocus(fDisplay, window, RevertToParent, CurrentTime);
    XFlush(fDisplay);
  }

  Window Find(const char* name) {
    IgnoringXErrors ignoring(fDisplay);
    return Named(fDisplay, name);
  }

  // Waits for a window named `name`; 0 after the timeout.
  Window WaitFor(const char* name, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
      if (Window found = Find(name)) {
        XWindowAttributes attributes;
        IgnoringXErrors ignoring(fDisplay);
        if (XGetWindowAttributes(fDisplay, found, &attributes) &&
            attributes.map_state == IsViewable)
          return found;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
  }

  // One input and the milliseconds until the area shows its echo, or until
  // the export's alert shows.
  double Probe(const std::function<void()>& input, const Area& area) {
    const std::vector<uint32_t> before = Pixels(fWindow, area);
    const auto start = Clock::now();
    input();
    while (Clock::now() - start < kEchoTimeout) {
      if (Pixels(fWindow, area) != before || Find("Export") != 0)
        break;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }

  // Keys typed into the search text for a phase: the longest wait. An even
  // number of them, so that the text is as it was.
  double TypeWhile(std::chrono::seconds phase) {
    double longest = 0;
    const auto end = Clock::now() + phase;
    for (int k = 0; Clock::now() < end || k % 2 == 1; ++k) {
      longest =
          std::max(longest, Probe([&] { Key(k % 2 == 0 ? XK_x : XK_BackSpace); }, kSearchText));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return longest;
  }

  // The wheel turned over the list for a phase, or until the export's alert
  // shows: the longest wait.
  double WheelWhile(std::chrono::seconds phase) {
    MoveTo(fWindow, kList[0], kList[1]);
    double longest = 0;
    const auto end = Clock::now() + phase;
    for (int k = 0; Clock::now() < end && Find("Export") == 0; ++k) {
      longest = std::max(longest, Probe([&] { Button(k % 2 == 0 ? 5 : 4); }, kListRows));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return longest;
  }

  // The program's peak resident set so far, in KiB.
  long Peak() const {
    std::ifstream status("/proc/" + std::to_string(fPid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0)
        return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
  }

 private:
  Display* fDisplay;
  Window fWindow;
  pid_t fPid;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s PROGRAM FOLDER [TEXT]\n", argv[0]);
    return 2;
  }
  const std::string search = argc == 4 ? argv[3] : "e1%";
  setvbuf(stdout, nullptr, _IOLBF, 0);
  Display* display = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "no X display with XTest\n");
    return 1;
  }
  const auto start = Clock::now();
  const pid_t pid = StartOnX(argv[1]);
  Window window = 0;
  // The first record row: bold black text where the first row's extension is.
  const double firstRows = WaitUntilShown(
      display, pid, "Morvane", start,
      [&](Window found, const XWindowAttributes&) {
        return HasDarkPixel(display, found, kFirstExtension[0], kFirstExtension[1],
                            kFirstExtension[2], kFirstExtension[3]);
      },
      &window);
  if (firstRows < 0) {
    EndOnX(display, pid, "Morvane");
    return 1;
  }
  std::printf("first-rows %.1f\n", firstRows);
  Session session(display, window, pid);
  session.Focus(window);
  session.MoveTo(window, kList[0], kList[1]);

  std::printf("wait-startup %.1f\n", session.TypeWhile(kPhase));
  std::vector<double> idle;
  for (int k = 0; k < 10; ++k)
    idle.push_back(
        session.Probe([&] { session.Key(k % 2 == 0 ? XK_x : XK_BackSpace); }, kSearchText));
  std::sort(idle.begin(), idle.end());
  std::printf("wait-idle %.1f\n", (idle[4] + idle[5]) / 2);
  std::printf("peak-startup %ld\n", session.Peak());

  session.Key(XK_a, true);
  session.Type("*");
  session.Key(XK_Return);
  std::printf("wait-all %.1f\n", session.TypeWhile(kPhase));
  std::printf("peak-all %ld\n", session.Peak());

  session.Key(XK_a, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  session.Type(search);
  session.Key(XK_Return);
  std::printf("wait-search %.1f\n", session.TypeWhile(kPhase));

  // Export, once the search has ended: the button, the save panel, a file
  // name and Enter.
  const auto searched = Clock::now();
  while (!session.Black(kExportLabel) && Clock::now() - searched < std::chrono::seconds(60))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  session.MoveTo(window, kExportButton[0], kExportButton[1]);
  session.Button(1);
  const Window panel = session.WaitFor("Save");
  if (panel == 0) {
    std::fprintf(stderr, "no save panel\n");
    EndOnX(display, pid, "Morvane");
    return 1;
  }
  session.Focus(panel);
  // A file left by an earlier run would bring the question whether to
  // replace it, which no wheel turn answers.
  const std::string target = std::string(argv[2]) + "/window-use.html";
  std::remove(target.c_str());
  session.Type(target);
  session.Key(XK_Return);
  std::printf("wait-export %.1f\n", session.WheelWhile(std::chrono::seconds(30)));
  if (const Window alert = session.WaitFor("Export", std::chrono::seconds(120))) {
    session.Focus(alert);
    session.Key(XK_Return);
  }
  std::printf("peak-end %ld\n", session.Peak());
  EndOnX(display, pid, "Morvane");
  XCloseDisplay(display);
  return 0;
}
