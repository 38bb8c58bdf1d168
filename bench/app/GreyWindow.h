// Timing a program's start on an X display until its window shows: the
// window found by its name, its bottom-left corner read until it has the
// window grey (216, 216, 216). Shared by the start benchmarks.
#ifndef MORVANE_BENCH_APP_GREYWINDOW_H
#define MORVANE_BENCH_APP_GREYWINDOW_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

// While it lives, X errors are ignored: the windows looked at belong to other
// programs and may go at any time (BadWindow). The errors of requests still
// on their way are taken before the previous handler comes back.
class IgnoringXErrors {
 public:
  explicit IgnoringXErrors(Display* display)
      : fDisplay(display), fPrevious(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
  ~IgnoringXErrors() {
    XSync(fDisplay, False);
    XSetErrorHandler(fPrevious);
  }
  IgnoringXErrors(const IgnoringXErrors&) = delete;
  IgnoringXErrors& operator=(const IgnoringXErrors&) = delete;

 private:
  Display* fDisplay;
  XErrorHandler fPrevious;
};

// The top-level window named `name` on the display, or 0. Call it while X
// errors are ignored.
inline Window Named(Display* display, const char* name) {
  Window root, parent, *children = nullptr, found = 0;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* title = nullptr;
    if (XFetchName(display, children[i], &title) && title) {
      if (std::string(title) == name)
        found = children[i];
      XFree(title);
    }
  }
  if (children)
    XFree(children);
  return found;
}

// Whether pixel (x, y) of the window is the window grey. Call it while X
// errors are ignored.
inline bool IsWindowGrey(Display* display, Window window, int x, int y) {
  bool grey = false;
  if (XImage* pixel = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap)) {
    grey = (XGetPixel(pixel, 0, 0) & 0xffffff) == 0xd8d8d8;
    XDestroyImage(pixel);
  }
  return grey;
}

// Whether the rectangle (x, y, width, height) of the window holds a pixel
// darker than (64, 64, 64): text drawn in the colour of enabled controls and
// of records. Call it while X errors are ignored.
inline bool HasDarkPixel(Display* display, Window window, int x, int y, int width, int height) {
  bool dark = false;
  if (XImage* image =
          XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap)) {
    for (int row = 0; row < height && !dark; ++row)
      for (int column = 0; column < width && !dark; ++column) {
        const unsigned long pixel = XGetPixel(image, column, row);
        dark = (pixel >> 16 & 0xff) < 64 && (pixel >> 8 & 0xff) < 64 && (pixel & 0xff) < 64;
      }
    XDestroyImage(image);
  }
  return dark;
}

// Where the main window's first record row draws its extension, in bold
// black, at scale 1: its first screenful has come once that is dark.
inline constexpr int kFirstExtension[4] = {14, 95, 44, 16};

// Starts `program` on the X display through the program's own SDL2 display,
// with software rendering.
inline pid_t StartOnX(const std::string& program) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("MORVANE_DISPLAY", "sdl", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    // The window opens where it was designed to, whatever the user's own
    // runs left (a saved place, a maximised window).
    const std::string folder = program.substr(0, program.rfind('/') + 1);
    setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Ends the program and waits until its window named `name` is gone, so that
// the next run finds its own.
inline void EndOnX(Display* display, pid_t pid, const char* name) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  IgnoringXErrors ignoring(display);
  while (Named(display, name))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Milliseconds from `start` until `shown` holds for the program's window
// named `name` (looked for every 0.2 ms), which must be viewable; -1 when the
// program ends first or a minute passes. The window is set in *window.
inline double WaitUntilShown(Display* display, pid_t pid, const char* name,
                             std::chrono::steady_clock::time_point start,
                             const std::function<bool(Window, const XWindowAttributes&)>& shown,
                             Window* window = nullptr) {
  using Clock = std::chrono::steady_clock;
  IgnoringXErrors ignoring(display);
  while (Clock::now() - start < std::chrono::seconds(60)) {
    XWindowAttributes attributes;
    Window found = Named(display, name);
    if (found && XGetWindowAttributes(display, found, &attributes) &&
        attributes.map_state == IsViewable && shown(found, attributes)) {
      if (window != nullptr)
        *window = found;
      return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "the program ended before its window showed\n");
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return -1;
}

// The process's peak resident set so far, in KiB; -1 when unknown.
inline long PeakKiB(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  long peak = -1;
  if (FILE* status = std::fopen(path, "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "VmHWM: %ld", &peak) == 1)
        break;
    std::fclose(status);
  }
  return peak;
}

// Starts `program` on the X display and waits until its window named `name`
// is shown with the window grey in its bottom-left corner; the milliseconds
// that took, or -1. With `peak`, also the program's peak memory then. With
// `rows`, until its first record row shows too.
inline double StartToGreyWindow(Display* display, const std::string& program, const char* name,
                                long* peak = nullptr, bool rows = false) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = StartOnX(program);
  const double elapsed = WaitUntilShown(
      display, pid, name, start, [&](Window window, const XWindowAttributes& attributes) {
        return IsWindowGrey(display, window, 4, attributes.height - 4) &&
               (!rows || HasDarkPixel(display, window, kFirstExtension[0], kFirstExtension[1],
                                      kFirstExtension[2], kFirstExtension[3]));
      });
  if (peak != nullptr)
    *peak = PeakKiB(pid);
  EndOnX(display, pid, name);
  return elapsed;
}

#endif
