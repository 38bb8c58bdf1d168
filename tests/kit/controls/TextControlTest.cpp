// BTextControl: one-line editing with caret, selection, clipboard and mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "TextControl.h"

using namespace kit::testing;

namespace {

constexpr uint32 kEntered = 'TEXT';

// One input step: text typed, or one key with modifiers.
struct Step {
  // Null marks a key step. When it is set, Run types it and ignores `key`.
  const char* typed = nullptr;
  uint32 key = 0;
  uint32 modifiers = 0;
};
Step Type(const char* text) { return Step{text, 0, 0}; }
Step Key(uint32 key, uint32 modifiers = 0) { return Step{nullptr, key, modifiers}; }
constexpr uint32 kShift = B_SHIFT_KEY;
// Control is sent with both bits set, so a shortcut test passes through whichever of the two the
// control looks at.
constexpr uint32 kCtrl = B_CONTROL_KEY | B_COMMAND_KEY;

// `window` is declared first, so the memory display is in use before the control is built. The
// window owns the control once it is added and destroys it when it quits.
struct TextWindow {
  ControlWindow window{BRect(100, 100, 499, 199)};
  BTextControl* control =
      new BTextControl(BRect(10, 10, 300, 0), "text", "Label:", "", new BMessage(kEntered));
  TextWindow() {
    window->AddChild(control);
    // With the focus set before the window is shown, a test can type at once without clicking
    // first.
    window.Locked([&] { control->MakeFocus(true); });
    window.Show();
  }
  // Sends the steps in order and waits once, after the last, so what Text() and Selection() read
  // next includes all of them. Call it without holding the window's lock, which the window's
  // thread needs to handle the keys.
  void Run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (s.typed)
        TypeText(window.get(), s.typed, s.modifiers);
      else
        PressKey(window.get(), s.key, s.modifiers);
    }
    window.Idle();
  }
  std::string Text() {
    // Copied while the window is locked, because the control may change its own buffer as soon as
    // the lock is released.
    std::string text;
    window.Locked([&] { text = control->Text(); });
    return text;
  }
  std::pair<int32, int32> Selection() {
    // Both are byte offsets, not character counts. The -1 is no valid offset, so it shows up in a
    // comparison if the window could not be locked.
    int32 start = -1, end = -1;
    window.Locked([&] { control->GetSelection(&start, &end); });
    return {start, end};
  }
  // The window point of the caret place before byte `offset`, mid-height.
  BPoint At(int32 offset) {
    BPoint p;
    window.Locked([&] {
      // PointAt answers in the control's coordinates and for the current scroll position, so a
      // point is good only until the text scrolls. The height is replaced by the control's middle,
      // to hit the text line.
      p = control->ConvertToWindow(control->PointAt(offset));
      p.y = CenterOf(control).y;
    });
    return p;
  }
};

}  // namespace

