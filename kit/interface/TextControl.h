// A label and a one-line text box starting at the divider. The control owns
// the text box, a child view that draws the text, the caret and the
// selection; the control itself takes the focus and the keys.
//
// Editing, on UTF-8 text (the caret never splits a character):
//   typing                inserts, replacing the selection
//   Left / Right          one character; with a selection and no Shift, to
//                         its start / end
//   Ctrl+Left / Right     the start of this or the previous word / the end of
//                         this or the next word
//   Home / End            the start / end of the text
//   Shift + the above     extends the selection
//   Backspace / Delete    the selection, else the character before / after
//   Ctrl+A, C, X, V       select all, copy, cut, paste (the desktop clipboard;
//                         line breaks and tabs pasted become spaces); also
//                         Ctrl+Insert, Shift+Delete, Shift+Insert
//   Enter                 Invoke
// Mouse: a click places the caret (Shift+click extends the selection), a drag
// selects (past the box's edge, one more character for each move, the text
// scrolling along), a double click selects a word, a triple click everything.
//
// Focus: MakeFocus(true) selects the whole text, from code as after Tab, so
// that typing replaces it; a click then places the caret where it lands. The
// caret and the selection show only while the control has the focus.
// The text scrolls sideways to keep the caret in view.
#ifndef KIT_INTERFACE_TEXTCONTROL_H
#define KIT_INTERFACE_TEXTCONTROL_H

#include <cstdint>
#include <string>

#include "Control.h"

class BTextControl : public BControl {
 public:
  BTextControl(BRect frame, const char* name, const char* label, const char* text,
               BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
               uint32 flags = B_WILL_DRAW | B_NAVIGABLE);

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void MakeFocus(bool focus = true) override;
  void SetEnabled(bool enabled) override;
  // Also sets the natural height for the new font.
  void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;
  void FrameResized(float newWidth, float newHeight) override;
  void SetLabel(const char* label) override;

  // Caret at the end, nothing selected.
  void SetText(const char* text);
  const char* Text() const { return fText.c_str(); }
  int32 TextLength() const { return static_cast<int32>(fText.size()); }
  // The most bytes the text may hold (no limit at first): typing and pasting
  // stop there, and a longer text set is cut, never inside a character.
  void SetMaxBytes(int32 max);
  int32 MaxBytes() const { return static_cast<int32>(fMaxBytes); }
  // Where the text box starts, from the control's left edge.
  void SetDivider(float position);
  float Divider() const { return fDivider; }

  // Byte offsets; a selection is [start, end). Offsets inside a character
  // move to its start.
  void Select(int32 start, int32 end);
  void SelectAll();
  void GetSelection(int32* start, int32* end) const;
  int32 CaretOffset() const { return static_cast<int32>(fCaret); }
  // The text box, in the control's coordinates.
  BRect TextBoxFrame() const;
  // Where the caret stands before the character at `offset`: its x, and the
  // text box's top, in the control's coordinates.
  BPoint PointAt(int32 offset) const;
  // The sideways scroll of the text, in pixels.
  float ScrollOffset() const { return fScroll; }

  // The height, in pixels, of a text control in this font.
  static float NaturalHeight(const BFont& font);

  // An entry with its text, caret and selection, named and labelled by its
  // label (part 1).
  bool GetAccessInfo(int32 part, access_info* info) const override;
  int32 AccessLabelPart() const override;
  // The text box is the entry's own: no children.
  int32 CountAccessChildren(int32 part) const override;
  bool AccessSetText(int32 part, const char* text) override;
  bool AccessSelectText(int32 part, int32 start, int32 end) override;

 private:
  class TextBox;
  friend class TextBox;

  void Layout();
  // Redraws the text and tells assistive technology what changed.
  void InvalidateText();
  // Editing.
  void Insert(const std::string& bytes);
  void DeleteSelection();
  bool HasSelection() const { return fCaret != fAnchor; }
  void MoveCaret(size_t offset, bool extend);
  size_t PreviousCharacter(size_t offset) const;
  size_t NextCharacter(size_t offset) const;
  size_t CharacterStart(size_t offset) const;
  // The start of the word before / the end of the word after the offset.
  size_t PreviousWord(size_t offset) const;
  size_t NextWord(size_t offset) const;
  void SelectWordAt(size_t offset);
  void Copy();
  void Cut();
  void Paste();
  void KeepCaretVisible();
  // Positions, in text box coordinates.
  float TextX(size_t offset) const;
  size_t OffsetAt(float x) const;
  void BoxMouseDown(BPoint where);
  void BoxMouseMoved(BPoint where);
  void BoxMouseUp();

  std::string fText;
  size_t fMaxBytes = INT32_MAX;
  size_t fCaret = 0;   // byte offset of the caret: the moving end of the selection
  size_t fAnchor = 0;  // the fixed end of the selection
  float fDivider = 0;
  float fScroll = 0;
  bool fDragging = false;
  TextBox* fBox = nullptr;  // child view, owned by the view tree
  // The text, caret and anchor assistive technology was last told of.
  std::string fToldText;
  size_t fToldCaret = 0;
  size_t fToldAnchor = 0;
};

#endif
