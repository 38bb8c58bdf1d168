/*
 * Runs a window from native input to presented pixels. On the display thread the Sink turns events
 * into messages; on the window's thread DispatchMessage routes them to views, then draws the
 * rectangles in fDirty into a memory buffer and presents those in fDamage. Both lists are in
 * window coordinates, while the buffer is in display pixels. Focus, key grab, mouse view and
 * capture are plain pointers into the view tree, so ViewDetached and ViewHidden must clear them.
 * The registry of modal windows is shared by all windows under its own mutex, because the display
 * thread asks it too.
 */
#include "Window.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "AppDefs.h"
#include "AppWindows.h"
#include "EntryRef.h"
#include "InterfaceDefs.h"
#include "LooperCore.h"
#include "LooperRegistry.h"
#include "Message.h"
#include "Messenger.h"
#include "Painter.h"
#include "String.h"
#include "ToolTip.h"

namespace {

// Internal messages: a redraw was scheduled; the first Show's drawing.
constexpr uint32 kMsgUpdate = '_wUP';
constexpr uint32 kMsgShowDisplay = '_wSH';
// A click reached a window under a modal one: bring the modal one forward.
constexpr uint32 kMsgRaiseModal = '_wRM';
// Time to look whether the pointer rests, or the tool tip's time is up.
constexpr uint32 kMsgToolTipDue = '_wTT';
// The pointer moves this far from where it rested before its tool tip closes.
constexpr float kToolTipSlack = 4;

// Rectangles kept apart before they are merged into one.
constexpr size_t kMaxDirtyRects = 8;
constexpr size_t kMaxDamageRects = 16;

// Microseconds from a steady clock, so tool tip deadlines do not jump when the system time is set.
// The values are only good for comparing with each other.
bigtime_t Now() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool IsMouseCode(uint32 what) {
  return what == B_MOUSE_DOWN || what == B_MOUSE_UP || what == B_MOUSE_MOVED ||
         what == B_MOUSE_WHEEL_CHANGED;
}

// Requests of assistive technology count as input.
bool IsInputCode(uint32 what) {
  return IsMouseCode(what) || what == B_KEY_DOWN || what == B_KEY_UP || what == B_ACCESS_REQUEST;
}

// Between the window's coordinates and the display's pixels, which are
// DisplayBackend::Scale() times as many each way.
BRect ToDisplay(BRect r) {
  const float s = static_cast<float>(DisplayBackend::Scale());
  // Edges are inclusive, so the right and bottom edges are scaled as the start of the next pixel,
  // less one. At scale 2 the ten pixels 0 to 9 become the twenty pixels 0 to 19; multiplying 9 by
  // 2 would stop at 18 and lose a column.
  return BRect(r.left * s, r.top * s, (r.right + 1) * s - 1, (r.bottom + 1) * s - 1);
}
BPoint ToDisplay(BPoint p) {
  const float s = static_cast<float>(DisplayBackend::Scale());
  return BPoint(p.x * s, p.y * s);
}
BPoint FromDisplay(BPoint p) {
  const float s = static_cast<float>(DisplayBackend::Scale());
  // The result is not rounded: at scale 2, display pixel 5 is 2.5 in the window.
  return BPoint(p.x / s, p.y / s);
}

// The window dialogs belong to: the normal window that was active last, or
// else the first one shown.
std::atomic<display_window_id> gDialogOwner{0};

// Widens a rectangle to whole pixels.
BRect PixelAligned(BRect r) {
  // Edges only move outwards, so a partly covered pixel is redrawn too: 1.2 to 3.4 becomes 1 to 4.
  return BRect(std::floor(r.left), std::floor(r.top), std::ceil(r.right), std::ceil(r.bottom));
}

// Adds a rectangle to a list, merging it with those it overlaps; a list that
// grows past `limit` becomes its bounding box.
void AddRect(std::vector<BRect>* list, BRect r, size_t limit) {
  for (size_t i = 0; i < list->size();) {
    BRect& d = (*list)[i];
    // When r has already swallowed other entries, they lie inside r and so inside d, and nothing
    // is lost by stopping here.
    if (d.Contains(r))
      return;
    // The grown rectangle may now reach entries already passed, so the search starts over. With
    // spans 0-9 and 20-29 in the list, adding 5-22 first gives 0-22 and then 0-29, one entry in
    // place of three.
    if (r.Contains(d) || r.Intersects(d)) {
      r = r | d;
      list->erase(list->begin() + static_cast<ptrdiff_t>(i));
      i = 0;
      continue;
    }
    i++;
  }
  list->push_back(r);
  if (list->size() > limit) {
    // With a limit of 8, the ninth separate rectangle collapses the list into one. The gaps
    // between them are then drawn as well, in exchange for a short list.
    BRect all;
    for (const BRect& d : *list)
      all = all | d;
    list->assign(1, all);
  }
}

// A view counts as its own ancestor; a null view has none, so the result is false.
bool IsAncestorOrSelf(const BView* ancestor, const BView* view) {
  for (const BView* v = view; v; v = v->Parent())
    if (v == ancestor)
      return true;
  return false;
}

}  // namespace

// --- the display's side ----------------------------------------------------

// Turns native input into messages on the window's queue. Runs on the display
// thread and does nothing else: the window is neither locked nor touched.
class BWindow::Sink : public EventSink {
 public:
  explicit Sink(BWindow* window) : fWindow(window) {}

