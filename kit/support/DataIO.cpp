/*
 * Builds sequential access and a default size query on the positioned calls that a subclass
 * supplies.
 */
#include "DataIO.h"

ssize_t BPositionIO::Read(void* buffer, size_t size) {
  off_t at = Position();
  ssize_t done = ReadAt(at, buffer, size);
  // An error or end of file leaves the position alone; a short read of 3 bytes at 10 moves it to
  // 13.
  if (done > 0)
    Seek(at + done, SEEK_SET);
  return done;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size) {
  off_t at = Position();
  ssize_t done = WriteAt(at, buffer, size);
  if (done > 0)
    Seek(at + done, SEEK_SET);
  return done;
}

status_t BPositionIO::SetSize(off_t) { return B_UNSUPPORTED; }

status_t BPositionIO::GetSize(off_t* size) const {
  if (size == nullptr)
    return B_BAD_VALUE;
  // Seek is not const, but finding the end and coming back leaves no trace.
  auto* self = const_cast<BPositionIO*>(this);
  off_t here = Position();
  off_t end = self->Seek(0, SEEK_END);
  if (end < 0)
    return static_cast<status_t>(end);
  self->Seek(here, SEEK_SET);
  *size = end;
  return B_OK;
}
