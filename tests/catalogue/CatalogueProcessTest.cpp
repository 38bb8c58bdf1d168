// The real program finds its catalogue beside its own executable file: started
// from a copy in a fresh folder, with a catalogue of each kind beside it, and
// no display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
  // Started from `path` in the folder `cwd` with no display at all, its
  // standard error going to the file `err`.
  Program(const fs::path& path, const fs::path& cwd, const fs::path& err) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      bool display = false;
      for (const char* name :
           {"MORVANE_DISPLAY=", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="})
        display = display || entry.rfind(name, 0) == 0;
      if (!display)
        env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string file = path.string();
    char* argv[] = {file.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder holding a copy of the program and, if given, a fixture as its catalogue.
fs::path Install(const fixtures::TempDir& dir, const char* fixture) {
  fs::path folder = dir.File("app");
  fs::create_directory(folder);
  fs::copy_file(kProgram, folder / "morvane");
  if (fixture != nullptr)
    fs::copy_file(fixtures::Catalogue(fixture), folder / "kadu.sdb");
  return folder;
}

// Without a display the reason goes to standard error, naming the file beside
// the executable, and the program ends with status 1; the file is left alone.
TEST(CatalogueProcess, AnUnusableCatalogueIsToldOnStandardErrorWithoutADisplay) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const char* fixture;  // null: none
    const char* reason;
  } cases[] = {
      {"not-a-database.sdb", "file is encrypted or is not a database"},
      {"other-table.sdb", "it has no table FILE_EXTENSIONS"},
      {nullptr, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture ? c.fixture : "missing");
    fixtures::TempDir dir;
    fs::path folder = Install(dir, c.fixture);
    fs::path elsewhere = dir.File("elsewhere");
    fs::create_directory(elsewhere);
    const std::vector<uint8_t> before =
        c.fixture ? fixtures::ReadFile((folder / "kadu.sdb").string()) : std::vector<uint8_t>();
    // Started from another folder: the current one is not where it looks.
    Program program(folder / "morvane", elsewhere, dir.File("stderr"));
    EXPECT_EQ(program.WaitForExit(20s), 1);
    EXPECT_NE(ReadText(dir.File("stderr"))
                  .find("morvane: The catalogue " + (folder / "kadu.sdb").string() +
                        " cannot be used: " + c.reason + ".\n"),
              std::string::npos)
        << ReadText(dir.File("stderr"));
    if (c.fixture)
      EXPECT_EQ(fixtures::ReadFile((folder / "kadu.sdb").string()), before);
    else
      EXPECT_FALSE(fs::exists(folder / "kadu.sdb")) << "a missing catalogue is never made";
    EXPECT_FALSE(fs::exists(elsewhere / "kadu.sdb"));
  }
}

// A good catalogue is no reason to run on unseen: without a display the
// program says why and ends with status 1.
TEST(CatalogueProcess, AGoodCatalogueWithoutADisplayEndsWithStatusOneAndSaysWhy) {
  SKIP_WITHOUT_FIXTURES();
  fixtures::TempDir dir;
  fs::path folder = Install(dir, "edge.sdb");
  Program program(folder / "morvane", folder, dir.File("stderr"));
  EXPECT_EQ(program.WaitForExit(20s), 1);
  EXPECT_NE(ReadText(dir.File("stderr")).find("cannot open the display: no display is set\n"),
            std::string::npos)
      << ReadText(dir.File("stderr"));
}

TEST(CatalogueProcess, AProgramStartedThroughALinkUsesTheCatalogueBesideTheRealFile) {
  SKIP_WITHOUT_FIXTURES();
  fixtures::TempDir dir;
  // The message names the file it looked at: beside the real file.
  fs::path folder = Install(dir, "not-a-database.sdb");
  fs::path bin = dir.File("bin");
  fs::create_directory(bin);
  fs::create_symlink(folder / "morvane", bin / "morvane");
  Program program(bin / "morvane", dir.File(""), dir.File("stderr"));
  EXPECT_EQ(program.WaitForExit(20s), 1);
  EXPECT_NE(ReadText(dir.File("stderr")).find((folder / "kadu.sdb").string() + " cannot be used"),
            std::string::npos)
      << ReadText(dir.File("stderr"));
  EXPECT_FALSE(fs::exists(bin / "kadu.sdb"));
}

}  // namespace
