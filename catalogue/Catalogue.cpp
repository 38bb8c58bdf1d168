#include "Catalogue.h"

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

// The file db was opened from.
bool sOpenFileKnown = false;
struct stat sOpenFile;

bool sDirectorySet = false;
std::string sDirectory;

}  // namespace

std::string OpenCatalogueFile(const char* path) {
  db = sqlite_open(path, 0, &zErrMsg);
  sOpenFileKnown = db != nullptr && stat(path, &sOpenFile) == 0;
  return TakeErrorText();
}

std::string OpenCheckedCatalogueFile(const char* path) {
  CloseCatalogueFile();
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
  return error;
}

void CloseCatalogueFile() {
  if (db != nullptr)
    sqlite_close(db);
  db = nullptr;
  sOpenFileKnown = false;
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
