/*
 * Recognizes a database file by its first page, then serves cell payloads from the mapped bytes,
 * copying only ranges that reach into overflow pages. Once ReleaseMappingEvery has been called on
 * a large file, each page access passes through Touch, which lets the region unused longest go.
 */
#include "PageFile.h"

#include <sys/mman.h>
#include <algorithm>
#include <cstring>

namespace sqlite2 {

const char kHeaderText[48] = "** This file contains an SQLite 2.1 database **";

PageFile::Check PageFile::CheckHeader(const uint8_t* bytes, size_t size) {
  if (size == 0)
    return Check::kEmpty;
  if (size < kPageSize || memcmp(bytes, kHeaderText, sizeof kHeaderText) != 0)
    return Check::kNotADatabase;
  // A big-endian file holds da e3 75 28 here, which reads as 0x2875e3da, the swapped magic; its
  // format bytes 00 00 00 04 read as 0x04000000 and swap back to 4.
  uint32_t magic = LittleEndian32(bytes + 48);
  uint32_t format = LittleEndian32(bytes + 64);
  if (magic == ByteSwap32(kMagic))
    format = ByteSwap32(format);
  else if (magic != kMagic)
    return Check::kNotADatabase;
  return format == kFileFormat ? Check::kOk : Check::kNotADatabase;
}

PageFile::PageFile(const uint8_t* bytes, size_t size) : fBytes(bytes) {
  uint64_t pages = size / kPageSize;
  fPageCount = pages > UINT32_MAX ? UINT32_MAX : uint32_t(pages);
  if (fPageCount > 0)
    fBigEndian = LittleEndian32(bytes + 48) != kMagic;
}

void PageFile::ReleaseMappingEvery(uint32_t regions) {
  const uint32_t count = fPageCount / kRegionPages + 1;
  fKeep = regions;
  // Left empty when the whole file fits, and Page then skips Touch. With 4 regions, 8191 pages
  // count as 4 and stay untracked, while 8192 count as 5.
  fReached.assign(count > regions ? count : 0, 0);
  fMapped.clear();
  fReaches = 0;
}

void PageFile::Touch(uint32_t n) const {
  const uint32_t region = (n - 1) / kRegionPages;
  uint64_t& reached = fReached[region];
  if (reached == 0) {
    if (fMapped.size() < fKeep) {
      fMapped.push_back(region);
    } else {
      auto oldest =
          std::min_element(fMapped.begin(), fMapped.end(),
                           [this](uint32_t a, uint32_t b) { return fReached[a] < fReached[b]; });
      const size_t first = size_t(*oldest) * kRegionPages;
      const size_t pages = std::min<size_t>(kRegionPages, fPageCount - first);
      madvise(const_cast<uint8_t*>(fBytes) + first * kPageSize, pages * kPageSize, MADV_DONTNEED);
      fReached[*oldest] = 0;
      *oldest = region;
    }
  }
  // Incremented before it is stored, so a mapped region never holds 0.
  reached = ++fReaches;
}

uint32_t PageFile::HeaderInt(size_t offset) const {
  return fPageCount == 0 ? 0 : Get32(fBytes + offset);
}

const uint8_t* PageFile::Payload(const uint8_t* page, const CellHeader& cell, uint32_t from,
                                 uint32_t count, std::vector<uint8_t>& buffer) const {
  uint32_t total = cell.PayloadSize();
  if (from > total || count > total - from)
    throw CorruptError();
  const uint8_t* local = page + cell.offset + kCellHeaderSize;
  // With a total of 300, a read from 230 needs no copy for 6 bytes, which end at 236, but does for
  // 7.
  if (!cell.Overflows() || from + count <= kMaxLocalPayload)
    return local + from;
  buffer.resize(count);
  uint8_t* out = buffer.data();
  VisitPayload(page, cell, from, count, [&out](const uint8_t* bytes, uint32_t length) {
    memcpy(out, bytes, length);
    out += length;
  });
  return buffer.data();
}

}  // namespace sqlite2
