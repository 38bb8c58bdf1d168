// A regular file opened for reading and/or writing. The open mode is an
// access mode (B_READ_ONLY, B_WRITE_ONLY, B_READ_WRITE) with the flags
// B_CREATE_FILE, B_FAIL_IF_EXISTS, B_ERASE_FILE and B_OPEN_AT_END; a file
// created here gets the permissions 0644 less the umask. As a BPositionIO,
// Read and Write use the file's own position (at the end with B_OPEN_AT_END).
#ifndef KIT_STORAGE_FILE_H
#define KIT_STORAGE_FILE_H

#include "DataIO.h"
#include "Node.h"

class BFile : public BNode, public BPositionIO {
 public:
  BFile() = default;
  BFile(const char* path, uint32 openMode);
  BFile(const entry_ref* ref, uint32 openMode);
  BFile(const BEntry* entry, uint32 openMode);
  ~BFile() override;

  status_t SetTo(const char* path, uint32 openMode);
  status_t SetTo(const entry_ref* ref, uint32 openMode);
  status_t SetTo(const BEntry* entry, uint32 openMode);
  // A new file without a name in the folder, open for writing, that vanishes
  // when it is closed unless Link gave it a name first: a file that is named
  // only once it is whole. B_UNSUPPORTED where the folder's file system makes
  // no such files.
  status_t SetToUnnamed(const char* folder);
  // Gives the open file the name path, which must not exist.
  status_t Link(const char* path);
  void Unset() override;

  bool IsReadable() const;
  bool IsWritable() const;

  // Read and ReadAt return the number of bytes read (fewer only at the end of
  // the file) or an error status. Write and WriteAt write every byte or
  // return an error status (B_DEVICE_FULL when the disk is full).
  ssize_t Read(void* buffer, size_t size) override;
  ssize_t Write(const void* buffer, size_t size) override;
  ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
  ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
  // `seekMode` is SEEK_SET, SEEK_CUR or SEEK_END; returns the new position.
  off_t Seek(off_t position, uint32 seekMode) override;
  off_t Position() const override;
  status_t SetSize(off_t size) override;
  status_t GetSize(off_t* size) const override;

 private:
  uint32 fMode = 0;
};

#endif
