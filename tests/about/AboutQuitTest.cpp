// An application asked to quit while an About box is open: its quit loop
// quits the box along with the other windows, and the loop ends.
#include <gtest/gtest.h>

#include <thread>

#include "AboutWindow.h"
#include "AppWindows.h"
#include "Application.h"
#include "Window.h"
#include "WindowTesting.h"

namespace {

class QuittingApp : public BApplication {
 public:
  QuittingApp() : BApplication("application/x-vnd.morvane-about-quit-test") {}
  void ReadyToRun() override {
    auto* main = new BWindow(BRect(10, 10, 610, 360), "Main", B_TITLED_WINDOW, B_NOT_RESIZABLE);
    main->Show();
    auto* about = new AboutWindow("About");
    about->SetApplicationName("Morvane");
    about->Show();
    quitter = std::thread([] {
      kit::testing::WaitForIdle();
      be_app_messenger.SendMessage(B_QUIT_REQUESTED);
    });
  }
  std::thread quitter;
};

TEST(AboutWindow, AnApplicationQuittingWithTheBoxOpenEndsItsLoop) {
  kit::testing::UseMemoryDisplay();
  QuittingApp app;
  app.Run();  // a loop that never ends fails by the test's time limit
  app.quitter.join();
  EXPECT_EQ(kit::CountWindows(), 0);
}

}  // namespace
