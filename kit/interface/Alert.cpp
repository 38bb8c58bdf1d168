/*
 * Lays out and shows a modal alert, and blocks the caller of Go() until the alert is answered or
 * destroyed. A button's message, Return, Escape and a quit request all lead to Press(), which
 * records the index in a shared Outcome, wakes the waiting thread and quits the window. Go() holds
 * its own reference to that Outcome, because the alert may be deleted before the waiter reads the
 * answer. When the caller is itself a window's thread, Go() also empties that window's queue and
 * repaints it while waiting, and settles the work count with Press() or the destructor through
 * callerIdle.
 */
#include "Alert.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "AppDefs.h"
#include "AppWindows.h"
#include "Bitmap.h"
#include "Button.h"
#include "LooperCore.h"
#include "LooperRegistry.h"
#include "Message.h"
#include "Screen.h"

namespace {

constexpr uint32 kMsgButton = '_ABT';
constexpr uint32 kMsgActivate = '_AAC';

constexpr float kMargin = 12;
constexpr float kStripeWidth = 30;
constexpr float kIconLeft = 14;
constexpr float kIconSize = 32;
constexpr float kTextLeftWithIcon = kIconLeft + kIconSize + 12;
constexpr float kWrapWidth = 300;
constexpr float kMinWidth = 250;
constexpr float kUsualButtonWidth = 75;
constexpr float kButtonPadding = 24;
constexpr float kButtonGap = 8;

struct Layout {
  float width = 0;
  float height = 0;
  float textLeft = 0;
  float textTop = kMargin;
  float lineHeight = 0;
  float ascent = 0;
  std::vector<std::string> lines;
  std::vector<std::string> labels;
  std::vector<BRect> buttons;
};

// Everything is measured in the plain font, and sizes are rounded up to whole units so that text
// is not cut by a fraction. Width and height count pixels, while the BRects built from them
// include their last pixel, hence the - 1 and + 1 terms here and in CentredFrame().
Layout ComputeLayout(const std::string& text, const std::vector<std::string>& labels,
                     button_width widthMode, alert_type type) {
  Layout l;
  const BFont& font = *be_plain_font;
  font_height fh;
  font.GetHeight(&fh);
  l.ascent = std::ceil(fh.ascent);
  l.lineHeight = std::ceil(fh.ascent + fh.descent + fh.leading);
  l.textLeft = type == B_EMPTY_ALERT ? kMargin : kTextLeftWithIcon;
  l.lines = BAlert::WrapText(font, text, kWrapWidth);
  l.labels = labels;
  float textWidth = 0;
  for (const std::string& line : l.lines)
    textWidth = std::max(textWidth, font.StringWidth(line.c_str()));
  textWidth = std::ceil(textWidth);

  std::vector<float> widths;
  float widest = 0;
  for (const std::string& label : labels) {
    float w = std::ceil(font.StringWidth(label.c_str())) + kButtonPadding;
    // These two modes behave alike here: a short label still gets a button 75 wide, and a longer
    // one grows with its text plus 24 of padding.
    if (widthMode == B_WIDTH_AS_USUAL || widthMode == B_WIDTH_FIXED)
      w = std::max(w, kUsualButtonWidth);
    widths.push_back(w);
    widest = std::max(widest, w);
  }
  if (widthMode == B_WIDTH_FROM_WIDEST)
    for (float& w : widths)
      w = widest;
  float buttonsWidth = 0;
  for (float w : widths)
    buttonsWidth += w;
  // Needs at least one label, since size() is unsigned and 0 - 1 would wrap to a huge number.
  // LabelsOf() guarantees that.
  buttonsWidth += kButtonGap * static_cast<float>(widths.size() - 1);

  float buttonHeight = BButton::NaturalHeight(font);
  float textHeight = l.lineHeight * static_cast<float>(l.lines.size());
  float contentHeight = std::max(textHeight, type == B_EMPTY_ALERT ? 0.0f : kIconSize);
  // The buttons stay clear of the icon's stripe.
  float buttonsLeft = type == B_EMPTY_ALERT ? kMargin : kStripeWidth + kMargin;
  // The widest of three demands wins. With an icon, text 300 wide needs 58 + 300 + 12 = 370, which
  // beats the minimum of 250 unless the row of buttons is wider still.
  l.width =
      std::max({kMinWidth, l.textLeft + textWidth + kMargin, buttonsLeft + buttonsWidth + kMargin});
  l.height = kMargin + contentHeight + kMargin + buttonHeight + kMargin - 2;
  if (type != B_EMPTY_ALERT && textHeight < kIconSize)
    l.textTop = kMargin + std::floor((kIconSize - textHeight) / 2);

  // Right-aligned, the last (default) button at the right edge.
  float right = l.width - kMargin;
  float top = l.height - kMargin - buttonHeight + 1;
  l.buttons.resize(widths.size());
  // Runs from the last button to the first. In an alert 250 wide with two buttons of 75, the last
  // spans 164 to 238 and the one before it ends at 155, which leaves 8 free pixels between them.
  // Testing i before decrementing it lets the unsigned index stop after 0.
  for (size_t i = widths.size(); i-- > 0;) {
    l.buttons[i] = BRect(right - widths[i] + 1, top, right, top + buttonHeight - 1);
    right -= widths[i] + kButtonGap;
  }
  return l;
}

// The result is never empty, which the layout and the default button rely on. Labels count only up
// to the first null: without b0 there is a lone "OK", and b2 is ignored when b1 is null.
std::vector<std::string> LabelsOf(const char* b0, const char* b1, const char* b2) {
  std::vector<std::string> labels;
  labels.push_back(b0 ? b0 : "OK");
  if (b0 && b1) {
    labels.push_back(b1);
    if (b2)
      labels.push_back(b2);
  }
  return labels;
}

BRect CentredFrame(const Layout& l) {
  BRect screen = BScreen().Frame();
  // With no usable screen frame, the alert is centred as if on a 1024 x 768 screen.
  if (!screen.IsValid())
    screen = BRect(0, 0, 1023, 767);
  // Width() is right minus left, so 1 is added to get pixels: on a screen from 0 to 1023, an alert
  // 250 wide starts at (1023 + 1 - 250) / 2 = 387.
  float left = std::floor(screen.left + (screen.Width() + 1 - l.width) / 2);
  float top = std::floor(screen.top + (screen.Height() + 1 - l.height) / 2);
  return BRect(left, top, left + l.width - 1, top + l.height - 1);
}

bool IsInput(uint32 what) {
  switch (what) {
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED:
    case B_MOUSE_WHEEL_CHANGED:
    case B_KEY_DOWN:
    case B_KEY_UP:
      return true;
    default:
      return false;
  }
}

// The window whose thread is the calling one, or null.
BWindow* CallingWindow() {
  thread_id me = kit::CurrentThread();
  for (int32 i = 0;; i++) {
    BLooper* looper = kit::WindowLooperAt(i);
    if (!looper)
      return nullptr;
    // The looper pointer is only used as a key until its core is found. The shared core stays
    // valid while it is examined, even if the window goes away, and a looper that is no longer
    // found is skipped.
    std::shared_ptr<kit::LooperCore> core = kit::FindLooper(looper);
    if (!core)
      continue;
    bool mine;
    {
      // Guards thread and dead, which are read together so that a dead looper is not taken for the
      // caller.
      std::lock_guard<std::mutex> l(core->mutex);
      mine = core->thread == me && !core->dead;
    }
    // Running on its thread, the window cannot go away meanwhile.
    if (mine)
      return dynamic_cast<BWindow*>(looper);
  }
}

// While the alert is up, what reaches the blocked window is taken out of its
// queue: input is dropped, so that no click or key typed meanwhile reaches
// it afterwards; other messages are held and put back in front, in order,
// when Go() returns. Held messages do not count as work, so the process
// looks idle while it waits for the user.
using HeldMessages = std::deque<kit::LooperCore::Entry>;

void HoldQueued(BWindow* window, HeldMessages* held) {
  std::shared_ptr<kit::LooperCore> core = kit::FindLooper(window);
  if (!core)
    return;
  std::lock_guard<std::mutex> l(core->mutex);
  // Each entry taken out gives up its count of work with EndWork(), whether it is held or dropped.
  // Entries without a message are dropped along with the input.
  while (!core->queue.empty()) {
    kit::LooperCore::Entry e = std::move(core->queue.front());
    core->queue.pop_front();
    if (e.message && !IsInput(e.message->what))
      held->push_back(std::move(e));
    kit::EndWork();
  }
}

void PutBack(BWindow* window, HeldMessages* held) {
  std::shared_ptr<kit::LooperCore> core = kit::FindLooper(window);
  if (!core)
    return;
  std::lock_guard<std::mutex> l(core->mutex);
  // Goes from the newest held entry to the oldest, as each is pushed to the front: held A, B
  // before a queued C becomes B, C and then A, B, C. BeginWork() restores the count that
  // HoldQueued() gave up, before the entry is queued again.
  while (!held->empty()) {
    kit::BeginWork();
    core->queue.push_front(std::move(held->back()));
    held->pop_back();
  }
  core->queueChanged.notify_all();
}

// The icon for the kind of alert, 32 x 32 in coordinates: a shape drawn with
// 4 x 4 samples per pixel.
enum class Shape { kCircle, kTriangle, kOctagon };

// Tests a point in the icon's 32 x 32 space, whatever the display's scale. A positive inset
// shrinks the shape, so points inside at inset 0 but outside at 1.5 form the rim.
bool InsideShape(Shape shape, float x, float y, float inset) {
  switch (shape) {
    case Shape::kCircle: {
      float dx = x - 16, dy = y - 16;
      return std::sqrt(dx * dx + dy * dy) <= 15 - inset;
    }
    case Shape::kTriangle: {
      // Apex (16, 1), base from (1, 30) to (31, 30).
      float top = 1 + inset * 2.2f, bottom = 30 - inset;
      if (y < top || y > bottom)
        return false;
      // Half the triangle's width at this height: 0 at the apex (y = 1) and 15 at the base (y =
      // 30), less the inset.
      float half = (y - 1) * 15.0f / 29.0f - inset * 1.1f;
      return std::fabs(x - 16) <= half;
    }
    case Shape::kOctagon: {
      float dx = std::fabs(x - 16), dy = std::fabs(y - 16);
      float r = 15 - inset;
      // The sum cuts the corners off the square. With r = 15 the limit is 21.3, so at the right
      // edge (dx = 15) the shape reaches only 6.3 above and below the centre.
      return dx <= r && dy <= r && dx + dy <= r * 1.42f;
    }
  }
  return false;
}

// Returns null for a type without an icon, or when the bitmap cannot be set up; callers then draw
// neither icon nor mark.
std::unique_ptr<BBitmap> MakeIcon(alert_type type, int scale) {
  Shape shape;
  rgb_color fill, rim;
  switch (type) {
    case B_INFO_ALERT:
      shape = Shape::kCircle, fill = make_color(48, 104, 200), rim = make_color(24, 56, 128);
      break;
    case B_IDEA_ALERT:
      shape = Shape::kCircle, fill = make_color(255, 203, 0), rim = make_color(150, 104, 0);
      break;
    case B_WARNING_ALERT:
      shape = Shape::kTriangle, fill = make_color(255, 203, 0), rim = make_color(150, 104, 0);
      break;
    case B_STOP_ALERT:
      shape = Shape::kOctagon, fill = make_color(208, 32, 32), rim = make_color(120, 0, 0);
      break;
    default:
      return nullptr;
  }
  // Drawn at the display's scale from the shapes themselves, so that it is as
  // sharp at scale 2 as at scale 1; the alpha is each pixel's coverage.
  const int size = static_cast<int>(kIconSize) * scale;
  const float unit = 1.0f / static_cast<float>(scale);
  auto icon = std::make_unique<BBitmap>(BRect(0, 0, size - 1, size - 1), B_RGBA32);
  if (icon->InitCheck() != B_OK)
    return nullptr;
  uint8* bits = static_cast<uint8*>(icon->Bits());
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      float r = 0, g = 0, b = 0;
      int covered = 0;
      for (int sy = 0; sy < 4; sy++) {
        for (int sx = 0; sx < 4; sx++) {
          // Samples lie at the centres of a 4 x 4 grid in the pixel, brought back to icon units.
          // At scale 2, pixel 1 has its first sample at (1 + 0.125) * 0.5 = 0.5625.
          float px = (x + (sx + 0.5f) / 4) * unit, py = (y + (sy + 0.5f) / 4) * unit;
          if (!InsideShape(shape, px, py, 0))
            continue;
          rgb_color c = InsideShape(shape, px, py, 1.5f) ? fill : rim;
          r += c.red, g += c.green, b += c.blue;
          covered++;
        }
      }
      uint8* p = bits + y * icon->BytesPerRow() + x * 4;
      // Colour is averaged over the covered samples only, as the alpha already carries the
      // coverage; dividing by all 16 would darken the edges. The 1 avoids dividing by zero in an
      // empty pixel, which ends up fully transparent.
      const float n = covered ? static_cast<float>(covered) : 1;
      // Bytes go in the order blue, green, red, alpha. Adding 0.5 rounds the colours to nearest,
      // while the alpha is cut down: 8 covered samples give 8 * 255 / 16 = 127.
      p[0] = static_cast<uint8>(b / n + 0.5f);
      p[1] = static_cast<uint8>(g / n + 0.5f);
      p[2] = static_cast<uint8>(r / n + 0.5f);
      p[3] = static_cast<uint8>(covered * 255 / 16);
    }
  }
  return icon;
}

