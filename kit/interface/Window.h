// A window: a looper with its own thread (started by the first Show) and a
// tree of views drawn into the window's own 32-bit back buffer.
//
// The window handles one message at a time with its lock held; after each one
// it runs the drawing pass: for every invalidated rectangle it fills each
// view's view colour and calls Draw, parents before children, each clipped to
// the view and its ancestors; then it hands the damaged rectangles to the
// display. A window blocked in a long handler keeps showing what it last
// presented.
//
// Input, as it reaches the window's queue from the display:
//   B_MOUSE_DOWN / B_MOUSE_UP / B_MOUSE_MOVED   "when", "where" (window
//       coordinates), "buttons", "modifiers", and "clicks" on a down;
//       "be:view_where" (the target view's coordinates) is added on delivery
//   B_MOUSE_WHEEL_CHANGED   "be:wheel_delta_x", "be:wheel_delta_y", "where"
//   B_KEY_DOWN / B_KEY_UP   "bytes", "byte", "key", "raw_char", "modifiers"
//   B_WINDOW_ACTIVATED      "active"
//   B_WINDOW_MOVED          "where", the content's new top-left on the screen
//   B_WINDOW_RESIZED        "width", "height", "maximized": the user (or the
//                           window manager) resized or maximised the window
//   B_QUIT_REQUESTED        the close box
//
// Tool tips: when the pointer rests a moment (ToolTipWindow::kDelay) over a
// view, the window asks it for a tool tip (BView::ToolTipTextAt) and shows
// the text by the pointer until the pointer moves away, a button or key is
// pressed, the window is deactivated, or some seconds have passed.
//
// Routing (DispatchMessage):
//   mouse down     the topmost shown view under the pointer; it keeps the
//                  mouse (moves and the up go to it) until every button is up
//   mouse moved    the view holding the mouse, else the view under the
//                  pointer, with the transit (entered/inside/exited/outside);
//                  the view it leaves gets B_EXITED_VIEW
//   mouse up       the view holding the mouse, else the one under the pointer
//   wheel          the view under the pointer, as a message (MessageReceived;
//                  unhandled, it goes up the parents to the window)
//   key down/up    the view holding the key grab (an open menu), else a
//                  shortcut's message (AddShortcut), else the focus view; Tab
//                  and Shift+Tab move the focus between shown B_NAVIGABLE
//                  views instead
//   anything else  BLooper's dispatch: the window's MessageReceived, or the
//                  handler it was sent to
// While a window of B_MODAL_APP_WINDOW_FEEL is shown, the other windows of the
// process (pop-up windows excepted) drop mouse and key input, both as it
// arrives (so that a busy window does not act on it later) and when it is
// handled; the modal window is brought back to the front when one of them is
// clicked or activated.
#ifndef KIT_INTERFACE_WINDOW_H
#define KIT_INTERFACE_WINDOW_H

#include <memory>
#include <string>
#include <vector>

#include "DisplayBackend.h"
#include "Looper.h"
#include "Rect.h"
#include "View.h"

class Painter;

enum window_type {
  B_UNTYPED_WINDOW = 0,
  B_TITLED_WINDOW = 1,
  B_MODAL_WINDOW = 3,
  B_DOCUMENT_WINDOW = 11,
  B_BORDERED_WINDOW = 20,
  B_FLOATING_WINDOW = 21,
};

enum window_look {
  B_BORDERED_WINDOW_LOOK = 20,
  B_NO_BORDER_WINDOW_LOOK = 19,
  B_TITLED_WINDOW_LOOK = 1,
  B_DOCUMENT_WINDOW_LOOK = 11,
  B_MODAL_WINDOW_LOOK = 3,
  B_FLOATING_WINDOW_LOOK = 7,
};

enum window_feel {
  B_NORMAL_WINDOW_FEEL = 0,
  B_MODAL_SUBSET_WINDOW_FEEL = 2,
  B_MODAL_APP_WINDOW_FEEL = 1,
  B_MODAL_ALL_WINDOW_FEEL = 3,
  B_FLOATING_SUBSET_WINDOW_FEEL = 5,
  B_FLOATING_APP_WINDOW_FEEL = 4,
  B_FLOATING_ALL_WINDOW_FEEL = 6,
};

// Window flags.
enum : uint32 {
  B_NOT_MOVABLE = 0x00000001,
  B_NOT_RESIZABLE = 0x00000002,
  B_NOT_H_RESIZABLE = 0x00000004,
  B_NOT_V_RESIZABLE = 0x00000008,
  B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
  B_NOT_CLOSABLE = 0x00000020,
  B_NOT_ZOOMABLE = 0x00000040,
  B_AVOID_FRONT = 0x00000080,
  B_NO_WORKSPACE_ACTIVATION = 0x00000100,
  B_ASYNCHRONOUS_CONTROLS = 0x00080000,
  B_AVOID_FOCUS = 0x00002000,
  B_NOT_MINIMIZABLE = 0x00004000,
  B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
};

