/*
 * Implements a display whose windows are only pixel buffers and records in memory, which a program
 * can read back and send input to. Methods that change a window's frame or activation collect the
 * resulting events under fLock and hand them to Deliver after releasing it, so a sink is never
 * called with fLock held. Those methods, and Inject, take fDispatchLock first and keep it through
 * delivery, so events arrive in the order the changes were made. A sink that called back into one
 * of them would deadlock. Present and the plain getters and setters need only fLock.
 */
#include "MemoryDisplay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PngWriter.h"
#include "Utf8.h"

namespace {

// The pixel count between two inclusive edges: 100 to 439 gives 340. A result outside 1 to 16384,
// or NaN, becomes 1, so a window has at least one pixel and its buffer stays bounded.
int32 Extent(float from, float to) {
  float n = std::round(to - from) + 1;
  return n >= 1 && n <= 16384 ? static_cast<int32>(n) : 1;
}

// Makes a title usable as part of a file name: "My File/1" becomes "My_File_1". It works byte by
// byte, so in the C locale a two-byte UTF-8 character turns into two underscores.
std::string FileSafe(const std::string& title) {
  std::string out;
  for (char c : title) {
    // isalnum is undefined for negative values, which a signed char gives for bytes from 0x80 up.
    unsigned char u = static_cast<unsigned char>(c);
    out += (std::isalnum(u) || c == '-' || c == '_') ? c : '_';
  }
  return out.empty() ? "window" : out;
}

}  // namespace