// The mark on an icon whose left top is at `where`: "i", "?" or "!".
void DrawAlertGlyph(BView* view, alert_type type, BPoint where) {
  const char* glyph = type == B_INFO_ALERT ? "i" : type == B_IDEA_ALERT ? "?" : "!";
  BFont saved;
  // The view's font is put back at the end, but its high colour stays that of the mark, so callers
  // set their own before drawing more.
  view->GetFont(&saved);
  BFont bold(*be_bold_font);
  bold.SetSize(20);
  view->SetFont(&bold);
  float width = view->StringWidth(glyph);
  float capHeight = std::round(20 * 0.73f);
  float x = std::round(where.x + (kIconSize - width) / 2);
  // Centres the capital height, taken as 0.73 of the font size: 14.6 rounds to 15, (32 + 15) / 2 =
  // 23.5 rounds to 24, and the baseline lies 23 below the icon's top.
  float baseline = where.y + std::round((kIconSize + capHeight) / 2) - 1;
  // The triangle is wide only towards its base, so its mark sits lower.
  if (type == B_WARNING_ALERT)
    baseline += 3;
  if (type == B_IDEA_ALERT || type == B_WARNING_ALERT)
    view->SetHighColor(64, 40, 0);
  else
    view->SetHighColor(255, 255, 255);
  view->DrawString(glyph, BPoint(x, baseline));
  view->SetFont(&saved);
}

}  // namespace

