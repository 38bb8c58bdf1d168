// A rectangle of a window that draws itself and takes input, in a tree of
// views. A view owns its children and deletes them with itself.
//
// Coordinates: Frame() is in the parent's coordinates (the window's for a
// view added to the window), with inclusive edges. Bounds() is the same
// rectangle in the view's own coordinates, whose top-left is the scrolling
// origin: (0, 0) until ScrollTo/ScrollBy move it.
//
// Threads: a view attached to a window is only touched with the window
// locked, in practice on the window's thread.
//
// Drawing: the window calls Draw for views with B_WILL_DRAW after it has
// filled the invalidated part of the view with the view colour (unless that
// is B_TRANSPARENT_COLOR), parents before their children. Every drawing call
// is clipped to the view, to all its ancestors and to the window; inside
// Draw it is also clipped to the part being updated. Drawing outside Draw,
// from a handler, is allowed too and is presented after the message.
#ifndef KIT_INTERFACE_VIEW_H
#define KIT_INTERFACE_VIEW_H

#include <string>
#include <vector>

#include "Accessible.h"
#include "Colors.h"
#include "Font.h"
#include "GraphicsDefs.h"
#include "Handler.h"
#include "InterfaceDefs.h"
#include "Point.h"
#include "Rect.h"

class BBitmap;
class BMessage;
class BString;
class BScrollBar;
class BWindow;

// Resizing modes: how a view's edges follow its parent's when the parent is
// resized. LEFT/TOP keep an edge's distance to the parent's left/top edge,
// RIGHT/BOTTOM to its right/bottom edge; combining both of one axis
// stretches the view along it.
enum : uint32 {
  B_FOLLOW_NONE = 0,
  B_FOLLOW_LEFT = 0x1010,
  B_FOLLOW_TOP = 0x0202,
  B_FOLLOW_RIGHT = 0x0404,
  B_FOLLOW_BOTTOM = 0x0808,
  B_FOLLOW_H_CENTER = 0x2020,
  B_FOLLOW_V_CENTER = 0x4040,
  B_FOLLOW_LEFT_RIGHT = B_FOLLOW_LEFT | B_FOLLOW_RIGHT,
  B_FOLLOW_TOP_BOTTOM = B_FOLLOW_TOP | B_FOLLOW_BOTTOM,
  // Every edge follows its own side.
  B_FOLLOW_ALL_SIDES = 0x1234,
  B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
};

// View flags.
enum : uint32 {
  B_FULL_UPDATE_ON_RESIZE = 0x80000000,
  B_WILL_DRAW = 0x20000000,
  B_PULSE_NEEDED = 0x10000000,
  B_NAVIGABLE_JUMP = 0x08000000,
  B_FRAME_EVENTS = 0x04000000,
  B_NAVIGABLE = 0x02000000,
  B_SUBPIXEL_PRECISE = 0x01000000,
  B_DRAW_ON_CHILDREN = 0x00800000,
};

// The transit argument of MouseMoved.
enum {
  B_ENTERED_VIEW = 0,
  B_INSIDE_VIEW = 1,
  B_EXITED_VIEW = 2,
  B_OUTSIDE_VIEW = 3,
};

// SetMouseEventMask: B_POINTER_EVENTS keeps sending the view mouse moves and
// the mouse up, wherever the pointer goes, until every button is released.
enum : uint32 {
  B_POINTER_EVENTS = 0x00000001,
  B_KEYBOARD_EVENTS = 0x00000002,
};
enum : uint32 {
  B_LOCK_WINDOW_FOCUS = 0x00000001,
  B_SUSPEND_VIEW_FOCUS = 0x00000002,
  B_NO_POINTER_HISTORY = 0x00000004,
};

class BView : public BHandler {
 public:
  BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
  // Deletes the children; a view still in a tree leaves it first.
  ~BView() override;

