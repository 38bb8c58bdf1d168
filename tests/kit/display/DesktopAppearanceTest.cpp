// The desktop's light or dark preference: the rule, and the portal read and
// followed over a private session bus with a stand-in portal.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#include "DesktopAppearance.h"
#include "GLibLoop.h"

extern char** environ;

namespace {

using DesktopAppearance::Choose;
using DesktopAppearance::Scheme;

TEST(DesktopAppearance, TheOverrideThenThePortalThenTheGtkThemeChoose) {
  constexpr int32 kNone = DesktopAppearance::kNoPortal;
  struct Case {
    const char* morvane;
    int32 portal;
    const char* gtk;
    Scheme want;
  } cases[] = {
      {nullptr, kNone, nullptr, Scheme::kLight},
      {"dark", DesktopAppearance::kPreferLight, nullptr, Scheme::kDark},
      {"light", DesktopAppearance::kPreferDark, "Adwaita:dark", Scheme::kLight},
      {"grey", DesktopAppearance::kPreferDark, nullptr, Scheme::kDark},  // not a scheme
      {nullptr, DesktopAppearance::kPreferDark, nullptr, Scheme::kDark},
      {nullptr, DesktopAppearance::kPreferLight, "Adwaita:dark", Scheme::kLight},
      // A portal without a preference leaves it to GTK_THEME.
      {nullptr, DesktopAppearance::kNoPreference, "Adwaita:dark", Scheme::kDark},
      {nullptr, kNone, "Adwaita:dark", Scheme::kDark},
      {nullptr, kNone, "Adwaita", Scheme::kLight},
      {nullptr, kNone, "dark", Scheme::kLight},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Choose(c.morvane, c.portal, c.gtk), c.want)
        << (c.morvane ? c.morvane : "-") << " " << c.portal << " " << (c.gtk ? c.gtk : "-");
}

// Before the portal's test, for when the tests share a process: no bus is
// opened yet.
TEST(DesktopAppearance, WithoutASessionBusNoPortalIsAsked) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string saved = address ? address : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
  EXPECT_EQ(DesktopAppearance::ReadPortalColorScheme(), DesktopAppearance::kNoPortal);
  EXPECT_FALSE(DesktopAppearance::WatchPortalColorScheme([](int32) {}));
  if (!saved.empty())
    setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

// A child process with a pipe to its standard input and one from its
// standard output.
struct Child {
  pid_t pid = -1;
  FILE* in = nullptr;   // its standard input
  FILE* out = nullptr;  // its standard output

  bool Start(std::vector<std::string> args) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
      return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    in = fdopen(toChild[1], "w");
    out = fdopen(fromChild[0], "r");
    return failed == 0;
  }
  std::string Line() {
    char line[512] = "";
    if (!out || !std::fgets(line, sizeof line, out))
      return std::string();
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.pop_back();
    return text;
  }
  // Closes its input, which ends the stand-in portal, and waits for it.
  void Stop() {
    if (in)
      std::fclose(in);
    if (pid > 0)
      waitpid(pid, nullptr, 0);
    if (out)
      std::fclose(out);
    in = out = nullptr;
    pid = -1;
  }
};

bool Usable(const char* path) { return access(path, X_OK) == 0; }

TEST(DesktopAppearance, ThePortalsSettingIsReadAndFollowed) {
  if (!Usable("/usr/bin/dbus-run-session") || !Usable("/usr/bin/python3") ||
      std::system("/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null") != 0)
    GTEST_SKIP() << "needs dbus-run-session and Debian's python3-gi";
  // A private bus that ends with the stand-in, which ends when its input
  // closes, as it does when this process ends, however it ends.
  Child portal;
  ASSERT_TRUE(portal.Start({"/usr/bin/dbus-run-session", "--", "/usr/bin/python3",
                            MORVANE_SOURCE_DIR "/tests/e2e/stand_in_portal.py", "1"}));
  std::string ready = portal.Line();
  ASSERT_EQ(ready.substr(0, 6), "ready ") << ready;
  setenv("DBUS_SESSION_BUS_ADDRESS", ready.substr(6).c_str(), 1);

  EXPECT_EQ(DesktopAppearance::ReadPortalColorScheme(), DesktopAppearance::kPreferDark);

  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<int32> values;
  ASSERT_TRUE(DesktopAppearance::WatchPortalColorScheme([&](int32 value) {
    EXPECT_TRUE(GLibLoop::IsLoopThread());
    std::lock_guard<std::mutex> lock(mutex);
    values.push_back(value);
    arrived.notify_all();
  }));
  auto next = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!arrived.wait_for(lock, std::chrono::seconds(10), [&] { return !values.empty(); }))
      return -100;
    int32 value = values.front();
    values.pop_front();
    return value;
  };
  EXPECT_EQ(next(), DesktopAppearance::kPreferDark);  // the watcher's own first read
  for (int32 value : {DesktopAppearance::kPreferLight, DesktopAppearance::kNoPreference,
                      DesktopAppearance::kPreferDark}) {
    std::fprintf(portal.in, "%d\n", value);
    std::fflush(portal.in);
    EXPECT_EQ(next(), value);
  }

  GLibLoop::Stop();
  portal.Stop();
}

}  // namespace
