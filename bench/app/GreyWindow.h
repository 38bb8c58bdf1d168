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
#include <string>
#include <thread>

// The top-level window named `name` on the display, or 0.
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

// Starts `program` on the X display and waits until its window named `name`
// is shown with the window grey (216, 216, 216) in its bottom-left corner.
inline double StartToGreyWindow(Display* display, const std::string& program, const char* name) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now();
  auto elapsedMs = [&] {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  pid_t pid = fork();
  if (pid == 0) {
    setenv("MORVANE_DISPLAY", "sdl", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  double elapsed = -1;
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  while (elapsed < 0 && Clock::now() - start < std::chrono::seconds(60)) {
    XWindowAttributes attributes;
    Window window = Named(display, name);
    if (window && XGetWindowAttributes(display, window, &attributes) &&
        attributes.map_state == IsViewable) {
      if (XImage* pixel =
              XGetImage(display, window, 4, attributes.height - 4, 1, 1, AllPlanes, ZPixmap)) {
        if ((XGetPixel(pixel, 0, 0) & 0xffffff) == 0xd8d8d8)
          elapsed = elapsedMs();
        XDestroyImage(pixel);
      }
    }
    int status = 0;
    if (elapsed < 0 && waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "%s ended before its first frame\n", program.c_str());
      break;
    }
    if (elapsed < 0)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  XSetErrorHandler(previous);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // Wait until the killed window is gone, so the next run finds its own.
  while (Named(display, name))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return elapsed;
}

#endif