  // Hooks.
  virtual void AttachedToWindow();
  virtual void AllAttached();
  virtual void DetachedFromWindow();
  virtual void AllDetached();
  // `updateRect` is the part to repaint, in the view's coordinates.
  virtual void Draw(BRect updateRect);
  // `where` is in the view's coordinates; the window's current message is
  // the mouse message, with "buttons", "clicks" and "modifiers".
  virtual void MouseDown(BPoint where);
  virtual void MouseUp(BPoint where);
  virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
  // The UTF-8 bytes of one key (a single code such as B_RETURN for special
  // keys); the window's current message has "key", "modifiers", "raw_char".
  virtual void KeyDown(const char* bytes, int32 numBytes);
  virtual void KeyUp(const char* bytes, int32 numBytes);
  virtual void MakeFocus(bool focus = true);
  // Called for views with B_FRAME_EVENTS that are in a window.
  virtual void FrameMoved(BPoint newPosition);
  virtual void FrameResized(float newWidth, float newHeight);
  virtual void WindowActivated(bool active);
  // The size the view would like (width and height as Frame() measures
  // them); the default is its current size.
  // The text for a tool tip when the pointer rests at `where` (the view's
  // coordinates): the whole of a text the view had to cut there. False, the
  // default, for none.
  virtual bool ToolTipTextAt(BPoint where, BString* text);
  virtual void GetPreferredSize(float* width, float* height);
  virtual void ResizeToPreferred();
  virtual void Show();
  virtual void Hide();
  void MessageReceived(BMessage* message) override;

  // The tree. AddChild takes ownership; `before` puts the child in front of
  // that sibling in the drawing order (null: at the end, drawn last, on top).
  void AddChild(BView* child, BView* before = nullptr);
  // Gives up the child (the caller owns it again); false when it is not one.
  bool RemoveChild(BView* child);
  // Takes the view out of its parent; false when it has none.
  bool RemoveSelf();
  int32 CountChildren() const { return static_cast<int32>(fChildren.size()); }
  BView* ChildAt(int32 index) const;
  BView* NextSibling() const;
  BView* PreviousSibling() const;
  // Null for a view added to the window itself.
  BView* Parent() const;
  BWindow* Window() const { return fWindow; }
  // This view or a descendant with the name; null when none has it.
  BView* FindView(const char* name) const;