  void DisplayEventArrived(const DisplayEvent& e) override {
    // Input for a window under a modal one is dropped here already, so that
    // what the user does while the window is busy is not acted on later.
    display_window_id modal = 0;
    // Activation, moves and resizes are not input and still pass under a modal window, so that
    // fActive and fFrame keep up with the display.
    bool input = e.kind == DisplayEvent::kMouseDown || e.kind == DisplayEvent::kMouseUp ||
                 e.kind == DisplayEvent::kMouseMoved || e.kind == DisplayEvent::kWheel ||
                 e.kind == DisplayEvent::kKeyDown || e.kind == DisplayEvent::kKeyUp ||
                 e.kind == DisplayEvent::kFilesDropped;
    if (input && fWindow->BlockedByModal(&modal)) {
      if (e.kind == DisplayEvent::kMouseDown)
        fWindow->PostMessage(kMsgRaiseModal);
      // The event is dropped whether or not it was a click; a click only leaves a request, which
      // the window's thread answers by activating the modal window.
      return;
    }
    BMessage m;
    switch (e.kind) {
      case DisplayEvent::kMouseDown:
      case DisplayEvent::kMouseUp:
      case DisplayEvent::kMouseMoved:
        m.what = e.kind == DisplayEvent::kMouseDown ? B_MOUSE_DOWN
                 : e.kind == DisplayEvent::kMouseUp ? B_MOUSE_UP
                                                    : B_MOUSE_MOVED;
        m.AddInt64("when", Now());
        m.AddPoint("where", FromDisplay(e.where));
        m.AddInt32("buttons", static_cast<int32>(e.buttons));
        m.AddInt32("modifiers", static_cast<int32>(e.modifiers));
        // A mouse down carries at least one click, even when the display reports zero.
        if (e.kind == DisplayEvent::kMouseDown)
          m.AddInt32("clicks", std::max<int32>(1, e.clicks));
        break;
      case DisplayEvent::kWheel:
        m.what = B_MOUSE_WHEEL_CHANGED;
        m.AddInt64("when", Now());
        m.AddPoint("where", FromDisplay(e.where));
        m.AddFloat("be:wheel_delta_x", e.wheelX);
        m.AddFloat("be:wheel_delta_y", e.wheelY);
        break;
      case DisplayEvent::kKeyDown:
      case DisplayEvent::kKeyUp: {
        m.what = e.kind == DisplayEvent::kKeyDown ? B_KEY_DOWN : B_KEY_UP;
        // One byte longer than the event's array and zeroed, so the string is terminated even when
        // the key's bytes fill the array completely.
        char bytes[sizeof e.bytes + 1] = {};
        std::memcpy(bytes, e.bytes, sizeof e.bytes);
        uint8 first = static_cast<uint8>(bytes[0]);
        m.AddInt64("when", Now());
        m.AddString("bytes", bytes);
        m.AddInt8("byte", static_cast<int8>(first));
        // Without a key code from the display, the first byte stands in for it, so "key" is filled
        // for ordinary characters as well.
        m.AddInt32("key", e.key != 0 ? static_cast<int32>(e.key) : first);
        m.AddInt32("raw_char", first);
        m.AddInt32("modifiers", static_cast<int32>(e.modifiers));
        if (e.repeat)
          m.AddInt32("be:key_repeat", 1);
        break;
      }
      case DisplayEvent::kActivated:
      case DisplayEvent::kDeactivated:
        m.what = B_WINDOW_ACTIVATED;
        m.AddBool("active", e.kind == DisplayEvent::kActivated);
        break;
      case DisplayEvent::kMoved:
        m.what = B_WINDOW_MOVED;
        m.AddPoint("where", FromDisplay(e.where));
        break;
      case DisplayEvent::kResized: {
        const int32 scale = DisplayBackend::Scale();
        m.what = B_WINDOW_RESIZED;
        // The event counts pixels while a window's width is one less than its pixels: 800 display
        // pixels at scale 2 are 400 window pixels and a width of 399. The division is between
        // integers, so an odd 801 gives 399 too.
        m.AddFloat("width", static_cast<float>(e.width / scale - 1));
        m.AddFloat("height", static_cast<float>(e.height / scale - 1));
        m.AddBool("maximized", e.maximized);
        break;
      }
      case DisplayEvent::kCloseRequested:
        m.what = B_QUIT_REQUESTED;
        break;
      case DisplayEvent::kFilesDropped: {
        m.what = B_SIMPLE_DATA;
        m.AddPoint("where", FromDisplay(e.where));
        // All dropped files travel in one message, with one "refs" entry for each path in the
        // order given.
        for (const std::string& path : e.paths) {
          entry_ref ref(path);
          m.AddRef("refs", &ref);
        }
        break;
      }
    }
    fWindow->PostMessage(&m);
  }

 private:
  BWindow* fWindow;
};

// The shown modal windows of the process, oldest first.
struct BWindow::ModalRegistry {
  struct Entry {
    // Used only to tell entries apart and never followed, so the registry needs no lock on the
    // window. The display id next to it is what other windows use to bring the modal one forward.
    const BWindow* window;
    display_window_id display;
  };
  std::mutex lock;
  std::vector<Entry> shown;

  static ModalRegistry& Get() {
    // Allocated once and not deleted, so a window that goes away while the process is exiting can
    // still take itself out.
    static ModalRegistry* registry = new ModalRegistry;
    return *registry;
  }
};

// --- life -------------------------------------------------------------------

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title) {
  // Translates the single type into a look and a feel. Types that set only the look keep the feel
  // the member starts with, and an unlisted type gets the titled look.
  fType = type;
  switch (type) {
    case B_MODAL_WINDOW:
      fLook = B_MODAL_WINDOW_LOOK;
      fFeel = B_MODAL_APP_WINDOW_FEEL;
      break;
    case B_BORDERED_WINDOW:
      fLook = B_BORDERED_WINDOW_LOOK;
      break;
    case B_FLOATING_WINDOW:
      fLook = B_FLOATING_WINDOW_LOOK;
      fFeel = B_FLOATING_APP_WINDOW_FEEL;
      break;
    case B_DOCUMENT_WINDOW:
      fLook = B_DOCUMENT_WINDOW_LOOK;
      break;
    default:
      fLook = B_TITLED_WINDOW_LOOK;
      break;
  }
  Init(frame, title, flags, workspace);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32 workspace)
    : BLooper(title) {
  fLook = look;
  fFeel = feel;
  fType = B_UNTYPED_WINDOW;
  Init(frame, title, flags, workspace);
}

void BWindow::Init(BRect frame, const char* title, uint32 flags, uint32 workspace) {
  // The first window follows the desktop's light or dark look from now on.
  static const bool schemeFollowed = [] {
    kit::FollowDesktopColorScheme();
    return true;
  }();
  (void)schemeFollowed;
  fTitle = title ? title : "";
  // An invalid frame shrinks to its top-left corner, with width and height 0. As edges are
  // inclusive, that is still one pixel.
  fFrame = frame.IsValid() ? frame : BRect(frame.left, frame.top, frame.left, frame.top);
  fRestoredFrame = fFrame;
  fFlags = flags;
  fWorkspaces = workspace;
  // Needs fFrame, and must come before the views so that a painter exists once they are attached.
  AllocateBuffer();
  fTopView = new BView(Bounds(), "top view", B_FOLLOW_ALL_SIDES, 0);
  fTopView->fIsTopView = true;
  fTopView->SetViewColor(B_PANEL_BACKGROUND_COLOR);
  fTopView->AttachTree(this);
  fTopView->SetNextHandler(this);  // what no view handles reaches the window
  // A second launch of the program brings its windows forward.
  static const bool activatorSet = [] {
    kit::SetWindowActivator([](BWindow* window) {
      // A window that stays busy for a tenth of a second is passed over, so one stuck window
      // cannot hold up the caller for long.
      if (window->LockWithTimeout(100000) != B_OK)
        return;
      window->Activate();
      window->Unlock();
    });
    return true;
  }();
  (void)activatorSet;
  // Registered last, so that whoever finds the window in the list also finds its buffer and its
  // top view.
  kit::AddWindow(this, this);
}

BWindow::~BWindow() {
  if (BAccessListener* listener = kit::AccessListener()) {
    // Sent straight to the listener instead of being queued, because no later message will flush
    // the queue of a window being destroyed.
    access_event closed;
    closed.kind = B_ACCESS_WINDOW_CLOSED;
    closed.node = AccessNode();
    listener->AccessEvents(this, {closed});
  }
  kit::RemoveWindow(this);
  RegisterModal(false);
  // The display was given a bare pointer to fSink, which is released after this body, so the
  // native window has to go first.
  DestroyDisplayWindow();
  // These point into the tree deleted next; cleared here, they cannot be followed while the views
  // are torn down.
  fFocus = fKeyGrab = fMouseView = fMouseCapture = nullptr;
  delete fTopView;
  fTopView = nullptr;
}

void BWindow::Quit() {
  CloseToolTip();
  kit::RemoveWindow(this);
  RegisterModal(false);
  // On its own thread the window is inside DispatchMessage, which reads fQuitting after the
  // handler returns and then skips drawing. From another thread there is no such pass to stop.
  if (Thread() == kit::CurrentThread())
    fQuitting = true;
  BLooper::Quit();
}

bool BWindow::QuitRequested() { return true; }

void BWindow::MessageReceived(BMessage* message) { BLooper::MessageReceived(message); }

void BWindow::WindowActivated(bool) {}
void BWindow::FrameMoved(BPoint) {}
void BWindow::FrameResized(float, float) {}

// --- the display window -----------------------------------------------------

