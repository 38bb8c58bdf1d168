/*
 * Decodes a row's record into fields that point into the caller's bytes instead of copying them,
 * so those bytes must outlive any use of the fields.
 */
#include "Record.h"

#include <cstring>

namespace sqlite2 {

static uint32_t ReadOffset(const uint8_t* p, uint32_t width) {
  switch (width) {
    case 1:
      return p[0];
    case 2:
      return p[0] | uint32_t(p[1]) << 8;
    default:
      return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  }
}

bool Record::Decode(const uint8_t* data, uint32_t size, uint32_t columns, bool strict) {
  fStored = 0;
  if (size == 0) {
    fFields.assign(columns == kAsStored ? 0 : columns, Field());
    return !strict || columns == 0;
  }
  uint32_t width = OffsetWidth(size);
  if (size < width)
    return false;
  uint32_t start = ReadOffset(data, width);
  if (start % width != 0 || start > size || start < width)
    return false;
  // The first offset is also the size of the offset table, which has one entry more than there are
  // columns: width 1 and start 4 mean 3 columns.
  uint32_t stored = start / width - 1;
  if (strict && stored != columns)
    return false;
  if (columns == kAsStored)
    columns = stored;
  fFields.assign(columns, Field());
  fStored = stored;
  uint32_t previous = start;
  for (uint32_t k = 0; k < stored; ++k) {
    uint32_t next = ReadOffset(data + (k + 1) * width, width);
    if (next < previous || next > size)
      return false;
    if (next > previous) {
      const uint8_t* text = data + previous;
      const void* nul = memchr(text, 0, next - previous);
      // Without strict, a text ends at its first NUL, even one short of the next offset; strict
      // wants that NUL to be the last byte.
      if (nul == nullptr || (strict && nul != data + next - 1))
        return false;
      if (k < columns) {
        fFields[k].text = reinterpret_cast<const char*>(text);
        fFields[k].length = uint32_t(static_cast<const uint8_t*>(nul) - text);
      }
    }
    previous = next;
  }
  return previous == size;
}

}  // namespace sqlite2
