/*
 * Edits one line of UTF-8 text held as bytes, with a caret and an anchor as byte offsets into it.
 * Keys reach the control itself, while the mouse reaches the inner box, which hands it back in box
 * coordinates. Both end in the same few edits, which change the text and offsets first, then call
 * KeepCaretVisible to set the scroll, then InvalidateText to redraw and report. That order
 * matters, since scrolling measures the new text, and the report compares the finished state with
 * the one last told.
 */
#include "TextControl.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ControlLook.h"
#include "DisplayBackend.h"
#include "Message.h"
#include "Window.h"

namespace {

constexpr float kFrame = 2;    // sunken bevel and dark frame around the text
constexpr float kPadding = 2;  // between the frame and the text

// UTF-8 bytes of the form 10xxxxxx continue a character, so a cut or a caret may not stand before
// one.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// How many of the bytes fit in the room left, cut before a whole character.
size_t FittingLength(const std::string& bytes, size_t room) {
  if (bytes.size() <= room)
    return bytes.size();
  // The byte at the cut decides: in "aé", bytes 61 C3 A9, a room of 2 would cut before A9, so the
  // length steps back to 1 and only "a" is kept.
  size_t length = room;
  while (length > 0 && IsContinuation(bytes[length]))
    length--;
  return length;
}

// Letters, digits, the underscore and every non-ASCII character make words.
bool IsWordByte(char c) {
  // isalnum needs a value in the range of unsigned char, and a plain char may be negative.
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) || u == '_';
}

int32 CurrentModifiers(BWindow* window) {
  // Stays 0, no modifiers, when the window handles no message, as when code calls in directly.
  int32 modifiers = 0;
  if (window && window->CurrentMessage())
    window->CurrentMessage()->FindInt32("modifiers", &modifiers);
  return modifiers;
}

}  // namespace

// The text area inside the frame the control draws. Its bounds clip the text.
class BTextControl::TextBox : public BView {
 public:
  explicit TextBox(BTextControl* owner)
      : BView(BRect(0, 0, 10, 10), "_input_", B_FOLLOW_NONE, B_WILL_DRAW), fOwner(owner) {
    SetViewColor(B_DOCUMENT_BACKGROUND_COLOR);
  }

  void Draw(BRect) override {
    BTextControl* o = fOwner;
    BRect bounds = Bounds();
    BFont font;
    GetFont(&font);
    bool focused = o->IsFocus() && o->IsEnabled();
    if (focused && o->HasSelection()) {
      // The caret may be at either end of the selection, so the ends are sorted first. The fill
      // goes under the text, and its right edge is one less because a rectangle includes its last
      // column: from 10 to 30 it covers 10 to 29.
      size_t from = std::min(o->fCaret, o->fAnchor), to = std::max(o->fCaret, o->fAnchor);
      SetHighColor(B_SELECTION_BACKGROUND_COLOR);
      FillRect(BRect(std::floor(o->TextX(from)), bounds.top, std::ceil(o->TextX(to)) - 1,
                     bounds.bottom));
    }
    SetHighColor(o->IsEnabled() ? B_DOCUMENT_TEXT_COLOR : B_DISABLED_TEXT_COLOR);
    float baseline = ControlLook::CenteredBaseline(font, bounds);
    DrawString(o->fText.c_str(), static_cast<int32>(o->fText.size()),
               BPoint(o->TextX(0), baseline));
    if (focused && !o->HasSelection()) {
      float x = std::floor(o->TextX(o->fCaret));
      if (x > bounds.right)
        x = bounds.right;
      SetHighColor(B_DOCUMENT_TEXT_COLOR);
      StrokeLine(BPoint(x, bounds.top), BPoint(x, bounds.bottom));
    }
  }

  void MouseDown(BPoint where) override { fOwner->BoxMouseDown(where); }
  void MouseMoved(BPoint where, uint32, const BMessage*) override { fOwner->BoxMouseMoved(where); }
  void MouseUp(BPoint) override { fOwner->BoxMouseUp(); }

