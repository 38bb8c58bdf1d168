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

const char* SkipSpace(const char* at) {
  while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\f')
    ++at;
  return at;
}

// The keyword at `at`, in any letter case, followed by no letter: where it
// ends, or null.
const char* SkipWord(const char* at, const char* word) {
  const size_t length = std::strlen(word);
  if (strncasecmp(at, word, length) != 0)
    return nullptr;
  const char next = at[length];
  return (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') || next == '_' ? nullptr
                                                                                     : at + length;
}

// Whether the statement at `at` is the last of its batch and ends a
// transaction: END or COMMIT, TRANSACTION or not, then nothing but a semicolon.
bool ClosesTheBatch(const char* at) {
  at = SkipSpace(at);
  const char* end = SkipWord(at, "END");
  if (end == nullptr)
    end = SkipWord(at, "COMMIT");
  if (end == nullptr)
    return false;
  end = SkipSpace(end);
  if (const char* transaction = SkipWord(end, "TRANSACTION"))
    end = SkipSpace(transaction);
  if (*end == ';')
    end = SkipSpace(end + 1);
  return *end == '\0';
}

// The file db was opened from.
bool sOpenFileKnown = false;
struct stat sOpenFile;

bool sDirectorySet = false;
std::string sDirectory;

}  // namespace

CatalogueError OpenCatalogueFile(const char* path) {
  int code = SQLITE_OK;
  db = sqlite_open_ex(path, 0, &zErrMsg, &code);
  sOpenFileKnown = db != nullptr && stat(path, &sOpenFile) == 0;
  std::string text = TakeErrorText();
  if (db != nullptr)
    return {};
  return {code, text.empty() ? "it cannot be opened" : text};
}

CatalogueError OpenCheckedCatalogueFile(const char* path) {
  CloseCatalogueFile();
  struct stat file;
  if (path == nullptr || stat(path, &file) != 0)
    return {SQLITE_CANTOPEN, std::strerror(path == nullptr ? ENOENT : errno)};
  if (S_ISDIR(file.st_mode))
    return {SQLITE_CANTOPEN, std::strerror(EISDIR)};
  if (!S_ISREG(file.st_mode))
    return {SQLITE_CANTOPEN, "it is not a regular file"};
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return {SQLITE_CANTOPEN, std::strerror(errno)};
  close(fd);

  CatalogueError error = OpenCatalogueFile(path);
  if (db == nullptr)
    return error;

  // The columns as the library declares them, by position.
  std::vector<std::string> columns;
  RowsTo names([&columns](int count, char** values) {
    const char* name = RowValue(count, values, 1);
    columns.push_back(name ? name : "");
    return true;
  });
  error = RunBatch("PRAGMA table_info(FILE_EXTENSIONS);", &names);
  if (!error.Failed() && columns.empty())
    error = {SQLITE_ERROR, "it has no table FILE_EXTENSIONS"};
  bool shaped = columns.size() == kRecordColumnCount;
  for (size_t i = 0; shaped && i < columns.size(); ++i)
    shaped = strcasecmp(columns[i].c_str(), std::string(kRecordColumnNames[i]).c_str()) == 0;
  if (!error.Failed() && !shaped) {
    std::string text = "its table FILE_EXTENSIONS does not have the columns";
    for (std::string_view name : kRecordColumnNames)
      text += std::string(name == kRecordColumnNames.front() ? " " : ", ") + std::string(name);
    error = {SQLITE_ERROR, text};
  }
  if (error.Failed())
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

CatalogueError RunBatch(const char* batch, RowSink* sink) {
  const char* failed = nullptr;
  const int code = sqlite_exec_ex(db, batch, sink != nullptr ? RowSink::Callback : nullptr, sink,
                                  &zErrMsg, &failed);
  std::string text = TakeErrorText();
  if (code == SQLITE_OK)
    return {};
  return {code, std::move(text),
          code == SQLITE_ERROR && failed != nullptr && ClosesTheBatch(failed)};
}

void SetCatalogueDirectoryForTesting(const char* directory) {
  sDirectorySet = directory != nullptr;
  sDirectory = directory != nullptr ? directory : "";
}

const char* CatalogueDirectoryForTesting() { return sDirectorySet ? sDirectory.c_str() : nullptr; }