MemoryDisplay::MemoryDisplay() {
  if (const char* screen = std::getenv("MORVANE_SCREEN")) {
    int w = 0, h = 0;
    // "1280x800" gives the inclusive frame (0, 0, 1279, 799). A value that doesn't parse or is out
    // of range leaves fScreen as it was.
    if (std::sscanf(screen, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384)
      fScreen = BRect(0, 0, w - 1, h - 1);
  }
  if (const char* folder = std::getenv("MORVANE_SCREENSHOTS"))
    fScreenshots = folder;
}

MemoryDisplay::~MemoryDisplay() = default;

// Null when the default backend is of another kind.
MemoryDisplay* MemoryDisplay::Get() { return dynamic_cast<MemoryDisplay*>(Default()); }

display_window_id MemoryDisplay::CreateWindow(const WindowSpec& spec, EventSink* sink) {
  if (!sink)
    return 0;
  std::lock_guard<std::mutex> dispatch(fDispatchLock);
  std::vector<std::pair<EventSink*, DisplayEvent>> events;
  display_window_id id;
  {
    std::lock_guard<std::mutex> lock(fLock);
    id = fNextId++;
    Window& w = fWindows[id];
    w.state.spec = spec;
    w.sink = sink;
    w.width = Extent(spec.frame.left, spec.frame.right);
    w.height = Extent(spec.frame.top, spec.frame.bottom);
    // The frame is written back from the rounded size so that it agrees with the buffer: edges 0
    // and 99.4 give 100 pixels and a right edge of 99.
    w.state.spec.frame.right = spec.frame.left + w.width - 1;
    w.state.spec.frame.bottom = spec.frame.top + w.height - 1;
    // Recorded before any maximising below, so that SetMaximized(false) has the asked-for frame to
    // go back to.
    w.restored = w.state.spec.frame;
    w.pixels.assign(static_cast<size_t>(w.width) * w.height, 0xFF000000u);
    if (spec.maximized && !(spec.flags & kWindowNotResizable))
      ResizeLocked(w, fScreen, true, &events);
  }
  // A window created maximised gets its kResized here, before the caller has learned the id.
  Deliver(events);
  return id;
}

void MemoryDisplay::DestroyWindow(display_window_id window) {
  // Waits for a delivery in progress to finish. Once the window is erased nothing can find its
  // sink, which is what lets the caller free the sink after this returns. No kDeactivated is sent
  // for a window destroyed while active.
  std::lock_guard<std::mutex> dispatch(fDispatchLock);
  std::lock_guard<std::mutex> lock(fLock);
  fWindows.erase(window);
  if (fActive == window)
    fActive = 0;
}

void MemoryDisplay::Present(display_window_id window, const uint32* pixels, int32 width,
                            int32 height, int32 bytesPerRow, const BRect* rects, int32 count) {
  // Rows may be padded but not shorter than the pixels they hold, or the copy would read into the
  // next row.
  if (!pixels || width <= 0 || height <= 0 || bytesPerRow < width * 4)
    return;
  std::function<void(display_window_id)> hook;
  {
    std::lock_guard<std::mutex> lock(fLock);
    if (!PresentLocked(window, pixels, width, height, bytesPerRow, rects, count))
      return;
    // The hook is copied and then called without fLock, so it may itself call methods such as
    // Pixels that take the lock.
    hook = fPresentHook;
  }
  if (hook)
    hook(window);
}

// Copies the given rectangles into the window's buffer; false when the window is unknown. The
// caller holds fLock. The window keeps its own size whatever the buffer's, so only the area they
// share is copied.
bool MemoryDisplay::PresentLocked(display_window_id window, const uint32* pixels, int32 width,
                                  int32 height, int32 bytesPerRow, const BRect* rects,
                                  int32 count) {
  auto it = fWindows.find(window);
  if (it == fWindows.end())
    return false;
  Window& w = it->second;
  // The last column and row present in both buffers: 200 pixels presented to a window 100 wide
  // give maxX 99.
  int32 maxX = std::min(width, w.width) - 1, maxY = std::min(height, w.height) - 1;
  for (int32 i = 0; i < count; i++) {
    const BRect& r = rects[i];
    if (!r.IsValid())
      continue;
    // Edges round outwards, so a partly covered pixel is copied: 10.5 to 20.2 becomes columns 10
    // to 21. Clamping at -1 before the cast keeps a far negative left or top edge within int32.
    int32 left = std::max(0, static_cast<int32>(std::floor(std::max(r.left, -1.0f))));
    int32 top = std::max(0, static_cast<int32>(std::floor(std::max(r.top, -1.0f))));
    int32 right = static_cast<int32>(std::ceil(std::min<float>(r.right, maxX)));
    int32 bottom = static_cast<int32>(std::ceil(std::min<float>(r.bottom, maxY)));
    for (int32 y = top; y <= bottom; y++) {
      // A rectangle wholly to the right of the shared area, say left 150 with right clamped to 99,
      // would otherwise give a negative count that turns into a huge size_t.
      if (left > right)
        break;
      // The source advances by bytesPerRow and the destination by the window's own width, as the
      // two may differ.
      const uint32* src = reinterpret_cast<const uint32*>(reinterpret_cast<const uint8*>(pixels) +
                                                          static_cast<size_t>(y) * bytesPerRow);
      std::memcpy(&w.pixels[static_cast<size_t>(y) * w.width + left], src + left,
                  static_cast<size_t>(right - left + 1) * 4);
    }
  }
  w.state.presents++;
  if (!fScreenshots.empty()) {
    // The name is built from id and title, so each present overwrites the last picture until the
    // title changes. It is written under fLock, so other callers wait for it.
    std::string path =
        fScreenshots + "/" + std::to_string(window) + "-" + FileSafe(w.state.spec.title) + ".png";
    PngWriter::Write(path.c_str(), w.pixels.data(), w.width, w.height, w.width * 4);
  }
  return true;
}

// Call with fDispatchLock held and fLock released: the first keeps the sinks alive and the order
// intact, the second lets a sink's thread read the display.
void MemoryDisplay::Deliver(const std::vector<std::pair<EventSink*, DisplayEvent>>& events) {
  for (const auto& [sink, event] : events)
    sink->DisplayEventArrived(event);
}

// Makes the window the active one and queues kDeactivated for the old before kActivated for the
// new. An id that isn't found, such as 0, leaves no window active. The caller holds fLock and
// delivers the events.
void MemoryDisplay::SetActiveLocked(display_window_id window,
                                    std::vector<std::pair<EventSink*, DisplayEvent>>* out) {
  if (window == fActive)
    return;
  DisplayEvent e;
  if (auto old = fWindows.find(fActive); old != fWindows.end()) {
    e.kind = DisplayEvent::kDeactivated;
    out->push_back({old->second.sink, e});
  }
  fActive = 0;
  if (auto now = fWindows.find(window); now != fWindows.end()) {
    fActive = window;
    e.kind = DisplayEvent::kActivated;
    out->push_back({now->second.sink, e});
  }
}

void MemoryDisplay::MoveWindow(display_window_id window, BPoint leftTop) {
  std::lock_guard<std::mutex> dispatch(fDispatchLock);
  std::vector<std::pair<EventSink*, DisplayEvent>> events;
  {
    std::lock_guard<std::mutex> lock(fLock);
    auto it = fWindows.find(window);
    if (it == fWindows.end())
      return;
    BRect& frame = it->second.state.spec.frame;
    // Positions are whole pixels: 10.6 becomes 11. The size is kept.
    frame.OffsetTo(std::round(leftTop.x), std::round(leftTop.y));
    DisplayEvent e;
    e.kind = DisplayEvent::kMoved;
    e.where = frame.LeftTop();
    events.push_back({it->second.sink, e});
  }
  Deliver(events);
}

// Gives the window a new frame and a fresh, opaque black buffer; the old content is lost until the
// next Present. Queues kResized, then kMoved if the top-left changed, so maximising from (100,
// 100) to a screen at (0, 0) reports both. The caller holds fLock and delivers the events.
void MemoryDisplay::ResizeLocked(Window& w, BRect frame, bool maximized,
                                 std::vector<std::pair<EventSink*, DisplayEvent>>* out) {
  // Taken before the frame is overwritten below, or the comparison would never see a move.
  const BPoint from = w.state.spec.frame.LeftTop();
  w.width = Extent(frame.left, frame.right);
  w.height = Extent(frame.top, frame.bottom);
  w.state.spec.frame =
      BRect(frame.left, frame.top, frame.left + w.width - 1, frame.top + w.height - 1);
  w.state.maximized = maximized;
  w.pixels.assign(static_cast<size_t>(w.width) * w.height, 0xFF000000u);
  DisplayEvent e;
  e.kind = DisplayEvent::kResized;
  e.width = w.width;
  e.height = w.height;
  e.maximized = maximized;
  out->push_back({w.sink, e});
  if (frame.LeftTop() != from) {
    DisplayEvent moved;
    moved.kind = DisplayEvent::kMoved;
    moved.where = frame.LeftTop();
    out->push_back({w.sink, moved});
  }
}

// The program's own resize: it works on a window that isn't resizable too, ignores the minimum
// size, and ends a maximised state.
void MemoryDisplay::ResizeWindow(display_window_id window, int32 width, int32 height) {
  if (width <= 0 || height <= 0)
    return;
  std::lock_guard<std::mutex> dispatch(fDispatchLock);
  std::vector<std::pair<EventSink*, DisplayEvent>> events;
  {
    std::lock_guard<std::mutex> lock(fLock);
    auto it = fWindows.find(window);
    if (it == fWindows.end())
      return;
    Window& w = it->second;
    BRect frame = w.state.spec.frame;
    ResizeLocked(w, BRect(frame.left, frame.top, frame.left + width - 1, frame.top + height - 1),
                 false, &events);
  }
  Deliver(events);
}

// Resizes as a user dragging the border would: refused for a window that isn't resizable, and held
// to the minimum size. With minWidth 200 a width of 50 becomes 200; with no limit, 0 becomes 1.
void MemoryDisplay::UserResize(display_window_id window, int32 width, int32 height) {
  std::lock_guard<std::mutex> dispatch(fDispatchLock);
  std::vector<std::pair<EventSink*, DisplayEvent>> events;
  {
    std::lock_guard<std::mutex> lock(fLock);
    auto it = fWindows.find(window);
    if (it == fWindows.end() || (it->second.state.spec.flags & kWindowNotResizable))
      return;
    Window& w = it->second;
    width = std::max(std::max(width, w.state.spec.minWidth), 1);
    height = std::max(std::max(height, w.state.spec.minHeight), 1);
    BRect frame = w.state.spec.frame;
    ResizeLocked(w, BRect(frame.left, frame.top, frame.left + width - 1, frame.top + height - 1),
                 false, &events);
  }
  Deliver(events);
}

void MemoryDisplay::SetMaximized(display_window_id window, bool maximized) {
  std::lock_guard<std::mutex> dispatch(fDispatchLock);
  std::vector<std::pair<EventSink*, DisplayEvent>> events;
  {
    std::lock_guard<std::mutex> lock(fLock);
    auto it = fWindows.find(window);
    // Asking for the state the window already has does nothing. A second maximise would otherwise
    // save the maximised frame as the one to restore.
    if (it == fWindows.end() || (it->second.state.spec.flags & kWindowNotResizable) ||
        it->second.state.maximized == maximized)
      return;
    Window& w = it->second;
    // Must come before ResizeLocked, which overwrites the frame.
    if (maximized)
      w.restored = w.state.spec.frame;
    ResizeLocked(w, maximized ? fScreen : w.restored, maximized, &events);
  }
  Deliver(events);
}

void MemoryDisplay::ShowWindow(display_window_id window, bool show) {
  std::lock_guard<std::mutex> dispatch(fDispatchLock);
  std::vector<std::pair<EventSink*, DisplayEvent>> events;
  {
    std::lock_guard<std::mutex> lock(fLock);
    auto it = fWindows.find(window);
    // Showing a window that is already shown changes nothing, so it doesn't activate it either;
    // ActivateWindow does that.
    if (it == fWindows.end() || it->second.state.shown == show)
      return;
    it->second.state.shown = show;
    // A shown window becomes active unless it is a pop-up. Hiding the active one leaves none
    // active; no other window is picked in its place.
    if (show && it->second.state.spec.kind != WindowKind::kPopUp)
      SetActiveLocked(window, &events);
    else if (!show && fActive == window)
      SetActiveLocked(0, &events);
  }
  Deliver(events);
}

void MemoryDisplay::ActivateWindow(display_window_id window) {
  std::lock_guard<std::mutex> dispatch(fDispatchLock);
  std::vector<std::pair<EventSink*, DisplayEvent>> events;
  {
    std::lock_guard<std::mutex> lock(fLock);
    auto it = fWindows.find(window);
    // Hidden windows and pop-ups can't be made active.
    if (it == fWindows.end() || !it->second.state.shown ||
        it->second.state.spec.kind == WindowKind::kPopUp)
      return;
    SetActiveLocked(window, &events);
  }
  Deliver(events);
}

void MemoryDisplay::SetTitle(display_window_id window, const char* title) {
  std::lock_guard<std::mutex> lock(fLock);
  auto it = fWindows.find(window);
  // A null title becomes an empty one. The title also names later pictures and is what FindWindow
  // compares.
  if (it != fWindows.end())
    it->second.state.spec.title = title ? title : "";
}

BRect MemoryDisplay::ScreenFrame() {
  std::lock_guard<std::mutex> lock(fLock);
  return fScreen;
}

// Used by later maximising only; windows already maximised keep their size. An invalid frame is
// ignored.
void MemoryDisplay::SetScreenFrame(BRect frame) {
  std::lock_guard<std::mutex> lock(fLock);
  if (frame.IsValid())
    fScreen = frame;
}

std::string MemoryDisplay::ClipboardText() {
  std::lock_guard<std::mutex> lock(fLock);
  return fClipboard;
}

void MemoryDisplay::SetClipboardText(const std::string& text) {
  std::lock_guard<std::mutex> lock(fLock);
  fClipboard = text;
}

// Opens nothing: it records the URL and answers with the result set by SetURLsOpen. done runs
// before this returns, with fLock released, so it may call OpenedURLs.
void MemoryDisplay::OpenURL(const std::string& url, URLOpened done) {
  bool opened;
  {
    std::lock_guard<std::mutex> lock(fLock);
    fOpenedURLs.push_back(url);
    opened = fURLsOpen;
  }
  if (done)
    done(opened);
}

void MemoryDisplay::SetURLsOpen(bool open) {
  std::lock_guard<std::mutex> lock(fLock);
  fURLsOpen = open;
}

// An empty function removes the hook. A Present already under way on another thread may still call
// the old one, as it works on a copy.
void MemoryDisplay::SetPresentHook(std::function<void(display_window_id)> hook) {
  std::lock_guard<std::mutex> lock(fLock);
  fPresentHook = std::move(hook);
}

std::vector<std::string> MemoryDisplay::OpenedURLs() const {
  std::lock_guard<std::mutex> lock(fLock);
  return fOpenedURLs;
}

std::vector<display_window_id> MemoryDisplay::Windows() const {
  std::lock_guard<std::mutex> lock(fLock);
  std::vector<display_window_id> ids;
  for (const auto& entry : fWindows)
    ids.push_back(entry.first);
  return ids;
}

// With several windows of the same title, the last in fWindows' order is returned; 0 when none
// matches or the title is null.
display_window_id MemoryDisplay::FindWindow(const char* title) const {
  std::lock_guard<std::mutex> lock(fLock);
  display_window_id found = 0;
  for (const auto& [id, w] : fWindows)
    if (title && w.state.spec.title == title)
      found = id;
  return found;
}

bool MemoryDisplay::GetWindowState(display_window_id window, WindowState* state) const {
  std::lock_guard<std::mutex> lock(fLock);
  auto it = fWindows.find(window);
  if (it == fWindows.end())
    return false;
  // state may be null to ask only whether the window exists. What is filled in is a copy and
  // doesn't follow later changes.
  if (state)
    *state = it->second.state;
  return true;
}

display_window_id MemoryDisplay::ActiveWindow() const {
  std::lock_guard<std::mutex> lock(fLock);
  return fActive;
}

// Copies the whole content, rows packed without padding. An unknown window gives an empty vector
// and a size of 0 x 0.
std::vector<uint32> MemoryDisplay::Pixels(display_window_id window, int32* width,
                                          int32* height) const {
  std::lock_guard<std::mutex> lock(fLock);
  auto it = fWindows.find(window);
  if (width)
    *width = it == fWindows.end() ? 0 : it->second.width;
  if (height)
    *height = it == fWindows.end() ? 0 : it->second.height;
  return it == fWindows.end() ? std::vector<uint32>() : it->second.pixels;
}

// Gives 0 for an unknown window or a point outside it, which can't be told from a pixel presented
// as 0.
uint32 MemoryDisplay::PixelAt(display_window_id window, int32 x, int32 y) const {
  std::lock_guard<std::mutex> lock(fLock);
  auto it = fWindows.find(window);
  if (it == fWindows.end() || x < 0 || y < 0 || x >= it->second.width || y >= it->second.height)
    return 0;
  return it->second.pixels[static_cast<size_t>(y) * it->second.width + x];
}

status_t MemoryDisplay::SavePng(display_window_id window, const char* path) const {
  int32 width = 0, height = 0;
  std::vector<uint32> pixels = Pixels(window, &width, &height);
  // Empty only when the window doesn't exist, since each window has at least one pixel. Encoding
  // then works on the copy, without fLock.
  if (pixels.empty())
    return B_BAD_VALUE;
  return PngWriter::Write(path, pixels.data(), width, height, width * 4);
}

// Writes each shown window to the directory, or to the current one when it is null, and returns
// the paths that were written.
std::vector<std::string> MemoryDisplay::SaveShownWindows(const char* directory) const {
  std::vector<std::string> written;
  std::vector<std::pair<display_window_id, std::string>> shown;
  {
    // Only the list is made under the lock: SavePng takes fLock itself, and a std::mutex can't be
    // locked twice by one thread. A window destroyed in between fails to save and is left out.
    std::lock_guard<std::mutex> lock(fLock);
    for (const auto& [id, w] : fWindows)
      if (w.state.shown)
        shown.push_back({id, w.state.spec.title});
  }
  for (const auto& [id, title] : shown) {
    std::string path = std::string(directory ? directory : ".") + "/" + std::to_string(id) + "-" +
                       FileSafe(title) + ".png";
    if (SavePng(id, path.c_str()) == B_OK)
      written.push_back(path);
  }
  return written;
}

// Hands the event to the window's sink unchanged and returns once the sink has. It doesn't check
// whether the window is shown or active, or whether the position is inside it. fDispatchLock keeps
// the window from being destroyed between finding the sink and calling it.
void MemoryDisplay::Inject(display_window_id window, const DisplayEvent& event) {
  std::lock_guard<std::mutex> dispatch(fDispatchLock);
  EventSink* sink = nullptr;
  {
    std::lock_guard<std::mutex> lock(fLock);
    auto it = fWindows.find(window);
    if (it == fWindows.end())
      return;
    sink = it->second.sink;
  }
  sink->DisplayEventArrived(event);
}

void MemoryDisplay::MoveMouse(display_window_id window, BPoint where, uint32 buttons) {
  DisplayEvent e;
  e.kind = DisplayEvent::kMouseMoved;
  e.where = where;
  e.buttons = buttons;
  Inject(window, e);
}

// Sends a move, a press and a release, each through its own Inject, so another thread's events may
// fall between them. The release carries the same clicks and modifiers as the press, but buttons
// 0, as none is held afterwards.
void MemoryDisplay::Click(display_window_id window, BPoint where, uint32 buttons, int32 clicks,
                          uint32 modifiers) {
  MoveMouse(window, where);
  DisplayEvent e;
  e.where = where;
  e.clicks = clicks;
  e.modifiers = modifiers;
  e.kind = DisplayEvent::kMouseDown;
  e.buttons = buttons;
  Inject(window, e);
  e.kind = DisplayEvent::kMouseUp;
  e.buttons = 0;
  Inject(window, e);
}

// Two full clicks whose counts are 1 and then 2, so a sink sees the single click first.
void MemoryDisplay::DoubleClick(display_window_id window, BPoint where) {
  Click(window, where, B_PRIMARY_MOUSE_BUTTON, 1);
  Click(window, where, B_PRIMARY_MOUSE_BUTTON, 2);
}

// Presses at from, moves in even steps with the buttons held, and releases at to. From (0, 0) to
// (100, 50) in 4 steps the moves go to (25, 12.5), (50, 25), (75, 37.5) and (100, 50).
void MemoryDisplay::Drag(display_window_id window, BPoint from, BPoint to, int32 steps,
                         uint32 buttons) {
  MoveMouse(window, from);
  DisplayEvent e;
  e.kind = DisplayEvent::kMouseDown;
  e.where = from;
  e.buttons = buttons;
  e.clicks = 1;
  Inject(window, e);
  // Zero or fewer steps become one, which avoids a division by zero and still gives a move to the
  // end point.
  steps = std::max(1, steps);
  for (int32 i = 1; i <= steps; i++) {
    float t = static_cast<float>(i) / steps;
    MoveMouse(window, BPoint(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t), buttons);
  }
  e.kind = DisplayEvent::kMouseUp;
  e.where = to;
  e.buttons = 0;
  Inject(window, e);
}

void MemoryDisplay::Wheel(display_window_id window, BPoint where, float deltaY) {
  DisplayEvent e;
  e.kind = DisplayEvent::kWheel;
  e.where = where;
  e.wheelY = deltaY;
  Inject(window, e);
}

// Sends a key down and a key up for each character, so "aé" makes four events. A null text sends
// nothing.
void MemoryDisplay::TypeText(display_window_id window, const char* text, uint32 modifiers) {
  if (!text)
    return;
  size_t length = std::strlen(text);
  size_t pos = 0;
  while (pos < length) {
    size_t start = pos;
    // Moves pos past one character; the loop ends only because pos advances each time.
    Utf8::Next(text, length, &pos);
    DisplayEvent e;
    e.modifiers = modifiers;
    // At most 7 bytes are copied into the zeroed array of 8, so the text stays NUL-terminated.
    std::memcpy(e.bytes, text + start, std::min<size_t>(pos - start, sizeof e.bytes - 1));
    e.kind = DisplayEvent::kKeyDown;
    Inject(window, e);
    e.kind = DisplayEvent::kKeyUp;
    Inject(window, e);
  }
}

// Sends one key down and up. A function key is told by its code in key, with B_FUNCTION_KEY as its
// byte; other values are taken as a character and sent as UTF-8. The function key test comes
// first, so a value in that range is never read as a character.
void MemoryDisplay::PressKey(display_window_id window, uint32 key, uint32 modifiers) {
  DisplayEvent e;
  e.modifiers = modifiers;
  if (key >= B_F1_KEY && key <= B_F12_KEY) {
    e.bytes[0] = B_FUNCTION_KEY;
    e.key = key;
  } else if (key < 0x80) {
    e.bytes[0] = static_cast<char>(key);
  } else {
    // Encode the code point as UTF-8.
    char* b = e.bytes;
    // Two bytes reach up to 0x7FF: 0xE9 becomes C3 A9. Three reach up to 0xFFFF: 0x20AC becomes E2
    // 82 AC.
    if (key < 0x800) {
      b[0] = char(0xC0 | (key >> 6));
      b[1] = char(0x80 | (key & 0x3F));
    } else if (key < 0x10000) {
      b[0] = char(0xE0 | (key >> 12));
      b[1] = char(0x80 | ((key >> 6) & 0x3F));
      b[2] = char(0x80 | (key & 0x3F));
    } else {
      b[0] = char(0xF0 | (key >> 18));
      b[1] = char(0x80 | ((key >> 12) & 0x3F));
      b[2] = char(0x80 | ((key >> 6) & 0x3F));
      b[3] = char(0x80 | (key & 0x3F));
    }
  }
  e.kind = DisplayEvent::kKeyDown;
  Inject(window, e);
  e.kind = DisplayEvent::kKeyUp;
  Inject(window, e);
}

// Only tells the sink that closing was asked for; the window stays until DestroyWindow.
void MemoryDisplay::RequestClose(display_window_id window) {
  DisplayEvent e;
  e.kind = DisplayEvent::kCloseRequested;
  Inject(window, e);
}

void MemoryDisplay::DropFiles(display_window_id window, const std::vector<std::string>& paths,
                              BPoint where) {
  DisplayEvent e;
  e.kind = DisplayEvent::kFilesDropped;
  e.where = where;
  // Passed on as given, so the caller supplies the absolute paths that sinks expect.
  e.paths = paths;
  Inject(window, e);
}
