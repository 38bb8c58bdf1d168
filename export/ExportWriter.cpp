#include "ExportWriter.h"

#include <unistd.h>

#include "DataIO.h"
#include "Errors.h"
#include "File.h"
#include "StorageDefs.h"
#include "TypeConstants.h"

namespace {

// Write only, created if missing, emptied if present.
constexpr uint32 kExportOpenMode = B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE;
static_assert(kExportOpenMode == 0x0601);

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

ExportWriter::~ExportWriter() = default;

status_t ExportWriter::Open(const char* path) {
  fFile = std::make_unique<BFile>();
  fStatus = fFile->SetTo(path, kExportOpenMode);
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
  AppendExportRecord(fFormat, record, fBuffer);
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
  if (fStatus != B_OK)
    return fStatus;
  AppendExportFooter(fFormat, fBuffer);
  Flush();
  if (fStatus == B_OK && fFile != nullptr) {
    const ExportFormatInfo& info = InfoOf(fFormat);
    fFile->WriteAttr("BEOS:TYPE", B_MIME_TYPE, 0, info.mimeType, info.attributeLength);
  }
  if (fFile != nullptr)
    fFile->Unset();
  fOutput = nullptr;
  return fStatus;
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
