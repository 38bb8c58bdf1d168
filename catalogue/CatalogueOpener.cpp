/*
 * Opens a catalogue in stages: file system checks, the library's own open, then, for kCatalogue, a
 * comparison of the table's columns; a failure at any stage leaves db null. The path and shape
 * asked for are kept, so that RefreshCatalogue can compare the file now at that path with the stat
 * taken just before opening, and repeat the same opening when they differ. Only that stat is
 * guarded by a mutex; db, the kept path and the shape have no lock, so opening, refreshing and
 * closing must not overlap.
 */
#include "CatalogueOpener.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "Catalogue.h"
#include "CatalogueBatches.h"
#include "Executable.h"

namespace {

// The file db was opened from, as it was just before. The thread that opens
// and closes db writes it; IsOpenCatalogueFile reads it from any thread.
std::mutex sOpenFileMutex;
// While this is false, sOpenFile may hold an earlier file's data and must not be used.
bool sOpenFileKnown = false;
struct stat sOpenFile;

void SetOpenFile(const struct stat* file) {
  std::lock_guard<std::mutex> lock(sOpenFileMutex);
  sOpenFileKnown = file != nullptr;
  if (file != nullptr)
    sOpenFile = *file;
}

// The file db was opened from, if known.
bool GetOpenFile(struct stat* file) {
  std::lock_guard<std::mutex> lock(sOpenFileMutex);
  if (sOpenFileKnown)
    *file = sOpenFile;
  return sOpenFileKnown;
}
// The path of the last checked opening, and the shape asked of it.
std::string sCheckedPath;
CatalogueShape sCheckedShape = CatalogueShape::kCatalogue;

// Nanoseconds count too, so a second write within the same second can still show.
bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sDirectorySet = false;
std::string sDirectory;

// Opens path into db through the library; when it cannot, db stays null and
// the library's code and text tell why.
CatalogueError OpenLibrary(const char* path) {
  int code = SQLITE_OK;
  // Looked at first: a change after this look shows as a change later.
  struct stat file;
  // A failed stat does not stop the opening; it leaves the file's identity unknown, and the next
  // RefreshCatalogue then opens it again.
  const bool known = stat(path, &file) == 0;
  db = sqlite_open_ex(path, 0, &zErrMsg, &code);
  SetOpenFile(known && db != nullptr ? &file : nullptr);
  std::string text = TakeErrorText();
  if (db != nullptr)
    return {};
  return {code, text.empty() ? "it cannot be opened" : text};
}

// Whether db holds FILE_EXTENSIONS with the record's columns, by position.
CatalogueError CheckShape() {
  std::vector<std::string> columns;
  RowsTo names([&columns](int count, char** values) {
    const char* name = RowValue(count, values, 1);
    columns.push_back(name ? name : "");
    return true;
  });
  const CatalogueError error = RunBatch("PRAGMA table_info(FILE_EXTENSIONS);", &names);
  if (error.Failed())
    return error;
  if (columns.empty())
    return {SQLITE_ERROR, "it has no table FILE_EXTENSIONS"};
  bool shaped = columns.size() == kRecordColumnCount;
  for (size_t i = 0; shaped && i < columns.size(); ++i)
    shaped = strcasecmp(columns[i].c_str(), std::string(kRecordColumnNames[i]).c_str()) == 0;
  if (shaped)
    return {};
  std::string text = "its table FILE_EXTENSIONS does not have the columns";
  for (std::string_view name : kRecordColumnNames)
    text += std::string(name == kRecordColumnNames.front() ? " " : ", ") + std::string(name);
  return {SQLITE_ERROR, text};
}

}  // namespace

CatalogueError ProgramCatalogueFile(std::string* path) {
  std::string folder;
  if (sDirectorySet) {
    folder = sDirectory;
  } else {
    std::string executable;
    if (kit::ExecutablePath(&executable) != B_OK || executable.find('/') == std::string::npos)
      return {SQLITE_CANTOPEN, "the program's folder cannot be found"};
    // "/opt/app/tool" gives "/opt/app"; "/tool" gives "", which the join below still turns into a
    // path under "/".
    folder = executable.substr(0, executable.find_last_of('/'));
  }
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  *path = (folder == "/" ? folder : folder + "/") + kCatalogueFileName;
  return {};
}