WindowSpec BWindow::DisplaySpec() const {
  WindowSpec spec;
  spec.frame = ToDisplay(fFrame);
  spec.title = fTitle;
  // The borderless look is tested before the dialog test, so a pop-up with a modal feel is still
  // created as a pop-up and gets no owner.
  if (fLook == B_NO_BORDER_WINDOW_LOOK)
    spec.kind = WindowKind::kPopUp;
  else if (IsDialog())
    spec.kind = WindowKind::kDialog;
  else
    spec.kind = WindowKind::kTitled;
  if (spec.kind == WindowKind::kDialog)
    spec.owner = gDialogOwner;
  if (fFlags & B_NOT_RESIZABLE)
    spec.flags |= kWindowNotResizable;
  if (fFlags & B_NOT_ZOOMABLE)
    spec.flags |= kWindowNotZoomable;
  if (fFlags & B_NOT_MINIMIZABLE)
    spec.flags |= kWindowNotMinimizable;
  // Limits and the maximized state are passed on only for windows that can be resized. The limits
  // become pixel counts: a minimum width of 99 is 100 window pixels, or 200 display pixels at
  // scale 2.
  if (!(fFlags & B_NOT_RESIZABLE)) {
    const int32 scale = DisplayBackend::Scale();
    spec.minWidth = static_cast<int32>(std::lround(fMinWidth + 1)) * scale;
    spec.minHeight = static_cast<int32>(std::lround(fMinHeight + 1)) * scale;
    spec.maximized = fMaximized;
  }
  return spec;
}

void BWindow::CreateDisplayWindow() {
  if (fDisplayWindow)
    return;
  if (!fSink)
    fSink = std::make_unique<Sink>(this);
  WindowSpec spec = DisplaySpec();
  fDisplayWindow = DisplayBackend::Default()->CreateWindow(spec, fSink.get());
  // The exchange succeeds only while the owner is 0, so the first titled window becomes the owner
  // of dialogs and later ones do not displace it by being created.
  display_window_id none = 0;
  if (spec.kind == WindowKind::kTitled && fDisplayWindow)
    gDialogOwner.compare_exchange_strong(none, fDisplayWindow);
  // Has to follow the creation, because the registry entry copies fDisplayWindow, and other
  // windows activate the modal one by that id.
  RegisterModal(!fHidden);
}

void BWindow::DestroyDisplayWindow() {
  if (!fDisplayWindow)
    return;
  DisplayBackend::Default()->DestroyWindow(fDisplayWindow);
  // A failed exchange writes the current owner into its first argument. The copy takes that write,
  // and the owner is cleared only when it is this window.
  display_window_id self = fDisplayWindow;
  gDialogOwner.compare_exchange_strong(self, 0);
  fDisplayWindow = 0;
}

// On the window's thread: draws everything, presents it, then shows the
// native window, so that it never appears empty.
void BWindow::ShowDisplayWindow() {
  // The request may have waited in the queue while the window was hidden again; then nothing is
  // drawn or shown.
  if (fHidden || !fDisplayWindow)
    return;
  DrawPass();
  Flush();
  DisplayBackend::Default()->ShowWindow(fDisplayWindow, true);
  fTopView->NotifyAccess(B_ACCESS_WINDOW_SHOWN);
}

void BWindow::Show() {
  // Before the first Show the looper is not running and no lock is taken. The result is kept so
  // that only a lock really obtained here is released at the end.
  bool locked = fStarted && Lock();
  // Calls are not counted: a second Show does nothing, and a single Hide undoes any number of
  // them.
  if (fHidden) {
    fHidden = false;
    CreateDisplayWindow();
    RegisterModal(true);
    fDirty.assign(1, Bounds());
    // Drawing belongs to the window's thread. The first Show queues the request and then starts
    // the loop, a Show on that thread draws at once, and one from elsewhere leaves the work to a
    // message.
    if (!fStarted) {
      fStarted = true;
      PostMessage(kMsgShowDisplay);
      Run();
    } else if (Thread() == kit::CurrentThread()) {
      ShowDisplayWindow();
    } else {
      PostMessage(kMsgShowDisplay);
    }
  }
  if (locked)
    Unlock();
}

void BWindow::Hide() {
  bool locked = fStarted && Lock();
  if (!fHidden) {
    fHidden = true;
    CloseToolTip();
    // Taken out before the native window disappears, so the windows beneath accept input again
    // without waiting for the display.
    RegisterModal(false);
    fMouseCapture = nullptr;
    if (fDisplayWindow)
      DisplayBackend::Default()->ShowWindow(fDisplayWindow, false);
    fTopView->NotifyAccess(B_ACCESS_WINDOW_HIDDEN);
    // A Hide from another thread queues no message that would flush the events later, so they are
    // handed on now.
    FlushAccessEvents();
  }
  if (locked)
    Unlock();
}

void BWindow::Activate(bool active) {
  // Only activation is acted on; Activate(false) does nothing, and neither does a call for a
  // hidden window or one without a native window.
  if (active && fDisplayWindow && !fHidden)
    DisplayBackend::Default()->ActivateWindow(fDisplayWindow);
}

void BWindow::SetTitle(const char* title) {
  fTitle = title ? title : "";
  if (fDisplayWindow)
    DisplayBackend::Default()->SetTitle(fDisplayWindow, fTitle.c_str());
  fTopView->NotifyAccess(B_ACCESS_NAME_CHANGED);
}

void BWindow::MoveTo(BPoint where) {
  if (where == fFrame.LeftTop())
    return;
  // The frame changes at once, but FrameMoved and the restored frame wait for the display's
  // B_WINDOW_MOVED, which tells where the window really went.
  fFrame.OffsetTo(where);
  if (fDisplayWindow)
    DisplayBackend::Default()->MoveWindow(fDisplayWindow, ToDisplay(where));
}

void BWindow::ResizeTo(float width, float height) {
  // std::clamp needs its lower bound not to exceed the upper one, hence the maximum is raised to
  // the minimum if it is smaller.
  width = std::clamp(width, fMinWidth, std::max(fMinWidth, fMaxWidth));
  height = std::clamp(height, fMinHeight, std::max(fMinHeight, fMaxHeight));
  if (width == fFrame.Width() && height == fFrame.Height())
    return;
  // Comes before the display call, which takes its pixel size from the new buffer. When the
  // display reports that same size back, ApplySize finds nothing changed and returns, so
  // FrameResized is not called twice.
  ApplySize(width, height);
  if (fDisplayWindow) {
    const int32 scale = DisplayBackend::Scale();
    DisplayBackend::Default()->ResizeWindow(fDisplayWindow, fBufferWidth / scale * scale,
                                            fBufferHeight / scale * scale);
  }
}

void BWindow::ApplySize(float width, float height) {
  width = std::max(0.0f, width);
  height = std::max(0.0f, height);
  if (width == fFrame.Width() && height == fFrame.Height())
    return;
  fFrame.right = fFrame.left + width;
  fFrame.bottom = fFrame.top + height;
  // While maximized the restored frame keeps the normal size, so it is not overwritten by the size
  // of the screen.
  if (!fMaximized)
    fRestoredFrame = fFrame;
  // The buffer and painter are replaced before the views are resized, because hooks run by the
  // resize may already draw. The new buffer holds only the panel colour, which is why the whole
  // window is marked dirty.
  AllocateBuffer();
  fTopView->ResizeTo(width, height);
  fDirty.assign(1, Bounds());
  FrameResized(width, height);
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight) {
  fMinWidth = std::max(0.0f, minWidth);
  fMaxWidth = std::max(fMinWidth, maxWidth);
  fMinHeight = std::max(0.0f, minHeight);
  fMaxHeight = std::max(fMinHeight, maxHeight);
  // Asks for the current size again, so a window outside the new limits is brought inside them and
  // any other stays as it is.
  ResizeTo(fFrame.Width(), fFrame.Height());
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight,
                            float* maxHeight) const {
  // Each pointer may be null when the caller does not need that limit.
  if (minWidth)
    *minWidth = fMinWidth;
  if (maxWidth)
    *maxWidth = fMaxWidth;
  if (minHeight)
    *minHeight = fMinHeight;
  if (maxHeight)
    *maxHeight = fMaxHeight;
}

