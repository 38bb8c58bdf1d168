// The real program finds its catalogue beside its own executable file: started
// from a copy in a fresh folder, with a catalogue of each kind beside it.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kProgram = fs::path(MORVANE_BIN_DIR) / "morvane";

// A started program, ended at the end of the scope if it still runs.
class Program {
 public:
  // Started from `path` in the folder `cwd`, on the in-memory display.
  Program(const fs::path& path, const fs::path& cwd) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string(*e).rfind("MORVANE_DISPLAY=", 0) != 0)
        env.push_back(*e);
    }
    env.push_back("MORVANE_DISPLAY=memory");
    std::vector<char*> envp;
    for (std::string& e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string file = path.string();
    char* argv[] = {file.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    EXPECT_EQ(posix_spawn(&fPid, file.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (fPid > 0 && !fEnded) {
      kill(fPid, SIGKILL);
      waitpid(fPid, nullptr, 0);
    }
  }

  // The exit status once ended within the time, else -1 (still running).
  int WaitForExit(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(fPid, &status, WNOHANG) == fPid) {
        fEnded = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

 private:
  pid_t fPid = -1;
  bool fEnded = false;
};

// A folder holding a copy of the program and, if given, a fixture as its catalogue.
fs::path Install(const fixtures::TempDir& dir, const char* fixture) {
  fs::path folder = dir.File("app");
  fs::create_directory(folder);
  fs::copy_file(kProgram, folder / "morvane");
  if (fixture != nullptr)
    fs::copy_file(fixtures::Catalogue(fixture), folder / "kadu.sdb");
  return folder;
}

#define SKIP_WITHOUT_FIXTURES()                                                     \
  do {                                                                              \
    if (fixtures::CatalogueDir().empty())                                           \
      GTEST_SKIP() << "catalogue fixtures not found in " MORVANE_SHARED_DIR         \
                      "/fixtures/catalogue";                                        \
  } while (0)

TEST(CatalogueProcess, ACatalogueThatIsNoDatabaseEndsTheProgramWithStatus1) {
  SKIP_WITHOUT_FIXTURES();
  for (const char* fixture : {"not-a-database.sdb", "version3.db"}) {
    SCOPED_TRACE(fixture);
    fixtures::TempDir dir;
    fs::path folder = Install(dir, fixture);
    auto before = fs::file_size(folder / "kadu.sdb");
    Program program(folder / "morvane", dir.File(""));
    EXPECT_EQ(program.WaitForExit(20s), 1);
    EXPECT_EQ(fs::file_size(folder / "kadu.sdb"), before) << "the file is left as it was";
  }
}

TEST(CatalogueProcess, AMissingCatalogueIsMadeEmptyBesideTheExecutable) {
  fixtures::TempDir dir;
  fs::path folder = Install(dir, nullptr);
  fs::path elsewhere = dir.File("elsewhere");
  fs::create_directory(elsewhere);
  // Started from another folder: the current one is not where it looks.
  Program program(folder / "morvane", elsewhere);
  auto end = std::chrono::steady_clock::now() + 20s;
  while (!fs::exists(folder / "kadu.sdb") && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(fs::exists(folder / "kadu.sdb"));
  EXPECT_EQ(fs::file_size(folder / "kadu.sdb"), 0u);
  EXPECT_EQ(program.WaitForExit(300ms), -1) << "the program runs on with an empty catalogue";
  EXPECT_FALSE(fs::exists(elsewhere / "kadu.sdb"));
}

TEST(CatalogueProcess, AProgramStartedThroughALinkUsesTheCatalogueBesideTheRealFile) {
  SKIP_WITHOUT_FIXTURES();
  fixtures::TempDir dir;
  // Beside the real file a catalogue that cannot be opened: if the link's
  // folder were used instead, an empty catalogue would be made there and the
  // program would run on.
  fs::path folder = Install(dir, "not-a-database.sdb");
  fs::path bin = dir.File("bin");
  fs::create_directory(bin);
  fs::create_symlink(folder / "morvane", bin / "morvane");
  Program program(bin / "morvane", dir.File(""));
  EXPECT_EQ(program.WaitForExit(20s), 1);
  EXPECT_FALSE(fs::exists(bin / "kadu.sdb"));
}

}  // namespace