 private:
  BTextControl* fOwner;
};

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
                           BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags), fText(text ? text : "") {
  fCaret = fAnchor = fText.size();
  fToldText = fText;
  fToldCaret = fToldAnchor = fCaret;
  // The text box starts 5 pixels after the label; a label 40.2 wide gives 41 + 5 = 46. Without a
  // label the divider stays 0.
  if (label && *label)
    fDivider = std::ceil(StringWidth(label)) + 5;
  // The box must exist before Layout, which places it and measures with it.
  fBox = new TextBox(this);
  AddChild(fBox);
  Layout();
}

float BTextControl::NaturalHeight(const BFont& font) {
  return ControlLook::LineHeight(font) + 2 * (kFrame + kPadding);
}

BRect BTextControl::TextBoxFrame() const {
  BRect bounds = Bounds();
  return BRect(std::floor(bounds.left + fDivider), bounds.top, bounds.right, bounds.bottom);
}

void BTextControl::Layout() {
  BFont font;
  GetFont(&font);
  // A rectangle's height is bottom minus top, one less than its pixels. FrameResized leads back to
  // Layout, so a resize is asked for only when the height differs.
  float height = NaturalHeight(font) - 1;
  if (Frame().Height() != height)
    ResizeTo(std::max(Frame().Width(), 0.0f), height);
  BRect box = TextBoxFrame().InsetByCopy(kFrame, kFrame);
  fBox->MoveTo(box.left, box.top);
  fBox->ResizeTo(std::max(box.Width(), 0.0f), std::max(box.Height(), 0.0f));
  // The box measures the text, so it needs the new font before KeepCaretVisible runs below.
  fBox->SetFont(&font);
  fBox->SetViewColor(IsEnabled() ? B_DOCUMENT_BACKGROUND_COLOR : B_DISABLED_DOCUMENT_COLOR);
  KeepCaretVisible();
  Invalidate();
}

void BTextControl::FrameResized(float, float) { Layout(); }

void BTextControl::SetFont(const BFont* font, uint32 mask) {
  BControl::SetFont(font, mask);
  Layout();
}

void BTextControl::SetLabel(const char* label) {
  BControl::SetLabel(label);
  Invalidate();
}

void BTextControl::SetDivider(float position) {
  fDivider = std::max(0.0f, std::round(position));
  Layout();
}

void BTextControl::SetEnabled(bool enabled) {
  // A drag under way ends here, so moves that still arrive after enabling again do not go on
  // selecting.
  if (!enabled)
    fDragging = false;
  BControl::SetEnabled(enabled);
  Layout();
}

// Call this once an edit is complete, since it sends the difference from the last told state.
// DeleteSelection does not call it, which lets Insert report a replacement as one change.
void BTextControl::InvalidateText() {
  fBox->Invalidate();
  Invalidate(TextBoxFrame());
  if (fText != fToldText) {
    kit::NotifyTextChange(this, 0, fToldText, fText);
    fToldText = fText;
  }
  if (fCaret != fToldCaret)
    NotifyAccess(B_ACCESS_CARET_MOVED);
  if (fCaret != fToldCaret || fAnchor != fToldAnchor) {
    // A bare caret moving from 3 to 4 reports only the caret. A selection made, changed or dropped
    // reports the selection too, even if the caret stays: going from 0..4 to a caret at 4 moves
    // only the anchor.
    if (fCaret != fAnchor || fToldCaret != fToldAnchor)
      NotifyAccess(B_ACCESS_TEXT_SELECTION_CHANGED);
    fToldCaret = fCaret;
    fToldAnchor = fAnchor;
  }
}

