// A small program for the dialog tests. It carries icon resources (for the
// Tracker icon tests) and, run with "save", opens a save panel targeting its
// window; when the window receives the answer it prints it, then opens an
// alert and prints the index Go() returned:
//   saved <directory>|<name>
//   alert <index>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Alert.h"
#include "AppDefs.h"
#include "FilePanel.h"
#include "Message.h"
#include "Messenger.h"
#include "View.h"
#include "Window.h"

namespace {

std::mutex gLock;
std::condition_variable gDone;
bool gFinished = false;

class TargetWindow : public BWindow {
 public:
  TargetWindow()
      : BWindow(BRect(20, 20, 219, 119), "Probe target", B_TITLED_WINDOW,
                B_NOT_RESIZABLE | B_NOT_ZOOMABLE) {}
  void MessageReceived(BMessage* message) override {
    if (message->what != B_SAVE_REQUESTED)
      return BWindow::MessageReceived(message);
    entry_ref directory;
    const char* name = nullptr;
    message->FindRef("directory", &directory);
    message->FindString("name", &name);
    std::printf("saved %s|%s\n", directory.path.c_str(), name ? name : "");
    std::fflush(stdout);
    auto* alert = new BAlert("Probe alert", "The answer arrived.", "Cancel", "Again", "OK");
    std::printf("alert %d\n", static_cast<int>(alert->Go()));
    std::fflush(stdout);
    std::lock_guard<std::mutex> l(gLock);
    gFinished = true;
    gDone.notify_all();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "save") != 0)
    return 0;
  auto* target = new TargetWindow;
  target->Show();
  BMessenger to(target);
  {
    BFilePanel panel(B_SAVE_PANEL, &to, nullptr, B_FILE_NODE, false);
    panel.SetSaveText("kadu.html");
    panel.Show();
    std::unique_lock<std::mutex> l(gLock);
    gDone.wait(l, [] { return gFinished; });
  }
  if (target->Lock())
    target->Quit();
  return 0;
}