TEST(TextControlTest, EditingKeysWorkOnWholeUtf8Characters) {
  // Offsets count bytes: "né€😀" takes 1 + 2 + 3 + 4, so the caret ends at 10. In "aé€b" the caret
  // starts at 7, two Lefts take it to 6 and 3, and Backspace removes the two bytes of "é", leaving
  // it at 1. In "süß café au" Ctrl+Left stops at 12 and then 6, and the typed "|" moves the caret
  // to 7.
  struct Case {
    const char* what;
    const char* initial;
    std::vector<Step> steps;
    const char* text;
    int32 selStart, selEnd;  // equal: the caret
  } cases[] = {
      {"typing into an empty text", "", {Type("abc")}, "abc", 3, 3},
      {"typing multibyte characters", "", {Type("né€😀")}, "né€😀", 10, 10},
      {"Left steps over whole characters, Backspace removes one",
       "aé€b",
       {Key(B_LEFT_ARROW), Key(B_LEFT_ARROW), Key(B_BACKSPACE)},
       "a€b",
       1,
       1},
      {"Backspace after a three-byte character", "x€", {Key(B_BACKSPACE)}, "x", 1, 1},
      {"Backspace at the start does nothing", "ab", {Key(B_HOME), Key(B_BACKSPACE)}, "ab", 0, 0},
      {"Home then typing inserts at the start", "bc", {Key(B_HOME), Type("a")}, "abc", 1, 1},
      {"End after Home", "abc", {Key(B_HOME), Key(B_END), Type("d")}, "abcd", 4, 4},
      {"Right over a multibyte character",
       "€x",
       {Key(B_HOME), Key(B_RIGHT_ARROW), Type("|")},
       "€|x",
       4,
       4},
      {"Shift+Right selects, typing replaces the selection",
       "hello world",
       {Key(B_HOME), Key(B_RIGHT_ARROW, kShift), Key(B_RIGHT_ARROW, kShift),
        Key(B_RIGHT_ARROW, kShift), Key(B_RIGHT_ARROW, kShift), Key(B_RIGHT_ARROW, kShift),
        Type("HOWDY")},
       "HOWDY world",
       5,
       5},
      {"Shift+Left over a multibyte character selects all its bytes",
       "aé",
       {Key(B_LEFT_ARROW, kShift)},
       "aé",
       1,
       3},
      {"Shift+Home then Backspace clears",
       "abc",
       {Key(B_HOME, kShift), Key(B_BACKSPACE)},
       "",
       0,
       0},
      {"Delete at the end does nothing", "abc", {Key(B_DELETE)}, "abc", 3, 3},
      {"Delete before a multibyte character", "é!", {Key(B_HOME), Key(B_DELETE)}, "!", 0, 0},
      {"Ctrl+A then typing replaces everything",
       "old",
       {Key('a', kCtrl), Type("new")},
       "new",
       3,
       3},
      {"Left with a selection goes to its start",
       "abcd",
       {Key('a', kCtrl), Key(B_LEFT_ARROW), Type("X")},
       "Xabcd",
       1,
       1},
      {"Right with a selection goes to its end",
       "abcd",
       {Key(B_HOME), Key(B_RIGHT_ARROW, kShift), Key(B_RIGHT_ARROW)},
       "abcd",
       1,
       1},
      {"Ctrl+Left to word starts, over multibyte letters",
       "süß café au",
       {Key(B_LEFT_ARROW, kCtrl), Key(B_LEFT_ARROW, kCtrl), Type("|")},
       "süß |café au",
       7,
       7},
      {"Ctrl+Shift+Right selects to the word's end",
       "one two",
       {Key(B_HOME), Key(B_RIGHT_ARROW, kCtrl | kShift)},
       "one two",
       0,
       3},
      {"Control with another letter types nothing", "a", {Key('b', kCtrl)}, "a", 1, 1},
  };
  // All cases share one window. That works because SetText replaces the text and puts the caret at
  // its end, so a case that does not begin with Home starts from there.
  TextWindow w;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.window.Locked([&] { w.control->SetText(c.initial); });
    w.Run(c.steps);
    EXPECT_EQ(w.Text(), c.text);
    EXPECT_EQ(w.Selection(), std::make_pair(c.selStart, c.selEnd));
  }
  // Checked once after all cases, so it covers each edit and each SetText above.
  EXPECT_TRUE(w.window->Commands().empty()) << "editing sends nothing";
}