void BTextControl::Draw(BRect) {
  BRect bounds = Bounds();
  BFont font;
  GetFont(&font);
  if (*Label()) {
    BRect labelRect(bounds.left, bounds.top, bounds.left + fDivider - 1, bounds.bottom);
    float baseline = ControlLook::CenteredBaseline(font, labelRect);
    ControlLook::DrawLabel(this, Label(), BPoint(bounds.left, baseline), IsEnabled(), fDivider - 1);
  }
  BRect box = TextBoxFrame();
  if (!box.IsValid())
    return;
  ControlLook::DrawTextBox(
      this, box, IsEnabled(),
      ui_color(IsEnabled() ? B_DOCUMENT_BACKGROUND_COLOR : B_DISABLED_DOCUMENT_COLOR));
  // The focus frame starts one pixel in, within the two that the child box leaves free, so the box
  // does not cover it there.
  if (IsFocus() && IsEnabled())
    ControlLook::DrawFocusFrame(this, box.InsetByCopy(1, 1));
}

// --- focus and text ----------------------------------------------------------

void BTextControl::MakeFocus(bool focus) {
  // Only gaining the focus is refused; a disabled control can still give it up.
  if (focus && !IsEnabled())
    return;
  if (focus) {
    fAnchor = 0;
    fCaret = fText.size();
  } else {
    fDragging = false;
  }
  BControl::MakeFocus(focus);
  // The scroll starts again from 0 and moves only as far as the caret needs.
  fScroll = 0;
  KeepCaretVisible();
  InvalidateText();
}

void BTextControl::SetText(const char* text) {
  fText = text ? text : "";
  fText.resize(FittingLength(fText, fMaxBytes));
  fCaret = fAnchor = fText.size();
  fScroll = 0;
  KeepCaretVisible();
  InvalidateText();
}

size_t BTextControl::CharacterStart(size_t offset) const {
  offset = std::min(offset, fText.size());
  // The end of the text is a valid caret place and has no byte to test.
  while (offset > 0 && offset < fText.size() && IsContinuation(fText[offset]))
    offset--;
  return offset;
}

void BTextControl::Select(int32 start, int32 end) {
  // Negative offsets become 0 before the cast; as a size_t, -1 would be huge and land at the end.
  // Reversed ends are swapped, so Select(5, 2) puts the anchor at 2 and the caret at 5.
  size_t from = CharacterStart(static_cast<size_t>(std::max(start, 0)));
  size_t to = CharacterStart(static_cast<size_t>(std::max(end, 0)));
  if (to < from)
    std::swap(from, to);
  fAnchor = from;
  fCaret = to;
  KeepCaretVisible();
  InvalidateText();
}

void BTextControl::SelectAll() { Select(0, TextLength()); }

void BTextControl::GetSelection(int32* start, int32* end) const {
  if (start)
    *start = static_cast<int32>(std::min(fCaret, fAnchor));
  if (end)
    *end = static_cast<int32>(std::max(fCaret, fAnchor));
}

size_t BTextControl::PreviousCharacter(size_t offset) const {
  if (offset == 0)
    return 0;
  offset--;
  while (offset > 0 && IsContinuation(fText[offset]))
    offset--;
  return offset;
}

size_t BTextControl::NextCharacter(size_t offset) const {
  if (offset >= fText.size())
    return fText.size();
  offset++;
  while (offset < fText.size() && IsContinuation(fText[offset]))
    offset++;
  return offset;
}

void BTextControl::MoveCaret(size_t offset, bool extend) {
  fCaret = offset;
  if (!extend)
    fAnchor = offset;
  KeepCaretVisible();
  InvalidateText();
}

// Changes only the text and the offsets; the caller sets the scroll and redraws. With nothing
// selected it erases nothing.
void BTextControl::DeleteSelection() {
  size_t from = std::min(fCaret, fAnchor), to = std::max(fCaret, fAnchor);
  fText.erase(from, to - from);
  fCaret = fAnchor = from;
}

void BTextControl::SetMaxBytes(int32 max) {
  fMaxBytes = static_cast<size_t>(std::max(max, 0));
  // The copy keeps SetText from reading the very string it assigns to.
  if (fText.size() > fMaxBytes)
    SetText(std::string(fText).c_str());
}

