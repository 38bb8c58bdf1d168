#include "DisplayBackend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MemoryDisplay.h"

// Made by the SDL backend's unit; null when no display can be opened, after
// writing the reason to standard error.
DisplayBackend* CreateSdlDisplay();

namespace {

bool sStandIn = false;

}  // namespace

DisplayBackend* DisplayBackend::Default() {
  static DisplayBackend* backend = [] {
    const char* choice = std::getenv("MORVANE_DISPLAY");
    DisplayBackend* made = nullptr;
    if (!choice || !*choice || std::strcmp(choice, "sdl") == 0) {
      made = CreateSdlDisplay();
      sStandIn = made == nullptr;
      if (!made) std::fprintf(stderr, "no display: windows will not be shown\n");
    } else if (std::strcmp(choice, "memory") != 0) {
      std::fprintf(stderr, "MORVANE_DISPLAY=%s is not a display (use sdl or memory)\n", choice);
    }
    return made ? made : new MemoryDisplay;
  }();
  return backend;
}

bool DisplayBackend::NoDisplay() {
  Default();
  return sStandIn;
}
