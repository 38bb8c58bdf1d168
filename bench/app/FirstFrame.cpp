// Starts PROGRAM on the X display (the program's own SDL2 display, software
// rendering) and prints the milliseconds until its window NAME shows the
// window grey; for benchmarks run from scripts.
// Usage: bench-first-frame NAME PROGRAM
#include "GreyWindow.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s NAME PROGRAM\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  double elapsed = StartToGreyWindow(display, argv[2], argv[1]);
  XCloseDisplay(display);
  if (elapsed < 0)
    return 1;
  std::printf("%.3f\n", elapsed);
  return 0;
}
