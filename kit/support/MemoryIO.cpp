/*
 * Reads and writes a caller's buffer in place, without allocating or freeing anything. The
 * capacity is fixed at construction; the stream's length starts there, can be cut by SetSize and
 * grows again when a write passes it. Reads stop at the length, writes at the capacity. The buffer
 * must outlive the stream.
 */
#include "MemoryIO.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Null data gives a capacity of 0 whatever length says. fLength is copied from fCapacity, so
// fCapacity must stay declared before it.
BMemoryIO::BMemoryIO(void* data, size_t length)
    : fData(static_cast<char*>(data)),
      fReadData(static_cast<const char*>(data)),
      fCapacity(data != nullptr ? length : 0),
      fLength(fCapacity) {}

// fData stays null here, which is what WriteAt and SetSize test to refuse changes.
BMemoryIO::BMemoryIO(const void* data, size_t length)
    : fReadData(static_cast<const char*>(data)),
      fCapacity(data != nullptr ? length : 0),
      fLength(fCapacity) {}

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size) {
  if (position < 0 || (buffer == nullptr && size > 0))
    return B_BAD_VALUE;
  if (static_cast<uint64>(position) >= fLength)
    return 0;
  size_t at = static_cast<size_t>(position);
  size_t n = std::min(size, fLength - at);
  n = std::min(n, static_cast<size_t>(std::numeric_limits<ssize_t>::max()));
  if (n > 0)
    std::memcpy(buffer, fReadData + at, n);
  return static_cast<ssize_t>(n);
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size) {
  if (fData == nullptr)
    return B_NOT_ALLOWED;
  if (position < 0 || (buffer == nullptr && size > 0))
    return B_BAD_VALUE;
  // At the capacity an empty write still succeeds, while one with bytes to store reports a full
  // device.
  if (static_cast<uint64>(position) >= fCapacity)
    return size == 0 ? 0 : B_DEVICE_FULL;
  size_t at = static_cast<size_t>(position);
  // Writes may be short: 8 bytes at position 7 of a 10-byte buffer store 3 and return 3, so
  // callers must check the count.
  size_t n = std::min(size, fCapacity - at);
  n = std::min(n, static_cast<size_t>(std::numeric_limits<ssize_t>::max()));
  // memmove allows the source to lie in this same buffer.
  if (n > 0)
    std::memmove(fData + at, buffer, n);
  // After a shrink, a write beyond the length brings the bytes between back into the stream as the
  // buffer holds them, not zeroed.
  if (at + n > fLength)
    fLength = at + n;
  return static_cast<ssize_t>(n);
}

off_t BMemoryIO::Seek(off_t position, uint32 seekMode) {
  off_t base;
  switch (seekMode) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = fPosition;
      break;
    case SEEK_END:
      base = static_cast<off_t>(fLength);
      break;
    default:
      return B_BAD_VALUE;
  }
  if ((position > 0 && base > std::numeric_limits<off_t>::max() - position) || base + position < 0)
    return B_BAD_VALUE;
  fPosition = base + position;
  return fPosition;
}

status_t BMemoryIO::SetSize(off_t size) {
  if (fData == nullptr)
    return B_NOT_ALLOWED;
  if (size < 0 || static_cast<uint64>(size) > fCapacity)
    return B_BAD_VALUE;
  fLength = static_cast<size_t>(size);
  return B_OK;
}

status_t BMemoryIO::GetSize(off_t* size) const {
  if (size == nullptr)
    return B_BAD_VALUE;
  *size = static_cast<off_t>(fLength);
  return B_OK;
}