void BWindow::SetMaximized(bool maximized) {
  if (fFlags & B_NOT_RESIZABLE)
    return;
  if (!fDisplayWindow) {
    // Shown so at the first Show.
    if (maximized && !fMaximized)
      fRestoredFrame = fFrame;
    // Only noted here; DisplaySpec passes it on when the native window is created.
    fMaximized = maximized;
    return;
  }
  // fMaximized is left alone: it changes when the display answers with B_WINDOW_RESIZED, so it
  // reflects what the display did and not what was asked.
  DisplayBackend::Default()->SetMaximized(fDisplayWindow, maximized);
}

void BWindow::AllocateBuffer() {
  auto extent = [](float size) {
    // A width of 399 takes 400 pixels. A count outside 1 to 16384, or one that is not a number,
    // fails the test and gives a single pixel, which keeps the allocation bounded.
    float n = std::round(size) + 1;
    return n >= 1 && n <= 16384 ? static_cast<int32>(n) : 1;
  };
  const int32 scale = DisplayBackend::Scale();
  fBufferWidth = extent(fFrame.Width()) * scale;
  fBufferHeight = extent(fFrame.Height()) * scale;
  const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
  // One opaque 32-bit value per pixel, with alpha in the top byte, then red, green and blue. A row
  // is therefore fBufferWidth * 4 bytes, without padding.
  fBuffer.assign(static_cast<size_t>(fBufferWidth) * fBufferHeight,
                 0xFF000000u | uint32(panel.red) << 16 | uint32(panel.green) << 8 | panel.blue);
  // The painter keeps a pointer to the pixels, and assign may have moved them, so it is rebuilt
  // each time. The remembered view and damage belong to the old buffer and are dropped with it.
  fPainter = std::make_unique<Painter>(fBuffer.data(), fBufferWidth, fBufferHeight,
                                       fBufferWidth * 4, scale);
  fPainterView = nullptr;
  fDamage.clear();
}

// --- views ------------------------------------------------------------------

void BWindow::AddChild(BView* child, BView* before) { fTopView->AddChild(child, before); }
bool BWindow::RemoveChild(BView* child) { return fTopView->RemoveChild(child); }
int32 BWindow::CountChildren() const { return fTopView->CountChildren(); }
BView* BWindow::ChildAt(int32 index) const { return fTopView->ChildAt(index); }

BView* BWindow::FindView(const char* name) const {
  // The search starts at the children, so the window's internal top view is not returned even when
  // its name matches.
  for (BView* child : fTopView->fChildren)
    if (BView* found = child->FindView(name))
      return found;
  return nullptr;
}

void BWindow::ViewLags(BView* view) {
  // A view that changes a hundred times before the next drawing is listed once and updated once.
  if (std::find(fLagging.begin(), fLagging.end(), view) == fLagging.end())
    fLagging.push_back(view);
}

void BWindow::UpdateLaggingViews() {
  while (!fLagging.empty()) {
    // The view leaves the list before it is called, and the list is read afresh each time round,
    // because the update may add views to it or detach some.
    BView* view = fLagging.back();
    fLagging.pop_back();
    view->UpdateScrollState();
  }
}

void BWindow::ViewDetached(BView* view) {
  fLagging.erase(std::remove(fLagging.begin(), fLagging.end(), view), fLagging.end());
  // Queued events hold bare view pointers, so those of the leaving view must go before the
  // listener sees them.
  fAccessEvents.erase(std::remove_if(fAccessEvents.begin(), fAccessEvents.end(),
                                     [view](const access_event& e) { return e.node.view == view; }),
                      fAccessEvents.end());
  if (fFocus == view)
    fFocus = nullptr;
  if (fKeyGrab == view)
    fKeyGrab = nullptr;
  if (fMouseView == view)
    fMouseView = nullptr;
  if (fMouseCapture == view)
    fMouseCapture = nullptr;
  // The painter is matched to a view by address. Without this, a new view allocated at the same
  // address would draw with the old one's clip.
  fPainterView = nullptr;
}

void BWindow::ViewHidden(BView* view) {
  // Hiding a view hides everything below it, so the focus, the key grab and the mouse views are
  // tested for being inside it, not just for being equal to it. A hidden view would otherwise go
  // on receiving keys or mouse moves.
  if (fFocus && IsAncestorOrSelf(view, fFocus))
    fFocus = nullptr;
  if (fKeyGrab && IsAncestorOrSelf(view, fKeyGrab))
    fKeyGrab = nullptr;
  if (fMouseView && IsAncestorOrSelf(view, fMouseView))
    fMouseView = nullptr;
  if (fMouseCapture && IsAncestorOrSelf(view, fMouseCapture))
    fMouseCapture = nullptr;
  fPainterView = nullptr;
}

// --- drawing ----------------------------------------------------------------

void BWindow::InvalidateWindowRect(BRect rect) {
  rect = PixelAligned(rect) & Bounds();
  if (!rect.IsValid())
    return;
  AddRect(&fDirty, rect, kMaxDirtyRects);
  // On the window's thread the pass follows the message anyway; from another
  // thread (holding the lock) a message makes the window draw.
  if (fStarted && !fUpdatePosted && Thread() != kit::CurrentThread()) {
    // At most one update message waits in the queue; the flag falls when it is handled, and
    // further invalidations until then only add to fDirty.
    fUpdatePosted = true;
    PostMessage(kMsgUpdate);
  }
}

void BWindow::DrawPass() {
  // Done before fDirty is looked at, because updating the scroll state may itself invalidate
  // something, which then belongs to this pass.
  UpdateLaggingViews();
  if (fDirty.empty())
    return;
  if (fHidden) {
    fDirty.clear();  // Show redraws everything
    return;
  }
  std::vector<BRect> rects;
  // What is invalidated during the pass goes into the emptied fDirty and is drawn in a later one.
  // A Draw that invalidates itself thus cannot keep this loop going for ever.
  rects.swap(fDirty);
  fInPass = true;
  for (const BRect& r : rects) {
    // PainterFor cuts to this rectangle when a view draws while the pass is working on another
    // one.
    fPassRect = r;
    DrawView(fTopView, r);
    AddRect(&fDamage, r, kMaxDamageRects);
  }
  fInPass = false;
  fPainterView = nullptr;
}

// Fills the view's visible part within `clip` (window coordinates, already
// within the ancestors) with its view colour, draws it, then its children.
void BWindow::DrawView(BView* view, BRect clip) {
  if (view->fHidden)
    return;
  // A child's frame is in its parent's coordinates and is shifted by the parent's offset: with the
  // parent's offset at (10, 20), a child at (5, 5) starts at (15, 25). The top view has no parent
  // and covers the window.
  BRect frame = view->fParent ? view->fFrame.OffsetByCopy(view->fParent->WindowOffset()) : Bounds();
  BRect visible = frame & clip;
  if (!visible.IsValid())
    return;
  SetPainterClip(view, visible);
  BPoint offset = view->WindowOffset();
  // Back to the view's own coordinates: for an offset of (10, 20), the visible part (10, 20)-(59,
  // 39) is handed to Draw as (0, 0)-(49, 19).
  BRect local = visible.OffsetByCopy(-offset.x, -offset.y);
  const rgb_color viewColor = view->ViewColor();
  // A transparent view keeps what its parents have painted beneath it. The fill changes the
  // painter's mode and colour, not the view's own drawing state.
  if (viewColor != B_TRANSPARENT_COLOR) {
    fPainter->SetDrawingMode(B_OP_COPY);
    fPainter->SetHighColor(viewColor);
    fPainter->FillRect(local, B_SOLID_HIGH);
  }
  if (view->fFlags & B_WILL_DRAW)
    view->Draw(local);
  // Draw may change the tree; draw the children as they are now.
  std::vector<BView*> children = view->fChildren;
  for (BView* child : children) {
    if (child->fParent != view)
      continue;
    DrawView(child, visible);
  }
}

