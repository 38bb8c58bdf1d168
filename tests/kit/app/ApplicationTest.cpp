#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppWindows.h"
#include "Application.h"
#include "LooperCore.h"
#include "LooperRegistry.h"
#include "Message.h"
#include "Resources.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The application and each window log from different threads, so the list is touched only under
// the mutex. Get hands out a copy, which can be compared after the lock is released.
struct Events {
  std::mutex mutex;
  std::vector<std::string> list;
  void Add(const std::string& e) {
    std::lock_guard<std::mutex> l(mutex);
    list.push_back(e);
  }
  std::vector<std::string> Get() {
    std::lock_guard<std::mutex> l(mutex);
    return list;
  }
};

// Logs what the application is told and still passes each message on to the base class, so
// recording does not replace the kit's own handling.
class RecordingApp : public BApplication {
 public:
  explicit RecordingApp(Events* events)
      : BApplication("application/x-vnd.morvane-test"), fEvents(events) {}
  void ReadyToRun() override {
    // A call on the wrong thread or without the lock logs a different word, so the comparison of
    // the whole log catches it.
    fEvents->Add(Thread() == kit::CurrentThread() && IsLocked() ? "ready" : "ready elsewhere");
    // The request is posted, not carried out here, so it queues behind whatever was sent before
    // the loop began and those messages are still handled.
    if (quitWhenReady)
      PostMessage(B_QUIT_REQUESTED);
  }
  void AboutRequested() override { fEvents->Add("about"); }
  void MessageReceived(BMessage* message) override {
    if (message->what == 'cust')
      fEvents->Add("cust");
    if (message->what == B_SILENT_RELAUNCH)
      fEvents->Add("relaunch");
    BApplication::MessageReceived(message);
  }
  // Must be set before Run, since ReadyToRun reads it; with false the test has to end the loop
  // itself.
  bool quitWhenReady = true;

 private:
  Events* fEvents;
};

// Stands in for a window: a looper that registers in the window list the way
// the window layer does. The kit never uses the BWindow pointer as a window.
class FakeWindow : public BLooper {
 public:
  FakeWindow(Events* events, std::string name, bool removesItself = true)
      : BLooper(name.c_str()),
        fEvents(events),
        fName(std::move(name)),
        fRemovesItself(removesItself) {
    // Registering in the constructor makes the list follow creation order, whenever each window's
    // thread starts.
    kit::AddWindow(AsWindow(), this);
  }
  ~FakeWindow() override {
    // The entry marks the actual deletion of the looper, not the request to quit.
    fEvents->Add("gone " + fName);
    if (fRemovesItself)
      kit::RemoveWindow(AsWindow());
  }
  // Only the address survives this cast, and RecordActivation turns it back into a BLooper
  // pointer. BLooper therefore has to stay the first base class.
  BWindow* AsWindow() { return reinterpret_cast<BWindow*>(this); }
  void MessageReceived(BMessage* message) override {
    if (message->what == 'slow') {
      // Set before the sleep, so a test can wait until the command is really in hand. The log
      // entry comes after the sleep, so "slow done" ahead of "gone" shows that quitting waited.
      started = true;
      std::this_thread::sleep_for(200ms);
      fEvents->Add("slow done " + fName);
    }
  }
  std::atomic<bool> started{false};

 private:
  Events* fEvents;
  std::string fName;
  bool fRemovesItself;
};

// The activator is a plain function that receives only the window, so its log is reached through
// this pointer, which must be set before the activator is installed.
Events* sActivated = nullptr;
void RecordActivation(BWindow* window) {
  sActivated->Add(reinterpret_cast<BLooper*>(window)->Name());
}

}  // namespace