// The answer, shared by the alert and the thread in Go() so that it outlives the window. The mutex
// guards the other fields. Once done is true, neither it nor index changes again, so the first
// answer stands.
struct BAlert::Outcome {
  std::mutex mutex;
  std::condition_variable pressed;
  bool done = false;
  int32 index = -1;
  // The caller is a looper whose message in hand does not count as work
  // while it waits; the press counts it again before waking it, so that the
  // process never looks idle between the two.
  bool callerIdle = false;
};

// Draws the stripe, the icon and the text; the buttons are its children.
class BAlert::AlertView : public BView {
 public:
  // The layout values come from ComputeLayout() and are not recomputed here. For an empty alert
  // fIcon stays null, and Draw() then leaves out the stripe as well.
  AlertView(BRect frame, alert_type type, std::vector<std::string> lines, float textLeft,
            float textTop, float lineHeight, float ascent)
      : BView(frame, "alert view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
        fType(type),
        fIcon(MakeIcon(type, DisplayBackend::Scale())),
        fLines(std::move(lines)),
        fTextLeft(textLeft),
        fTextTop(textTop),
        fLineHeight(lineHeight),
        fAscent(ascent) {
    SetViewColor(B_PANEL_BACKGROUND_COLOR);
  }

  void Draw(BRect) override {
    if (fIcon) {
      SetHighColor(B_ALERT_STRIPE_COLOR);
      FillRect(BRect(0, 0, kStripeWidth - 1, Bounds().bottom));
      // Alpha mode lets the stripe show through the icon's soft edges. It is set back to copy
      // before the mark and the text are drawn.
      SetDrawingMode(B_OP_ALPHA);
      DrawBitmap(fIcon.get(),
                 BRect(kIconLeft, kMargin, kIconLeft + kIconSize - 1, kMargin + kIconSize - 1));
      SetDrawingMode(B_OP_COPY);
      DrawGlyph();
    }
    SetHighColor(B_PANEL_TEXT_COLOR);
    for (size_t i = 0; i < fLines.size(); i++)
      DrawString(fLines[i].c_str(),
                 BPoint(fTextLeft, fTextTop + fAscent + fLineHeight * static_cast<float>(i)),
                 Bounds().right + 1 - kMargin - fTextLeft);
  }

  // The text is a label (part 1) before the view, which holds the buttons.
  int32 AccessLabelPart() const override { return 1; }
  bool GetAccessInfo(int32 part, access_info* info) const override {
    if (!BView::GetAccessInfo(part, info))
      return false;
    if (part == 1) {
      // The cast relies on this view being added only to a BAlert, as its constructor does. The
      // name is the unwrapped text, so line breaks made for the layout are not read out.
      info->name = static_cast<const BAlert*>(Window())->Text();
      info->frame = BRect(fTextLeft, fTextTop, Bounds().right - kMargin,
                          fTextTop + fLineHeight * static_cast<float>(fLines.size()) - 1);
    }
    return true;
  }

 private:
  void DrawGlyph() { DrawAlertGlyph(this, fType, BPoint(kIconLeft, kMargin)); }

  alert_type fType;
  std::unique_ptr<BBitmap> fIcon;
  std::vector<std::string> fLines;
  float fTextLeft, fTextTop, fLineHeight, fAscent;
};

// The layout is computed twice because the base class needs the frame before any member exists.
// Both calls must get the same arguments, or the buttons would not fit the window.
BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, alert_type type)
    : BWindow(CentredFrame(ComputeLayout(text ? text : "", LabelsOf(button0, button1, button2),
                                         width, type)),
              title, B_MODAL_WINDOW,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_CLOSABLE | B_NOT_MINIMIZABLE),
      fText(text ? text : ""),
      fType(type),
      fOutcome(std::make_shared<Outcome>()) {
  Layout l = ComputeLayout(fText, LabelsOf(button0, button1, button2), width, type);
  auto* view =
      new AlertView(Bounds(), type, l.lines, l.textLeft, l.textTop, l.lineHeight, l.ascent);
  AddChild(view);
  for (size_t i = 0; i < l.labels.size(); i++) {
    auto* message = new BMessage(kMsgButton);
    // The index travels in the button's message and comes back through MessageReceived() to
    // Press(), so it is also what Go() returns.
    message->AddInt32("index", static_cast<int32>(i));
    std::string name = "button" + std::to_string(i);
    auto* button = new BButton(l.buttons[i], name.c_str(), l.labels[i].c_str(), message);
    view->AddChild(button);
    fButtons.push_back(button);
  }
  // The last button is the default, matching its place at the right edge and the fallback for
  // Return in DispatchMessage().
  fButtons.back()->MakeDefault(true);
}

