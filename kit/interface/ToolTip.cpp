/*
 * Shows a text in a small borderless window near the pointer. The text is wrapped once to size the
 * window, before its base class is built, and again to fill the view that draws it; both passes go
 * through Lines, so the frame matches what is drawn. All measuring uses be_plain_font.
 */
#include "ToolTip.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Alert.h"
#include "ControlLook.h"
#include "Screen.h"
#include "String.h"

namespace {

constexpr float kPadding = 4;
// From the pointer to the tip's top-left, clear of the pointer's arrow.
constexpr float kBelowPointer = 20;
constexpr float kRightOfPointer = 4;

// Wrapped to a third of the screen's width; no more lines than half its
// height holds, the last ending in "…" when some are left out.
std::vector<std::string> Lines(const std::string& text) {
  const BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
  const float width = std::max(200.0f, screen.Width() / 3);
  std::vector<std::string> lines = BAlert::WrapText(*be_plain_font, text, width);
  // With a screen Height() of 1079 and lines of 15 pixels, 539.5 / 15 keeps 35 lines; a very low
  // screen still keeps one.
  const size_t most = std::max<size_t>(
      1, static_cast<size_t>(screen.Height() / 2 / ControlLook::LineHeight(*be_plain_font)));
  if (lines.size() > most) {
    lines.resize(most);
    BString last(lines.back().c_str());
    // The mark is added before truncating, so that the last line is cut to the width with the mark
    // counted in.
    last << "…";
    be_plain_font->TruncateString(&last, B_TRUNCATE_END, width);
    lines.back() = last.String();
  }
  return lines;
}

BRect FrameFor(const std::string& text, BPoint pointer) {
  const BFont& font = *be_plain_font;
  float width = 0;
  std::vector<std::string> lines = Lines(text);
  for (const std::string& line : lines)
    width = std::max(width, std::ceil(font.StringWidth(line.c_str())));
  float height = ControlLook::LineHeight(font) * static_cast<float>(lines.size());
  // Edges are inclusive: text 100 wide gives a Width() of 109, or 110 columns, with 5 on either
  // side of the text.
  BRect frame(0, 0, width + 2 * kPadding + 1, height + 2 * kPadding - 1);
  BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
  float left = std::min(pointer.x + kRightOfPointer, screen.right - frame.Width());
  float top = pointer.y + kBelowPointer;
  if (top + frame.Height() > screen.bottom)
    top = pointer.y - 4 - frame.Height();  // above the pointer
  // The left and top limits are applied last, so a tip too big for the screen still shows its
  // beginning.
  frame.OffsetTo(std::max(screen.left, std::floor(left)), std::max(screen.top, std::floor(top)));
  return frame;
}

class ToolTipView : public BView {
 public:
  ToolTipView(BRect frame, std::vector<std::string> lines)
      : BView(frame, "tool tip", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), fLines(std::move(lines)) {
    SetViewColor(B_TOOL_TIP_BACKGROUND_COLOR);
  }

  void Draw(BRect) override {
    SetHighColor(B_FRAME_COLOR);
    StrokeRect(Bounds());
    SetHighColor(B_TOOL_TIP_TEXT_COLOR);
    font_height h;
    GetFontHeight(&h);
    // The view's own font starts as a copy of be_plain_font, so this line step suits the text
    // drawn and the height FrameFor reserved.
    float lineHeight = ControlLook::LineHeight(*be_plain_font);
    for (size_t i = 0; i < fLines.size(); i++)
      DrawString(fLines[i].c_str(), BPoint(kPadding + 1, kPadding + std::round(h.ascent) - 1 +
                                                             lineHeight * static_cast<float>(i)));
  }

 private:
  std::vector<std::string> fLines;
};

}  // namespace

ToolTipWindow::ToolTipWindow(const std::string& text, BPoint pointer)
    : BWindow(FrameFor(text, pointer), "tool tip", B_NO_BORDER_WINDOW_LOOK,
              B_FLOATING_ALL_WINDOW_FEEL,
              B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_AVOID_FOCUS),
      fText(text) {
  AddChild(new ToolTipView(Bounds(), Lines(text)));
}
