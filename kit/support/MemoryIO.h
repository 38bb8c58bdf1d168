// A stream over a caller's buffer of fixed length; the buffer is not owned.
// Built over a const buffer it is read-only and writes fail with B_NOT_ALLOWED.
// Writes never go past the buffer's length; the position may be moved past the
// end, where reads return 0 bytes.
#ifndef KIT_SUPPORT_MEMORYIO_H
#define KIT_SUPPORT_MEMORYIO_H

#include "DataIO.h"

class BMemoryIO : public BPositionIO {
 public:
  BMemoryIO(void* data, size_t length);
  BMemoryIO(const void* data, size_t length);

  ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
  ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
  off_t Seek(off_t position, uint32 seekMode) override;
  off_t Position() const override { return fPosition; }
  // Only shrinking, or growing back up to the buffer's length, is possible.
  status_t SetSize(off_t size) override;
  status_t GetSize(off_t* size) const override;

 private:
  char* fData = nullptr;  // null when read-only
  const char* fReadData = nullptr;
  size_t fCapacity = 0;  // the buffer's length
  size_t fLength = 0;    // the stream's size, at most fCapacity
  off_t fPosition = 0;
};

#endif
