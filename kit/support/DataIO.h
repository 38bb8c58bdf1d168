// Byte streams. BDataIO reads and writes in sequence; BPositionIO adds a
// position that Seek moves (SEEK_SET, SEEK_CUR, SEEK_END). Read and Write
// return the number of bytes moved, or a negative status.
#ifndef KIT_SUPPORT_DATAIO_H
#define KIT_SUPPORT_DATAIO_H

#include <sys/types.h>
#include <cstdio>

#include "SupportDefs.h"

class BDataIO {
 public:
  virtual ~BDataIO() = default;
  virtual ssize_t Read(void* buffer, size_t size) = 0;
  virtual ssize_t Write(const void* buffer, size_t size) = 0;
};

class BPositionIO : public BDataIO {
 public:
  // Read and Write work at Position() and move it by the bytes moved.
  ssize_t Read(void* buffer, size_t size) override;
  ssize_t Write(const void* buffer, size_t size) override;

  virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
  virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;
  // The new position, or a negative status (the position is then unchanged).
  virtual off_t Seek(off_t position, uint32 seekMode) = 0;
  virtual off_t Position() const = 0;
  virtual status_t SetSize(off_t size);
  virtual status_t GetSize(off_t* size) const;
};

#include "MallocIO.h"
#include "MemoryIO.h"

#endif