void BTextControl::Insert(const std::string& bytes) {
  // Deleting first frees room for the new bytes: with a limit of 10 and a full text of which 4
  // bytes are selected, 4 may go in. The inner min keeps the unsigned subtraction from wrapping.
  // If nothing fits, the selection is still gone.
  DeleteSelection();
  size_t length = FittingLength(bytes, fMaxBytes - std::min(fMaxBytes, fText.size()));
  fText.insert(fCaret, bytes, 0, length);
  fCaret += length;
  fAnchor = fCaret;
  KeepCaretVisible();
  InvalidateText();
}

size_t BTextControl::PreviousWord(size_t offset) const {
  // Skips what separates words, then the word itself. In "foo, bar" offset 5 goes back over the
  // space and the comma to 3, then to 0; offset 8 goes to 5.
  while (offset > 0 && !IsWordByte(fText[PreviousCharacter(offset)]))
    offset = PreviousCharacter(offset);
  while (offset > 0 && IsWordByte(fText[PreviousCharacter(offset)]))
    offset = PreviousCharacter(offset);
  return offset;
}

size_t BTextControl::NextWord(size_t offset) const {
  // The mirror of PreviousWord, stopping behind a word: in "foo, bar" offset 0 goes to 3, and 3
  // goes to 8.
  while (offset < fText.size() && !IsWordByte(fText[offset]))
    offset = NextCharacter(offset);
  while (offset < fText.size() && IsWordByte(fText[offset]))
    offset = NextCharacter(offset);
  return offset;
}

void BTextControl::SelectWordAt(size_t offset) {
  offset = CharacterStart(offset);
  if (fText.empty())
    return;
  // A click behind the text counts as one on the last character.
  if (offset >= fText.size())
    offset = PreviousCharacter(fText.size());
  // The selection takes the whole run of the same kind, word or not: in "foo, bar" a double click
  // on the comma selects the comma and the space.
  bool word = IsWordByte(fText[offset]);
  size_t from = offset, to = offset;
  while (from > 0) {
    size_t previous = PreviousCharacter(from);
    if (IsWordByte(fText[previous]) != word)
      break;
    from = previous;
  }
  while (to < fText.size() && IsWordByte(fText[to]) == word)
    to = NextCharacter(to);
  fAnchor = from;
  fCaret = to;
  KeepCaretVisible();
  InvalidateText();
}

void BTextControl::Copy() {
  // Without a selection the clipboard keeps what it holds.
  if (!HasSelection())
    return;
  size_t from = std::min(fCaret, fAnchor), to = std::max(fCaret, fAnchor);
  DisplayBackend::Default()->SetClipboardText(fText.substr(from, to - from));
}

void BTextControl::Cut() {
  if (!HasSelection())
    return;
  Copy();
  DeleteSelection();
  KeepCaretVisible();
  InvalidateText();
}

void BTextControl::Paste() {
  std::string text = DisplayBackend::Default()->ClipboardText();
  std::string line;
  line.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    // The '\r' of a pair is dropped and its '\n' becomes the space, so a line break gives one
    // space, not two.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    if (c == '\r' || c == '\n' || c == '\t')
      c = ' ';
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      continue;
    line += c;
  }
  // If only control characters were pasted, the selection is kept.
  if (!line.empty())
    Insert(line);
}

