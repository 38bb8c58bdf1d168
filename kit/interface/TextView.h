// A view of text laid out in a text rectangle, for reading: line feeds start
// new lines (empty lines are kept) and, with word wrap on, lines break at
// spaces to fit the text rectangle's width; a word wider than the rectangle
// is broken between characters. Editing and selecting are not offered:
// MakeEditable and MakeSelectable only record the setting.
#ifndef KIT_INTERFACE_TEXTVIEW_H
#define KIT_INTERFACE_TEXTVIEW_H

#include <string>
#include <vector>

#include "View.h"

class BTextView : public BView {
 public:
  // `textRect` is in the view's own coordinates.
  BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);

  void Draw(BRect updateRect) override;
  void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;

  void SetText(const char* text);
  void SetText(const char* text, int32 length);
  const char* Text() const { return fText.c_str(); }
  int32 TextLength() const { return static_cast<int32>(fText.size()); }

  void SetTextRect(BRect rect);
  BRect TextRect() const { return fTextRect; }
  void SetWordWrap(bool wrap);
  bool DoesWordWrap() const { return fWordWrap; }
  void MakeEditable(bool editable = true) { fEditable = editable; }
  bool IsEditable() const { return fEditable; }
  void MakeSelectable(bool selectable = true) { fSelectable = selectable; }
  bool IsSelectable() const { return fSelectable; }
  // The whole text's font attributes named by `mask`, and its colour when
  // `color` is not null.
  void SetFontAndColor(const BFont* font, uint32 mask = B_FONT_ALL,
                       const rgb_color* color = nullptr);

  // Lines as laid out now.
  int32 CountLines() const;
  // The text of a laid-out line, without its line feed; empty past the end.
  std::string LineText(int32 index) const;
  // Pixels from one line's top to the next.
  float LineHeight() const;

  // A text to read, of several lines; never editable.
  bool GetAccessInfo(int32 part, access_info* info) const override;

 private:
  struct Line {
    size_t start = 0;
    size_t length = 0;
  };

  void Relayout();
  void WrapParagraph(size_t start, size_t end);

  std::string fText;
  BRect fTextRect;
  bool fWordWrap = true;
  bool fEditable = true;
  bool fSelectable = true;
  rgb_color fTextColor = {0, 0, 0, 255};
  color_which fTextWhich = B_DOCUMENT_TEXT_COLOR;  // until a colour is given
  std::vector<Line> fLines;
};

#endif