enum : uint32 {
  B_CURRENT_WORKSPACE = 0,
  B_ALL_WORKSPACES = 0xffffffff,
};

// Messages of the window layer (the input codes are in AppDefs.h).
enum : uint32 {
  B_MOUSE_WHEEL_CHANGED = '_MWC',
  B_WINDOW_MOVED = '_WMV',
  // From the display: "width", "height" (as Frame() measures them) and
  // "maximized".
  B_WINDOW_RESIZED = '_WRS',
  // The colour scheme changed (Colors.h): the window redraws all of itself.
  B_COLORS_UPDATED = '_CLU',
};

class BWindow : public BLooper {
 public:
  BWindow(BRect frame, const char* title, window_type type, uint32 flags,
          uint32 workspace = B_CURRENT_WORKSPACE);
  BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
          uint32 workspace = B_CURRENT_WORKSPACE);
  // Deletes the views. Reached through Quit only.
  ~BWindow() override;

  // Leaves the application's window list at once, then quits as BLooper does:
  // from another thread (holding the lock) it waits for the window's thread
  // and destroys the window before returning.
  void Quit() override;
  // The default answers true.
  bool QuitRequested() override;
  void DispatchMessage(BMessage* message, BHandler* target) override;
  void MessageReceived(BMessage* message) override;
  virtual void WindowActivated(bool active);
  virtual void FrameMoved(BPoint newPosition);
  virtual void FrameResized(float newWidth, float newHeight);

  // The first Show starts the window's thread; the window appears once its
  // views have been drawn.
  virtual void Show();
  virtual void Hide();
  bool IsHidden() const { return fHidden; }
  void Activate(bool active = true);
  bool IsActive() const { return fActive; }

  // The frame of the content area in screen coordinates.
  BRect Frame() const { return fFrame; }
  // (0, 0, width, height).
  BRect Bounds() const { return BRect(0, 0, fFrame.Width(), fFrame.Height()); }
  void MoveTo(BPoint where);
  void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
  void MoveBy(float dx, float dy) { MoveTo(fFrame.left + dx, fFrame.top + dy); }
  // Within the size limits; the views follow by their resizing modes.
  void ResizeTo(float width, float height);
  void ResizeBy(float dw, float dh) { ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh); }
  // The smallest and largest size the user may give a resizable window, as
  // Frame() measures them.
  void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
  void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;
  // Maximised, the window covers the screen's work area (the window manager
  // decides); it comes back to its frame from before when it is not.
  void SetMaximized(bool maximized);
  bool IsMaximized() const { return fMaximized; }
  // The frame the window has when it is not maximised: the frame, or the one
  // from before it was maximised.
  BRect RestoredFrame() const { return fMaximized ? fRestoredFrame : fFrame; }
  BPoint ConvertToScreen(BPoint point) const { return point + fFrame.LeftTop(); }
  BPoint ConvertFromScreen(BPoint point) const { return point - fFrame.LeftTop(); }

  // Views added here are the window's; it owns them.
  void AddChild(BView* child, BView* before = nullptr);
  bool RemoveChild(BView* child);
  int32 CountChildren() const;
  BView* ChildAt(int32 index) const;
  BView* FindView(const char* name) const;
  BView* CurrentFocus() const { return fFocus; }
  // While set, key events (Tab included) go to this view instead of the
  // focus view, which keeps the focus; null ends it. For open pop-up menus.
  void SetKeyGrab(BView* view) { fKeyGrab = view; }
  BView* KeyGrab() const { return fKeyGrab; }

  // Draws the invalidated views now and presents them; for a handler that
  // runs long (call it with the window locked, on its thread).
  void UpdateIfNeeded();

  // A key that sends a message instead of reaching the focus view: `key` is a
  // character (a letter matches in either case) or a key code such as
  // B_ESCAPE or B_F1_KEY; `modifiers` are those that must be held (of Shift,
  // B_COMMAND_KEY for Control, Alt), none other. The window keeps the message
  // and posts a copy to `target` (the window when null) at each press. A
  // shortcut added again for the same key replaces the first. Key presses go
  // to an open menu first.
  void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target = nullptr);
  void RemoveShortcut(uint32 key, uint32 modifiers);

  void SetTitle(const char* title);
  const char* Title() const { return fTitle.c_str(); }
  window_look Look() const { return fLook; }
  window_feel Feel() const { return fFeel; }
  uint32 Flags() const { return fFlags; }
  uint32 Workspaces() const { return fWorkspaces; }
  window_type Type() const { return fType; }

  // For the kit's test tools: the display's window, 0 before the first Show.
  display_window_id DisplayWindow() const { return fDisplayWindow; }

  // Accessibility (Accessible.h). What the window is: by default a frame, or
  // a dialog for modal windows, named by its title.
  virtual void GetAccessInfo(access_info* info) const;
  // The node that stands for the window: its top view, parent of its views.
  access_node AccessNode() const { return {fTopView, 0}; }
  // The window's view with that AccessId (the top view's included), or null.
  BView* FindAccessView(int32 id) const;

 private:
  friend class BView;
  class Sink;
  struct ModalRegistry;

  void Init(BRect frame, const char* title, uint32 flags, uint32 workspace);
  void CreateDisplayWindow();
  void DestroyDisplayWindow();
  WindowSpec DisplaySpec() const;
  void ShowDisplayWindow();

  // Drawing.
  void InvalidateWindowRect(BRect rect);
  void DrawPass();
  void DrawView(BView* view, BRect clip);
  void Flush();
  // Presents what views drew outside the drawing pass, now.
  void FlushDrawing();
  Painter* PainterFor(BView* view);
  void SetPainterClip(BView* view, BRect visible);
  void GeometryChanged() { fPainterView = nullptr; }
  void AllocateBuffer();
  // Takes the size (limited) without telling the display.
  void ApplySize(float width, float height);

  // Input.
  void RouteMouse(BMessage* message);
  void RouteKey(BMessage* message);
  void RouteWheel(BMessage* message);
  void HandleActivation(bool active);
  BView* ViewAt(BView* view, BPoint where) const;
  bool NavigateFocus(bool backwards);
  void SetFocus(BView* view, bool focus);
  void SetMouseCapture(BView* view, BView* asking);
  void MouseState(BPoint* where, uint32* buttons, bool checkQueue);
  void ViewDetached(BView* view);
  void ViewLags(BView* view);
  // Brings the lagging views up to date; before every draw pass.
  void UpdateLaggingViews();
  void ViewHidden(BView* view);
  // Accessibility: events wait here until the message that made them ends.
  void QueueAccessEvent(access_event event);
  void FlushAccessEvents();
  void HandleAccessRequest(BMessage* message);
  void SendMouseMoved(BView* view, BPoint where, uint32 transit, BMessage* message);
  // The shown modal window that takes this window's input away, or null.
  bool BlockedByModal(display_window_id* modal) const;
  // Modal windows, and windows with the modal look, are dialogs for the
  // window manager: kept above the window they belong to, with no taskbar
  // entry and no minimise or maximise button.
  bool IsDialog() const;
  void RegisterModal(bool shown);

  std::string fTitle;
  BRect fFrame;
  window_type fType = B_TITLED_WINDOW;
  window_look fLook = B_TITLED_WINDOW_LOOK;
  window_feel fFeel = B_NORMAL_WINDOW_FEEL;
  uint32 fFlags = 0;
  uint32 fWorkspaces = B_CURRENT_WORKSPACE;
  bool fHidden = true;
  bool fStarted = false;  // the thread runs
  bool fActive = false;
  bool fQuitting = false;
  bool fUpdatePosted = false;
  bool fMaximized = false;
  BRect fRestoredFrame;
  float fMinWidth = 0;
  float fMaxWidth = 16383;
  float fMinHeight = 0;
  float fMaxHeight = 16383;

  BView* fTopView = nullptr;  // owned; covers the window, holds its views
  BView* fFocus = nullptr;
  BView* fKeyGrab = nullptr;
  BView* fMouseView = nullptr;     // the view that had the last mouse move
  BView* fMouseCapture = nullptr;  // the view holding the mouse
  bool fCaptureInside = false;
  BPoint fLastMouse;
  uint32 fLastButtons = 0;

  std::unique_ptr<Sink> fSink;
  display_window_id fDisplayWindow = 0;
  std::vector<uint32> fBuffer;
  int32 fBufferWidth = 0;
  int32 fBufferHeight = 0;
  std::unique_ptr<Painter> fPainter;
  BView* fPainterView = nullptr;  // the view the painter's clip is set for
  bool fPainterEmpty = false;     // ...and nothing of it can be drawn
  bool fInPass = false;
  BRect fPassRect;               // the rectangle being redrawn, in the pass
  std::vector<BRect> fDirty;     // invalidated, window coordinates
  std::vector<BRect> fDamage;    // drawn, not yet presented
  std::vector<BView*> fLagging;  // views whose scrolling state lags (see BView)
  struct Shortcut {
    uint32 key;
    uint32 modifiers;
    std::unique_ptr<BMessage> message;
    BHandler* target;
  };
  std::vector<Shortcut> fShortcuts;
  // Posts the shortcut's message for a key down; false when there is none.
  bool RouteShortcut(BMessage* keyDown);

  // Tool tips (ToolTip.h): the pointer resting over a view's cut text.
  // Mouse moves arm the rest deadline; a timer message looks at it.
  void PointerMoved(BPoint where, uint32 buttons);
  void ToolTipDue();
  void CloseToolTip();
  void StartToolTipTimer(bigtime_t delay);
  BWindow* fToolTip = nullptr;  // open, or null; it quits itself never
  BPoint fRestWhere;
  bigtime_t fRestDeadline = 0;  // 0: no rest awaited
  bigtime_t fToolTipCloses = 0;
  bool fToolTipTimer = false;  // a timer message is on its way
  std::vector<access_event> fAccessEvents;
};

#endif
