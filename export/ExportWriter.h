// One export on its way to a file: the format's header, the records one by
// one, the footer, then the file's type. Keeps the first failure; every call
// after a failure does nothing and returns it.
//
// A file is written whole or not at all: the bytes go to a temporary file in
// the target's folder, which Finish syncs, types and puts in the target's
// place. The temporary file has no name until then where the file system
// allows it, so that an export killed on the way leaves nothing; elsewhere it
// is a hidden file beside the target. Until Finish the target keeps what it
// held; on any failure, and when the writer is abandoned or destroyed
// unfinished, the temporary file is removed. A target that exists and is not a
// regular file (a FIFO, a socket, a device) is refused, never opened: opening
// or writing it could wait for ever.
#ifndef MORVANE_EXPORT_EXPORTWRITER_H
#define MORVANE_EXPORT_EXPORTWRITER_H

#include <functional>
#include <memory>
#include <string>

#include "ExportFormat.h"
#include "RecordTexts.h"
#include "SupportDefs.h"

class BDataIO;
class BFile;

class ExportWriter {
 public:
  // Called after each record written, with the number written so far.
  using Progress = std::function<void(int64 written)>;

  // blockSize 0 writes each piece as it comes, so that the progress shown is
  // what the file holds; a larger one gathers that many bytes per write.
  explicit ExportWriter(ExportFormat format, Progress progress = {}, size_t blockSize = 0);
  ~ExportWriter();

  // Creates the temporary file for the target at path (a link is followed to
  // the file it names) and writes the header. Returns whether the file could
  // be created (B_NOT_A_REGULAR_FILE for a target that is no file); a failed
  // write shows in Status().
  status_t Open(const char* path);
  // Writes to standard output instead; nothing is typed.
  void OpenStandardOutput();
  status_t Add(const RecordTexts& record);
  // Writes the footer and the rest, syncs the file, types it with the format's
  // MIME type (a file without attributes is no failure) and puts it in the
  // target's place.
  status_t Finish();
  // Gives the export up: the temporary file is removed, the target untouched.
  void Abandon();

  status_t Status() const { return fStatus; }
  int64 Written() const { return fWritten; }
  // Characters the format cannot carry, written as U+FFFD (XML and HTML).
  int64 Replaced() const { return fReplaced; }

 private:
  void Flush();
  // Gives the file a hidden name beside the target that no other file has.
  status_t NameTemporary(bool create);

  ExportFormat fFormat;
  Progress fProgress;
  size_t fBlockSize;
  std::unique_ptr<BFile> fFile;
  std::string fTarget;     // the file the export replaces
  std::string fTemporary;  // the hidden name of what is written, if it has one
  std::unique_ptr<BDataIO> fStandardOutput;
  BDataIO* fOutput = nullptr;
  std::string fBuffer;
  status_t fStatus = B_NO_INIT;
  int64 fWritten = 0;
  int64 fReplaced = 0;
};

// The sentence that tells how many characters an export replaced, for the end
// of the window's alert and the tool's report; "" when there were none.
std::string ReplacedCharactersSentence(ExportFormat format, int64 replaced);

#endif
