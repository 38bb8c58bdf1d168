// A stream over a buffer of its own that grows as it is written.
#ifndef KIT_SUPPORT_MALLOCIO_H
#define KIT_SUPPORT_MALLOCIO_H

#include <vector>

#include "DataIO.h"

class BMallocIO : public BPositionIO {
 public:
  ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
  // Writing past the end fills the gap with zero bytes.
  ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
  off_t Seek(off_t position, uint32 seekMode) override;
  off_t Position() const override { return fPosition; }
  status_t SetSize(off_t size) override;
  status_t GetSize(off_t* size) const override;

  const void* Buffer() const { return fData.data(); }
  size_t BufferLength() const { return fData.size(); }

 private:
  std::vector<char> fData;
  off_t fPosition = 0;
};

#endif
