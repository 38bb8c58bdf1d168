/*
 * Passes calls on to one panel window, created here and kept until the destructor quits it. The
 * work is done with that window locked, and the lock is taken through a messenger, so when the
 * window has gone a call does nothing, or answers an empty or false value. A successful
 * LockWindow() needs one UnlockWindow() after it, except before Quit().
 */
#include "FilePanel.h"

#include "Application.h"
#include "FilePanelWindow.h"

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* start_directory,
                       uint32, bool, BMessage* message, BRefFilter* filter, bool modal,
                       bool hide_when_done)
    : fMode(mode) {
  BMessenger to = target ? *target : be_app_messenger;
  std::string folder = start_directory && start_directory->IsSet()
                           ? start_directory->path
                           : kit::FilePanelWindow::HomeFolder();
  fWindow = new kit::FilePanelWindow(mode, to, folder, message, filter, modal, hide_when_done);
  fWindowMessenger = BMessenger(fWindow);
}

BFilePanel::~BFilePanel() {
  // Quit() must be called with the window locked and ends the lock along with the window, so no
  // unlock follows.
  if (LockWindow())
    fWindow->Quit();
}

// Asks the messenger rather than fWindow, which may point at a deleted window once the application
// has quit it.
bool BFilePanel::LockWindow() const { return fWindowMessenger.LockTarget(); }

void BFilePanel::UnlockWindow() const { fWindow->Unlock(); }

void BFilePanel::Show() {
  if (!LockWindow())
    return;
  fWindow->ShowPanel();
  UnlockWindow();
}

void BFilePanel::Hide() {
  if (!LockWindow())
    return;
  fWindow->Hide();
  UnlockWindow();
}

bool BFilePanel::IsShowing() const {
  if (!LockWindow())
    return false;
  bool showing = !fWindow->IsHidden();
  UnlockWindow();
  return showing;
}

BWindow* BFilePanel::Window() const { return fWindow; }

void BFilePanel::SetSaveText(const char* text) {
  if (!LockWindow())
    return;
  fWindow->SetSaveText(text);
  UnlockWindow();
}

void BFilePanel::SetTarget(BMessenger target) {
  if (!LockWindow())
    return;
  fWindow->SetTarget(target);
  UnlockWindow();
}

BMessenger BFilePanel::Messenger() const {
  if (!LockWindow())
    return BMessenger();
  // Copied out under the lock, since another thread may set a new target as soon as it is
  // released.
  BMessenger target = fWindow->Target();
  UnlockWindow();
  return target;
}

void BFilePanel::SetMessage(BMessage* message) {
  if (!LockWindow())
    return;
  fWindow->SetMessage(message);
  UnlockWindow();
}

void BFilePanel::SetPanelDirectory(const char* path) {
  // The path is tested first, so that a null one returns without leaving the window locked.
  if (!path || !LockWindow())
    return;
  fWindow->SetFolder(path);
  UnlockWindow();
}

void BFilePanel::SetPanelDirectory(const entry_ref* ref) {
  if (ref && ref->IsSet())
    SetPanelDirectory(ref->path.c_str());
}

void BFilePanel::GetPanelDirectory(entry_ref* ref) const {
  if (!ref || !LockWindow())
    return;
  *ref = entry_ref(fWindow->Folder());
  UnlockWindow();
}

void BFilePanel::Refresh() {
  if (!LockWindow())
    return;
  fWindow->Refresh();
  UnlockWindow();
}

void BFilePanel::SetHideWhenDone(bool hide) {
  if (!LockWindow())
    return;
  fWindow->SetHideWhenDone(hide);
  UnlockWindow();
}

bool BFilePanel::HidesWhenDone() const {
  if (!LockWindow())
    return false;
  bool hide = fWindow->HidesWhenDone();
  UnlockWindow();
  return hide;
}
