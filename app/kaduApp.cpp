#include "kaduApp.h"

#include "MainWindow.h"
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

void kaduApp::AboutRequested() {}