TEST(TextControlTest, CopyCutAndPasteGoThroughTheDesktopClipboard) {
  TextWindow w;
  // The window has already switched to the memory display; this call is for the pointer, through
  // which the test reads and fills the clipboard.
  MemoryDisplay* display = UseMemoryDisplay();
  w.window.Locked([&] { w.control->SetText("copy me"); });
  // Home and four Shift+Rights select bytes 0 to 4, "copy". Copying must leave the text and the
  // selection alone, as the cut that follows uses the same selection.
  w.Run({Key(B_HOME), Key(B_RIGHT_ARROW, kShift), Key(B_RIGHT_ARROW, kShift),
         Key(B_RIGHT_ARROW, kShift), Key(B_RIGHT_ARROW, kShift), Key('c', kCtrl)});
  EXPECT_EQ(display->ClipboardText(), "copy");
  EXPECT_EQ(w.Text(), "copy me");

  w.Run({Key('x', kCtrl)});
  EXPECT_EQ(display->ClipboardText(), "copy");
  // The clipboard held "copy" already, so it is the shortened text that shows the cut took place.
  EXPECT_EQ(w.Text(), " me");

  // Pasted at the caret; line breaks and tabs become spaces.
  display->SetClipboardText("pä\r\nste\tit");
  // The pair "\r\n" becomes one space, not two. The 3 bytes of " me" and the 10 inserted, with "ä"
  // counting as 2, put the caret at 13.
  w.Run({Key(B_END), Key('v', kCtrl)});
  EXPECT_EQ(w.Text(), " mepä ste it");
  EXPECT_EQ(w.Selection(), std::make_pair(13, 13));

  // The Insert and Delete key forms.
  w.window.Locked([&] { w.control->SetText("ab"); });
  // Ctrl+Insert copies the selected "b", Shift+Delete cuts it, and Shift+Insert puts it back at
  // the start, turning "ab" into "ba".
  w.Run({Key(B_LEFT_ARROW, kShift), Key(B_INSERT, kCtrl)});
  EXPECT_EQ(display->ClipboardText(), "b");
  w.Run({Key(B_DELETE, kShift)});
  EXPECT_EQ(w.Text(), "a");
  w.Run({Key(B_HOME), Key(B_INSERT, kShift)});
  EXPECT_EQ(w.Text(), "ba");

  // Pasting over a selection replaces it.
  display->SetClipboardText("X");
  w.Run({Key('a', kCtrl), Key('v', kCtrl)});
  EXPECT_EQ(w.Text(), "X");
}

TEST(TextControlTest, TypingPastingAndSettingStopAtTheMaximumWithoutSplittingACharacter) {
  TextWindow w;
  MemoryDisplay* display = UseMemoryDisplay();
  // The order matters: the text is set while six bytes still fit, so that lowering the limit has
  // something to cut.
  w.window.Locked([&] {
    w.control->SetText("abcdef");
    w.control->SetMaxBytes(5);
  });
  EXPECT_EQ(w.Text(), "abcde") << "a text already longer is cut";
  // Two Backspaces leave "abc", with room for 2 bytes. The euro sign needs 3, so none of it is
  // inserted.
  w.Run({Key(B_BACKSPACE), Key(B_BACKSPACE), Type("€")});
  EXPECT_EQ(w.Text(), "abc") << "a character that does not fit whole is left out";
  // Here the part that fits is kept: "x" and "y" fill the 2 free bytes and "z" is dropped.
  w.Run({Type("xyz")});
  EXPECT_EQ(w.Text(), "abcxy");
  EXPECT_EQ(w.Selection(), std::make_pair(5, 5));

  // A paste over a selection has the selection's room too.
  display->SetClipboardText(std::string(40961, '%'));
  // The text is full, but replacing the selected "a" frees one byte, so a single "%" of the long
  // clipboard text goes in. With everything selected, all 5 bytes are free.
  w.Run({Key(B_HOME), Key(B_RIGHT_ARROW, kShift), Key('v', kCtrl)});
  EXPECT_EQ(w.Text(), "%bcxy");
  w.Run({Key('a', kCtrl), Key('v', kCtrl)});
  EXPECT_EQ(w.Text(), "%%%%%");

  // The three characters take 2 + 3 + 2 bytes. The first two fill the limit of 5 exactly, and the
  // last is left out whole.
  w.window.Locked([&] { w.control->SetText("é€é"); });
  EXPECT_EQ(w.Text(), "é€");
}

