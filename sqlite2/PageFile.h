// Read access to a version-2 database file, one 1024-byte page at a time.
//
// The file is a sequence of 1024-byte pages numbered from 1 (0 = no page);
// bytes past the last whole page are ignored. Integers in page structures are
// in the byte order of the machine that wrote the file; the magic integer of
// page 1 tells which.
//
// Page 1:
//   offset size  meaning
//   0      48    "** This file contains an SQLite 2.1 database **" and a NUL
//   48     4     magic 0xdae37528 in the file's byte order
//   52     4     first free-list trunk page, 0 if none
//   56     4     number of free pages
//   60     4     schema cookie (changes whenever the schema changes)
//   64     4     file format, 4
//   68     4     suggested cache size
//   72     4     safety level
//   76     20    unused, 0
//
// B-tree page header (offset 0):
//   0      4     right child, 0 on a leaf
//   4      2     offset of the first cell in key order, 0 if none
//   6      2     offset of the first free block, 0 if none
//
// Cell (offset a multiple of 4):
//   0      4     left child, 0 on a leaf
//   4      2     key size, low 16 bits
//   6      2     offset of the next cell in key order, 0 for the last
//   8      1     key size, bits 16-23
//   9      1     data size, bits 16-23
//   10     2     data size, low 16 bits
//   12     ...   payload (key then data): all of it when key + data <= 236,
//                else the first 236 bytes and the 4-byte first overflow page
//
// Overflow page: 4 bytes next overflow page (0 for the last), then up to 1020
// payload bytes. Free block: 2 bytes size, 2 bytes next free block (address
// order). Free-list trunk: 4 bytes next trunk, 4 bytes count c (<= 254), then
// c page numbers.
//
// Every value read from the file is checked before use; a damaged file throws
// CorruptError.
#ifndef MORVANE_SQLITE2_PAGEFILE_H
#define MORVANE_SQLITE2_PAGEFILE_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace sqlite2 {

inline constexpr uint32_t kPageSize = 1024;
inline constexpr uint32_t kPageHeaderSize = 8;
inline constexpr uint32_t kCellHeaderSize = 12;
inline constexpr uint32_t kMaxLocalPayload = 236;
inline constexpr uint32_t kOverflowPayload = kPageSize - 4;
inline constexpr uint32_t kMaxTrunkEntries = 254;
inline constexpr uint32_t kMagic = 0xdae37528u;
inline constexpr uint32_t kFileFormat = 4;
inline constexpr uint32_t kSchemaRoot = 2;
extern const char kHeaderText[48];

struct CorruptError : std::runtime_error {
  CorruptError() : std::runtime_error("database disk image is malformed") {}
};

// The number of overflow pages a payload of n bytes uses.
inline uint32_t OverflowPages(uint32_t n) {
  return n <= kMaxLocalPayload ? 0
                               : (n - kMaxLocalPayload + kOverflowPayload - 1) / kOverflowPayload;
}

// The decoded 12-byte header of a cell, with its offset in its page.
struct CellHeader {
  uint32_t offset = 0;
  uint32_t leftChild = 0;
  uint32_t next = 0;
  uint32_t keySize = 0;
  uint32_t dataSize = 0;
  uint32_t PayloadSize() const { return keySize + dataSize; }
  bool Overflows() const { return PayloadSize() > kMaxLocalPayload; }
  // Bytes the cell takes on its page.
  uint32_t Size() const {
    return Overflows() ? kCellHeaderSize + kMaxLocalPayload + 4
                       : kCellHeaderSize + ((PayloadSize() + 3) & ~3u);
  }
};

inline uint32_t LittleEndian32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint32_t ByteSwap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
}

// The row number a table key (or the end of an index key) holds: 4 bytes,
// big-endian, the number XOR 0x80000000.
inline int32_t RowNumber(const uint8_t* key) {
  return int32_t(
      (uint32_t(key[0]) << 24 | uint32_t(key[1]) << 16 | uint32_t(key[2]) << 8 | uint32_t(key[3])) ^
      0x80000000u);
}

// A view of the bytes of a mapped file. Does not own the mapping.
class PageFile {
 public:
  enum class Check { kOk, kEmpty, kNotADatabase };

  // Checks page 1 of the bytes of a whole file.
  static Check CheckHeader(const uint8_t* bytes, size_t size);

  PageFile() = default;
  // bytes must hold size bytes and pass CheckHeader (or be empty).
  PageFile(const uint8_t* bytes, size_t size);

  bool Empty() const { return fPageCount == 0; }
  uint32_t PageCount() const { return fPageCount; }
  bool BigEndian() const { return fBigEndian; }

  // The bytes of page n (1 <= n <= PageCount()), else CorruptError.
  const uint8_t* Page(uint32_t n) const {
    if (n == 0 || n > fPageCount)
      throw CorruptError();
    if (!fReached.empty())
      Touch(n);
    return fBytes + size_t(n - 1) * kPageSize;
  }

