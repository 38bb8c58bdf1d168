// One line of text, clipped to the frame. The baseline lies the font's
// descent above the view's bottom edge, so that string views of different
// fonts line up when their bottoms are set apart by the difference of their
// descents.
#ifndef KIT_INTERFACE_STRINGVIEW_H
#define KIT_INTERFACE_STRINGVIEW_H

#include <string>

#include "View.h"

class BStringView : public BView {
 public:
  BStringView(BRect frame, const char* name, const char* text,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);

  // Takes the parent's view colour.
  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;
  // The text, when the view is too narrow for it.
  bool ToolTipTextAt(BPoint where, BString* text) override;

  void SetText(const char* text);
  const char* Text() const { return fText.c_str(); }
  void SetAlignment(alignment flag);
  alignment Alignment() const { return fAlignment; }

  // A label named by its text.
  bool GetAccessInfo(int32 part, access_info* info) const override;

 private:
  std::string fText;
  alignment fAlignment = B_ALIGN_LEFT;
};

#endif
