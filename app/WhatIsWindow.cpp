/*
 * Builds the dialog once, in the constructor, from facts the window keeps: views are stacked
 * downwards from a running y, and the final y gives the window its height. Each "Open" button
 * carries its application's index, which returns through MessageReceived to OpenWith, so the kept
 * list must not be reordered while the window lives. A successful opening quits the window, while
 * a failure fills the status line and leaves it open. Escape is caught ahead of the ordinary
 * dispatch and joins "Close" in asking the window to quit.
 */
#include "WhatIsWindow.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "Alert.h"
#include "AppDefs.h"
#include "Button.h"
#include "ContentTypes.h"
#include "Font.h"
#include "Message.h"
#include "Screen.h"
#include "StringView.h"

namespace {

constexpr float kWidth = 470;
constexpr float kMargin = 12;
constexpr float kValueLeft = 96;  // where the texts after the labels begin
constexpr float kIconSize = 32;
constexpr float kButtonWidth = 75;
constexpr float kButtonGap = 6;
// Records listed at most; the main list shows them all.
constexpr size_t kMaxRecords = 5;
// Applications listed at most, so that the dialog fits a small screen.
constexpr size_t kMaxApplications = 8;

std::string OrUnknown(const std::string& type) { return type.empty() ? "unknown" : type; }

}  // namespace

// The background; draws the warning's icon when the types disagree.
class WhatIsWindow::WhatIsView : public BView {
 public:
  explicit WhatIsView(BRect frame) : BView(frame, "WhatIsView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {
    SetViewColor(B_PANEL_BACKGROUND_COLOR);
  }
  // Only stores the place and asks for no redraw; the constructor calls it before it has shown
  // anything.
  void SetWarningAt(BPoint where) {
    fWarning = true;
    fWarningAt = where;
  }
  void Draw(BRect) override {
    if (fWarning)
      BAlert::DrawIcon(this, B_WARNING_ALERT, fWarningAt);
  }

 private:
  bool fWarning = false;
  BPoint fWarningAt;
};

