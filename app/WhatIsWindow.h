// The dialog "What is NAME?": what the look-up tells of a file opened with
// Morvane or dropped on its window (the records found, the types by name and
// by content, with a warning when they disagree, the type's description in
// the user's language) and the applications installed here for its type, the
// default first, each with "Open"; and "Close". Modal to the application, as
// the About box is, and sized to what it says. Escape closes it; Enter
// presses the focused button, first the default application's "Open".
// Opening the file with an application closes it; a failure is said in it.
#ifndef MORVANE_APP_WHATISWINDOW_H
#define MORVANE_APP_WHATISWINDOW_H

#include <vector>

#include "FileLookup.h"
#include "Window.h"

class BButton;
class BStringView;

// Sent by an "Open" button, with the application's "index".
inline constexpr uint32 kOpenWithApplication = 'WOpn';

class WhatIsWindow : public BWindow {
 public:
  explicit WhatIsWindow(FileFacts facts);
  ~WhatIsWindow() override;

  // Quits the window at once and answers false.
  bool QuitRequested() override;
  void DispatchMessage(BMessage* message, BHandler* target) override;
  void MessageReceived(BMessage* message) override;

  const FileFacts& Facts() const { return fFacts; }
  // The views, owned by the window's view tree. One "Open" per application,
  // in the order of Facts().applications.
  const std::vector<BButton*>& OpenButtons() const { return fOpenButtons; }
  BButton* CloseButton() const { return fClose; }
  // Empty until an application fails to open the file.
  BStringView* StatusView() const { return fStatus; }

 private:
  class WhatIsView;

  void OpenWith(int32 index);

  FileFacts fFacts;
  std::vector<BButton*> fOpenButtons;
  BButton* fClose = nullptr;
  BStringView* fStatus = nullptr;
};

#endif