void BWindow::SetPainterClip(BView* view, BRect visible) {
  // The clip of the previous view is removed completely, since a new one pushed on top of it could
  // only narrow it. The origin is set before the clip, which is given in the view's coordinates.
  while (fPainter->ClipDepth() > 0)
    fPainter->PopClip();
  BPoint offset = view->WindowOffset();
  fPainter->SetOrigin(offset);
  fPainter->PushClip(visible.OffsetByCopy(-offset.x, -offset.y));
  fPainterView = view;
  fPainterEmpty = false;
}

Painter* BWindow::PainterFor(BView* view) {
  if (!fPainter)
    return nullptr;
  // Consecutive calls from one view reuse the origin and clip already set, so the walk through its
  // ancestors happens once for a run of drawing calls.
  if (view != fPainterView) {
    BRect visible = view->VisibleWindowRect();
    if (fInPass)
      visible = visible & fPassRect;
    if (!visible.IsValid()) {
      // An unseen view is remembered as well, so its next drawing calls return null at once
      // without computing the visible part again.
      fPainterView = view;
      fPainterEmpty = true;
      return nullptr;
    }
    SetPainterClip(view, visible);
    // Outside a pass the view's whole visible part counts as damage, and only at the moment the
    // painter switches to it. That is why fPainterView is reset after presenting: otherwise
    // further drawing by the same view would not be recorded.
    if (!fInPass)
      AddRect(&fDamage, PixelAligned(visible), kMaxDamageRects);
  }
  return fPainterEmpty ? nullptr : fPainter.get();
}

void BWindow::Flush() {
  if (fDamage.empty())
    return;
  std::vector<BRect> damage;
  damage.swap(fDamage);
  // Damage of a hidden window is thrown away rather than kept, as Show marks everything dirty
  // again.
  if (!fDisplayWindow || fHidden)
    return;
  for (BRect& r : damage)
    r = ToDisplay(r);
  DisplayBackend* display = DisplayBackend::Default();
  display->Present(fDisplayWindow, fBuffer.data(), fBufferWidth, fBufferHeight, fBufferWidth * 4,
                   damage.data(), static_cast<int32>(damage.size()));
}

void BWindow::FlushDrawing() {
  if (fInPass)
    return;  // the pass presents when it ends
  Flush();
  fPainterView = nullptr;
}

void BWindow::UpdateIfNeeded() {
  if (fInPass || !IsLocked())
    return;  // not from inside a Draw
  DrawPass();
  Flush();
  FlushAccessEvents();
}

// --- input ------------------------------------------------------------------

void BWindow::DispatchMessage(BMessage* message, BHandler* target) {
  // Messages for a view or another handler go to BLooper's dispatch, but they pass through the
  // drawing below like the window's own, so what their handlers invalidate also appears.
  if (message && target == this) {
    display_window_id modal = 0;
    // The Sink has already filtered input, but a modal window may have opened while this message
    // was waiting in the queue, so it is tested again.
    if (IsInputCode(message->what) && BlockedByModal(&modal)) {
      // Input for a window under a modal one is dropped; a click brings the
      // modal window forward.
      fMouseCapture = nullptr;
      if (message->what == B_MOUSE_DOWN)
        DisplayBackend::Default()->ActivateWindow(modal);
    } else {
      switch (message->what) {
        case B_MOUSE_DOWN:
        case B_MOUSE_UP:
        case B_MOUSE_MOVED: {
          BPoint where;
          int32 buttons = 0;
          message->FindPoint("where", &where);
          message->FindInt32("buttons", &buttons);
          // Presses and releases are passed as a held button whatever the message says, so
          // PointerMoved closes the tool tip on either.
          PointerMoved(where, message->what == B_MOUSE_MOVED ? static_cast<uint32>(buttons)
                                                             : B_PRIMARY_MOUSE_BUTTON);
          RouteMouse(message);
          break;
        }
        case B_MOUSE_WHEEL_CHANGED:
          CloseToolTip();
          RouteWheel(message);
          break;
        case B_KEY_DOWN:
        case B_KEY_UP:
          if (message->what == B_KEY_DOWN)
            CloseToolTip();
          RouteKey(message);
          break;
        case B_WINDOW_ACTIVATED: {
          bool active = false;
          message->FindBool("active", &active);
          if (!active)
            CloseToolTip();
          HandleActivation(active);
          break;
        }
        case kMsgToolTipDue:
          ToolTipDue();
          break;
        case B_WINDOW_MOVED: {
          BPoint where;
          if (message->FindPoint("where", &where) == B_OK) {
            fFrame.OffsetTo(where);
            if (!fMaximized)
              fRestoredFrame = fFrame;
            FrameMoved(where);
          }
          break;
        }
        case B_WINDOW_RESIZED: {
          float width = 0, height = 0;
          bool maximized = false;
          if (message->FindFloat("width", &width) == B_OK &&
              message->FindFloat("height", &height) == B_OK) {
            message->FindBool("maximized", &maximized);
            // The frame still has its normal size here, before ApplySize changes it. It is saved
            // only on the step into the maximized state, not on later resizes while maximized.
            if (maximized && !fMaximized)
              fRestoredFrame = fFrame;
            fMaximized = maximized;
            // A window manager that lets a window below its limits is put right.
            float w = std::clamp(width, fMinWidth, fMaxWidth);
            float h = std::clamp(height, fMinHeight, fMaxHeight);
            ApplySize(w, h);
            if ((w != width || h != height) && fDisplayWindow)
              DisplayBackend::Default()->ResizeWindow(fDisplayWindow, fBufferWidth, fBufferHeight);
          }
          break;
        }
        case kMsgUpdate:
          // The message has no work of its own: it exists so that the drawing after the switch
          // runs. Clearing the flag lets the next invalidation post again.
          fUpdatePosted = false;
          break;
        case B_COLORS_UPDATED:
          fDirty.assign(1, Bounds());
          break;
        case kMsgShowDisplay:
          ShowDisplayWindow();
          break;
        case kMsgRaiseModal:
          if (BlockedByModal(&modal))
            DisplayBackend::Default()->ActivateWindow(modal);
          break;
        case B_ACCESS_REQUEST:
          HandleAccessRequest(message);
          break;
        default:
          BLooper::DispatchMessage(message, target);
          break;
      }
    }
  } else {
    BLooper::DispatchMessage(message, target);
  }
  if (fQuitting)
    return;  // the window goes away after this message
  DrawPass();
  Flush();
  fPainterView = nullptr;  // drawing in the next message is damage again
  FlushAccessEvents();
  // Invalidated while drawing: draw again after what is queued.
  if (!fDirty.empty() && !fUpdatePosted && !fHidden) {
    fUpdatePosted = true;
    PostMessage(kMsgUpdate);
  }
}

BView* BWindow::ViewAt(BView* view, BPoint where) const {
  // Searched from the last child, which is drawn on top, so the view the user sees wins where
  // siblings overlap. The point stays in window coordinates all the way down, and a view without a
  // child there is the answer itself, so the result is not null.
  for (auto it = view->fChildren.rbegin(); it != view->fChildren.rend(); ++it) {
    BView* child = *it;
    if (child->fHidden)
      continue;
    if (child->fFrame.OffsetByCopy(view->WindowOffset()).Contains(where))
      return ViewAt(child, where);
  }
  return view;
}

