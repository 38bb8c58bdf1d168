// The main window over the shipped catalogue, on the in-memory display.
#ifndef TESTS_APP_SHIPPEDWINDOW_H
#define TESTS_APP_SHIPPEDWINDOW_H

#include "AppDefs.h"
#include "AppWindows.h"
#include "Application.h"
#include "CatalogueOpener.h"
#include "MainWindow.h"
#include "WindowTesting.h"

// A shown main window over the catalogue beside the built programs, in an
// application of that signature made if there is none; null when it did not
// show. The caller quits it.
inline MainWindow* ShowShippedWindow(const char* signature) {
  kit::testing::UseMemoryDisplay();
  // Tests with the program's resources would be single-launch; they run side
  // by side.
  kit::OverrideAppFlags(B_MULTIPLE_LAUNCH);
  if (be_app == nullptr)
    new BApplication(signature);
  SetCatalogueDirectoryForTesting(MORVANE_BIN_DIR);
  MainWindow* window = new MainWindow();
  SetCatalogueDirectoryForTesting(nullptr);
  return kit::testing::ShowAndWait(window) ? window : nullptr;
}

#endif