void BTextControl::KeyDown(const char* bytes, int32 numBytes) {
  if (!IsEnabled() || numBytes <= 0)
    return;
  int32 modifiers = CurrentModifiers(Window());
  bool shift = modifiers & B_SHIFT_KEY;
  if (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) {
    if (numBytes == 1) {
      switch (bytes[0]) {
        case 'a':
        case 'A':
          SelectAll();
          return;
        case 'c':
        case 'C':
          Copy();
          return;
        case 'x':
        case 'X':
          Cut();
          return;
        case 'v':
        case 'V':
          Paste();
          return;
        default:
          break;
      }
    }
    // Other printable keys with Ctrl or Command are swallowed here instead of being typed. Control
    // codes go on, because the arrows, Home and End are among them and some act differently with
    // these modifiers.
    if (numBytes != 1 || static_cast<unsigned char>(bytes[0]) >= 0x20)
      return;
  }
  if (numBytes == 1) {
    switch (bytes[0]) {
      case B_ENTER:
        Invoke();
        return;
      case B_LEFT_ARROW:
        if (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY))
          MoveCaret(PreviousWord(fCaret), shift);
        else if (HasSelection() && !shift)
          MoveCaret(std::min(fCaret, fAnchor), false);
        else
          MoveCaret(PreviousCharacter(fCaret), shift);
        return;
      case B_RIGHT_ARROW:
        if (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY))
          MoveCaret(NextWord(fCaret), shift);
        else if (HasSelection() && !shift)
          MoveCaret(std::max(fCaret, fAnchor), false);
        else
          MoveCaret(NextCharacter(fCaret), shift);
        return;
      case B_HOME:
      case B_UP_ARROW:
        MoveCaret(0, shift);
        return;
      case B_END:
      case B_DOWN_ARROW:
        MoveCaret(fText.size(), shift);
        return;
      case B_BACKSPACE:
        // Without a selection, the character before the caret is selected and then deleted the
        // same way. At offset 0 both ends are equal and nothing is erased.
        if (!HasSelection())
          fAnchor = PreviousCharacter(fCaret);
        DeleteSelection();
        KeepCaretVisible();
        InvalidateText();
        return;
      case B_INSERT:
        if (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY))
          Copy();
        else if (shift)
          Paste();
        return;
      case B_DELETE:
        if (shift && HasSelection()) {
          Cut();
          return;
        }
        if (!HasSelection())
          fAnchor = NextCharacter(fCaret);
        DeleteSelection();
        KeepCaretVisible();
        InvalidateText();
        return;
      default:
        break;
    }
    // Control codes without a case above go to the base class and are not inserted.
    if (static_cast<unsigned char>(bytes[0]) < 0x20) {
      BControl::KeyDown(bytes, numBytes);
      return;
    }
  }
  // A typed character (the window hands over whole characters).
  std::string typed(bytes, static_cast<size_t>(numBytes));
  typed.erase(
      std::remove_if(typed.begin(), typed.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }),
      typed.end());
  if (!typed.empty())
    Insert(typed);
}

// --- positions and the mouse ---------------------------------------------------

float BTextControl::TextX(size_t offset) const {
  // Measures the text up to the offset as one string. With a scroll of 30 and 50 pixels of text
  // before it, x is 2 - 30 + 50 = 22.
  return kPadding - fScroll + fBox->StringWidth(fText.c_str(), static_cast<int32>(offset));
}

BPoint BTextControl::PointAt(int32 offset) const {
  size_t at = CharacterStart(static_cast<size_t>(std::max(offset, 0)));
  return fBox->ConvertToParent(BPoint(TextX(at), 0));
}

size_t BTextControl::OffsetAt(float x) const {
  size_t offset = 0;
  float left = TextX(0);
  while (offset < fText.size()) {
    size_t next = NextCharacter(offset);
    float right = TextX(next);
    // The nearer edge wins: for a character from 10 to 18, an x of 13 gives the place before it
    // and 14 the place after. Left of the text the result is 0.
    if (x < (left + right) / 2)
      return offset;
    offset = next;
    left = right;
  }
  return fText.size();
}

void BTextControl::KeepCaretVisible() {
  if (!fBox)
    return;
  float width = fBox->Bounds().Width() + 1 - 2 * kPadding;
  if (width <= 0)
    return;
  float caret = fBox->StringWidth(fText.c_str(), static_cast<int32>(fCaret));
  float total = fBox->StringWidth(fText.c_str());
  // The line of the caret needs a pixel of its own. With a width of 100 and the caret at 150, the
  // scroll becomes 51 and the caret stands 99 into the room, its last column.
  if (caret - fScroll > width - 1)
    fScroll = std::ceil(caret - width + 1);
  if (caret < fScroll)
    fScroll = std::floor(caret);
  // No blank room after the text while some of it lies to the left.
  if (fScroll > 0 && total - fScroll < width - 1)
    fScroll = std::max(0.0f, std::ceil(total - width + 1));
}

