/*
 * Keeps a stream's bytes in one vector that WriteAt and SetSize can grow, with 2^40 bytes as the
 * ceiling for both. ReadAt and WriteAt use the position they are given and leave the stream's own
 * alone, while Seek moves that position without touching the data. Bad arguments and failed
 * allocations come back as status codes, with the contents unchanged.
 */
#include "MallocIO.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {
// Largest stream a BMallocIO keeps; keeps a stray position from asking for
// absurd amounts of memory.
constexpr uint64 kMaxLength = uint64(1) << 40;
}  // namespace

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size) {
  if (position < 0 || (buffer == nullptr && size > 0))
    return B_BAD_VALUE;
  if (static_cast<uint64>(position) >= fData.size())
    return 0;
  size_t at = static_cast<size_t>(position);
  // With 10 bytes held, a read of 8 at position 7 copies min(8, 10 - 7) = 3. The last bound keeps
  // the count within the signed return type.
  size_t n =
      std::min({size, fData.size() - at, static_cast<size_t>(std::numeric_limits<ssize_t>::max())});
  if (n > 0)
    std::memcpy(buffer, fData.data() + at, n);
  return static_cast<ssize_t>(n);
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size) {
  if (position < 0 || (buffer == nullptr && size > 0))
    return B_BAD_VALUE;
  if (size > static_cast<size_t>(std::numeric_limits<ssize_t>::max()))
    return B_BAD_VALUE;
  // Position and size each fit a signed type by now, so their unsigned sum cannot wrap.
  if (static_cast<uint64>(position) + size > kMaxLength)
    return B_NO_MEMORY;
  size_t at = static_cast<size_t>(position);
  try {
    // An overwrite inside the stream never shrinks it. An empty write past the end still extends
    // the stream up to its position.
    if (at + size > fData.size())
      fData.resize(at + size);
  } catch (const std::bad_alloc&) {
    return B_NO_MEMORY;
  }
  if (size > 0)
    std::memcpy(fData.data() + at, buffer, size);
  return static_cast<ssize_t>(size);
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode) {
  off_t base;
  switch (seekMode) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = fPosition;
      break;
    case SEEK_END:
      base = static_cast<off_t>(fData.size());
      break;
    default:
      return B_BAD_VALUE;
  }
  // The overflow test must precede the sum, as signed overflow is undefined. Targets past the end
  // are accepted.
  if ((position > 0 && base > std::numeric_limits<off_t>::max() - position) || base + position < 0)
    return B_BAD_VALUE;
  fPosition = base + position;
  return fPosition;
}

status_t BMallocIO::SetSize(off_t size) {
  if (size < 0 || static_cast<uint64>(size) > kMaxLength)
    return B_BAD_VALUE;
  try {
    fData.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return B_NO_MEMORY;
  }
  return B_OK;
}

status_t BMallocIO::GetSize(off_t* size) const {
  if (size == nullptr)
    return B_BAD_VALUE;
  *size = static_cast<off_t>(fData.size());
  return B_OK;
}
