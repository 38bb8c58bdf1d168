// The application object: creates the main window, shows it when the loop
// runs, quits every window on a quit request, opens the About box and hands
// the files Morvane is asked to open to the main window.
#ifndef MORVANE_APP_KADUAPP_H
#define MORVANE_APP_KADUAPP_H

#include "Application.h"

class MainWindow;

inline constexpr const char* kKaduSignature = "application/x-vnd.quillomarsh.kadu";

class kaduApp : public BApplication {
 public:
  kaduApp();
  ~kaduApp() override;

  void MessageReceived(BMessage* message) override;
  bool QuitRequested() override;
  void ReadyToRun() override;
  void AboutRequested() override;
  // Files opened with Morvane go to the main window, which looks them up.
  void RefsReceived(BMessage* message) override;

  // The window deletes itself when it quits.
  MainWindow* Window() const { return fMainWindow; }

 private:
  MainWindow* fMainWindow = nullptr;
};

#endif