TEST(BApplication, RunStartsWithReadyToRunOnTheCallingThreadAndEndsOnQuit) {
  Events events;
  auto* app = new RecordingApp(&events);
  EXPECT_EQ(be_app, app);
  EXPECT_EQ(app->InitCheck(), B_OK);
  ASSERT_TRUE(be_app_messenger.IsValid());
  // Posted before the loop runs: they come after ReadyToRun.
  ASSERT_EQ(be_app_messenger.SendMessage('cust'), B_OK);
  ASSERT_EQ(app->PostMessage(B_ABOUT_REQUESTED), B_OK);
  // The application's loop runs on the calling thread and Run returns only when it has ended,
  // giving back that thread's id.
  EXPECT_EQ(app->Run(), kit::CurrentThread());
  EXPECT_EQ(events.Get(), (std::vector<std::string>{"ready", "cust", "about"}));
  // Run leaves the object alive, so the caller deletes it; that is what clears be_app and
  // invalidates be_app_messenger.
  delete app;
  EXPECT_EQ(be_app, nullptr);
  EXPECT_FALSE(be_app_messenger.IsValid());
  EXPECT_TRUE(kit::WaitForIdle());

  status_t status = B_OK;
  // The refusal is reported through the status pointer, and the constructor still returns.
  BApplication bad("not-an-app-signature", &status);
  EXPECT_EQ(status, B_BAD_VALUE);
}

TEST(BApplication, WindowListKeepsCreationOrderAndQuitEmptiesIt) {
  Events events;
  auto* app = new RecordingApp(&events);
  app->quitWhenReady = false;
  std::vector<FakeWindow*> windows;
  for (const char* name : {"main", "about", "panel", "alert"}) {
    windows.push_back(new FakeWindow(&events, name));
    windows.back()->Run();
  }
  ASSERT_EQ(app->CountWindows(), 4);
  for (int32 i = 0; i < 4; i++)
    EXPECT_EQ(app->WindowAt(i), windows[i]->AsWindow());
  EXPECT_EQ(app->WindowAt(4), nullptr);
  EXPECT_EQ(app->WindowAt(-1), nullptr);

  // Quit is called with the looper locked and deletes the window, so windows[2] must not be used
  // afterwards. "alert" moves from index 3 to 2.
  ASSERT_TRUE(windows[2]->Lock());
  windows[2]->Quit();  // a quit window leaves the list
  ASSERT_EQ(app->CountWindows(), 3);
  EXPECT_EQ(app->WindowAt(1), windows[1]->AsWindow());
  EXPECT_EQ(app->WindowAt(2), windows[3]->AsWindow());

  // A window that forgets to remove itself still leaves the list once gone.
  auto* careless = new FakeWindow(&events, "careless", false);
  careless->Run();
  EXPECT_EQ(app->CountWindows(), 4);
  careless->Lock();
  careless->Quit();
  EXPECT_EQ(app->CountWindows(), 3);

  // A second launch brings every window forward, then the app hears of it.
  Events activated;
  // A log of its own keeps activations apart from the events, whose order is checked separately.
  sActivated = &activated;
  kit::SetWindowActivator(RecordActivation);
  be_app_messenger.SendMessage(B_SILENT_RELAUNCH);

  // Quitting waits for the main window's running command, then quits all.
  BMessage slow('slow');
  windows[0]->PostMessage(&slow);
  // Without this wait the quit request could reach the window before its command had begun, and
  // the test would say nothing about waiting.
  while (!windows[0]->started)
    std::this_thread::sleep_for(1ms);
  // The relaunch and this request are both queued before Run, so the loop takes them in that order
  // after ReadyToRun.
  be_app_messenger.SendMessage(B_QUIT_REQUESTED);
  app->Run();
  kit::SetWindowActivator(nullptr);
  EXPECT_EQ(app->CountWindows(), 0);
  // Activation follows creation order and skips the two windows that have already quit.
  EXPECT_EQ(activated.Get(), (std::vector<std::string>{"main", "about", "alert"}));
  std::vector<std::string> e = events.Get();
  // The order relies on "ready" and "relaunch" being logged within the 200 ms that the main window
  // sleeps. The remaining windows then go in creation order.
  std::vector<std::string> expected = {"gone panel", "gone careless",  "ready",
                                       "relaunch",   "slow done main", "gone main",
                                       "gone about", "gone alert"};
  EXPECT_EQ(e, expected);
  delete app;
}

