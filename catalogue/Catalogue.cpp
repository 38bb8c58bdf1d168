#include "Catalogue.h"

#include "CatalogueBatches.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

sqlite* db = nullptr;
char* zErrMsg = nullptr;
unsigned char count = 0;

namespace {

// Takes the library's error text out of zErrMsg and releases it.
std::string TakeErrorText() {
  std::string text = zErrMsg != nullptr ? zErrMsg : "";
  sqlite_freemem(zErrMsg);
  zErrMsg = nullptr;
  return text;
}

// The file db was opened from, as it was just before.
bool sOpenFileKnown = false;
struct stat sOpenFile;
// The path of the last checked opening, and whether db is open on it.
std::string sCheckedPath;
bool sCheckedOpen = false;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sDirectorySet = false;
std::string sDirectory;

}  // namespace

std::string OpenCatalogueFile(const char* path) {
  // Looked at first: a change after this look shows as a change later.
  sOpenFileKnown = path != nullptr && stat(path, &sOpenFile) == 0;
  db = sqlite_open(path, 0, &zErrMsg);
  sOpenFileKnown = sOpenFileKnown && db != nullptr;
  return TakeErrorText();
}

std::string OpenCheckedCatalogueFile(const char* path) {
  CloseCatalogueFile();
  sCheckedPath = path != nullptr ? path : "";
  struct stat file;
  if (path == nullptr || stat(path, &file) != 0)
    return std::strerror(path == nullptr ? ENOENT : errno);
  if (S_ISDIR(file.st_mode))
    return std::strerror(EISDIR);
  if (!S_ISREG(file.st_mode))
    return "it is not a regular file";
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::strerror(errno);
  close(fd);

  std::string error = OpenCatalogueFile(path);
  if (db == nullptr)
    return error.empty() ? "it cannot be opened" : error;

  // The columns as the library declares them, by position.
  std::vector<std::string> columns;
  error = RunBatch(
      "PRAGMA table_info(FILE_EXTENSIONS);",
      [](void* context, int count, char** values, char**) {
        const char* name = RowValue(count, values, 1);
        static_cast<std::vector<std::string>*>(context)->push_back(name ? name : "");
        return 0;
      },
      &columns);
  if (error.empty() && columns.empty())
    error = "it has no table FILE_EXTENSIONS";
  bool shaped = columns.size() == kRecordColumnCount;
  for (size_t i = 0; shaped && i < columns.size(); ++i)
    shaped = strcasecmp(columns[i].c_str(), std::string(kRecordColumnNames[i]).c_str()) == 0;
  if (error.empty() && !shaped) {
    error = "its table FILE_EXTENSIONS does not have the columns";
    for (std::string_view name : kRecordColumnNames)
      error += std::string(name == kRecordColumnNames.front() ? " " : ", ") + std::string(name);
  }
  if (!error.empty())
    CloseCatalogueFile();
  sCheckedOpen = error.empty();
  return error;
}

CatalogueRefresh RefreshCatalogue() {
  CatalogueRefresh refresh;
  refresh.path = sCheckedPath;
  struct stat now;
  const bool exists = stat(sCheckedPath.c_str(), &now) == 0;
  const bool same =
      exists && sOpenFileKnown && now.st_dev == sOpenFile.st_dev && now.st_ino == sOpenFile.st_ino;
  if (sCheckedOpen && db != nullptr && same && now.st_size == sOpenFile.st_size &&
      SameTime(now.st_mtim, sOpenFile.st_mtim) && SameTime(now.st_ctim, sOpenFile.st_ctim))
    return refresh;
  refresh.change = !exists            ? CatalogueChange::kRemoved
                   : now.st_size == 0 ? CatalogueChange::kEmptied
                   : same             ? CatalogueChange::kRewritten
                                      : CatalogueChange::kReplaced;
  const std::string path = sCheckedPath;
  refresh.problem = OpenCheckedCatalogueFile(path.c_str());
  if (!refresh.problem.empty())
    return refresh;
  const std::string error = RunBatch(
      kStartupCountBatch,
      [](void* context, int columns, char** values, char**) {
        if (const char* total = RowValue(columns, values, 0))
          *static_cast<std::string*>(context) = total;
        return 0;
      },
      &refresh.total);
  if (BatchFailed(error.c_str())) {
    CloseCatalogueFile();
    refresh.problem = error;
  }
  return refresh;
}

void CloseCatalogueFile() {
  if (db != nullptr)
    sqlite_close(db);
  db = nullptr;
  sOpenFileKnown = false;
  sCheckedOpen = false;
}

bool IsOpenCatalogueFile(const char* path) {
  struct stat file;
  return sOpenFileKnown && path != nullptr && stat(path, &file) == 0 &&
         file.st_dev == sOpenFile.st_dev && file.st_ino == sOpenFile.st_ino;
}

std::string RunBatch(const char* batch, sqlite_callback handler, void* context) {
  sqlite_exec(db, batch, handler, context, &zErrMsg);
  return TakeErrorText();
}

RecordTexts RecordOfRow(int columns, char** values) {
  RecordTexts record;
  for (int column = 0; column < kRecordColumnCount; ++column) {
    if (const char* value = RowValue(columns, values, column))
      record.field[column] = value;
  }
  return record;
}

void SetCatalogueDirectoryForTesting(const char* directory) {
  sDirectorySet = directory != nullptr;
  sDirectory = directory != nullptr ? directory : "";
}

const char* CatalogueDirectoryForTesting() { return sDirectorySet ? sDirectory.c_str() : nullptr; }