void BWindow::SendMouseMoved(BView* view, BPoint where, uint32 transit, BMessage* message) {
  // One message may serve two views, first for the exit and then for the entry. Adding a second
  // value under the same name would leave the first in front, so the old one is removed.
  message->RemoveName("be:view_where");
  message->AddPoint("be:view_where", where);
  view->MouseMoved(where, transit, nullptr);
}

// Mouse states (fMouseCapture is the view holding the mouse):
//   no capture, down      capture = view under the pointer; it gets MouseDown
//   capture, moved        the captured view gets MouseMoved with ENTERED /
//                         INSIDE / EXITED / OUTSIDE by its own bounds
//   capture, up           the captured view gets MouseUp; when no button is
//                         held any more the capture ends
//   no capture, moved     the view under the pointer gets MouseMoved; when it
//                         changed, the previous one gets EXITED first
void BWindow::RouteMouse(BMessage* message) {
  BPoint where;
  int32 buttons = 0;
  message->FindPoint("where", &where);
  message->FindInt32("buttons", &buttons);
  fLastMouse = where;
  fLastButtons = static_cast<uint32>(buttons);
  switch (message->what) {
    case B_MOUSE_DOWN: {
      // A second button pressed during a drag goes to the view that already holds the mouse,
      // wherever the pointer is.
      BView* target = fMouseCapture ? fMouseCapture : ViewAt(fTopView, where);
      fMouseCapture = target;
      fCaptureInside = true;
      fMouseView = target;
      BPoint local = target->ConvertFromWindow(where);
      message->RemoveName("be:view_where");
      message->AddPoint("be:view_where", local);
      target->MouseDown(local);
      break;
    }
    case B_MOUSE_MOVED: {
      if (BView* target = fMouseCapture) {
        BPoint local = target->ConvertFromWindow(where);
        bool inside = target->Bounds().Contains(local);
        // Combines where the pointer is now with where it was at the last move. Leaving a captured
        // view and coming back gives EXITED, OUTSIDE for each move out there, then ENTERED and
        // again INSIDE.
        uint32 transit = inside ? (fCaptureInside ? B_INSIDE_VIEW : B_ENTERED_VIEW)
                                : (fCaptureInside ? B_EXITED_VIEW : B_OUTSIDE_VIEW);
        fCaptureInside = inside;
        SendMouseMoved(target, local, transit, message);
        break;
      }
      BView* hit = ViewAt(fTopView, where);
      if (hit != fMouseView) {
        if (BView* old = fMouseView) {
          // Cleared before the hook is called, so the window no longer names the old view if the
          // hook removes it or asks for the mouse again.
          fMouseView = nullptr;
          SendMouseMoved(old, old->ConvertFromWindow(where), B_EXITED_VIEW, message);
        }
        hit = ViewAt(fTopView, where);  // the exit may have changed the tree
        fMouseView = hit;
        SendMouseMoved(hit, hit->ConvertFromWindow(where), B_ENTERED_VIEW, message);
      } else {
        SendMouseMoved(hit, hit->ConvertFromWindow(where), B_INSIDE_VIEW, message);
      }
      break;
    }
    case B_MOUSE_UP: {
      BView* target = fMouseCapture ? fMouseCapture : ViewAt(fTopView, where);
      // The state is settled before MouseUp runs, because that hook may remove the view or take a
      // new capture, which must not be undone afterwards.
      if (buttons == 0) {
        // When the button is released outside the captured view, that view was already told it was
        // left. With no mouse view set, the next move sends ENTERED to the view under the pointer
        // and no second EXITED.
        fMouseView = fMouseCapture && !fCaptureInside ? nullptr : target;
        fMouseCapture = nullptr;
      }
      BPoint local = target->ConvertFromWindow(where);
      message->RemoveName("be:view_where");
      message->AddPoint("be:view_where", local);
      target->MouseUp(local);
      break;
    }
  }
}

void BWindow::RouteWheel(BMessage* message) {
  BPoint where;
  message->FindPoint("where", &where);
  // The wheel goes to the view under the pointer, not to the focused one, and even a mouse capture
  // does not change that.
  BView* target = ViewAt(fTopView, where);
  message->RemoveName("be:view_where");
  message->AddPoint("be:view_where", target->ConvertFromWindow(where));
  target->MessageReceived(message);
}

void BWindow::RouteKey(BMessage* message) {
  const char* bytes = "";
  int32 modifiers = 0;
  message->FindString("bytes", &bytes);
  message->FindInt32("modifiers", &modifiers);
  int32 length = static_cast<int32>(std::strlen(bytes));
  // Keys are offered in a fixed order: the grabbing view, then shortcuts, then Tab navigation,
  // then the focused view. A grab therefore also receives combinations that are shortcuts
  // otherwise.
  if (BView* grab = fKeyGrab) {
    if (message->what == B_KEY_DOWN)
      grab->KeyDown(bytes, length);
    else
      grab->KeyUp(bytes, length);
    return;
  }
  if (message->what == B_KEY_DOWN && RouteShortcut(message))
    return;
  // Only Tab alone or with Shift moves the focus. When the window has nothing to navigate to,
  // NavigateFocus returns false and the focused view gets the Tab as a key.
  if (message->what == B_KEY_DOWN && bytes[0] == B_TAB && bytes[1] == 0 &&
      !(modifiers & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY)) &&
      NavigateFocus(modifiers & B_SHIFT_KEY))
    return;
  BView* focus = fFocus;
  if (!focus)
    return;
  if (message->what == B_KEY_DOWN)
    focus->KeyDown(bytes, length);
  else
    focus->KeyUp(bytes, length);
}

namespace {

// The modifiers a shortcut names; Caps Lock and the rest do not count.
constexpr uint32 kShortcutModifiers = B_SHIFT_KEY | B_COMMAND_KEY | B_OPTION_KEY;

// Makes letters match in either case, so 'S' and 's' are one key and Shift has to be named as a
// modifier. Codes from 0x80 up are left as they are.
uint32 ShortcutKey(uint32 key) { return key < 0x80 ? std::tolower(static_cast<int>(key)) : key; }

}  // namespace

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target) {
  // A key and modifier pair has one shortcut at most, so adding replaces. With a null message the
  // call only removes.
  RemoveShortcut(key, modifiers);
  if (!message)
    return;
  fShortcuts.push_back({ShortcutKey(key), modifiers & kShortcutModifiers,
                        std::unique_ptr<BMessage>(message), target});
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers) {
  key = ShortcutKey(key);
  modifiers &= kShortcutModifiers;
  fShortcuts.erase(
      std::remove_if(fShortcuts.begin(), fShortcuts.end(),
                     [&](const Shortcut& s) { return s.key == key && s.modifiers == modifiers; }),
      fShortcuts.end());
}

bool BWindow::RouteShortcut(BMessage* keyDown) {
  if (fShortcuts.empty())
    return false;
  const char* bytes = "";
  int32 modifiers = 0, code = 0;
  keyDown->FindString("bytes", &bytes);
  keyDown->FindInt32("modifiers", &modifiers);
  keyDown->FindInt32("key", &code);
  // Function keys all send the same byte, so the key code tells them apart; other keys are matched
  // by the character they produce.
  uint32 key = static_cast<uint8>(bytes[0]) == B_FUNCTION_KEY ? static_cast<uint32>(code)
                                                              : static_cast<uint8>(bytes[0]);
  if (bytes[0] != B_FUNCTION_KEY && bytes[0] != 0 && bytes[1] != 0)
    return false;  // a character beyond ASCII
  key = ShortcutKey(key);
  const uint32 held = static_cast<uint32>(modifiers) & kShortcutModifiers;
  for (const Shortcut& s : fShortcuts) {
    if (s.key != key || s.modifiers != held)
      continue;
    // The stored message stays for the next press and a copy is sent. It goes through the queue,
    // so its handler runs after this key has been dealt with.
    BMessage copy(*s.message);
    PostMessage(&copy, s.target ? s.target : this);
    return true;
  }
  return false;
}

