// morvane-catalogue build: an SQL script becomes a new version-2 database.
#include "BuildProgress.h"
#include "DatabaseCopier.h"
#include "ScriptRunner.h"
#include "SubCommand.h"
#include "Writer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The temporary file being written, removed when the build is interrupted.
char gTempPath[PATH_MAX] = {};

// Ends the process as the signal would have without a handler, so the parent sees which signal
// killed it. A handler may make only simple calls such as unlink, hence the plain char array for
// the path.
void RemoveTempAndDie(int signal) {
  if (gTempPath[0])
    unlink(gTempPath);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool ReadScript(const std::string& path, std::string& text, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = SystemError("cannot read " + path);
    return false;
  }
  std::ostringstream s;
  // For an empty file this sets the fail bit on s, not on in, so an empty script is read with
  // success as empty text.
  s << in.rdbuf();
  if (in.bad()) {
    *error = SystemError("cannot read " + path);
    return false;
  }
  text = s.str();
  return true;
}

// Moves from over to, replacing to only when replace is set.
bool Install(const std::string& from, const std::string& to, bool replace, std::string* error) {
  if (replace) {
    if (rename(from.c_str(), to.c_str()) == 0)
      return true;
  } else {
    // The kernel checks and renames in one step, so a file that appears after RunBuild's early
    // check is still not overwritten.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
      return true;
    if (errno == EINVAL || errno == ENOSYS) {
      // A file system without the no-replace rename: a hard link fails
      // just as well when the name is taken.
      if (link(from.c_str(), to.c_str()) == 0) {
        // Both names refer to the file now; dropping the temporary one completes the move.
        unlink(from.c_str());
        return true;
      }
    }
  }
  *error = errno == EEXIST ? to + " exists; use --force to replace it"
                           : SystemError("cannot create " + to);
  return false;
}

// Syncing a file does not secure its name, which lives in the folder. A failure is ignored, as the
// database is already in place.
void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Writes the database beside out under a temporary name, syncs it and then
// gives it its name, so that out is never seen half written.
bool WriteAtomically(const sqlite2::Writer& writer, const std::string& out, bool replace,
                     BuildProgress& progress, std::string* error) {
  namespace fs = std::filesystem;
  fs::path target(out);
  fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  // The same folder keeps the rename within one file system. For data/a.sdb the pattern is
  // data/.a.sdb.XXXXXX.
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  if (temp.size() >= sizeof gTempPath) {
    *error = "the path " + out + " is too long";
    return false;
  }
  // Block the signals while the name is taken and recorded.
  sigset_t interrupting, previous;
  sigemptyset(&interrupting);
  for (int sig : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&interrupting, sig);
  sigprocmask(SIG_BLOCK, &interrupting, &previous);
  // mkostemp fills in the XXXXXX inside temp, so the name can be recorded only after it.
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd >= 0) {
    std::memcpy(gTempPath, temp.c_str(), temp.size() + 1);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
      std::signal(sig, RemoveTempAndDie);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (fd < 0) {
    *error = SystemError("cannot create a file in " + folder.string());
    return false;
  }
  // The mask can only be read by setting it, so it is put back at once. The temporary file starts
  // as 0600; a mask of 022 makes it 0644.
  mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0;
  if (!ok)
    *error = SystemError("cannot write " + temp);
  struct Context {
    BuildProgress* progress;
  } context{&progress};
  auto report = [](void* c, uint64_t done, uint64_t total) {
    static_cast<Context*>(c)->progress->Show("writing", done, total);
  };
  ok = ok && writer.WriteTo(fd, error, report, &context);
  // Synced before Install, so that out does not come to name data that has not reached the disk.
  if (ok && fsync(fd) != 0) {
    *error = SystemError("cannot write " + temp);
    ok = false;
  }
  // Closes after a failure too, but then keeps the first error.
  if (close(fd) != 0 && ok) {
    *error = SystemError("cannot write " + temp);
    ok = false;
  }
  ok = ok && Install(temp, out, replace, error);
  // Blocked again so that the handler cannot run while the file is removed and the path cleared;
  // with an empty path it unlinks nothing.
  sigprocmask(SIG_BLOCK, &interrupting, nullptr);
  if (!ok)
    unlink(temp.c_str());
  gTempPath[0] = '\0';
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (!ok)
    return false;
  SyncFolder(folder.string());
  return true;
}

}  // namespace

int RunBuild(const std::vector<std::string>& args) {
  bool force = false;
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (a == "--force")
      force = true;
    else
      files.push_back(a);
  }
  if (files.size() != 2) {
    PrintError("usage: morvane-catalogue build SCRIPT.sql OUT.sdb [--force]");
    return kUsageError;
  }
  const std::string &scriptPath = files[0], &out = files[1];
  struct stat st;
  // An early refusal saves a whole build; lstat also counts a dangling link as taken.
  if (!force && lstat(out.c_str(), &st) == 0) {
    PrintError(out + " exists; use --force to replace it");
    return 1;
  }

  std::string text, error;
  if (!ReadScript(scriptPath, text, &error)) {
    PrintError(error);
    return 1;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    PrintError("cannot open an in-memory database");
    // SQLite can hand back a handle even when opening fails, and it still has to be closed.
    sqlite3_close(db);
    return 1;
  }
  BuildProgress progress;
  ScriptRunner runner(scriptPath, std::move(text));
  sqlite2::Writer writer;
  bool ok = runner.Run(db, &error, [&](uint64_t done, uint64_t total) {
    progress.Show("running the script", done, total);
  });
  if (ok) {
    DatabaseCopier copier(db);
    ok = copier.CopyTo(writer, &error, [&](uint64_t done, uint64_t total) {
      progress.Show("reading the rows", done, total);
    });
  }
  // The rows have been copied to writer by now, so the in-memory database can go before the file
  // is written.
  sqlite3_close(db);
  ok = ok && WriteAtomically(writer, out, force, progress, &error);
  // Ends an open progress line first, so that an error starts on a line of its own.
  progress.Finish();
  if (!ok) {
    PrintError(error);
    return 1;
  }
  return 0;
}