  // Geometry.
  BRect Bounds() const;
  BRect Frame() const { return fFrame; }
  void MoveTo(BPoint where);
  void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
  void MoveBy(float dx, float dy) { MoveTo(fFrame.left + dx, fFrame.top + dy); }
  void ResizeTo(float width, float height);
  void ResizeBy(float dw, float dh) { ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh); }
  // Moves the scrolling origin: the point of the view's own coordinates
  // shown at its top-left corner.
  // Scroll bars targeting the view follow the new origin.
  virtual void ScrollTo(BPoint where);
  void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
  // The scroll bar of that orientation whose target this view is, or null.
  BScrollBar* ScrollBar(orientation posture) const;
  void ScrollBy(float dx, float dy) { ScrollTo(fOrigin.x + dx, fOrigin.y + dy); }
  uint32 ResizingMode() const { return fResizingMode; }
  void SetResizingMode(uint32 mode) { fResizingMode = mode; }
  uint32 Flags() const { return fFlags; }
  void SetFlags(uint32 flags) { fFlags = flags; }

  BPoint ConvertToParent(BPoint point) const;
  BRect ConvertToParent(BRect rect) const;
  BPoint ConvertFromParent(BPoint point) const;
  BRect ConvertFromParent(BRect rect) const;
  // Through the window's frame; a view outside a window converts as if the
  // window were at the screen's origin.
  BPoint ConvertToScreen(BPoint point) const;
  BRect ConvertToScreen(BRect rect) const;
  BPoint ConvertFromScreen(BPoint point) const;
  BRect ConvertFromScreen(BRect rect) const;
  // The view's own coordinates to its window's, and back.
  BPoint ConvertToWindow(BPoint point) const;
  BRect ConvertToWindow(BRect rect) const;
  BPoint ConvertFromWindow(BPoint point) const;

  // Hidden views are not drawn and take no mouse input; a view is shown
  // only if it and all its ancestors are.
  bool IsHidden() const;
  bool IsHidden(const BView* lookingFrom) const;

  // Drawing state. Each of the three colours is either a colour as given or
  // an entry of the colour table (Colors.h), which reads as the entry is in
  // the scheme in use. A new view has the document's background as its view
  // and low colour and the document's text as its high colour.
  void SetViewColor(rgb_color color);
  void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) {
    SetViewColor(make_color(r, g, b, a));
  }
  void SetViewColor(color_which which);
  rgb_color ViewColor() const { return Resolve(fViewColor, fViewWhich); }
  // The table entry the view colour follows, or B_NO_COLOR.
  color_which ViewColorWhich() const { return fViewWhich; }
  void SetHighColor(rgb_color color) {
    fHighColor = color;
    fHighWhich = B_NO_COLOR;
  }
  void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) {
    SetHighColor(make_color(r, g, b, a));
  }
  void SetHighColor(color_which which) { fHighWhich = which; }
  rgb_color HighColor() const { return Resolve(fHighColor, fHighWhich); }
  color_which HighColorWhich() const { return fHighWhich; }
  void SetLowColor(rgb_color color) {
    fLowColor = color;
    fLowWhich = B_NO_COLOR;
  }
  void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) {
    SetLowColor(make_color(r, g, b, a));
  }
  void SetLowColor(color_which which) { fLowWhich = which; }
  rgb_color LowColor() const { return Resolve(fLowColor, fLowWhich); }
  color_which LowColorWhich() const { return fLowWhich; }
  void SetDrawingMode(drawing_mode mode) { fDrawingMode = mode; }
  drawing_mode DrawingMode() const { return fDrawingMode; }
  // Takes over the attributes named by `mask` (B_FONT_SIZE, B_FONT_FACE...).
  virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
  void GetFont(BFont* font) const;
  void SetFontSize(float size);
  float StringWidth(const char* text) const { return fFont.StringWidth(text); }
  float StringWidth(const char* text, int32 length) const {
    return fFont.StringWidth(text, length);
  }
  void GetFontHeight(font_height* height) const { fFont.GetHeight(height); }
  void MovePenTo(BPoint where) { fPen = where; }
  void MovePenTo(float x, float y) { fPen.Set(x, y); }
  void MovePenBy(float dx, float dy) {
    fPen.x += dx;
    fPen.y += dy;
  }
  BPoint PenLocation() const { return fPen; }

  // Drawing, in the view's coordinates.
  void FillRect(BRect rect, const pattern& p = B_SOLID_HIGH);
  void StrokeRect(BRect rect, const pattern& p = B_SOLID_HIGH);
  void StrokeLine(BPoint from, BPoint to, const pattern& p = B_SOLID_HIGH);
  // From the pen to `to`; the pen moves there.
  void StrokeLine(BPoint to, const pattern& p = B_SOLID_HIGH);
  // Draws at the pen (on the baseline) and moves the pen past the text.
  void DrawString(const char* text);
  void DrawString(const char* text, int32 length);
  void DrawString(const char* text, BPoint where);
  void DrawString(const char* text, int32 length, BPoint where);
  // Draws the text at `where` within `width` pixels: shortened with "…" (see
  // BFont::TruncateString) when it is wider, and nothing drawn past the
  // width. The pen moves past what was drawn.
  void DrawString(const char* text, BPoint where, float width, uint32 mode = B_TRUNCATE_END);
  // The bitmap's top-left pixel at `where`.
  void DrawBitmap(const BBitmap* bitmap, BPoint where);
  void DrawBitmap(const BBitmap* bitmap) { DrawBitmap(bitmap, fPen); }
  // The whole bitmap into `viewRect`: a bitmap with as many pixels as the
  // display pixels of the rectangle is drawn pixel for pixel (see Painter).
  void DrawBitmap(const BBitmap* bitmap, BRect viewRect);

  // Presents at once what was drawn outside Draw (from a handler); drawing
  // in Draw is presented when the pass ends.
  void Flush() const;
  void Sync() const { Flush(); }

  // Schedules a redraw of the whole view, or of a part of it (in the view's
  // coordinates); the window draws after the current message.
  void Invalidate();
  void Invalidate(BRect rect);

  // Input.
  // Where the pointer is, in the view's coordinates, and the buttons held,
  // from the message being handled or else the last one the window saw.
  // With checkQueue, mouse moves already queued for the window are taken
  // first (for loops that track the mouse inside MouseDown); a queued mouse
  // up is left in the queue but reported as no buttons held.
  void GetMouse(BPoint* location, uint32* buttons, bool checkQueue = true);
  status_t SetMouseEventMask(uint32 mask, uint32 options = 0);
  bool IsFocus() const;

  // Accessibility (Accessible.h): what the view and the parts it draws are to
  // a screen reader. GetAccessInfo is false for a part that does not exist.
  // The view itself is by default a filler (the top view: its window),
  // enabled, focusable when B_NAVIGABLE, with its visibility and its focus; a
  // label part is a label of the view.
  virtual bool GetAccessInfo(int32 part, access_info* info) const;
  // A node's children: by default, for the view itself, its child views,
  // each after its label part when it has one.
  virtual int32 CountAccessChildren(int32 part) const;
  virtual access_node AccessChildAt(int32 part, int32 index) const;
  // A node's parent (no view for the top view) and the node's index there.
  virtual access_node AccessParent(int32 part, int32* index) const;
  // The part that labels the view, placed before it among its parent's
  // children; 0 for none.
  virtual int32 AccessLabelPart() const;
  // Requests of assistive technology, on the window's thread; false when the
  // node cannot do it. SelectText takes byte offsets.
  virtual bool AccessDoAction(int32 part, int32 action);
  virtual bool AccessSetText(int32 part, const char* text);
  virtual bool AccessSelectText(int32 part, int32 start, int32 end);
  virtual bool AccessSelectChild(int32 part, int32 index, bool select);
  // Names the view to assistive technology; unique in the process.
  int32 AccessId() const;
  // Tells assistive technology, after the current message, what changed.
  void NotifyAccess(access_event_kind kind, int32 part = 0, int32 offset = 0, int32 length = 0,
                    std::string text = std::string());

 protected:
  // Takes the parent's view colour, the table entry it follows or the colour
  // as given, unless it is B_TRANSPARENT_COLOR; for AttachedToWindow.
  void AdoptParentViewColor();
  // For a view whose scrolling state (its scroll bars' range and steps) may
  // lag behind its content while it changes many times in a row, such as a
  // list taking rows: UpdateScrollState is then called once before the
  // window next draws, and whenever a scroll bar targeting the view is asked
  // for its state.
  void ScrollStateLags();

 private:
  friend class BScrollBar;
  friend class BWindow;

  virtual void UpdateScrollState();

  void AttachTree(BWindow* window);
  void CallAttached();
  void CallAllAttached();
  void DetachTree();
  void ApplyParentResize(float dw, float dh);
  // The view's rectangle in window coordinates, clipped to its ancestors;
  // invalid when none of it can be seen.
  BRect VisibleWindowRect() const;
  // The window coordinates of the view's own (0, 0)... point at the origin.
  BPoint WindowOffset() const;
  // A painter set up for drawing in this view, or null when nothing of it
  // can be drawn.
  class Painter* PreparePainter();
  void InvalidateInParent();
  static rgb_color Resolve(rgb_color color, color_which which) {
    return which == B_NO_COLOR ? color : ui_color(which);
  }

  BRect fFrame;
  BPoint fOrigin;  // scrolling origin: the top-left of Bounds()
  uint32 fResizingMode = B_FOLLOW_NONE;
  uint32 fFlags = 0;
  BView* fParent = nullptr;
  std::vector<BView*> fChildren;
  BWindow* fWindow = nullptr;
  bool fHidden = false;
  bool fIsTopView = false;

  rgb_color fViewColor = make_color(255, 255, 255);
  rgb_color fHighColor = make_color(0, 0, 0);
  rgb_color fLowColor = make_color(255, 255, 255);
  color_which fViewWhich = B_DOCUMENT_BACKGROUND_COLOR;
  color_which fHighWhich = B_DOCUMENT_TEXT_COLOR;
  color_which fLowWhich = B_DOCUMENT_BACKGROUND_COLOR;
  drawing_mode fDrawingMode = B_OP_COPY;
  BFont fFont;
  BPoint fPen;
  BScrollBar* fScrollBars[2] = {nullptr, nullptr};  // not owned; indexed by orientation
  mutable int32 fAccessId = 0;                      // 0 until first asked
};

#endif
