/*
 * Lets tests act as the user of a window and look at what it drew. Input helpers turn a window
 * into its display id, scale points to display pixels and hand both to the memory display; without
 * that display they do nothing. Waiting helpers let the windows' work settle before a test checks
 * results. UseMemoryDisplay belongs at the start of a test, since it sets the environment the rest
 * relies on.
 */
#include "WindowTesting.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "LooperRegistry.h"
#include "Window.h"

namespace kit::testing {

namespace {
MemoryDisplay* Display() { return MemoryDisplay::Get(); }

// A point of the window's coordinates in display pixels.
BPoint At(BPoint where) {
  // At scale 2 the point (10, 5) becomes (20, 10).
  const float s = static_cast<float>(DisplayBackend::Scale());
  return BPoint(where.x * s, where.y * s);
}
display_window_id Id(BWindow* window) { return window ? window->DisplayWindow() : 0; }
}  // namespace

MemoryDisplay* UseMemoryDisplay() {
  // The final 0 keeps a value already set, so the environment can choose another display;
  // UseSdlDisplay overwrites it instead.
  setenv("MORVANE_DISPLAY", "memory", 0);
  // Settings the program keeps (the window's place) go to a folder of this
  // process's own, neither the user's nor another test's.
  static const bool isolated = [] {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array. The static
    // initializer runs once per process, however often the function is called.
    char folder[] = "/tmp/morvane-test-config-XXXXXX";
    if (mkdtemp(folder) == nullptr)
      return false;
    setenv("XDG_CONFIG_HOME", folder, 1);
    // The exit handler cannot capture, so the path is static. It is built before atexit registers
    // the handler, so it is destroyed only after the handler has run.
    static std::string made = folder;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return true;
  }();
  (void)isolated;
  return Display();
}

void UserResize(BWindow* window, float width, float height) {
  const int32 s = DisplayBackend::Scale();
  // The kit's sizes are one less than the pixels covered: a width of 99 at scale 2 asks for (99 +
  // 1) * 2 = 200.
  if (MemoryDisplay* d = Display())
    d->UserResize(Id(window), static_cast<int32>(width + 1) * s,
                  static_cast<int32>(height + 1) * s);
}

void UserMaximize(BWindow* window, bool maximized) {
  if (MemoryDisplay* d = Display())
    d->SetMaximized(Id(window), maximized);
}

bool UseSdlDisplay() {
  setenv("MORVANE_DISPLAY", "sdl", 1);
  // Asks the backend itself, so the result is false if another one is in use despite the variable.
  return std::string(DisplayBackend::Default()->Name()) == "sdl";
}

// The kit:: prefix is needed: a plain WaitForIdle would find this function and recurse.
bool WaitForIdle(int timeoutMs) { return kit::WaitForIdle(timeoutMs); }

bool WaitUntil(BWindow* window, const std::function<bool()>& done, int timeoutMs) {
  // Only the sleeps are counted, not time spent on the lock or in done. The condition is tested
  // before the limit, so a timeout of 0 still tests once, and 120 tests at 0, 50, 100 and 150.
  for (int waited = 0;; waited += 50) {
    bool ok = false;
    // done runs under the window's lock and may read its views. The lock is released before
    // sleeping so the window can go on working; a failed Lock counts as not done yet.
    if (window->Lock()) {
      ok = done();
      window->Unlock();
    }
    if (ok)
      return true;
    if (waited >= timeoutMs)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool ShowAndWait(BWindow* window) {
  if (!window)
    return false;
  window->Show();
  return kit::WaitForIdle();
}

void Click(BWindow* window, BPoint where, uint32 buttons, int32 clicks, uint32 modifiers) {
  if (MemoryDisplay* d = Display())
    d->Click(Id(window), At(where), buttons, clicks, modifiers);
}

void DoubleClick(BWindow* window, BPoint where) {
  if (MemoryDisplay* d = Display())
    d->DoubleClick(Id(window), At(where));
}

void Drag(BWindow* window, BPoint from, BPoint to, int32 steps) {
  if (MemoryDisplay* d = Display())
    d->Drag(Id(window), At(from), At(to), steps);
}

void MoveMouse(BWindow* window, BPoint where, uint32 buttons) {
  if (MemoryDisplay* d = Display())
    d->MoveMouse(Id(window), At(where), buttons);
}

void Wheel(BWindow* window, BPoint where, float deltaY) {
  if (MemoryDisplay* d = Display())
    d->Wheel(Id(window), At(where), deltaY);
}

void TypeText(BWindow* window, const char* text, uint32 modifiers) {
  if (MemoryDisplay* d = Display())
    d->TypeText(Id(window), text, modifiers);
}

void PressKey(BWindow* window, uint32 key, uint32 modifiers) {
  if (MemoryDisplay* d = Display())
    d->PressKey(Id(window), key, modifiers);
}

void RequestClose(BWindow* window) {
  if (MemoryDisplay* d = Display())
    d->RequestClose(Id(window));
}

void DropFiles(BWindow* window, const std::vector<std::string>& paths, BPoint where) {
  if (MemoryDisplay* d = Display())
    d->DropFiles(Id(window), paths, At(where));
}

std::vector<uint32> Pixels(BWindow* window, int32* width, int32* height) {
  if (MemoryDisplay* d = Display())
    return d->Pixels(Id(window), width, height);
  // Without a memory display the sizes still get defined values, matching the empty result.
  if (width)
    *width = 0;
  if (height)
    *height = 0;
  return {};
}

// x and y are passed on unscaled, unlike the points of the input helpers. A word 0xFF336699 gives
// red 0x33, green 0x66, blue 0x99, alpha 0xFF; without a display all four are 0.
rgb_color PixelAt(BWindow* window, int32 x, int32 y) {
  uint32 word = 0;
  if (MemoryDisplay* d = Display())
    word = d->PixelAt(Id(window), x, y);
  return make_color(static_cast<uint8>(word >> 16), static_cast<uint8>(word >> 8),
                    static_cast<uint8>(word), static_cast<uint8>(word >> 24));
}

status_t SavePng(BWindow* window, const char* path) {
  MemoryDisplay* d = Display();
  return d ? d->SavePng(Id(window), path) : B_NO_INIT;
}

std::vector<DrawnText> DrawnTexts(BWindow* window) {
  std::mutex lock;
  std::vector<DrawnText> texts;
  // The recorder is installed before the views are invalidated so that no redraw is missed. The
  // mutex guards the list because drawing may happen on another thread.
  Painter::SetTextRecorder([&](const DrawnText& drawn) {
    std::lock_guard<std::mutex> l(lock);
    if (drawn.box.IsValid())
      texts.push_back(drawn);
  });
  if (window->Lock()) {
    for (int32 i = 0; i < window->CountChildren(); i++)
      window->ChildAt(i)->Invalidate();
    window->Unlock();
  }
  WaitForIdle();
  // The recorder refers to this function's locals, so it must be removed before they go out of
  // scope.
  Painter::SetTextRecorder(nullptr);
  return texts;
}

}  // namespace kit::testing
