/*
 * Chooses the process's display and its pixel scale from the environment. Each choice is held in a
 * function-local static, so it is made once even when threads race, and later changes to the
 * variables have no effect. Scale may open the display, because the dpi it falls back on comes
 * from Default.
 */
#include "DisplayBackend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MemoryDisplay.h"

// Made by the SDL backend's unit; null when no display can be opened, after
// writing the reason to standard error.
DisplayBackend* CreateSdlDisplay();

namespace {

// Set while Default makes the backend, which is why NoDisplay calls Default before reading it.
bool sStandIn = false;

}  // namespace

int32 DisplayBackend::ChooseScale(const char* morvaneScale, const char* gdkScale,
                                  const std::function<float()>& dpi) {
  for (const char* value : {morvaneScale, gdkScale}) {
    if (!value || !*value)
      continue;
    char* end = nullptr;
    long n = std::strtol(value, &end, 10);
    // With "2x" and "3" the first is passed over, as text remains after the number, and the result
    // is 3.
    if (*end == 0 && n >= 1 && n <= 8)
      return static_cast<int32>(n);
  }
  return dpi && dpi() >= 192 ? 2 : 1;
}

int32 DisplayBackend::Scale() {
  static const int32 scale = ChooseScale(std::getenv("MORVANE_SCALE"), std::getenv("GDK_SCALE"),
                                         [] { return Default()->ResourceDpi(); });
  return scale;
}

DisplayBackend* DisplayBackend::Default() {
  static DisplayBackend* backend = [] {
    const char* choice = std::getenv("MORVANE_DISPLAY");
    DisplayBackend* made = nullptr;
    if (!choice || !*choice || std::strcmp(choice, "sdl") == 0) {
      made = CreateSdlDisplay();
      sStandIn = made == nullptr;
      if (!made)
        std::fprintf(stderr, "no display: windows cannot be shown\n");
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