TEST(TextControlTest, EnterSendsTheMessageWithTheTextInPlace) {
  TextWindow w;
  std::string seen;
  // This runs on the window's thread with the window locked, so it reads the control directly. It
  // captures the text as the receiver of the message finds it, and Run waits until it is done
  // before `seen` is compared.
  w.window->onMessage = [&](BMessage*) { seen = w.control->Text(); };
  w.Run({Type("word"), Key(B_ENTER)});
  std::vector<BMessage> got = w.window->Messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].what, kEntered);
  void* source = nullptr;
  EXPECT_EQ(got[0].FindPointer("source", &source), B_OK);
  // The message names the control that sent it, so one handler can serve several controls.
  EXPECT_EQ(source, w.control);
  EXPECT_EQ(seen, "word");
  EXPECT_EQ(w.Text(), "word") << "Enter types nothing";
}

TEST(TextControlTest, SetTextAndMakeFocus) {
  TextWindow w;
  w.window.Locked([&] {
    w.control->SetText("*");
    EXPECT_STREQ(w.control->Text(), "*");
    int32 start, end;
    w.control->GetSelection(&start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 1) << "SetText puts the caret at the end";
    // Focus from code selects everything, so typing replaces it; also when
    // the control has the focus already.
    w.control->MakeFocus(true);
    w.control->GetSelection(&start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);
    // A null pointer is accepted and means an empty text.
    w.control->SetText(nullptr);
    EXPECT_STREQ(w.control->Text(), "");
    w.control->SetText("*");
    // SetText has just put the caret behind the "*". Without this call the typing below would give
    // "*doc".
    w.control->MakeFocus(true);
  });
  w.Run({Type("doc")});
  EXPECT_EQ(w.Text(), "doc");
}

TEST(TextControlTest, ClickPlacesTheCaretDragSelectsDoubleClickSelectsAWord) {
  TextWindow w;
  w.window.Locked([&] { w.control->SetText("hello world"); });
  // Just right of the boundary after "hel".
  Click(w.window.get(), w.At(3) + BPoint(1, 0));
  w.window.Idle();
  EXPECT_EQ(w.Selection(), std::make_pair(3, 3));

  // The drag starts a pixel right of the place before byte 1 and ends a pixel left of the place
  // before byte 4. Each end has to go to the nearest caret place, which gives 1 and 4.
  Drag(w.window.get(), w.At(1) + BPoint(1, 0), w.At(4) - BPoint(1, 0));
  w.window.Idle();
  EXPECT_EQ(w.Selection(), std::make_pair(1, 4));

  // Byte 8 lies inside "world", which spans bytes 6 to 11 after "hello" and the space.
  DoubleClick(w.window.get(), w.At(8));
  w.window.Idle();
  EXPECT_EQ(w.Selection(), std::make_pair(6, 11));

  // A click on another view's text moves the focus there.
  w.window.Locked([&] { w.control->MakeFocus(false); });
  Click(w.window.get(), w.At(2) + BPoint(1, 0));
  w.window.Idle();
  // Had taking the focus selected everything, as MakeFocus(true) does, the selection below would
  // be (0, 11).
  w.window.Locked([&] { EXPECT_TRUE(w.control->IsFocus()); });
  EXPECT_EQ(w.Selection(), std::make_pair(2, 2)) << "the click, not the focus, sets the caret";
}

TEST(TextControlTest, ADisabledTextControlTakesNoClicksKeysOrFocus) {
  TextWindow w;
  w.window.Locked([&] {
    w.control->SetText("fixed");
    // TextWindow gave the control the focus, so disabling it has to take the focus away at once.
    w.control->SetEnabled(false);
    EXPECT_FALSE(w.control->IsFocus());
  });
  Click(w.window.get(), w.At(2));
  // Enter is included because it would send the control's message if the key got through; the
  // empty command list below rules that out.
  w.Run({Type("more"), Key(B_ENTER)});
  w.window.Locked([&] { EXPECT_FALSE(w.control->IsFocus()); });
  EXPECT_EQ(w.Text(), "fixed");
  EXPECT_TRUE(w.window->Commands().empty());
}