TEST(BApplication, GetAppInfoDescribesThisProcess) {
  Events events;
  auto* app = new RecordingApp(&events);
  app_info info;
  ASSERT_EQ(app->GetAppInfo(&info), B_OK);
  EXPECT_EQ(info.team, getpid());
  EXPECT_EQ(info.thread, kit::CurrentThread());
  EXPECT_STREQ(info.signature, "application/x-vnd.morvane-test");
  EXPECT_EQ(info.flags & B_LAUNCH_MASK, uint32(B_MULTIPLE_LAUNCH));  // no flags resource
  char self[PATH_MAX];
  // The reported path is compared with the fully resolved one, so symbolic links must not remain
  // in it.
  ASSERT_NE(realpath("/proc/self/exe", self), nullptr);
  EXPECT_EQ(info.ref.path, self);
  EXPECT_EQ(app->GetAppInfo(nullptr), B_BAD_VALUE);
  // This executable carries no resources: the set is there, and empty.
  BResources* resources = BApplication::AppResources();
  ASSERT_NE(resources, nullptr);
  size_t size = 0;
  EXPECT_EQ(resources->LoadResource('APPF', "BEOS:APP_FLAGS", &size), nullptr);
  delete app;
}

namespace {

// A private folder for one test's launches.
struct TempFolder {
  std::string path;
  TempFolder() {
    char pattern[] = "/tmp/kitapp-test-XXXXXX";
    // mkdtemp writes the generated name over the X's, so the pattern has to be a writable array
    // and not a string literal.
    path = mkdtemp(pattern);
  }
  // Deletes the reports and whatever else the launches left in the folder, so processes that use
  // it should have been waited for by then.
  ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// Forks and runs args[0] with XDG_RUNTIME_DIR set to the given folder, so launches sharing a
// folder can find each other and those of other tests stay apart. It returns without waiting; the
// caller reaps the child with WaitStatus. Exit code 3 means the folder change failed, 4 that the
// program could not be started.
pid_t Spawn(const std::vector<std::string>& args, const std::string& runtimeDir,
            const std::string& cwd = "") {
  pid_t pid = fork();
  if (pid == 0) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
      _exit(3);
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    // The pointers refer to the strings in args, which stay alive until execv replaces the process
    // image. The list must end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stream buffers the child
    // inherited from the test process.
    _exit(4);
  }
  return pid;
}

// Blocks until the child ends and folds both kinds of ending into one number: the exit code, or
// 128 plus the signal, so SIGKILL (9) gives 137. A failed wait gives -1.
int WaitStatus(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A file that does not exist yet reads as empty, so polling can begin before a probe has written
// its first line.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Searching backwards from position 0 matches only at the start of a line, so "first" counts
// "first 1234" but no later occurrence in a line.
int CountLines(const std::string& text, const std::string& prefix) {
  int n = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0)
      n++;
  return n;
}

}  // namespace

// Four launches at once, three rounds; the probe either forces single launch
// or takes it from its flags resource.
void ExpectOneInstance(const std::vector<std::string>& command) {
  // The rounds share one runtime folder, so what an earlier instance left there must not hinder
  // the next round.
  TempFolder runtime;
  for (int round = 0; round < 3; round++) {
    // A fresh report for each round lets the counts start from zero.
    std::string report = runtime.path + "/report" + std::to_string(round);
    const int launches = 4;
    std::vector<pid_t> pids;
    for (int i = 0; i < launches; i++) {
      std::vector<std::string> args = command;
      args.push_back(report);
      // The surviving instance waits for the other three launches, then quits.
      args.push_back(std::to_string(launches - 1));
      pids.push_back(Spawn(args, runtime.path));
    }
    // The survivor also exits with 0 when its ten-second timer ends it, so a lost relaunch shows
    // up in the line counts and not in these statuses.
    for (pid_t pid : pids)
      EXPECT_EQ(WaitStatus(pid), 0);
    std::string text = ReadFile(report);
    EXPECT_EQ(CountLines(text, "first"), 1) << text;
    EXPECT_EQ(CountLines(text, "relaunch"), launches - 1) << text;
  }
}