CatalogueError CheckCatalogueFile(const char* path) {
  struct stat file;
  // With a null path stat is never called and errno would be stale, so ENOENT stands in.
  if (path == nullptr || stat(path, &file) != 0)
    return {SQLITE_CANTOPEN, std::strerror(path == nullptr ? ENOENT : errno)};
  if (S_ISDIR(file.st_mode))
    return {SQLITE_CANTOPEN, std::strerror(EISDIR)};
  // Tested before open(), which on a FIFO would wait for a writer.
  if (!S_ISREG(file.st_mode))
    return {SQLITE_CANTOPEN, "it is not a regular file"};
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return {SQLITE_CANTOPEN, std::strerror(errno)};
  close(fd);
  return {};
}

CatalogueError OpenCheckedCatalogueFile(const char* path, CatalogueShape shape) {
  CloseCatalogueFile();
  // Kept before the checks, so a path that fails now is still tried again by later refreshes.
  sCheckedPath = path != nullptr ? path : "";
  sCheckedShape = shape;
  CatalogueError error = CheckCatalogueFile(path);
  if (!error.Failed())
    error = OpenLibrary(path);
  if (!error.Failed() && shape == CatalogueShape::kCatalogue)
    error = CheckShape();
  if (error.Failed())
    CloseCatalogueFile();
  return error;
}

void CloseCatalogueFile() {
  if (db != nullptr)
    sqlite_close(db);
  db = nullptr;
  SetOpenFile(nullptr);
}

CatalogueRefresh RefreshCatalogue() {
  CatalogueRefresh refresh;
  refresh.path = sCheckedPath;
  struct stat now, opened;
  const bool exists = stat(sCheckedPath.c_str(), &now) == 0;
  const bool same =
      exists && GetOpenFile(&opened) && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino;
  // A null db forces another attempt. The change time also reveals a rewrite whose modification
  // time was set back.
  if (db != nullptr && same && now.st_size == opened.st_size &&
      SameTime(now.st_mtim, opened.st_mtim) && SameTime(now.st_ctim, opened.st_ctim))
    return refresh;
  // Removal comes first because now is unfilled then. Emptiness comes before identity: the same
  // file cut from 4096 bytes to 0 is kEmptied, not kRewritten.
  refresh.change = !exists            ? CatalogueChange::kRemoved
                   : now.st_size == 0 ? CatalogueChange::kEmptied
                   : same             ? CatalogueChange::kRewritten
                                      : CatalogueChange::kReplaced;
  // A copy, because the call assigns to sCheckedPath and goes on using the pointer it was given.
  const std::string path = sCheckedPath;
  refresh.error = OpenCheckedCatalogueFile(path.c_str(), sCheckedShape);
  if (refresh.error.Failed())
    return refresh;
  RowsTo total([&refresh](int columns, char** values) {
    if (const char* text = RowValue(columns, values, 0))
      refresh.total = text;
    return true;
  });
  // The batch's closing error may remain in refresh.error on success, so callers must test
  // Failed(), not Code().
  refresh.error = RunBatch(kStartupCountBatch, &total);
  if (refresh.error.Failed())
    CloseCatalogueFile();
  return refresh;
}

// Compares device and inode, not path text, so hard links match as well.
bool IsOpenCatalogueFile(const char* path) {
  struct stat file, opened;
  return path != nullptr && GetOpenFile(&opened) && stat(path, &file) == 0 &&
         file.st_dev == opened.st_dev && file.st_ino == opened.st_ino;
}

void SetCatalogueDirectoryForTesting(const char* directory) {
  sDirectorySet = directory != nullptr;
  sDirectory = directory != nullptr ? directory : "";
}
