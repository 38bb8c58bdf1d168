// Starts PROGRAM on the X display (the program's own SDL2 display, software
// rendering) and prints the milliseconds until its window NAME shows the
// window grey (with --rows: and the main window's first record row), and
// then the program's peak memory in KiB; for benchmarks run from scripts.
// Usage: bench-first-frame [--rows] NAME PROGRAM
#include "GreyWindow.h"

#include <cstring>

int main(int argc, char** argv) {
  const bool rows = argc > 1 && std::strcmp(argv[1], "--rows") == 0;
  if (rows) {
    --argc;
    ++argv;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench-first-frame [--rows] NAME PROGRAM\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  long peak = -1;
  double elapsed = StartToGreyWindow(display, argv[2], argv[1], &peak, rows);
  XCloseDisplay(display);
  if (elapsed < 0)
    return 1;
  std::printf("%.3f %ld\n", elapsed, peak);
  return 0;
}
