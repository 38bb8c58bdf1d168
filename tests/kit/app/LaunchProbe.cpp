// A small application for the launch tests.
//   LaunchProbe launch REPORT EXPECTED   single launch forced; the instance that
//       gets through the constructor appends "first PID" to REPORT, then one
//       "relaunch" line per later launch, and quits after EXPECTED of them
//       (or after ten seconds).
//   LaunchProbe launch-asis REPORT EXPECTED   the same with the launch flags of
//       the executable's own resources.
//   A fifth argument, LINGER, keeps the process (and its application object)
//   alive LINGER milliseconds after its loop has ended.
//   LaunchProbe files REPORT EXPECTED FILE...   single launch forced, this
//       launch given the files; each B_REFS_RECEIVED appends "refs" and the
//       paths of its refs, and counts as a relaunch.
//   LaunchProbe info   prints the executable path that GetAppInfo reports.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "AppWindows.h"
#include "Application.h"
#include "Message.h"

namespace {

void Append(const char* path, const std::string& line) {
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  (void)!write(fd, line.data(), line.size());
  close(fd);
}

class ProbeApp : public BApplication {
 public:
  ProbeApp(const char* report, int expected)
      : BApplication("application/x-vnd.morvane-launch-probe"),
        fReport(report),
        fExpected(expected) {}
  void MessageReceived(BMessage* message) override {
    if (message->what == B_SILENT_RELAUNCH) {
      Append(fReport, "relaunch\n");
      if (++fSeen >= fExpected)
        PostMessage(B_QUIT_REQUESTED);
      return;
    }
    BApplication::MessageReceived(message);
  }
  void RefsReceived(BMessage* message) override {
    std::string line = "refs";
    entry_ref ref;
    for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++)
      line += " " + ref.path;
    Append(fReport, line + "\n");
    if (++fSeen >= fExpected)
      PostMessage(B_QUIT_REQUESTED);
  }

 private:
  const char* fReport;
  int fExpected;
  int fSeen = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "info") == 0) {
    BApplication app("application/x-vnd.morvane-info-probe");
    app_info info;
    if (app.GetAppInfo(&info) != B_OK)
      return 2;
    std::printf("%s\n%s\n", info.ref.path.c_str(), info.signature);
    return 0;
  }
  if (argc < 4)
    return 2;
  const bool files = std::strcmp(argv[1], "files") == 0;
  if (std::strcmp(argv[1], "launch") == 0 || files)
    kit::OverrideAppFlags(B_SINGLE_LAUNCH);
  else if (std::strcmp(argv[1], "launch-asis") != 0)
    return 2;
  if (files)
    BApplication::SetLaunchFiles(std::vector<std::string>(argv + 4, argv + argc));
  ProbeApp app(argv[2], std::atoi(argv[3]));
  Append(argv[2], "first " + std::to_string(getpid()) + "\n");
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(10));
    be_app_messenger.SendMessage(B_QUIT_REQUESTED);
  }).detach();
  app.Run();
  if (argc >= 5 && !files)
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[4])));
  return 0;
}
