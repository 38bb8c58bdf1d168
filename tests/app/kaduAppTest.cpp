// The application object in-process: it builds the main window as window 0,
// shows it when its loop runs, forwards About to an About box, and on a quit
// request from the main window quits every window, the main window first; a
// launch's files reach the main window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "AboutWindow.h"
#include "AppDefs.h"
#include "Catalogue.h"
#include "CatalogueOpener.h"
#include "MainWindow.h"
#include "Message.h"
#include "StringView.h"
#include "TextControl.h"
#include "TextView.h"
#include "WhatIsWindow.h"
#include "Window.h"
#include "WindowTesting.h"
#include "kaduApp.h"

namespace {

using namespace std::chrono_literals;

const std::string kFixtures = std::string(MORVANE_SHARED_DIR) + "/fixtures/catalogue";

// A window that notes, as it is destroyed, whether the catalogue was already closed.
class LaterWindow : public BWindow {
 public:
  explicit LaterWindow(std::atomic<int>* seen)
      : BWindow(BRect(10, 10, 100, 100), "Later", B_TITLED_WINDOW, 0), fSeen(seen) {}
  ~LaterWindow() override { *fSeen = db == nullptr ? 1 : 2; }

 private:
  std::atomic<int>* fSeen;
};

template <typename F>
bool Eventually(F condition) {
  for (int i = 0; i < 200; i++) {
    if (condition())
      return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The memory display, and a folder of this process's holding the edge
// fixture as the catalogue the main window opens; answers the folder.
std::string UseEdgeCatalogue() {
  kit::testing::UseMemoryDisplay();
  std::string folder = std::string(APP_PNG_DIR) + "/app-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(kFixtures + "/edge.sdb", folder + "/kadu.sdb",
                             std::filesystem::copy_options::overwrite_existing);
  SetCatalogueDirectoryForTesting(folder.c_str());
  return folder;
}

}  // namespace

TEST(kaduApp, CloseBoxQuitsEveryWindowMainFirstAfterAboutWasForwarded) {
  if (!std::filesystem::exists(kFixtures + "/edge.sdb"))
    GTEST_SKIP() << "the catalogue fixtures are not in " << kFixtures;
  const std::string folder = UseEdgeCatalogue();

  auto* app = new kaduApp();
  EXPECT_STREQ(app->Signature(), "application/x-vnd.quillomarsh.kadu");
  MainWindow* main = app->Window();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(app->WindowAt(0), main);
  EXPECT_TRUE(main->IsHidden()) << "shown only when the loop runs";
  EXPECT_NE(db, nullptr);
  std::atomic<int> seen{0};
  auto* later = new LaterWindow(&seen);
  later->Show();

  std::atomic<bool> aboutShown{false};
  std::string aboutName, aboutVersion, aboutCopyright;
  size_t aboutLines = 0;
  std::thread driver([&] {
    if (!Eventually([&] {
          if (!main->Lock())
            return false;
          const bool shown = !main->IsHidden();
          main->Unlock();
          return shown;
        }))
      return;
    // The About button's message, handed on to the application.
    BMessage about(B_ABOUT_REQUESTED);
    main->PostMessage(&about);
    if (Eventually([&] { return app->CountWindows() == 3; })) {
      auto* box = dynamic_cast<AboutWindow*>(app->WindowAt(2));
      if (box != nullptr && box->Lock()) {
        aboutShown = !box->IsHidden();
        aboutName = box->NameView()->Text();
        aboutVersion = box->VersionView()->Text();
        aboutCopyright = box->CopyrightView()->Text();
        std::string text = box->TextView()->Text();
        aboutLines = 1 + std::count(text.begin(), text.end(), '\n');
        box->Unlock();
      }
    }
    // The close box: the window refuses and asks the application.
    BMessage quit(B_QUIT_REQUESTED);
    main->PostMessage(&quit);
  });
  app->Run();
  driver.join();

  EXPECT_EQ(app->CountWindows(), 0);
  EXPECT_EQ(seen, 1) << "the main window, and its catalogue, went first";
  EXPECT_EQ(db, nullptr);
  EXPECT_TRUE(aboutShown);
  EXPECT_EQ(aboutName, "Morvane");
  EXPECT_EQ(aboutVersion, "1.3.0");
  EXPECT_EQ(aboutCopyright.rfind("Copyright © 2026 ", 0), 0u) << aboutCopyright;
  EXPECT_EQ(aboutLines, 11u);
  delete be_app;
  EXPECT_EQ(be_app, nullptr);
  kit::testing::WaitForIdle();
  SetCatalogueDirectoryForTesting(nullptr);
  std::filesystem::remove_all(folder);
}

// morvane FILE: the launch's file reaches the main window once it shows, which
// looks it up and opens the dialog about it.
TEST(kaduApp, ALaunchsFileIsLookedUpOnceTheMainWindowShows) {
  if (!std::filesystem::exists(kFixtures + "/edge.sdb"))
    GTEST_SKIP() << "the catalogue fixtures are not in " << kFixtures;
  const std::string folder = UseEdgeCatalogue();
  std::ofstream(folder + "/Holiday photo.JPG") << "\xff\xd8\xff\xe0";
  BApplication::SetLaunchFiles({folder + "/Holiday photo.JPG"});

  auto* app = new kaduApp();
  MainWindow* main = app->Window();
  std::string title, searched;
  bool mainShown = false;
  std::thread driver([&] {
    Eventually([&] {
      for (int32 i = 0; BWindow* w = app->WindowAt(i); i++) {
        if (dynamic_cast<WhatIsWindow*>(w) != nullptr && w->Lock()) {
          title = w->Title();
          w->Unlock();
        }
      }
      return !title.empty();
    });
    if (main->Lock()) {
      mainShown = !main->IsHidden();
      searched = main->FindText->Text();
      main->Unlock();
    }
    app->PostMessage(B_QUIT_REQUESTED);
  });
  app->Run();
  driver.join();
  EXPECT_EQ(title, "What is Holiday photo.JPG?");
  EXPECT_TRUE(mainShown);
  EXPECT_EQ(searched, "Holiday photo.JPG");
  delete be_app;
  BApplication::SetLaunchFiles({});
  SetCatalogueDirectoryForTesting(nullptr);
  std::filesystem::remove_all(folder);
}
