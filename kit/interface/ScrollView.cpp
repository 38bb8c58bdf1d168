/*
 * Wraps a target view in a border with optional scroll bars. FrameFor grows the target's frame by
 * border and bars, and the constructor takes the same amounts off again to place the target, so
 * the target keeps its size. Draw paints only the border; the bars work directly on the target.
 */
#include "ScrollView.h"

#include "ControlLook.h"

float BScrollView::BorderSize(border_style border) {
  switch (border) {
    case B_FANCY_BORDER:
      return 2;
    case B_PLAIN_BORDER:
      return 1;
    default:
      return 0;
  }
}

BRect BScrollView::FrameFor(BView* target, bool horizontal, bool vertical, border_style border) {
  // Must run before the target is moved, as its old frame decides where the scroll view goes. A
  // target at (10, 10, 109, 59) with a fancy border and a vertical bar gives (8, 8, 125, 61).
  BRect frame = target ? target->Frame() : BRect(0, 0, 0, 0);
  float b = BorderSize(border);
  frame.InsetBy(-b, -b);
  if (vertical)
    frame.right += B_V_SCROLL_BAR_WIDTH;
  if (horizontal)
    frame.bottom += B_H_SCROLL_BAR_HEIGHT;
  return frame;
}

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
                         bool horizontal, bool vertical, border_style border)
    : BView(FrameFor(target, horizontal, vertical, border), name, resizingMode,
            flags | (border == B_NO_BORDER ? 0u : static_cast<uint32>(B_WILL_DRAW))),
      fTarget(target),
      fBorder(border) {
  SetViewColor(B_PANEL_BACKGROUND_COLOR);
  float b = BorderSize(border);
  BRect inside = Bounds().InsetByCopy(b, b);
  if (vertical)
    inside.right -= B_V_SCROLL_BAR_WIDTH;
  if (horizontal)
    inside.bottom -= B_H_SCROLL_BAR_HEIGHT;
  if (target) {
    // The target leaves its former parent before it is added here. The scroll view is not put in
    // its place there; the caller has to add it.
    target->RemoveSelf();
    target->MoveTo(inside.LeftTop());
    AddChild(target);
  }
  if (vertical) {
    // The range starts empty, so the bar has no thumb until a range is set.
    fVertical = new BScrollBar(
        BRect(inside.right + 1, inside.top, inside.right + B_V_SCROLL_BAR_WIDTH, inside.bottom),
        "_VSB_", target, 0, 0, B_VERTICAL);
    AddChild(fVertical);
  }
  if (horizontal) {
    fHorizontal = new BScrollBar(
        BRect(inside.left, inside.bottom + 1, inside.right, inside.bottom + B_H_SCROLL_BAR_HEIGHT),
        "_HSB_", target, 0, 0, B_HORIZONTAL);
    AddChild(fHorizontal);
  }
}

BScrollBar* BScrollView::ScrollBar(orientation posture) const {
  return posture == B_VERTICAL ? fVertical : posture == B_HORIZONTAL ? fHorizontal : nullptr;
}

void BScrollView::Draw(BRect) {
  BRect frame = Bounds();
  HighColorKeeper keep(this);
  // The focus is looked up at drawing time, so a focus change shows only once this view is
  // redrawn.
  const color_which edge =
      fTarget && fTarget->IsFocus() ? B_KEYBOARD_NAVIGATION_COLOR : B_FRAME_COLOR;
  if (fBorder == B_FANCY_BORDER) {
    ControlLook::DrawSunkenBevel(this, frame);
    SetHighColor(edge);
    StrokeRect(frame.InsetByCopy(1, 1));
  } else if (fBorder == B_PLAIN_BORDER) {
    SetHighColor(edge);
    StrokeRect(frame);
  }
}

// --- accessibility --------------------------------------------------------------

bool BScrollView::GetAccessInfo(int32 part, access_info* info) const {
  if (!BView::GetAccessInfo(part, info))
    return false;
  info->role = B_ACCESS_SCROLL_PANE;
  return true;
}