// Quit without a press (the application quitting every window): Go()
// returns -1 rather than waiting for a button that is gone.
BAlert::~BAlert() {
  {
    std::lock_guard<std::mutex> l(fOutcome->mutex);
    // After a press, done is already set and the recorded index must survive the destruction that
    // follows it.
    if (!fOutcome->done) {
      fOutcome->done = true;
      fOutcome->index = -1;
      if (fOutcome->callerIdle)
        kit::BeginWork();
      fOutcome->callerIdle = false;
    }
  }
  fOutcome->pressed.notify_all();
}

void BAlert::DrawIcon(BView* view, alert_type type, BPoint where) {
  std::unique_ptr<BBitmap> icon = MakeIcon(type, DisplayBackend::Scale());
  if (!icon)
    return;
  // The caller's drawing mode is restored afterwards.
  const drawing_mode mode = view->DrawingMode();
  view->SetDrawingMode(B_OP_ALPHA);
  view->DrawBitmap(icon.get(),
                   BRect(where.x, where.y, where.x + kIconSize - 1, where.y + kIconSize - 1));
  view->SetDrawingMode(mode);
  DrawAlertGlyph(view, type, where);
}

BButton* BAlert::ButtonAt(int32 index) const {
  return index >= 0 && index < CountButtons() ? fButtons[static_cast<size_t>(index)] : nullptr;
}

