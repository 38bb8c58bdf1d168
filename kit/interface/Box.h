// A frame that groups views. The fancy border is an etched double line; the
// label, in the view's font, sits on the top edge and interrupts the line.
// The box draws under its children.
#ifndef KIT_INTERFACE_BOX_H
#define KIT_INTERFACE_BOX_H

#include <string>

#include "View.h"

class BBox : public BView {
 public:
  BBox(BRect frame, const char* name = nullptr, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
       uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
       border_style border = B_FANCY_BORDER);

  // Takes the parent's view colour.
  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  void FrameResized(float newWidth, float newHeight) override;

  void SetLabel(const char* label);
  const char* Label() const { return fLabel.c_str(); }
  void SetBorder(border_style border);
  border_style Border() const { return fBorder; }

  // A panel named by its label.
  bool GetAccessInfo(int32 part, access_info* info) const override;

 private:
  std::string fLabel;
  border_style fBorder = B_FANCY_BORDER;
};

#endif