TEST(SingleLaunch, LaunchesAtOnceLeaveExactlyOneInstance) {
  ExpectOneInstance({LAUNCH_PROBE, "launch"});
}

TEST(SingleLaunch, FlagsResourceZeroMeansSingleLaunch) {
  // "launch-asis" leaves the flags alone, so the single launch here comes from the probe
  // executable's own resources.
  ExpectOneInstance({LAUNCH_PROBE_SINGLE, "launch-asis"});
}

TEST(SingleLaunch, WithoutAFlagsResourceEveryLaunchRuns) {
  TempFolder runtime;
  std::string report = runtime.path + "/report";
  // Each expects no relaunch and quits on its own after the ten seconds; kill
  // them once both have started.
  pid_t a = Spawn({LAUNCH_PROBE, "launch-asis", report, "1"}, runtime.path);
  pid_t b = Spawn({LAUNCH_PROBE, "launch-asis", report, "1"}, runtime.path);
  // Polls for at most 500 × 10 ms, about five seconds, which is well inside the probes' own
  // ten-second limit.
  for (int i = 0; i < 500 && CountLines(ReadFile(report), "first") < 2; i++)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(CountLines(ReadFile(report), "first"), 2);
  kill(a, SIGKILL);
  kill(b, SIGKILL);
  WaitStatus(a);
  WaitStatus(b);
}

TEST(SingleLaunch, AnInstanceThatDiedLeavesTheWayOpen) {
  TempFolder runtime;
  std::string report = runtime.path + "/report";
  // Expecting 99 relaunches keeps this instance from quitting before it is killed.
  pid_t first = Spawn({LAUNCH_PROBE, "launch", report, "99"}, runtime.path);
  for (int i = 0; i < 500 && CountLines(ReadFile(report), "first") == 0; i++)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(CountLines(ReadFile(report), "first"), 1);
  kill(first, SIGKILL);  // leaves its socket file behind
  WaitStatus(first);
  pid_t next = Spawn({LAUNCH_PROBE, "launch", report, "1"}, runtime.path);
  for (int i = 0; i < 500 && CountLines(ReadFile(report), "first") < 2; i++)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(CountLines(ReadFile(report), "first"), 2);
  // This launch hands over to the second instance and ends with 0. It is also the one relaunch
  // that instance expects, so the wait below returns soon.
  EXPECT_EQ(WaitStatus(Spawn({LAUNCH_PROBE, "launch", report, "1"}, runtime.path)), 0);
  EXPECT_EQ(WaitStatus(next), 0);
  // The launch made after the kill was not taken for a relaunch of the dead instance.
  EXPECT_EQ(CountLines(ReadFile(report), "relaunch"), 1);
}

TEST(SingleLaunch, ALaunchWhileTheInstanceIsQuittingTakesOver) {
  TempFolder runtime;
  std::string report = runtime.path + "/report";
  auto waitFor = [&](const char* prefix, int count) {
    for (int i = 0; i < 500 && CountLines(ReadFile(report), prefix) < count; i++)
      std::this_thread::sleep_for(10ms);
    return CountLines(ReadFile(report), prefix);
  };
  // The first quits on the first relaunch, then lingers with its loop ended.
  pid_t first = Spawn({LAUNCH_PROBE, "launch", report, "1", "700"}, runtime.path);
  ASSERT_EQ(waitFor("first", 1), 1);
  EXPECT_EQ(WaitStatus(Spawn({LAUNCH_PROBE, "launch", report, "1"}, runtime.path)), 0);
  // The probe writes this line in the same handler that posts its quit request, so the instance is
  // now on its way out. Its linger of 700 ms leaves time for the next launch to meet it.
  ASSERT_EQ(waitFor("relaunch", 1), 1);
  // This launch cannot be handed to the quitting instance: it must become
  // the next one rather than end with nothing running.
  pid_t next = Spawn({LAUNCH_PROBE, "launch", report, "1"}, runtime.path);
  EXPECT_EQ(waitFor("first", 2), 2);
  EXPECT_EQ(WaitStatus(first), 0);
  // Nothing will relaunch this one, so it would otherwise run until its ten-second timer.
  kill(next, SIGKILL);
  WaitStatus(next);
}