// --- tool tips ----------------------------------------------------------------

// A move with no button held arms the rest deadline, unless it stays by the
// place of an open tool tip; anything else closes the tip and awaits no rest.
void BWindow::PointerMoved(BPoint where, uint32 buttons) {
  if (fLook == B_NO_BORDER_WINDOW_LOOK)
    return;  // menus and tool tips have none of their own
  if (buttons != 0) {
    CloseToolTip();
    return;
  }
  // With a slack of 4 and a tip opened at (100, 50), the pointer may go as far as (104, 46) and
  // the tip stays; at x 105 it closes and a new rest begins.
  if (fToolTip && std::fabs(where.x - fRestWhere.x) <= kToolTipSlack &&
      std::fabs(where.y - fRestWhere.y) <= kToolTipSlack)
    return;
  CloseToolTip();
  // Set after CloseToolTip, which clears the deadline. A running timer is not restarted: if the
  // pointer moves 0.3 seconds after the first move, the timer fires 0.3 seconds early and
  // ToolTipDue starts another for the remainder.
  fRestWhere = where;
  fRestDeadline = Now() + ToolTipWindow::kDelay;
  if (!fToolTipTimer)
    StartToolTipTimer(ToolTipWindow::kDelay);
}

void BWindow::StartToolTipTimer(bigtime_t delay) {
  fToolTipTimer = true;
  // The detached thread may outlive the window, so it carries a messenger instead of a pointer to
  // the window.
  BMessenger self(this);
  std::thread([self, delay] {
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    self.SendMessage(kMsgToolTipDue);
  }).detach();
}

void BWindow::ToolTipDue() {
  fToolTipTimer = false;
  const bigtime_t now = Now();
  // The same timer serves both waits: with a tip open it is about closing, without one about the
  // pointer resting. If it fires early, it is started again for the time left.
  if (fToolTip) {
    if (now >= fToolTipCloses)
      CloseToolTip();
    else
      StartToolTipTimer(fToolTipCloses - now);
    return;
  }
  if (fRestDeadline == 0)
    return;
  if (now < fRestDeadline) {
    StartToolTipTimer(fRestDeadline - now);
    return;
  }
  // The rest is used up, so the same spot does not bring a tip again until the pointer moves.
  fRestDeadline = 0;
  display_window_id modal = 0;
  if (fHidden || !fActive || BlockedByModal(&modal))
    return;
  BView* view = ViewAt(fTopView, fRestWhere);
  BString text;
  // The bare top view has no tip of its own, and an empty text counts as none.
  if (!view || view == fTopView ||
      !view->ToolTipTextAt(view->ConvertFromWindow(fRestWhere), &text) || text.Length() == 0)
    return;
  fToolTip = new ToolTipWindow(text.String(), ConvertToScreen(fRestWhere));
  fToolTip->Show();
  fToolTipCloses = now + ToolTipWindow::kLifetime;
  StartToolTipTimer(ToolTipWindow::kLifetime);
}

void BWindow::CloseToolTip() {
  fRestDeadline = 0;
  if (!fToolTip)
    return;
  BWindow* tip = fToolTip;
  // The member is cleared before the tip is told to quit, since the tip is not to be used after
  // that. Quit is called with the tip's own lock held.
  fToolTip = nullptr;
  if (tip->Lock())
    tip->Quit();
}

bool BWindow::NavigateFocus(bool backwards) {
  std::vector<BView*> views;
  // Shown views with B_NAVIGABLE, in tree order.
  std::vector<BView*> stack(fTopView->fChildren.rbegin(), fTopView->fChildren.rend());
  while (!stack.empty()) {
    BView* v = stack.back();
    stack.pop_back();
    if (v->fHidden)
      continue;
    if (v->fFlags & B_NAVIGABLE)
      views.push_back(v);
    stack.insert(stack.end(), v->fChildren.rbegin(), v->fChildren.rend());
  }
  if (views.empty())
    return false;
  auto it = std::find(views.begin(), views.end(), fFocus);
  size_t n = views.size();
  size_t next;
  if (it == views.end())
    next = backwards ? n - 1 : 0;
  else {
    size_t at = static_cast<size_t>(it - views.begin());
    // Wraps at both ends; adding n first keeps the unsigned value from going below zero. With
    // three views, going back from index 0 gives (0 + 3 - 1) % 3 = 2.
    next = backwards ? (at + n - 1) % n : (at + 1) % n;
  }
  // A view may refuse the focus (a disabled control): go on to the next.
  for (size_t tries = 0; tries < n; tries++) {
    views[next]->MakeFocus(true);
    if (fFocus == views[next])
      return true;
    next = backwards ? (next + n - 1) % n : (next + 1) % n;
  }
  // Each view has been asked once and none took the focus. The key still counts as used, so Tab
  // does not reach the focused view as a character.
  return true;
}

void BWindow::SetFocus(BView* view, bool focus) {
  if (focus) {
    if (fFocus == view)
      return;
    // The view losing the focus is told while it still has it, so that it
    // sees the change and erases its mark.
    if (BView* old = fFocus)
      old->MakeFocus(false);
    fFocus = view;
    view->NotifyAccess(B_ACCESS_FOCUS);
  } else if (fFocus == view) {
    fFocus = nullptr;
  }
}

void BWindow::SetMouseCapture(BView* view, BView* asking) {
  if (view) {
    fMouseCapture = view;
    // The view is taken to contain the pointer, so if it does not, the next move reports EXITED
    // before OUTSIDE.
    fCaptureInside = true;
  } else if (fMouseCapture == asking) {
    // Only the holder can let go, so a view that lost the capture to another cannot end the
    // other's drag.
    fMouseCapture = nullptr;
  }
}

void BWindow::MouseState(BPoint* where, uint32* buttons, bool checkQueue) {
  if (checkQueue) {
    if (std::shared_ptr<kit::LooperCore> core = kit::FindLooper(this)) {
      std::unique_ptr<BMessage> taken;
      {
        // The display thread adds to this queue at the same time, so it is searched under its
        // mutex. The shared pointer keeps the queue in existence meanwhile.
        std::lock_guard<std::mutex> l(core->mutex);
        for (auto it = core->queue.begin(); it != core->queue.end(); ++it) {
          BMessage* m = it->message.get();
          if (!m || it->handler != -1)
            continue;
          if (m->what == B_MOUSE_MOVED) {
            // Just the oldest move is taken per call, so a tracking loop sees the pointer's path
            // step by step. A move taken this way is not dispatched, and no view gets MouseMoved
            // for it.
            taken = std::move(it->message);
            core->queue.erase(it);
            break;
          }
          if (m->what == B_MOUSE_UP) {
            // The release stays queued for its MouseUp, and the search ends here so that moves
            // after it are not used up by the loop that is finishing.
            m->FindPoint("where", where);
            *buttons = 0;
            return;
          }
        }
      }
      if (taken) {
        int32 held = 0;
        taken->FindPoint("where", &fLastMouse);
        taken->FindInt32("buttons", &held);
        fLastButtons = static_cast<uint32>(held);
        kit::EndWork();
      }
    }
  }
  *where = fLastMouse;
  *buttons = fLastButtons;
}

