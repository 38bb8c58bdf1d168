/*
 * Keeps a text as one UTF-8 string and splits it into byte ranges, one per laid-out line, which
 * Draw paints from the top of the text rectangle down. Each setter that changes the text,
 * rectangle, wrapping or font rebuilds the ranges through Relayout and then invalidates the view.
 * The ranges hold offsets into the string, so they are good only until the string next changes.
 */
#include "TextView.h"

#include <cmath>
#include <cstring>

#include "ControlLook.h"

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags), fTextRect(textRect) {
  Relayout();
}

void BTextView::SetText(const char* text) {
  SetText(text, text ? static_cast<int32>(std::strlen(text)) : 0);
}

void BTextView::SetText(const char* text, int32 length) {
  // Takes at most `length` bytes and stops at an earlier zero byte; a null text or a length of
  // zero or less leaves the text empty.
  fText.assign(text ? text : "",
               text && length > 0 ? strnlen(text, static_cast<size_t>(length)) : 0);
  Relayout();
  Invalidate();
}

void BTextView::SetTextRect(BRect rect) {
  fTextRect = rect;
  Relayout();
  Invalidate();
}

void BTextView::SetWordWrap(bool wrap) {
  if (wrap == fWordWrap)
    return;
  fWordWrap = wrap;
  Relayout();
  Invalidate();
}

void BTextView::SetFont(const BFont* font, uint32 mask) {
  BView::SetFont(font, mask);
  Relayout();
  Invalidate();
}

void BTextView::SetFontAndColor(const BFont* font, uint32 mask, const rgb_color* color) {
  // Calls the base SetFont directly, since this class's override would lay out and invalidate a
  // second time.
  if (font)
    BView::SetFont(font, mask);
  // A given colour replaces the named one: Draw uses fTextColor only once fTextWhich is
  // B_NO_COLOR.
  if (color)
    fTextColor = *color, fTextWhich = B_NO_COLOR;
  Relayout();
  Invalidate();
}

float BTextView::LineHeight() const {
  font_height h;
  GetFontHeight(&h);
  return std::ceil(h.ascent + h.descent + h.leading);
}

int32 BTextView::CountLines() const { return static_cast<int32>(fLines.size()); }

std::string BTextView::LineText(int32 index) const {
  if (index < 0 || index >= CountLines())
    return std::string();
  const Line& line = fLines[static_cast<size_t>(index)];
  return fText.substr(line.start, line.length);
}

void BTextView::Relayout() {
  fLines.clear();
  size_t start = 0;
  while (true) {
    size_t end = fText.find('\n', start);
    if (end == std::string::npos)
      end = fText.size();
    WrapParagraph(start, end);
    // The test is on the end of the text, not on a missing line feed, so "a\n" gives two lines,
    // "a" and an empty one, and an empty text gives one empty line.
    if (end >= fText.size())
      break;
    start = end + 1;
  }
}

// Breaks fText[start, end) into lines no wider than the text rectangle. A
// line ends after the last space that fits; the spaces at a break stay on the
// line they end (they take no room there).
void BTextView::WrapParagraph(size_t start, size_t end) {
  // Rectangle edges are inclusive pixels, so a Width() of 99 leaves room for 100.
  float width = fTextRect.Width() + 1;
  if (!fWordWrap || start == end || width <= 0 ||
      StringWidth(fText.c_str() + start, static_cast<int32>(end - start)) <= width) {
    fLines.push_back({start, end - start});
    return;
  }
  while (start < end) {
    size_t lastBreak = 0;  // end of the line after a space, 0 when none fits
    size_t fit = start;    // end of the longest prefix that fits
    size_t pos = start;
    while (pos < end) {
      size_t next = pos + 1;
      while (next < end && IsContinuation(fText[next]))
        next++;
      // A run of spaces is taken whole without measuring. With 10 pixels a character and 50 of
      // room, "hello world" breaks into "hello " and "world".
      if (fText[pos] == ' ') {
        while (next < end && fText[next] == ' ')
          next++;
        lastBreak = next;
        pos = next;
        continue;
      }
      if (StringWidth(fText.c_str() + start, static_cast<int32>(next - start)) > width)
        break;
      fit = next;
      pos = next;
    }
    if (pos >= end) {
      fLines.push_back({start, end - start});
      return;
    }
    // Prefers the last space, then the longest prefix that fits. When not even one character fits
    // it still takes one, so that the loop moves on.
    size_t lineEnd = lastBreak > start ? lastBreak : (fit > start ? fit : pos + 1);
    while (lineEnd < end && IsContinuation(fText[lineEnd]))
      lineEnd++;
    fLines.push_back({start, lineEnd - start});
    start = lineEnd;
  }
}

void BTextView::Draw(BRect updateRect) {
  font_height h;
  GetFontHeight(&h);
  float lineHeight = LineHeight();
  HighColorKeeper keep(this);
  if (fTextWhich != B_NO_COLOR)
    SetHighColor(fTextWhich);
  else
    SetHighColor(fTextColor);
  float top = fTextRect.top;
  for (const Line& line : fLines) {
    if (top > updateRect.bottom)
      break;
    if (top + lineHeight > updateRect.top && line.length > 0) {
      size_t length = line.length;
      // Spaces kept at a break may reach past the rectangle, so they are not drawn.
      while (length > 0 && fText[line.start + length - 1] == ' ')
        length--;
      DrawString(fText.c_str() + line.start, static_cast<int32>(length),
                 BPoint(std::floor(fTextRect.left), top + std::round(h.ascent) - 1));
    }
    top += lineHeight;
  }
}

// --- accessibility --------------------------------------------------------------

bool BTextView::GetAccessInfo(int32 part, access_info* info) const {
  if (!BView::GetAccessInfo(part, info))
    return false;
  info->role = B_ACCESS_TEXT;
  info->states |= B_ACCESS_READ_ONLY | B_ACCESS_MULTI_LINE;
  if (fSelectable)
    info->states |= B_ACCESS_SELECTABLE_TEXT;
  info->hasText = true;
  info->text = fText;
  info->caret = -1;
  return true;
}