TEST(TextControlTest, TheTextScrollsToKeepTheCaretInTheBox) {
  TextWindow w;
  // 200 one-byte letters, so offsets equal letter counts, and far wider than a control of 291
  // pixels.
  std::string longText(200, 'm');
  w.window.Locked([&] { w.control->SetText(longText.c_str()); });
  w.window.Idle();
  auto caretInBox = [&] {
    bool inside = false;
    w.window.Locked([&] {
      // The box and the caret point are both in the control's coordinates, so they compare without
      // conversion. A caret right on either edge still counts as inside.
      BRect box = w.control->TextBoxFrame();
      float x = w.control->PointAt(w.control->CaretOffset()).x;
      inside = x >= box.left && x <= box.right;
    });
    return inside;
  };
  // SetText leaves the caret at the end, which forces the long text to scroll.
  w.window.Locked([&] { EXPECT_GT(w.control->ScrollOffset(), 0); });
  EXPECT_TRUE(caretInBox()) << "at the end";
  w.Run({Key(B_HOME)});
  w.window.Locked([&] { EXPECT_EQ(w.control->ScrollOffset(), 0); });
  EXPECT_TRUE(caretInBox()) << "at the start";
  // A drag past the right edge selects on step by step, scrolling along.
  w.Run({Key(B_HOME)});
  // Home has brought the scroll offset back to 0, so both points are measured from the true start
  // of the text. The far one is 400 pixels to the right, beyond the end of the control.
  BPoint start = w.At(1);
  BPoint beyond(w.At(0).x + 400, start.y);
  // The pointer moves in 6 steps. Each one past the edge may scroll and select a little more, so
  // the exact end is left open: beyond byte 1, but short of all 200.
  Drag(w.window.get(), start, beyond, 6);
  w.window.Idle();
  std::pair<int32, int32> selection = w.Selection();
  EXPECT_EQ(selection.first, 1);
  EXPECT_GT(selection.second, 1);
  EXPECT_LT(selection.second, 200) << "not straight to the end";
  // End scrolls the text far to the left before it is deleted. An offset kept from then would push
  // the short text out of view.
  w.Run({Key(B_END), Key('a', kCtrl), Key(B_BACKSPACE), Type("short")});
  w.window.Locked(
      [&] { EXPECT_EQ(w.control->ScrollOffset(), 0) << "no blank room left of a short text"; });
}

TEST(TextControlTest, TheTextBoxStartsAtTheDividerAndTheHeightIsNatural) {
  TextWindow w;
  w.window.Locked([&] {
    // The bottom given is above the top: the height comes from the font.
    BTextControl* c = new BTextControl(BRect(48, 38, 500, 22), "t", "What to find:", "*", nullptr);
    w.window->AddChild(c);
    // The divider is measured from the control's own left edge. The text box therefore starts at
    // 71 in the control, which is 119 in the window.
    c->SetDivider(71);
    EXPECT_EQ(c->Divider(), 71);
    EXPECT_EQ(c->TextBoxFrame().left, 71);
    EXPECT_EQ(c->Frame().left, 48);
    EXPECT_EQ(c->Frame().top, 38);
    EXPECT_EQ(c->Frame().right, 500);
    // Height() is bottom minus top, one less than the number of pixel rows, hence the + 1.
    EXPECT_EQ(c->Frame().Height() + 1, BTextControl::NaturalHeight(*be_plain_font));
    EXPECT_GE(c->Frame().Height() + 1, 16);
    // Another label moves nothing.
    c->SetLabel("A much longer label than before:");
    EXPECT_STREQ(c->Label(), "A much longer label than before:");
    // The divider stays where it was set, even when the label no longer fits in front of it.
    EXPECT_EQ(c->TextBoxFrame().left, 71);
  });
}
