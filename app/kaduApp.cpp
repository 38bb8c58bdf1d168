#include "kaduApp.h"

#include "AboutCredits.h"
#include "AboutWindow.h"
#include "MainWindow.h"
#include "Settings.h"
#include "Window.h"

kaduApp::kaduApp() : BApplication(kKaduSignature) { fMainWindow = new MainWindow(); }

kaduApp::~kaduApp() {}

void kaduApp::MessageReceived(BMessage* message) { BApplication::MessageReceived(message); }

bool kaduApp::QuitRequested() {
  // The main window is window 0, so it goes first; each quit window leaves the list.
  while (CountWindows() > 0) {
    BWindow* window = WindowAt(0);
    window->Lock();
    window->Quit();
  }
  return true;
}

void kaduApp::ReadyToRun() { fMainWindow->Show(); }

void kaduApp::RefsReceived(BMessage* message) { fMainWindow->PostMessage(message); }

void kaduApp::AboutRequested() {
  // A new box each time; it destroys itself when closed.
  AboutWindow* about = new AboutWindow("About");
  about->SetApplicationName("Morvane");
  about->SetVersionNumber("1.3.0");
  about->SetCopyrightString("Copyright © 2026 " MORVANE_AUTHOR_NAME);
  about->SetText(AboutCredits());
  about->Show();
}
