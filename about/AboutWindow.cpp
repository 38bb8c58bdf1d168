#include "AboutWindow.h"

#include <memory>

#include "AboutView.h"
#include "AppDefs.h"
#include "Application.h"
#include "Bitmap.h"
#include "MemoryIO.h"
#include "Message.h"
#include "NodeInfo.h"
#include "Resources.h"
#include "Roster.h"
#include "Screen.h"
#include "StringView.h"
#include "TextView.h"

AboutWindow::AboutWindow(const char* title)
    : BWindow(BRect(100, 100, 440, 350), title, B_TITLED_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE, B_CURRENT_WORKSPACE) {
  BRect bounds = Bounds();
  float width = bounds.Width();

  fAboutView = new AboutView(bounds, "AboutView", nullptr);
  fAboutView->SetViewColor(B_PANEL_BACKGROUND_COLOR);
  AddChild(fAboutView);

  fName = new BStringView(BRect(60, 1, width - 60, 27), "applicationNameSV", "",
                          B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
  fName->SetFont(be_bold_font, B_FONT_ALL);
  fAboutView->AddChild(fName);

  // The name is still empty and has no width, so this starts at 65; SetApplicationName places the
  // view again once there is a name.
  fVersion = new BStringView(BRect(fName->StringWidth(fName->Text()) + 65, 1, width - 5, 27),
                             "versionNumberSV", "", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
  fVersion->SetFontSize(10);
  fAboutView->AddChild(fVersion);

  fCopyright = new BStringView(BRect(60, 27, width - 60, 41), "copyrightStringSV", "",
                               B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
  fCopyright->SetFontSize(10);
  fAboutView->AddChild(fCopyright);

  fText = new BTextView(BRect(60, 55, bounds.right - 10, bounds.bottom - 8), "textTV",
                        BRect(1, 1, width - 62, 400), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
  fText->SetViewColor(B_PANEL_BACKGROUND_COLOR);
  fText->MakeEditable(false);
  fText->MakeSelectable(false);
  fText->SetWordWrap(true);
  {
    // A copy, because the size is changed and be_plain_font is shared by the whole application.
    BFont font(*be_plain_font);
    font.SetSize(10);
    fText->SetFontAndColor(&font, B_FONT_ALL, nullptr);
  }
  fAboutView->AddChild(fText);

  {
    BScreen screen(B_MAIN_SCREEN_ID);
    BRect frame = screen.Frame();
    // The cast drops the half pixel: with a frame 1023 wide and this window's 340, 341.5 becomes
    // 341.
    MoveTo(static_cast<float>(static_cast<int32>((frame.Width() - bounds.Width()) * 0.5f)),
           static_cast<float>(static_cast<int32>((frame.Height() - bounds.Height()) * 0.5f)));
  }

  // Without an application object or a tracker icon the view keeps its transparent bitmap. The
  // local bitmap may go out of scope afterwards, since SetIcon copies its pixels.
  app_info info;
  if (be_app != nullptr && be_app->GetAppInfo(&info) == B_OK) {
    BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
    if (BNodeInfo::GetTrackerIcon(&info.ref, &icon, B_LARGE_ICON) == B_OK)
      SetIcon(&icon);
  }
  // The icon with twice the pixels, for displays of scale 2, when the
  // application's resources have one.
  if (BResources* resources = BApplication::AppResources()) {
    // Each step must succeed before the next; if one fails, no doubled icon is set and Draw uses
    // the ordinary one at every scale.
    size_t size = 0;
    if (const void* data = resources->LoadResource('BBMP', "BMP:ICON@2x", &size)) {
      BMemoryIO stream(data, size);
      BMessage archive;
      if (archive.Unflatten(&stream) == B_OK) {
        auto doubled = std::make_unique<BBitmap>(&archive);
        if (doubled->InitCheck() == B_OK)
          fAboutView->SetDoubledIcon(std::move(doubled));
      }
    }
  }
}

AboutWindow::~AboutWindow() = default;

bool AboutWindow::QuitRequested() {
  // Quit destroys the window, so no member may be used after it. The false answer keeps the looper
  // from quitting a second time.
  Quit();
  return false;
}

void AboutWindow::DispatchMessage(BMessage* message, BHandler* target) {
  if (message->what == B_KEY_DOWN) {
    const char* bytes = "";
    int32 modifiers = 0;
    message->FindString("bytes", &bytes);
    message->FindInt32("modifiers", &modifiers);
    bool command = modifiers & B_COMMAND_KEY;
    // Only single-byte keys count: bytes[1] is read once bytes[0] has matched, so the test never
    // passes the terminator. Escape with the command key, or a plain W, goes on to the target.
    if ((!command && (bytes[0] == B_ESCAPE || bytes[0] == B_RETURN) && bytes[1] == 0) ||
        (command && (bytes[0] == 'w' || bytes[0] == 'W') && bytes[1] == 0)) {
      PostMessage(B_QUIT_REQUESTED);
      return;
    }
  }
  BWindow::DispatchMessage(message, target);
}

void AboutWindow::SetApplicationName(const char* name) {
  font_height nameHeight;
  font_height versionHeight;
  fName->GetFontHeight(&nameHeight);
  fVersion->GetFontHeight(&versionHeight);
  fName->SetText(name);
  float w = fName->StringWidth(fName->Text());
  float width = Bounds().Width();
  // A name too wide for the window leaves the version view empty-sized
  // rather than with a negative width.
  float versionWidth = (width - 5) - (w + 65);
  fVersion->ResizeTo(versionWidth > 0 ? versionWidth : 0, 26);
  // The version moves up by the difference in descent, to allow for its smaller font: with
  // descents of 3 and 2, its top goes from 1 to 0. A name 80 wide puts its left edge at 145 and
  // leaves it 190 of the window's 340.
  fVersion->MoveTo(w + 65, fName->Frame().top - (nameHeight.descent - versionHeight.descent));
}

void AboutWindow::SetVersionNumber(const char* version) { fVersion->SetText(version); }

void AboutWindow::SetCopyrightString(const char* copyright) { fCopyright->SetText(copyright); }

void AboutWindow::SetText(const char* text) { fText->SetText(text); }

void AboutWindow::SetIcon(BBitmap* icon) { fAboutView->SetIcon(icon); }