// The height of 99 only serves until the content is laid out. The title can still read `given`,
// because the base is initialised before fFacts takes its contents.
WhatIsWindow::WhatIsWindow(FileFacts given)
    : BWindow(BRect(0, 0, kWidth - 1, 99), ("What is " + given.name + "?").c_str(),
              B_TITLED_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE, B_CURRENT_WORKSPACE),
      fFacts(std::move(given)) {
  // From here on the facts are read from the member, as `given` has been moved from.
  const FileFacts& facts = fFacts;
  auto* view = new WhatIsView(Bounds());
  AddChild(view);
  BFont font(*be_plain_font);
  font.SetSize(10);
  BFont bold(*be_bold_font);
  bold.SetSize(10);
  font_height height;
  font.GetHeight(&height);
  // Rounded up so that lines start on whole pixels and don't overlap: 12.2 gives 13.
  const float line = std::ceil(height.ascent + height.descent + height.leading);
  const float buttonHeight = BButton::NaturalHeight(font);
  // Edges are inclusive, so this is the last pixel before the margin: 470 - 1 - 12 = 457.
  const float right = kWidth - 1 - kMargin;
  float y = kMargin;

  // Adds one view for each wrapped line and moves y below it, so whatever is placed next starts
  // under the last line.
  auto text = [&](float left, const std::string& words, const BFont& face) {
    for (const std::string& part : BAlert::WrapText(face, words, right - left)) {
      auto* string =
          new BStringView(BRect(left, y, right, y + line - 1), "WhatIsText", part.c_str());
      string->SetFont(&face);
      view->AddChild(string);
      y += line;
    }
  };
  // A label, and its text after it.
  auto row = [&](const char* label, const std::string& words) {
    // The label leaves y alone, so the text's first line stands beside it; the text then moves y
    // on.
    auto* name =
        new BStringView(BRect(kMargin, y, kValueLeft - 4, y + line - 1), "WhatIsLabel", label);
    name->SetFont(&bold);
    view->AddChild(name);
    text(kValueLeft, words, font);
  };
  auto gap = [&] { y += std::round(line / 2); };

  // An unreadable file gets this sentence alone: no types and no applications, which leaves
  // "Close" as the only button.
  if (!facts.error.empty()) {
    text(kMargin, facts.name + " cannot be read: " + facts.error + ".", font);
  } else {
    // A failed search is told first; otherwise its lack of records could pass for an extension the
    // catalogue doesn't hold.
    if (facts.searched.Failed()) {
      row("Records:", "the catalogue could not be searched: " + facts.searched.Text() + ".");
    } else if (!facts.hasExtension) {
      row("Records:", "none: the name has no extension.");
    } else if (facts.records.empty()) {
      row("Records:", "none in the catalogue.");
    } else {
      const char* label = "Records:";
      for (size_t i = 0; i < facts.records.size() && i < kMaxRecords; i++) {
        const ExtensionRecord& record = facts.records[i];
        std::string words = record.Text(kExtensionColumn);
        if (*record.Text(kDescriptionColumn) != '\0')
          words += std::string(" \xe2\x80\x94 ") + record.Text(kDescriptionColumn);
        row(label, words);
        // Only the first record carries the label; the later ones line up under it.
        label = "";
      }
      // With 7 records, five are listed and this row says "and 2 more in the list".
      if (facts.records.size() > kMaxRecords)
        row("", "and " + std::to_string(facts.records.size() - kMaxRecords) + " more in the list");
    }
    gap();
    // An empty type by name is shown as "unknown"; the content's type and the description are
    // shown as they come.
    row("By name:", OrUnknown(facts.nameType));
    row("By content:", facts.contentType);
    row("Description:", facts.description);
    if (facts.disagree) {
      gap();
      const float top = y;
      view->SetWarningAt(BPoint(kMargin, top));
      text(kMargin + kIconSize + 10,
           "The name and the content disagree: " + facts.Disagreement() + ".", font);
      // Keeps what follows clear of the icon: one 13-pixel line would end at top + 13, so y is
      // raised to top + 32. Longer text keeps its own end.
      y = std::max(y, top + kIconSize);
    }
    gap();
    if (facts.applications.empty()) {
      text(kMargin, "No application installed here opens files of type " + facts.type + ".", font);
    } else {
      auto* heading = new BStringView(BRect(kMargin, y, right, y + line - 1), "WhatIsLabel",
                                      ("Applications here for " + facts.type + ":").c_str());
      heading->SetFont(&bold);
      view->AddChild(heading);
      y += line + 4;
      const size_t shown = std::min(facts.applications.size(), kMaxApplications);
      for (size_t i = 0; i < shown; i++) {
        const kit_storage::TypeApplication& application = facts.applications[i];
        const float buttonTop = y;
        auto* message = new BMessage(kOpenWithApplication);
        // The index is the position in fFacts.applications, which OpenWith uses to find the
        // application again.
        message->AddInt32("index", static_cast<int32>(i));
        auto* open = new BButton(
            BRect(right - kButtonWidth + 1, buttonTop, right, buttonTop + buttonHeight - 1),
            "OpenButton", "Open", message);
        open->SetFont(&font);
        view->AddChild(open);
        fOpenButtons.push_back(open);
        // Centres the name on its button: a 24-pixel button and a 13-pixel line give floor(5.5), 5
        // pixels down.
        const float textTop = buttonTop + std::floor((buttonHeight - line) / 2);
        auto* name = new BStringView(
            BRect(kMargin + 12, textTop, right - kButtonWidth - kButtonGap, textTop + line - 1),
            "WhatIsText", (application.name + (application.isDefault ? " (default)" : "")).c_str());
        name->SetFont(&font);
        view->AddChild(name);
        y += buttonHeight + kButtonGap;
      }
      if (facts.applications.size() > shown)
        text(kMargin + 12, "and " + std::to_string(facts.applications.size() - shown) + " more",
             font);
    }
  }

  gap();
  // What went wrong, if anything does, beside "Close".
  const float statusTop = y + std::floor((buttonHeight - line) / 2);
  // Ends at 457 - 75 - 6 = 376, which leaves six free pixels before the button's left edge at 383.
  // It is made empty now because the layout is never redone.
  fStatus = new BStringView(
      BRect(kMargin, statusTop, right - kButtonWidth - kButtonGap, statusTop + line - 1),
      "StatusView", "");
  fStatus->SetFont(&font);
  view->AddChild(fStatus);
  fClose = new BButton(BRect(right - kButtonWidth + 1, y, right, y + buttonHeight - 1),
                       "CloseButton", "Close", new BMessage(B_QUIT_REQUESTED));
  fClose->SetFont(&font);
  view->AddChild(fClose);
  y += buttonHeight + kMargin;

  // ResizeTo takes the last coordinate rather than a count, hence the 1 taken off each side.
  ResizeTo(kWidth - 1, y - 1);
  view->ResizeTo(kWidth - 1, y - 1);
  // fOpenButtons is empty when the file could not be read or no application was found; Enter then
  // closes the dialog.
  BButton* first = fOpenButtons.empty() ? fClose : fOpenButtons.front();
  first->MakeDefault(true);
  first->MakeFocus(true);
  BScreen screen(B_MAIN_SCREEN_ID);
  BRect frame = screen.Frame();
  // Centring needs the final size, so it follows the resizing. Halves are cut to whole pixels:
  // (767 - 300) / 2 = 233.5 gives 233.
  MoveTo(static_cast<float>(static_cast<int32>((frame.Width() - Bounds().Width()) * 0.5f)),
         static_cast<float>(static_cast<int32>((frame.Height() - Bounds().Height()) * 0.5f)));
}

WhatIsWindow::~WhatIsWindow() = default;

bool WhatIsWindow::QuitRequested() {
  Quit();
  // Quit has already ended the window; answering true would ask the caller to quit it again.
  return false;
}

void WhatIsWindow::DispatchMessage(BMessage* message, BHandler* target) {
  if (message->what == B_KEY_DOWN) {
    const char* bytes = "";
    message->FindString("bytes", &bytes);
    // Looks for Escape alone, before the focused button can take the key. If no bytes are found,
    // the empty string fails the first test and the second byte isn't read.
    if (bytes[0] == B_ESCAPE && bytes[1] == 0) {
      PostMessage(B_QUIT_REQUESTED);
      return;
    }
  }
  BWindow::DispatchMessage(message, target);
}

void WhatIsWindow::MessageReceived(BMessage* message) {
  if (message->what == kOpenWithApplication) {
    // A message without an index leaves -1, which OpenWith turns away.
    int32 index = -1;
    message->FindInt32("index", &index);
    OpenWith(index);
    return;
  }
  BWindow::MessageReceived(message);
}

// Ignores an index outside the list, so the lookup below stays within it.
void WhatIsWindow::OpenWith(int32 index) {
  if (index < 0 || static_cast<size_t>(index) >= fFacts.applications.size())
    return;
  const kit_storage::TypeApplication& application = fFacts.applications[static_cast<size_t>(index)];
  std::string reason;
  if (kit_storage::OpenWithApplication(application.id, fFacts.path, &reason) == B_OK) {
    // `application` refers into fFacts, which goes with the window, so nothing may be read after
    // this.
    Quit();
    return;
  }
  // Replaces the text of an earlier failure; the dialog stays open for another application to be
  // tried.
  fStatus->SetText((application.name + " could not open it: " + reason + ".").c_str());
}