// Fills lines greedily, word by word. Each newline ends a paragraph and each paragraph gives at
// least one line, so "a\n\nb" makes three lines and an empty text makes one empty line. Spaces
// between words on a line are kept; those at a wrap or at either end of a paragraph are dropped.
std::vector<std::string> BAlert::WrapText(const BFont& font, const std::string& text, float width) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    std::string paragraph = text.substr(start, end == std::string::npos ? end : end - start);
    std::string line;
    size_t i = 0;
    while (i < paragraph.size()) {
      // The next word and the spaces before it.
      size_t wordStart = paragraph.find_first_not_of(' ', i);
      if (wordStart == std::string::npos)
        break;
      size_t wordEnd = paragraph.find(' ', wordStart);
      if (wordEnd == std::string::npos)
        wordEnd = paragraph.size();
      std::string word = paragraph.substr(wordStart, wordEnd - wordStart);
      std::string candidate = line.empty() ? word : line + paragraph.substr(i, wordEnd - i);
      if (font.StringWidth(candidate.c_str()) <= width) {
        line = candidate;
      } else {
        if (!line.empty())
          lines.push_back(line);
        line.clear();
        // A word wider than the line is cut between characters.
        while (font.StringWidth(word.c_str()) > width) {
          // Finds the longest run of whole UTF-8 characters that fits; n steps past continuation
          // bytes, so that a cut never splits a character.
          size_t cut = 0, next = 0;
          while (next < word.size()) {
            size_t n = next + 1;
            while (n < word.size() && (static_cast<uint8>(word[n]) & 0xC0) == 0x80)
              n++;
            if (font.StringWidth(word.substr(0, n).c_str()) > width)
              break;
            next = cut = n;
          }
          if (cut == 0) {  // not even one character fits
            // Takes one whole character even though it is too wide. Without this nothing would be
            // erased from the word and the loop would not end.
            cut = 1;
            while (cut < word.size() && (static_cast<uint8>(word[cut]) & 0xC0) == 0x80)
              cut++;
          }
          lines.push_back(word.substr(0, cut));
          word.erase(0, cut);
        }
        // What is left of a cut word starts the next line, where later words can still join it.
        line = word;
      }
      i = wordEnd;
    }
    lines.push_back(line);
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return lines;
}