void BWindow::HandleActivation(bool active) {
  fActive = active;
  fTopView->NotifyAccess(active ? B_ACCESS_WINDOW_ACTIVATED : B_ACCESS_WINDOW_DEACTIVATED);
  // Dialogs and pop-ups do not become owners, so a dialog opened from another dialog still belongs
  // to the last active normal window.
  if (active && fDisplayWindow && fLook != B_NO_BORDER_WINDOW_LOOK && !IsDialog())
    gDialogOwner = fDisplayWindow;
  display_window_id modal = 0;
  // Activation is not filtered as input, so a covered window can be activated by the desktop; it
  // then passes the activation on to the modal one.
  if (active && BlockedByModal(&modal))
    DisplayBackend::Default()->ActivateWindow(modal);
  WindowActivated(active);
  std::vector<BView*> stack(fTopView->fChildren.begin(), fTopView->fChildren.end());
  while (!stack.empty()) {
    BView* v = stack.back();
    stack.pop_back();
    v->WindowActivated(active);
    stack.insert(stack.end(), v->fChildren.begin(), v->fChildren.end());
  }
}

// --- modal windows ------------------------------------------------------------

void BWindow::RegisterModal(bool shown) {
  // Only these two feels block other windows. IsDialog also accepts the subset feel and the modal
  // look, so a window can be a dialog without blocking anything.
  if (fFeel != B_MODAL_APP_WINDOW_FEEL && fFeel != B_MODAL_ALL_WINDOW_FEEL)
    return;
  ModalRegistry& r = ModalRegistry::Get();
  std::lock_guard<std::mutex> l(r.lock);
  // The old entry is removed before a new one is added, so a window is listed once and showing it
  // again makes it the newest.
  r.shown.erase(std::remove_if(r.shown.begin(), r.shown.end(),
                               [&](const ModalRegistry::Entry& e) { return e.window == this; }),
                r.shown.end());
  if (shown && !fHidden)
    r.shown.push_back({this, fDisplayWindow});
}

bool BWindow::IsDialog() const {
  return fLook == B_MODAL_WINDOW_LOOK || fFeel == B_MODAL_APP_WINDOW_FEEL ||
         fFeel == B_MODAL_ALL_WINDOW_FEEL || fFeel == B_MODAL_SUBSET_WINDOW_FEEL;
}

bool BWindow::BlockedByModal(display_window_id* modal) const {
  if (fLook == B_NO_BORDER_WINDOW_LOOK)
    return false;  // pop-ups such as menus
  ModalRegistry& r = ModalRegistry::Get();
  std::lock_guard<std::mutex> l(r.lock);
  // Only the newest modal window takes input. If A is shown and then B, A is blocked by B as well,
  // and is free again once B is hidden. The id is written only when the result is true.
  if (r.shown.empty() || r.shown.back().window == this)
    return false;
  *modal = r.shown.back().display;
  return true;
}

// --- accessibility --------------------------------------------------------------

void BWindow::GetAccessInfo(access_info* info) const {
  // Narrower than IsDialog: a window with only the modal look is reported as a dialog, but without
  // the modal state.
  const bool modal = fFeel == B_MODAL_APP_WINDOW_FEEL || fFeel == B_MODAL_ALL_WINDOW_FEEL ||
                     fFeel == B_MODAL_SUBSET_WINDOW_FEEL;
  info->role = IsDialog() ? B_ACCESS_DIALOG : B_ACCESS_FRAME;
  info->name = fTitle;
  info->frame = Bounds();
  info->states = B_ACCESS_ENABLED;
  if (!fHidden)
    info->states |= B_ACCESS_VISIBLE | B_ACCESS_SHOWING;
  if (fActive)
    info->states |= B_ACCESS_ACTIVE;
  if (modal)
    info->states |= B_ACCESS_MODAL;
}

BView* BWindow::FindAccessView(int32 id) const {
  std::vector<BView*> stack{fTopView};
  while (!stack.empty()) {
    BView* view = stack.back();
    stack.pop_back();
    // Asking for the id also assigns one to a view that had none, so the walk can number views as
    // it passes them.
    if (view->AccessId() == id)
      return view;
    stack.insert(stack.end(), view->fChildren.begin(), view->fChildren.end());
  }
  return nullptr;
}

// Changes that a later one makes stale are told once, as they stand when the
// events are handed on; each focus change replaces the one before.
void BWindow::QueueAccessEvent(access_event event) {
  auto same = [&](const access_event& e) { return e.kind == event.kind && e.node == event.node; };
  switch (event.kind) {
    case B_ACCESS_FOCUS:
      // The earlier focus event is removed and the new one goes to the end, so the listener hears
      // it after the other changes that led up to it.
      fAccessEvents.erase(
          std::remove_if(fAccessEvents.begin(), fAccessEvents.end(),
                         [](const access_event& e) { return e.kind == B_ACCESS_FOCUS; }),
          fAccessEvents.end());
      break;
    case B_ACCESS_NAME_CHANGED:
    case B_ACCESS_CARET_MOVED:
    case B_ACCESS_TEXT_SELECTION_CHANGED:
    case B_ACCESS_SELECTION_CHANGED:
    case B_ACCESS_CHILDREN_CHANGED:
    case B_ACCESS_VALUE_CHANGED:
      if (std::find_if(fAccessEvents.begin(), fAccessEvents.end(), same) != fAccessEvents.end())
        return;
      break;
    // Other kinds are all kept in order, since each may describe its own step, such as a piece of
    // text with an offset and a length.
    default:
      break;
  }
  fAccessEvents.push_back(std::move(event));
}

void BWindow::FlushAccessEvents() {
  if (fAccessEvents.empty())
    return;
  std::vector<access_event> events;
  // The queue is emptied before the listener runs, so events it causes are kept for the next
  // flush. Without a listener the events are simply dropped.
  events.swap(fAccessEvents);
  if (BAccessListener* listener = kit::AccessListener())
    listener->AccessEvents(this, events);
}

void BWindow::HandleAccessRequest(BMessage* message) {
  int32 id = 0, part = 0, request = -1, index = 0, start = 0, end = 0;
  message->FindInt32("view", &id);
  message->FindInt32("part", &part);
  message->FindInt32("request", &request);
  message->FindInt32("index", &index);
  message->FindInt32("start", &start);
  message->FindInt32("end", &end);
  // Requests name the view by id and not by pointer, as it may have left the window while the
  // request was queued; then nothing is done.
  BView* view = FindAccessView(id);
  if (!view)
    return;
  switch (request) {
    case B_ACCESS_DO_ACTION:
      // For this request the "index" field carries the number of the action.
      view->AccessDoAction(part, index);
      break;
    case B_ACCESS_SET_TEXT: {
      const char* text = nullptr;
      if (message->FindString("text", &text) == B_OK)
        view->AccessSetText(part, text);
      break;
    }
    case B_ACCESS_SELECT_TEXT:
      view->AccessSelectText(part, start, end);
      break;
    case B_ACCESS_SELECT_CHILD:
    case B_ACCESS_DESELECT_CHILD:
      view->AccessSelectChild(part, index, request == B_ACCESS_SELECT_CHILD);
      break;
    case B_ACCESS_GRAB_FOCUS:
      Activate();
      // Only a whole, navigable and visible view can take the focus. For a part or for the top
      // view the request just activates the window.
      if (view != fTopView && part == 0 && (view->Flags() & B_NAVIGABLE) && !view->IsHidden())
        view->MakeFocus(true);
      break;
    default:
      break;
  }
}
