// A frame around a target view with scroll bars beside it.
//
// The scroll view takes the target's place: its frame is the target's frame
// grown by the border on every side and by the bar on the right (a vertical
// bar) and at the bottom (a horizontal one). The target is moved inside, just
// within the border, and keeps its resizing mode; the bars target it and sit
// beside it within the border, which frames them too.
// The scroll view owns the target and the bars as its children.
//
// Borders: B_FANCY_BORDER is a two-pixel sunken bevel, B_PLAIN_BORDER a
// one-pixel dark line, B_NO_BORDER nothing. The dark line turns the focus
// colour while the target has the keyboard (a list tells its scroll view).
#ifndef KIT_INTERFACE_SCROLLVIEW_H
#define KIT_INTERFACE_SCROLLVIEW_H

#include "ScrollBar.h"
#include "View.h"

class BScrollView : public BView {
 public:
  // A null target gives an empty frame with the bars alone. B_WILL_DRAW is
  // added to the flags when there is a border to draw.
  BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = 0, bool horizontal = false, bool vertical = false,
              border_style border = B_FANCY_BORDER);

  BScrollBar* ScrollBar(orientation posture) const;
  BView* Target() const { return fTarget; }
  border_style Border() const { return fBorder; }
  // The border's width in pixels.
  static float BorderSize(border_style border);

  void Draw(BRect updateRect) override;
  bool GetAccessInfo(int32 part, access_info* info) const override;

 private:
  static BRect FrameFor(BView* target, bool horizontal, bool vertical, border_style border);

  BView* fTarget = nullptr;  // a child
  BScrollBar* fHorizontal = nullptr;
  BScrollBar* fVertical = nullptr;
  border_style fBorder = B_FANCY_BORDER;
};

#endif