void BAlert::DispatchMessage(BMessage* message, BHandler* target) {
  // Handles only key presses addressed to the window itself, and only those of a single byte; the
  // rest take the usual way through BWindow.
  if (message && target == this && message->what == B_KEY_DOWN) {
    const char* bytes = nullptr;
    if (message->FindString("bytes", &bytes) == B_OK && bytes && bytes[0] && !bytes[1]) {
      if (bytes[0] == B_RETURN) {
        // Return presses the focused button, or the last one when none has the focus.
        int32 index = CountButtons() - 1;
        for (int32 i = 0; i < CountButtons(); i++)
          if (fButtons[static_cast<size_t>(i)]->IsFocus())
            index = i;
        Press(index);
        return;
      }
      // Escape means the first button, but only where there is a choice: a lone button is not
      // pressed by it.
      if (bytes[0] == B_ESCAPE && CountButtons() > 1) {
        Press(0);
        return;
      }
    }
  }
  BWindow::DispatchMessage(message, target);
}

void BAlert::MessageReceived(BMessage* message) {
  // Posted by Go() right after Show().
  if (message->what == kMsgActivate) {
    Activate();
    return;
  }
  if (message->what == kMsgButton) {
    int32 index = 0;
    if (message->FindInt32("index", &index) == B_OK)
      Press(index);
    return;
  }
  BWindow::MessageReceived(message);
}

