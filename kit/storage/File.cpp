/*
 * Opens a path as a file and moves bytes through the descriptor that BNode owns. SetTo with a path
 * translates the open mode into open(2) flags and calls OpenNode; the overloads for a reference or
 * an entry lead to it, while SetToUnnamed calls OpenNode itself. fMode is stored only after the
 * open has succeeded, because OpenNode first calls the virtual Unset, which clears it. A file that
 * is not open answers reads, writes and seeks with its recorded status.
 */
#include "File.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <string>

#include "Entry.h"

BFile::BFile(const char* path, uint32 openMode) { SetTo(path, openMode); }
BFile::BFile(const entry_ref* ref, uint32 openMode) { SetTo(ref, openMode); }
BFile::BFile(const BEntry* entry, uint32 openMode) { SetTo(entry, openMode); }

// BNode's destructor calls its own Unset afterwards, which finds the descriptor at -1 and closes
// nothing twice.
BFile::~BFile() { BFile::Unset(); }

status_t BFile::SetTo(const char* path, uint32 openMode) {
  Unset();
  int flags;
  switch (openMode & 3) {
    case B_READ_ONLY:
      flags = O_RDONLY;
      break;
    case B_WRITE_ONLY:
      flags = O_WRONLY;
      break;
    case B_READ_WRITE:
      flags = O_RDWR;
      break;
    default:
      return Fail(B_BAD_VALUE);
  }
  if (openMode & B_CREATE_FILE)
    flags |= O_CREAT;
  // O_EXCL has a defined meaning for ordinary files only together with O_CREAT, so
  // B_FAIL_IF_EXISTS alone is ignored.
  if ((openMode & B_CREATE_FILE) && (openMode & B_FAIL_IF_EXISTS))
    flags |= O_EXCL;
  if (openMode & B_ERASE_FILE)
    flags |= O_TRUNC;
  if (openMode & B_OPEN_AT_END)
    flags |= O_APPEND;
  status_t status = OpenNode(path, flags);
  if (status != B_OK)
    return status;
  struct stat st;
  // open(2) accepts a directory for reading only, so the kind must be checked afterwards; Fail
  // closes the descriptor again.
  if (GetStat(&st) == B_OK && S_ISDIR(st.st_mode)) {
    return Fail(B_IS_A_DIRECTORY);
  }
  fMode = openMode;
  return B_OK;
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode) {
  if (ref == nullptr || !ref->IsSet()) {
    return Fail(B_BAD_VALUE);
  }
  return SetTo(ref->path.c_str(), openMode);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode) {
  entry_ref ref;
  status_t status = entry == nullptr ? B_BAD_VALUE : entry->GetRef(&ref);
  if (status != B_OK) {
    return Fail(status);
  }
  return SetTo(&ref, openMode);
}

status_t BFile::SetToUnnamed(const char* folder) {
  Unset();
  // O_EXCL must stay out of these flags: with O_TMPFILE it would forbid giving the file a name
  // later, and Link would fail.
  status_t status = OpenNode(folder, O_TMPFILE | O_WRONLY);
  // Kernels and file systems without unnamed files refuse in several ways.
  if (status == -EOPNOTSUPP || status == -EISDIR || status == -EINVAL)
    status = B_UNSUPPORTED;
  if (status != B_OK)
    return Fail(status);
  fMode = B_WRITE_ONLY;
  return B_OK;
}

status_t BFile::Link(const char* path) {
  if (InitCheck() != B_OK)
    return InitCheck();
  if (path == nullptr || *path == '\0')
    return B_BAD_VALUE;
  // Through /proc, which needs no privilege; without /proc, by the descriptor.
  const std::string self = "/proc/self/fd/" + std::to_string(Descriptor());
  // The /proc entry is a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the open file and
  // not that entry. linkat does not replace an existing name but fails with EEXIST.
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0)
    return B_OK;
  // ENOENT can also mean that the folder of path is missing; this second call then fails too, and
  // its errno is the one returned.
  if (errno == ENOENT && linkat(Descriptor(), "", AT_FDCWD, path, AT_EMPTY_PATH) == 0)
    return B_OK;
  return StatusFromErrno(errno);
}