  // For bytes that are a shared mapping of the file: when a page of a
  // region of kRegionPages pages is reached while `regions` others are
  // mapped, the pages of the one reached longest ago are let go (the system
  // keeps them cached and maps them again when they are read), so that
  // reading a large file holds no more than about that many regions of it,
  // however it is read, and the regions every search of a tree passes
  // through (its root, its upper pages) stay. (The system maps a file in
  // blocks of up to a region.) Every pointer stays valid.
  static constexpr uint32_t kRegionPages = 2048;
  void ReleaseMappingEvery(uint32_t regions);

  uint16_t Get16(const uint8_t* p) const {
    return fBigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[0] | p[1] << 8);
  }
  uint32_t Get32(const uint8_t* p) const {
    uint32_t v = LittleEndian32(p);
    return fBigEndian ? ByteSwap32(v) : v;
  }

  uint32_t FirstTrunk() const { return HeaderInt(52); }
  uint32_t FreeCount() const { return HeaderInt(56); }
  uint32_t SchemaCookie() const { return HeaderInt(60); }

  // The header of the cell at offset in page, checked to lie in the page.
  CellHeader Cell(const uint8_t* page, uint32_t offset) const {
    if (offset < kPageHeaderSize || offset % 4 != 0 || offset > kPageSize - kCellHeaderSize)
      throw CorruptError();
    const uint8_t* p = page + offset;
    CellHeader cell;
    cell.offset = offset;
    cell.leftChild = Get32(p);
    cell.keySize = Get16(p + 4) | uint32_t(p[8]) << 16;
    cell.next = Get16(p + 6);
    cell.dataSize = Get16(p + 10) | uint32_t(p[9]) << 16;
    if (offset + cell.Size() > kPageSize || OverflowPages(cell.PayloadSize()) > fPageCount)
      throw CorruptError();
    return cell;
  }
  uint32_t RightChild(const uint8_t* page) const { return Get32(page); }
  uint32_t FirstCell(const uint8_t* page) const { return Get16(page + 4); }
  uint32_t FirstFreeBlock(const uint8_t* page) const { return Get16(page + 6); }

  // The payload of a cell, from byte `from`, `count` bytes: a pointer into
  // the page when that range lies on it, else the bytes gathered from the
  // overflow chain into buffer. The chain is checked to be long enough.
  const uint8_t* Payload(const uint8_t* page, const CellHeader& cell, uint32_t from, uint32_t count,
                         std::vector<uint8_t>& buffer) const;
  // The same range handed to visit(bytes, length) piece by piece, in place:
  // the part on the cell's page, then the part on each overflow page.
  template <typename Visit>
  void VisitPayload(const uint8_t* page, const CellHeader& cell, uint32_t from, uint32_t count,
                    Visit&& visit) const;

 private:
  uint32_t HeaderInt(size_t offset) const;

  void Touch(uint32_t n) const;

  const uint8_t* fBytes = nullptr;
  uint32_t fPageCount = 0;
  bool fBigEndian = false;
  // For each region, when it was last reached (a count of reaches), 0 when
  // it has been let go; and the regions mapped.
  mutable std::vector<uint64_t> fReached;
  mutable std::vector<uint32_t> fMapped;
  mutable uint64_t fReaches = 0;
  uint32_t fKeep = 0;
};

template <typename Visit>
void PageFile::VisitPayload(const uint8_t* page, const CellHeader& cell, uint32_t from,
                            uint32_t count, Visit&& visit) const {
  const uint32_t total = cell.PayloadSize();
  if (from > total || count > total - from)
    throw CorruptError();
  const uint8_t* local = page + cell.offset + kCellHeaderSize;
  const uint32_t end = from + count;
  uint32_t at = from;
  if (at < kMaxLocalPayload || !cell.Overflows()) {
    const uint32_t stop = cell.Overflows() && end > kMaxLocalPayload ? kMaxLocalPayload : end;
    visit(local + at, stop - at);
    at = stop;
  }
  if (at == end)
    return;
  // Walk the chain: page k of the chain holds payload bytes from
  // 236 + k * 1020. Its length is bounded by the payload size, and the page
  // holding the payload's last byte must end the chain, so a loop cannot
  // go unnoticed.
  uint32_t next = Get32(local + kMaxLocalPayload);
  uint32_t chainStart = kMaxLocalPayload;
  while (at < end) {
    const uint8_t* overflow = Page(next);
    next = Get32(overflow);
    const uint32_t chainEnd = chainStart + kOverflowPayload;
    if (at < chainEnd) {
      const uint32_t stop = end < chainEnd ? end : chainEnd;
      visit(overflow + 4 + (at - chainStart), stop - at);
      at = stop;
    }
    if (chainEnd >= total && next != 0)
      throw CorruptError();
    chainStart = chainEnd;
  }
}

}  // namespace sqlite2

#endif
