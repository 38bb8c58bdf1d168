#include "ExportWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "DataIO.h"
#include "Errors.h"
#include "File.h"
#include "StorageDefs.h"
#include "TypeConstants.h"

namespace {

// Write only, created if missing, emptied if present: a target written in place.
constexpr uint32 kExportOpenMode = B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE;
static_assert(kExportOpenMode == 0x0601);
// A temporary file is always a new one.
constexpr uint32 kTemporaryOpenMode = B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS;

// The file a path names, links followed; the path itself when it names none.
std::string ResolvedTarget(const char* path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) != nullptr ? std::string(resolved) : std::string(path);
}

// Makes sure a rename just done survives a crash; failures change nothing.
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Standard output as a stream that writes every byte or fails.
class StandardOutputIO : public BDataIO {
 public:
  ssize_t Read(void*, size_t) override { return B_UNSUPPORTED; }
  ssize_t Write(const void* buffer, size_t size) override {
    const char* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < size) {
      const ssize_t wrote = write(STDOUT_FILENO, bytes + done, size - done);
      if (wrote > 0)
        done += static_cast<size_t>(wrote);
      else if (wrote == 0)
        return B_IO_ERROR;
      else if (errno != EINTR)
        return StatusFromErrno(errno);
    }
    return static_cast<ssize_t>(size);
  }
};

}  // namespace

ExportWriter::ExportWriter(ExportFormat format, Progress progress, size_t blockSize)
    : fFormat(format), fProgress(std::move(progress)), fBlockSize(blockSize) {}

ExportWriter::~ExportWriter() { Abandon(); }

status_t ExportWriter::Open(const char* path) {
  fFile = std::make_unique<BFile>();
  if (path == nullptr || *path == '\0')
    return fStatus = B_ENTRY_NOT_FOUND;
  fTarget = ResolvedTarget(path);
  struct stat target;
  const bool exists = stat(fTarget.c_str(), &target) == 0;
  if (exists && S_ISDIR(target.st_mode))
    return fStatus = B_IS_A_DIRECTORY;
  if (exists && !S_ISREG(target.st_mode)) {
    fStatus = fFile->SetTo(fTarget.c_str(), kExportOpenMode);
  } else {
    // A hidden name beside the target that no other file has.
    const size_t slash = fTarget.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : fTarget.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? fTarget : fTarget.substr(slash + 1);
    std::random_device random;
    fStatus = B_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && fStatus == B_FILE_EXISTS; ++attempt) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
      fTemporary = folder + "." + leaf + suffix;
      fStatus = fFile->SetTo(fTemporary.c_str(), kTemporaryOpenMode);
    }
    if (fStatus != B_OK)
      fTemporary.clear();
    else if (exists)
      fFile->SetPermissions(target.st_mode);  // as the file it replaces
  }
  if (fStatus != B_OK)
    return fStatus;
  fOutput = fFile.get();
  AppendExportHeader(fFormat, fBuffer);
  Flush();
  return B_OK;
}

void ExportWriter::OpenStandardOutput() {
  fStandardOutput = std::make_unique<StandardOutputIO>();
  fOutput = fStandardOutput.get();
  fStatus = B_OK;
  AppendExportHeader(fFormat, fBuffer);
  Flush();
}

status_t ExportWriter::Add(const RecordTexts& record) {
  if (fStatus != B_OK)
    return fStatus;
  fReplaced += static_cast<int64>(AppendExportRecord(fFormat, record, fBuffer));
  if (fBuffer.size() >= fBlockSize)
    Flush();
  if (fStatus == B_OK) {
    ++fWritten;
    if (fProgress)
      fProgress(fWritten);
  }
  return fStatus;
}

status_t ExportWriter::Finish() {
  if (fStatus != B_OK) {
    Abandon();
    return fStatus;
  }
  AppendExportFooter(fFormat, fBuffer);
  Flush();
  if (fStatus == B_OK && !fTemporary.empty())
    fStatus = fFile->Sync();
  if (fStatus == B_OK && fFile != nullptr) {
    const ExportFormatInfo& info = InfoOf(fFormat);
    fFile->WriteAttr("BEOS:TYPE", B_MIME_TYPE, 0, info.mimeType, info.attributeLength);
  }
  if (fFile != nullptr)
    fFile->Unset();
  fOutput = nullptr;
  if (fStatus == B_OK && !fTemporary.empty()) {
    if (rename(fTemporary.c_str(), fTarget.c_str()) != 0)
      fStatus = StatusFromErrno(errno);
    else
      fTemporary.clear();
    SyncFolderOf(fTarget);
  }
  if (fStatus != B_OK)
    Abandon();
  return fStatus;
}

void ExportWriter::Abandon() {
  if (fStatus == B_OK && (fOutput != nullptr || !fTemporary.empty()))
    fStatus = B_CANCELED;
  if (fFile != nullptr)
    fFile->Unset();
  fOutput = nullptr;
  if (!fTemporary.empty())
    unlink(fTemporary.c_str());
  fTemporary.clear();
}

void ExportWriter::Flush() {
  if (fStatus == B_OK && !fBuffer.empty()) {
    const ssize_t written = fOutput->Write(fBuffer.data(), fBuffer.size());
    if (written < 0)
      fStatus = static_cast<status_t>(written);
    else if (static_cast<size_t>(written) != fBuffer.size())
      fStatus = B_IO_ERROR;
  }
  fBuffer.clear();
}

std::string ReplacedCharactersSentence(ExportFormat format, int64 replaced) {
  if (replaced <= 0)
    return "";
  const char* name = format == ExportFormat::kXML ? "XML" : "HTML";
  return std::to_string(replaced) + (replaced == 1 ? " character" : " characters") + " that " +
         name + " cannot carry " + (replaced == 1 ? "was" : "were") + " written as U+FFFD.";
}
