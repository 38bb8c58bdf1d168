/*
 * Gathers formatted pieces in fBuffer and sends them through fOutput, which points either at the
 * temporary BFile or at a stream over standard output. Open or OpenStandardOutput comes first,
 * then Add for each record, then Finish. fStatus links the steps: it starts as B_NO_INIT, and
 * Flush writes only while it is B_OK. A non-empty fTemporary marks a hidden file still to be
 * renamed onto fTarget or removed.
 */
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

// A hidden temporary file is always a new one.
constexpr uint32 kTemporaryOpenMode = B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS;

// The file a path names, links followed; the path itself when it names none.
std::string ResolvedTarget(const char* path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) != nullptr ? std::string(resolved) : std::string(path);
}

// The folder part of a path: "." for a bare name, "/" for the root.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "kadu.xml" gives ".", "/kadu.xml" gives "/" and "/tmp/kadu.xml" gives "/tmp".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Makes sure a rename just done survives a crash; failures change nothing.
void SyncFolderOf(const std::string& path) {
  const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    // The new name is an entry in the folder, which syncing the file itself need not cover.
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
    // write may take less than it was given: if 4 of 10 bytes go out, the next turn offers the
    // other 6. An interrupted call is repeated, while a result of 0 ends the loop as an error,
    // since it could otherwise spin for ever.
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
  // With links resolved here, the rename in Finish replaces the file a link names and leaves the
  // link in place.
  fTarget = ResolvedTarget(path);
  struct stat target;
  const bool exists = stat(fTarget.c_str(), &target) == 0;
  if (exists && S_ISDIR(target.st_mode))
    return fStatus = B_IS_A_DIRECTORY;
  if (exists && !S_ISREG(target.st_mode))
    return fStatus = B_NOT_A_REGULAR_FILE;
  fStatus = fFile->SetToUnnamed(FolderOf(fTarget).c_str());
  if (fStatus == B_UNSUPPORTED)
    fStatus = NameTemporary(true);
  if (fStatus != B_OK)
    return fStatus;
  if (exists)
    fFile->SetPermissions(target.st_mode);  // as the file it replaces
  fOutput = fFile.get();
  AppendExportHeader(fFormat, fBuffer);
  Flush();
  return B_OK;
}

status_t ExportWriter::NameTemporary(bool create) {
  // "." and the target's name, cut so that the whole is a legal name
  // whatever the target's length, and a random suffix.
  const size_t slash = fTarget.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : fTarget.substr(0, slash + 1);
  constexpr size_t kSuffix = 9;
  // Without a slash, npos + 1 wraps to 0 and the leaf is the whole target. Where NAME_MAX is 255
  // it keeps at most 245 bytes: the dot, those 245 and the suffix's 9 make 255.
  const std::string leaf = fTarget.substr(slash + 1, NAME_MAX - 1 - kSuffix);
  std::random_device random;
  status_t status = B_FILE_EXISTS;
  // Only a name already taken is worth another random suffix; any other error ends the loop at
  // once.
  for (int attempt = 0; attempt < 100 && status == B_FILE_EXISTS; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    const std::string name = folder + "." + leaf + suffix;
    status = create ? fFile->SetTo(name.c_str(), kTemporaryOpenMode) : fFile->Link(name.c_str());
    if (status == B_OK)
      fTemporary = name;
  }
  return status;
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
  // A block size of 0 makes this true for every record. With a larger one, fWritten also counts
  // records still waiting in fBuffer.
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
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (fStatus == B_OK && fFile != nullptr)
    fStatus = fFile->Sync();
  if (fStatus == B_OK && fFile != nullptr) {
    const ExportFormatInfo& info = InfoOf(fFormat);
    fFile->WriteAttr("BEOS:TYPE", B_MIME_TYPE, 0, info.mimeType, info.attributeLength);
  }
  // A file without a name gets its hidden one only now that it is whole, a
  // moment before it takes the target's.
  if (fStatus == B_OK && fFile != nullptr && fTemporary.empty())
    fStatus = NameTemporary(false);
  // Closed only after the naming above, because Link works on the open file.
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
  // An export still under way becomes B_CANCELED, so a later Add is refused. After a successful
  // Finish both conditions are false and the destructor leaves B_OK standing; an earlier failure
  // is kept too.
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
  // Emptied after a failure as well, so unwritten pieces are dropped rather than sent again.
  fBuffer.clear();
}

std::string ReplacedCharactersSentence(ExportFormat format, int64 replaced) {
  if (replaced <= 0)
    return "";
  const char* name = format == ExportFormat::kXML ? "XML" : "HTML";
  return std::to_string(replaced) + (replaced == 1 ? " character" : " characters") + " that " +
         name + " cannot carry " + (replaced == 1 ? "was" : "were") + " written as U+FFFD.";
}
