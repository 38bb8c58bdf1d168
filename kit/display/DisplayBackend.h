// The narrow interface between the window layer and a native display.
//
// A backend owns native windows and turns their input into DisplayEvents,
// which it hands to the EventSink given when the window was created.
//
// Threads: every method may be called from any thread. A backend may run its
// own display thread (SDL does); sinks are then called on that thread. The
// display thread never runs program code, so an EventSink must only queue the
// event (post it to the window's looper) and return: it must not lock a
// window, draw, or call back into the backend. After DestroyWindow returns,
// the window's sink is never called again.
//
// Coordinates: window frames are content rectangles in screen coordinates
// with inclusive edges, so the frame (100, 100, 439, 349) is 340 x 250
// pixels. Event positions are in window coordinates, (0, 0) being the
// content's top-left pixel.
//
// Pixels: 32-bit words 0xAARRGGBB (bytes blue, green, red, alpha), as the
// painter writes them. Present copies what it needs before it returns. The
// buffer presented is the window layer's whole content: when the user resizes
// a window, the content shown keeps the size of the last buffer until one of
// the new size arrives, the rest filled with the buffer's bottom-right colour.
//
// Everything here is in display pixels. The window layer multiplies its own
// coordinates by Scale() on the way in and divides on the way out.
#ifndef KIT_DISPLAY_DISPLAYBACKEND_H
#define KIT_DISPLAY_DISPLAYBACKEND_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Point.h"
#include "Rect.h"
#include "SupportDefs.h"

enum class WindowKind {
  kTitled,  // a normal window with a title bar
  kDialog,  // a dialog with a title bar, kept above its owner, not in the taskbar
  kPopUp,   // a borderless window for menus, above the others, never focused
};

// Window flags, as far as the backend can honour them.
enum : uint32 {
  kWindowNotResizable = 0x1,  // the window manager is told min = max size
  kWindowNotZoomable = 0x2,
  kWindowNotMinimizable = 0x4,
};

typedef uint32 display_window_id;  // 0 is never a window

struct WindowSpec {
  BRect frame;  // content frame in screen coordinates
  std::string title;
  WindowKind kind = WindowKind::kTitled;
  uint32 flags = 0;
  display_window_id owner = 0;  // for a dialog: the window it belongs to, or 0
  // A resizable window's smallest content, in pixels; 0 for no limit.
  int32 minWidth = 0;
  int32 minHeight = 0;
  bool maximized = false;  // shown maximised
};

struct DisplayEvent {
  enum Kind {
    kMouseDown,
    kMouseUp,
    kMouseMoved,
    kWheel,
    kKeyDown,
    kKeyUp,
    kActivated,
    kDeactivated,
    kMoved,           // the content's top-left is now at `where`, in screen coordinates
    kResized,         // the content is now `width` x `height` pixels, and `maximized` or not
    kCloseRequested,  // the close box
    kFilesDropped,    // files let go over the window, at `where`; see `paths`
  };

  Kind kind = kMouseMoved;
  BPoint where;          // window coordinates (screen coordinates for kMoved)
  uint32 buttons = 0;    // B_PRIMARY_MOUSE_BUTTON...: those held after the event
  int32 clicks = 0;      // 1 for a single click, 2 for a double click...
  uint32 modifiers = 0;  // B_SHIFT_KEY, B_COMMAND_KEY, B_CONTROL_KEY, B_OPTION_KEY
  float wheelX = 0;      // positive: towards the right
  float wheelY = 0;      // positive: towards the end (down)
  // Key events: the UTF-8 text of the key, NUL-terminated; a special key is a
  // single byte from InterfaceDefs.h (B_RETURN, B_LEFT_ARROW, ...).
  char bytes[8] = {};
  bool repeat = false;             // a key held down
  std::vector<std::string> paths;  // kFilesDropped: absolute paths, as dropped
  int32 width = 0;                 // kResized
  int32 height = 0;
  bool maximized = false;
  uint32 key = 0;  // a function key's code (B_F1_KEY...), whose bytes are B_FUNCTION_KEY
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Called on the display thread; must only queue (see above).
  virtual void DisplayEventArrived(const DisplayEvent& event) = 0;
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;

  // The backend chosen by the environment variable MORVANE_DISPLAY: "memory"
  // for the in-memory backend, "sdl" or unset for SDL. When SDL cannot open
  // a display, the reason is written to standard error once and the
  // in-memory backend stands in, so nothing is shown. Created on first use,
  // never destroyed; never null.
  static DisplayBackend* Default();
  // True when the in-memory backend stands in for a display that SDL could
  // not open: no window is seen. Opens the default backend if need be.
  static bool NoDisplay();

  // The process's one integer scale: MORVANE_SCALE, else GDK_SCALE, else 2
  // when the display's Xft.dpi resource is 192 or more, else 1. Chosen on
  // first use, never changed.
  static int32 Scale();
  // The rule above; a value that is not a whole number from 1 to 8 counts
  // as unset. `dpi` is asked only when neither is set.
  static int32 ChooseScale(const char* morvaneScale, const char* gdkScale,
                           const std::function<float()>& dpi);

  // The Xft.dpi resource of the display; 0 when it has none.
  virtual float ResourceDpi() { return 0; }

  virtual const char* Name() const = 0;

  // Creates a hidden window; returns 0 when it cannot. A display may make the
  // window after it returns, and then tells on standard error when it cannot:
  // what is asked of a window that could not be made does nothing. The sink
  // must outlive the window.
  virtual display_window_id CreateWindow(const WindowSpec& spec, EventSink* sink) = 0;
  virtual void DestroyWindow(display_window_id window) = 0;

  // Copies the rectangles (in window coordinates, clipped to the window) of a
  // buffer holding the whole window's content: width x height pixels, rows
  // bytesPerRow apart. A buffer of another size than the last one replaces
  // the content whole; its rectangles should then cover it.
  virtual void Present(display_window_id window, const uint32* pixels, int32 width, int32 height,
                       int32 bytesPerRow, const BRect* rects, int32 count) = 0;

  // Moves the content's top-left to the point, in screen coordinates.
  virtual void MoveWindow(display_window_id window, BPoint leftTop) = 0;
  // Gives the content a new size in pixels (a window that is not resizable
  // keeps its equal minimum and maximum at the new size). The window manager
  // may refuse; kResized reports what the window became.
  virtual void ResizeWindow(display_window_id window, int32 width, int32 height) = 0;
  // Maximises the window, or gives it back its size from before.
  virtual void SetMaximized(display_window_id window, bool maximized) = 0;
  virtual void ShowWindow(display_window_id window, bool show) = 0;
  // Raises the window and gives it the keyboard.
  virtual void ActivateWindow(display_window_id window) = 0;
  virtual void SetTitle(display_window_id window, const char* title) = 0;

  // The main screen, inclusive: a 1024 x 768 screen is (0, 0, 1023, 767).
  virtual BRect ScreenFrame() = 0;

  virtual std::string ClipboardText() = 0;
  virtual void SetClipboardText(const std::string& text) = 0;

  // Whether an application took a URL to open. Called once, from a thread of
  // the backend's or before OpenURL returns.
  using URLOpened = std::function<void(bool opened)>;
  // Asks the desktop to open the URL (a web page in the user's browser) and
  // returns without waiting. done, when set, learns later whether an
  // application opened it: the desktop's opener may wait for the browser it
  // starts until that browser exits.
  virtual void OpenURL(const std::string& url, URLOpened done) = 0;
};

#endif