void BFile::Unset() {
  BNode::Unset();
  fMode = 0;
}

// The low two bits hold the access mode; the mask drops the other flags. InitCheck is needed as
// well, since Unset leaves fMode at 0.
bool BFile::IsReadable() const { return InitCheck() == B_OK && (fMode & 3) != B_WRITE_ONLY; }

bool BFile::IsWritable() const { return InitCheck() == B_OK && (fMode & 3) != B_READ_ONLY; }

ssize_t BFile::Read(void* buffer, size_t size) {
  if (InitCheck() != B_OK)
    return InitCheck();
  if (buffer == nullptr && size > 0)
    return B_BAD_VALUE;
  size_t done = 0;
  // One read may deliver less than asked, so the loop goes on until size is reached or read
  // returns 0. Asked for 100 bytes, 60 and then 40 give 100, while 60 and then 0 give 60. An error
  // after a first part returns the error alone, with the file position already moved.
  while (done < size) {
    ssize_t n = read(Descriptor(), static_cast<char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return StatusFromErrno(errno);
    if (n == 0)
      break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

ssize_t BFile::Write(const void* buffer, size_t size) {
  if (InitCheck() != B_OK)
    return InitCheck();
  if (buffer == nullptr && size > 0)
    return B_BAD_VALUE;
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(Descriptor(), static_cast<const char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return StatusFromErrno(errno);
    // Without this, a write that takes no bytes would repeat the loop forever.
    if (n == 0)
      return B_IO_ERROR;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size) {
  if (InitCheck() != B_OK)
    return InitCheck();
  if (position < 0 || (buffer == nullptr && size > 0))
    return B_BAD_VALUE;
  size_t done = 0;
  while (done < size) {
    // pread leaves the file position alone, so each round adds done to the offset: 80 bytes at
    // 100, of which 60 arrive first, continue with 20 bytes at 160.
    ssize_t n = pread(Descriptor(), static_cast<char*>(buffer) + done, size - done,
                      position + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return StatusFromErrno(errno);
    if (n == 0)
      break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size) {
  if (InitCheck() != B_OK)
    return InitCheck();
  if (position < 0 || (buffer == nullptr && size > 0))
    return B_BAD_VALUE;
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(Descriptor(), static_cast<const char*>(buffer) + done, size - done,
                       position + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return StatusFromErrno(errno);
    if (n == 0)
      return B_IO_ERROR;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

off_t BFile::Seek(off_t position, uint32 seekMode) {
  if (InitCheck() != B_OK)
    return InitCheck();
  // Linux's lseek knows further modes, such as SEEK_DATA; they are refused here.
  if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
    return B_BAD_VALUE;
  off_t at = lseek(Descriptor(), position, static_cast<int>(seekMode));
  return at < 0 ? StatusFromErrno(errno) : at;
}

off_t BFile::Position() const {
  if (InitCheck() != B_OK)
    return InitCheck();
  // Moving by 0 from the current position reports it without changing it.
  off_t at = lseek(Descriptor(), 0, SEEK_CUR);
  return at < 0 ? StatusFromErrno(errno) : at;
}

status_t BFile::SetSize(off_t size) {
  if (InitCheck() != B_OK)
    return InitCheck();
  if (size < 0)
    return B_BAD_VALUE;
  // Growing the file fills the new part with zeros; the file position stays where it was, even
  // past a new, smaller end.
  return ftruncate(Descriptor(), size) == 0 ? B_OK : StatusFromErrno(errno);
}

status_t BFile::GetSize(off_t* size) const {
  if (size == nullptr)
    return B_BAD_VALUE;
  struct stat st;
  // GetStat makes the status check, and the caller's size is untouched on failure.
  status_t status = GetStat(&st);
  if (status != B_OK)
    return status;
  *size = st.st_size;
  return B_OK;
}