void BTextControl::MouseDown(BPoint) {
  // A click on the label focuses the text.
  if (IsEnabled() && !IsFocus())
    MakeFocus(true);
}

void BTextControl::BoxMouseDown(BPoint where) {
  if (!IsEnabled())
    return;
  int32 clicks = 1;
  BMessage* message = Window() ? Window()->CurrentMessage() : nullptr;
  if (message)
    message->FindInt32("clicks", &clicks);
  bool shift = CurrentModifiers(Window()) & B_SHIFT_KEY;
  // Focus comes before OffsetAt, because MakeFocus selects the whole text and may change the
  // scroll, which decides the character under the pointer. It also sets the anchor to 0, so a
  // Shift+click that brings the focus selects from the start.
  if (!IsFocus())
    MakeFocus(true);
  size_t offset = OffsetAt(where.x);
  if (clicks == 2) {
    SelectWordAt(offset);
  } else if (clicks >= 3) {
    SelectAll();
  } else {
    MoveCaret(offset, shift);
    fDragging = true;
    // Asks for pointer events outside the box too, which the scrolling drag in BoxMouseMoved
    // depends on.
    fBox->SetMouseEventMask(B_POINTER_EVENTS);
  }
}

void BTextControl::BoxMouseMoved(BPoint where) {
  if (!fDragging || !IsEnabled())
    return;
  BRect bounds = fBox->Bounds();
  size_t offset = OffsetAt(where.x);
  // Past an edge the selection grows by one character a move, so that the
  // text scrolls steadily instead of jumping to its end.
  if (where.x > bounds.right && offset > fCaret)
    offset = NextCharacter(fCaret);
  else if (where.x < bounds.left && offset < fCaret)
    offset = PreviousCharacter(fCaret);
  // The anchor stays where the press put it; a move within the same character changes nothing.
  if (offset != fCaret)
    MoveCaret(offset, true);
}

void BTextControl::BoxMouseUp() { fDragging = false; }

// --- accessibility --------------------------------------------------------------

int32 BTextControl::AccessLabelPart() const { return Label()[0] != '\0' ? 1 : 0; }

int32 BTextControl::CountAccessChildren(int32) const { return 0; }

bool BTextControl::GetAccessInfo(int32 part, access_info* info) const {
  if (!BControl::GetAccessInfo(part, info))
    return false;
  // A part other than 0 is the label, which covers the area left of the divider.
  if (part != 0) {
    info->frame = BRect(0, 0, std::max(0.0f, fDivider - 1), Bounds().bottom);
    return true;
  }
  info->role = B_ACCESS_ENTRY;
  // Adds to the states the base class has set, so they must not be assigned outright.
  info->states |= B_ACCESS_SINGLE_LINE | B_ACCESS_SELECTABLE_TEXT;
  if (IsEnabled())
    info->states |= B_ACCESS_EDITABLE;
  info->hasText = true;
  info->text = fText;
  info->caret = static_cast<int32>(fCaret);
  info->selectionStart = static_cast<int32>(std::min(fCaret, fAnchor));
  info->selectionEnd = static_cast<int32>(std::max(fCaret, fAnchor));
  return true;
}

bool BTextControl::AccessSetText(int32 part, const char* text) {
  // A disabled control refuses new text, though AccessSelectText still selects in it. The text
  // passes through SetText, so the byte limit holds here too.
  if (part != 0 || !IsEnabled())
    return false;
  SetText(text);
  return true;
}

bool BTextControl::AccessSelectText(int32 part, int32 start, int32 end) {
  if (part != 0)
    return false;
  Select(start, end);
  return true;
}
