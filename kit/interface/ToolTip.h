// The tool tip a window shows when the pointer rests over a text that a view
// had to cut: a small borderless window by the pointer with the whole text,
// wrapped to lines no wider than a third of the screen. Kit-internal: the
// window opens and closes it (see BView::ToolTipTextAt).
#ifndef KIT_INTERFACE_TOOLTIP_H
#define KIT_INTERFACE_TOOLTIP_H

#include <string>

#include "Window.h"

class ToolTipWindow : public BWindow {
 public:
  // Below and to the right of the pointer (screen coordinates), kept on the
  // screen; hidden until shown.
  ToolTipWindow(const std::string& text, BPoint pointer);

  const std::string& Text() const { return fText; }

  // The pause of a resting pointer before its tool tip opens, and how long
  // it stays open, in microseconds.
  static constexpr bigtime_t kDelay = 600000;
  static constexpr bigtime_t kLifetime = 10000000;

 private:
  std::string fText;
};

#endif
