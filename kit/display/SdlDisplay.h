// The SDL2 display.
//
// One display thread makes every SDL call: it owns the native windows, pumps
// events and presents pixels. Other threads post commands to it (waking it
// with an SDL user event) and wait only where they need an answer (creating
// or destroying a window, the screen frame, reading the clipboard). Each
// window keeps its pixels in a texture, so that an exposed window is redrawn
// without asking the window layer.
//
// Input, from SDL to DisplayEvent:
//   mouse button / motion   kMouseDown/kMouseUp/kMouseMoved, window coordinates;
//                           left, right, middle = primary, secondary, tertiary
//   wheel                   kWheel, wheelY > 0 scrolling down
//   key of a special key    kKeyDown/kKeyUp with its code (B_RETURN, B_LEFT_ARROW...)
//   text input              kKeyDown with the UTF-8 character (one event each)
//   key with Control held   kKeyDown with the key's character (no text input
//                           comes then), so that shortcuts work
//   focus gained / lost     kActivated / kDeactivated
//   window moved            kMoved with the content's screen position, also
//                           after MoveWindow
//   size changed, maximised kResized with the content's size in pixels and
//   or restored             whether it is maximised
//   close button            kCloseRequested
//   files dropped           kFilesDropped once the drop is complete, with
//                           every path of it, at the pointer's last position
// Kinds: a pop-up is a borderless, override-redirect window above the others
// that takes no focus; modal dialogs look like titled windows (keeping other
// windows from input is the window layer's task). Windows that are not
// resizable get equal minimum and maximum size hints, resizable ones their
// minimum; zoom and minimise buttons are the window manager's to show.
//
// Modifiers: Shift is B_SHIFT_KEY, Control is B_CONTROL_KEY | B_COMMAND_KEY,
// Alt is B_OPTION_KEY, the logo key B_COMMAND_KEY, Caps Lock B_CAPS_LOCK.
#ifndef KIT_DISPLAY_SDLDISPLAY_H
#define KIT_DISPLAY_SDLDISPLAY_H

#include <memory>

#include "DisplayBackend.h"

class SdlDisplay : public DisplayBackend {
 public:
  // Starts the display thread and opens the display named by the
  // environment (DISPLAY, WAYLAND_DISPLAY); null, with the reason on
  // standard error, when that fails.
  static std::unique_ptr<SdlDisplay> Open();
  ~SdlDisplay() override;  // closes every window and stops the thread

  const char* Name() const override { return "sdl"; }
  display_window_id CreateWindow(const WindowSpec& spec, EventSink* sink) override;
  void DestroyWindow(display_window_id window) override;
  void Present(display_window_id window, const uint32* pixels, int32 width, int32 height,
               int32 bytesPerRow, const BRect* rects, int32 count) override;
  void MoveWindow(display_window_id window, BPoint leftTop) override;
  void ResizeWindow(display_window_id window, int32 width, int32 height) override;
  void SetMaximized(display_window_id window, bool maximized) override;
  void ShowWindow(display_window_id window, bool show) override;
  void ActivateWindow(display_window_id window) override;
  void SetTitle(display_window_id window, const char* title) override;
  BRect ScreenFrame() override;
  float ResourceDpi() override;
  std::string ClipboardText() override;
  void SetClipboardText(const std::string& text) override;
  // Through the desktop's opener, xdg-open, whose end GLib's loop thread
  // waits for: its exit status tells whether an application took the URL.
  void OpenURL(const std::string& url, URLOpened done) override;

  struct Impl;

 private:
  SdlDisplay();
  std::unique_ptr<Impl> fImpl;
};

#endif
