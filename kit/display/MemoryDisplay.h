// A display without native windows, for tests: it keeps each window's frame,
// title, state and last presented pixels, and lets a test inject input.
//
// Injected events are handed to the window's sink on the calling thread,
// which plays the part of the display thread. Showing a window that is not a
// pop-up activates it, as a window manager would; moving a window reports
// kMoved to it, resizing kResized.
//
// The screen is 1024 x 768 unless SetScreenFrame or the environment variable
// MORVANE_SCREEN ("800x600") says otherwise.
//
// With MORVANE_SCREENSHOTS set to a folder, every present also writes the
// window there as <id>-<title>.png, so that a program run without a display
// can be looked at.
#ifndef KIT_DISPLAY_MEMORYDISPLAY_H
#define KIT_DISPLAY_MEMORYDISPLAY_H

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "DisplayBackend.h"
#include "InputDefs.h"

class MemoryDisplay : public DisplayBackend {
 public:
  MemoryDisplay();
  ~MemoryDisplay() override;

  // The default backend when it is the in-memory one, else null.
  static MemoryDisplay* Get();

  const char* Name() const override { return "memory"; }
  display_window_id CreateWindow(const WindowSpec& spec, EventSink* sink) override;
  void DestroyWindow(display_window_id window) override;
  void Present(display_window_id window, const uint32* pixels, int32 width, int32 height,
               int32 bytesPerRow, const BRect* rects, int32 count) override;
  void MoveWindow(display_window_id window, BPoint leftTop) override;
  // Both report kResized, as a window manager does.
  void ResizeWindow(display_window_id window, int32 width, int32 height) override;
  // A maximised window covers the screen.
  void SetMaximized(display_window_id window, bool maximized) override;
  void ShowWindow(display_window_id window, bool show) override;
  void ActivateWindow(display_window_id window) override;
  void SetTitle(display_window_id window, const char* title) override;
  BRect ScreenFrame() override;
  std::string ClipboardText() override;
  void SetClipboardText(const std::string& text) override;
  // Only records the URL (see OpenedURLs) and tells done at once that it was
  // opened, unless SetURLsOpen said otherwise.
  void OpenURL(const std::string& url, URLOpened done) override;

  // What a test can look at.
  void SetScreenFrame(BRect frame);
  struct WindowState {
    WindowSpec spec;  // frame and title as they are now
    bool shown = false;
    bool maximized = false;
    int32 presents = 0;  // how many times pixels were presented
  };
  // Existing windows, oldest first.
  std::vector<display_window_id> Windows() const;
  // The newest window with this title; 0 when there is none.
  display_window_id FindWindow(const char* title) const;
  bool GetWindowState(display_window_id window, WindowState* state) const;
  display_window_id ActiveWindow() const;
  // The window's pixels as last presented, rows packed (width words each);
  // empty for an unknown window. Never-presented pixels are opaque black.
  std::vector<uint32> Pixels(display_window_id window, int32* width = nullptr,
                             int32* height = nullptr) const;
  uint32 PixelAt(display_window_id window, int32 x, int32 y) const;
  status_t SavePng(display_window_id window, const char* path) const;
  // Every URL asked to be opened, oldest first.
  std::vector<std::string> OpenedURLs() const;
  // Whether OpenURL tells that an application opened the URL (at first it does).
  void SetURLsOpen(bool open);
  // Called after each present, on the presenting thread (a window's own for
  // UpdateIfNeeded) and outside the display's locks, so that a test can hold
  // a long handler there and look at what it has shown so far. Empty: none.
  void SetPresentHook(std::function<void(display_window_id)> hook);
  // Writes every shown window to `directory` as <number>-<title>.png and
  // returns the paths written.
  std::vector<std::string> SaveShownWindows(const char* directory) const;

  // Input, at window coordinates.
  void Inject(display_window_id window, const DisplayEvent& event);
  // Moved there, pressed, released.
  void Click(display_window_id window, BPoint where, uint32 buttons = B_PRIMARY_MOUSE_BUTTON,
             int32 clicks = 1, uint32 modifiers = 0);
  // Two clicks, the second counted as a double click.
  void DoubleClick(display_window_id window, BPoint where);
  // Pressed at `from`, moved in `steps` steps, released at `to`.
  void Drag(display_window_id window, BPoint from, BPoint to, int32 steps = 4,
            uint32 buttons = B_PRIMARY_MOUSE_BUTTON);
  void MoveMouse(display_window_id window, BPoint where, uint32 buttons = 0);
  void Wheel(display_window_id window, BPoint where, float deltaY);
  // A key down and up for every UTF-8 character.
  void TypeText(display_window_id window, const char* text, uint32 modifiers = 0);
  // A key down and up for one key: a character, a code such as B_RETURN, or
  // a function key (B_F1_KEY...).
  void PressKey(display_window_id window, uint32 key, uint32 modifiers = 0);
  void RequestClose(display_window_id window);
  // The user drags the window's edge until its content is width x height
  // pixels, no smaller than its minimum; the window is told with kResized.
  void UserResize(display_window_id window, int32 width, int32 height);
  // Files dropped on the window at `where`, as a file manager drops them.
  void DropFiles(display_window_id window, const std::vector<std::string>& paths, BPoint where);

 private:
  struct Window {
    WindowState state;
    EventSink* sink = nullptr;
    int32 width = 0;
    int32 height = 0;
    std::vector<uint32> pixels;
    BRect restored;  // the frame from before it was maximised
  };

  // Gives the window a new frame and queues kResized for it.
  void ResizeLocked(Window& w, BRect frame, bool maximized,
                    std::vector<std::pair<EventSink*, DisplayEvent>>* out);
  // Present's work under fLock; false for an unknown window.
  bool PresentLocked(display_window_id window, const uint32* pixels, int32 width, int32 height,
                     int32 bytesPerRow, const BRect* rects, int32 count);
  void SetActiveLocked(display_window_id window,
                       std::vector<std::pair<EventSink*, DisplayEvent>>* out);
  void Deliver(const std::vector<std::pair<EventSink*, DisplayEvent>>& events);

  // fDispatchLock is held while sinks run, so that DestroyWindow waits for a
  // running delivery; it is taken before fLock, never after.
  mutable std::mutex fDispatchLock;
  mutable std::mutex fLock;
  std::map<display_window_id, Window> fWindows;
  display_window_id fNextId = 1;
  display_window_id fActive = 0;
  BRect fScreen{0, 0, 1023, 767};
  std::string fClipboard;
  std::vector<std::string> fOpenedURLs;
  bool fURLsOpen = true;
  std::function<void(display_window_id)> fPresentHook;
  std::string fScreenshots;  // folder for MORVANE_SCREENSHOTS, or empty
};

#endif