bool BAlert::QuitRequested() {
  // A request to quit counts as pressing the first button, so Go() returns 0 for it, not -1.
  Press(0);
  return false;  // Press has quit the alert already
}

void BAlert::Press(int32 index) {
  {
    std::lock_guard<std::mutex> l(fOutcome->mutex);
    // A second press, such as a click already queued behind a key, changes nothing.
    if (fOutcome->done)
      return;
    fOutcome->done = true;
    fOutcome->index = index;
    // The count is raised under the mutex, before the waiter can see done and go on, so the
    // caller's work is counted again by the time it runs.
    if (fOutcome->callerIdle)
      kit::BeginWork();
    fOutcome->callerIdle = false;
  }
  fOutcome->pressed.notify_all();
  // Comes last because the alert may be gone afterwards; the waiter needs only the shared Outcome.
  Quit();
}

// Returns the index of the button pressed, or -1 when the alert is destroyed without a press or
// Go() is called on the alert's own thread. A caller that is not a window's thread simply sleeps
// on the condition.
int32 BAlert::Go() {
  std::shared_ptr<Outcome> outcome = fOutcome;  // the alert deletes itself
  BWindow* caller = CallingWindow();
  if (caller == this)
    return -1;  // the alert cannot wait for itself
  Show();
  // Queued behind the showing, so the alert takes the keyboard once it is up.
  PostMessage(kMsgActivate);
  HeldMessages held;
  {
    std::unique_lock<std::mutex> l(outcome->mutex);
    // The caller's message in hand waits for the user, not for the program:
    // while it waits, the caller counts as idle.
    if (caller && !outcome->done) {
      // Set under the same lock as the test of done, so exactly one side answers this EndWork()
      // with a BeginWork(): Press() or the destructor. If the answer came first, neither call is
      // made.
      outcome->callerIdle = true;
      kit::EndWork();
    }
    while (!outcome->done) {
      if (!caller) {
        outcome->pressed.wait(l);
        continue;
      }
      // The wait is cut into steps of 20 ms so that the blocked window keeps being emptied of
      // messages and repainted. Waking early does no harm, as the loop tests done again.
      outcome->pressed.wait_for(l, std::chrono::milliseconds(20));
      // Unlocked while the caller's window is served, so that a slow repaint does not hold up
      // Press(), and the queue's mutex is not taken while this one is held.
      l.unlock();
      HoldQueued(caller, &held);
      caller->UpdateIfNeeded();
      l.lock();
    }
  }
  if (caller) {
    HoldQueued(caller, &held);  // input that came in the last moments too
    PutBack(caller, &held);
  }
  // Can be read without the lock: the loop saw done under it, and index is not written after that.
  return outcome->index;
}

// --- accessibility --------------------------------------------------------------

void BAlert::GetAccessInfo(access_info* info) const {
  // The base class fills in the window's own description first; the alert then replaces the role
  // and gives its text as the description.
  BWindow::GetAccessInfo(info);
  info->role = B_ACCESS_ALERT;
  info->description = fText;
}