// The files of a launch reach the instance that runs, as refs with absolute
// paths, whichever launch was first and from whichever folder.
TEST(SingleLaunch, ALaunchsFilesReachTheRunningInstanceAsRefs) {
  TempFolder runtime;
  const std::string report = runtime.path + "/report";
  std::filesystem::create_directories(runtime.path + "/here/sub");
  std::filesystem::create_directories(runtime.path + "/there");
  auto waitFor = [&](const char* prefix, int count) {
    for (int i = 0; i < 500 && CountLines(ReadFile(report), prefix) < count; i++)
      std::this_thread::sleep_for(10ms);
    return CountLines(ReadFile(report), prefix);
  };
  // The first's own file, two launches' handed over and a plain relaunch.
  pid_t first = Spawn({LAUNCH_PROBE, "files", report, "4", "sub/a.txt"}, runtime.path,
                      runtime.path + "/here");
  // Waiting for the first instance's own refs makes sure it is the running one before the others
  // start.
  ASSERT_EQ(waitFor("refs", 1), 1);
  // b.txt is resolved against the launching process's folder, while the absolute path passes
  // unchanged, space included. None of the named files is created, so the hand-over cannot depend
  // on their existence.
  EXPECT_EQ(WaitStatus(Spawn({LAUNCH_PROBE, "files", report, "1", "b.txt", "/abs/c d.txt"},
                             runtime.path, runtime.path + "/there")),
            0);
  ASSERT_EQ(waitFor("refs", 2), 2);
  // No files: a plain relaunch, which brings the windows forward.
  EXPECT_EQ(WaitStatus(Spawn({LAUNCH_PROBE, "files", report, "1"}, runtime.path)), 0);
  ASSERT_EQ(waitFor("relaunch", 1), 1);
  EXPECT_EQ(WaitStatus(Spawn({LAUNCH_PROBE, "files", report, "1", "e.txt"}, runtime.path,
                             runtime.path + "/there")),
            0);
  // The fourth counted event was e.txt, so the instance quits by itself.
  EXPECT_EQ(WaitStatus(first), 0);
  const std::string text = ReadFile(report);
  EXPECT_EQ(CountLines(text, "first"), 1) << text;
  // The line feed in the search text pins the end of the line, so an extra ref would make it fail.
  EXPECT_NE(text.find("refs " + runtime.path + "/here/sub/a.txt\n"), std::string::npos) << text;
  EXPECT_NE(text.find("refs " + runtime.path + "/there/b.txt /abs/c d.txt\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("refs " + runtime.path + "/there/e.txt\n"), std::string::npos) << text;
}

TEST(GetAppInfo, RefIsTheExecutableFromAnotherFolderAndThroughALink) {
  TempFolder folder;
  std::string link = folder.path + "/probe-link";
  ASSERT_EQ(symlink(LAUNCH_PROBE, link.c_str()), 0);
  char real[PATH_MAX];
  ASSERT_NE(realpath(LAUNCH_PROBE, real), nullptr);
  std::string out = folder.path + "/out";
  pid_t pid = fork();
  if (pid == 0) {
    // Starting "./probe-link" from inside the folder means that neither the working directory nor
    // argv[0] names the real executable.
    if (chdir(folder.path.c_str()) != 0)
      _exit(3);
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 1 stays open across execl, so the probe's standard output lands in the file.
    dup2(fd, 1);
    execl("./probe-link", "probe-link", "info", static_cast<char*>(nullptr));
    _exit(4);
  }
  ASSERT_EQ(WaitStatus(pid), 0);
  EXPECT_EQ(ReadFile(out), std::string(real) + "\napplication/x-vnd.morvane-info-probe\n");
}
