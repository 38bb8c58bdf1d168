/*
 * Finds a section of a little-endian ELF file by name and copies out its bytes, reading through a
 * callback so that the file need not be in memory. ReadElfSection checks the file header, picks
 * the 32-bit or 64-bit field table, loads the section names and then reads the section headers one
 * by one. Offsets and sizes taken from the file are compared with its length before they are used.
 * On an error the output is left empty.
 */
#include "ElfSection.h"

#include <cstring>
#include <string>

namespace kit_storage {

namespace {

// A section of this type takes up no room in the file, so there are no bytes to read for it.
constexpr uint32 kNoBits = 8;
constexpr uint64 kMaxSections = 1 << 20;

// Builds the value byte by byte, whatever the host's byte order: 34 12 (hex) gives 0x1234. n must
// not exceed 8.
uint64 Get(const uint8* p, size_t n) {
  uint64 v = 0;
  for (size_t i = 0; i < n; i++)
    v |= static_cast<uint64>(p[i]) << (8 * i);
  return v;
}

// The first row describes the file header, the second a section header. The tables below are
// filled by position, so the order of the fields matters.
struct Layout {
  size_t shoff, shoffSize, shentsize, shnum, shstrndx, headerSize;
  size_t minEntry, nameAt, typeAt, offsetAt, sizeAt, linkAt, wordSize;
};

constexpr Layout kElf32 = {32, 4, 46, 48, 50, 52, 40, 0, 4, 16, 20, 24, 4};
constexpr Layout kElf64 = {40, 8, 58, 60, 62, 64, 64, 0, 4, 24, 32, 40, 8};

struct Section {
  uint32 name, type, link;
  uint64 offset, size;
};

bool ReadExact(const ReadAtFunction& readAt, uint64 offset, void* buffer, size_t size) {
  return readAt(static_cast<off_t>(offset), buffer, size) == static_cast<ssize_t>(size);
}

}  // namespace

bool LooksLikeElf(const uint8* bytes, size_t size) {
  return size >= 4 && bytes[0] == 0x7f && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F';
}

status_t ReadElfSection(const ReadAtFunction& readAt, off_t fileSize, const char* name,
                        size_t maxSize, std::vector<uint8>* bytes) {
  bytes->clear();
  if (fileSize < 0)
    return B_BAD_DATA;
  const uint64 end = static_cast<uint64>(fileSize);
  uint8 header[64];
  // A file of 52 to 63 bytes can hold only the 32-bit header, so just that much is read. The
  // headerSize test below refuses the 64-bit class before the unread bytes are used.
  if (end < 52 || !ReadExact(readAt, 0, header, end < 64 ? 52 : 64))
    return B_BAD_DATA;
  if (!LooksLikeElf(header, 4) || header[5] != 1)
    return B_BAD_DATA;
  const Layout* layout = header[4] == 1 ? &kElf32 : header[4] == 2 ? &kElf64 : nullptr;
  if (layout == nullptr || end < layout->headerSize)
    return B_BAD_DATA;
  const Layout& l = *layout;

  uint64 shoff = Get(header + l.shoff, l.shoffSize);
  uint64 entrySize = Get(header + l.shentsize, 2);
  uint64 count = Get(header + l.shnum, 2);
  uint64 nameIndex = Get(header + l.shstrndx, 2);
  if (shoff == 0)
    return B_NAME_NOT_FOUND;  // no section headers at all
  // The cap on entrySize, with indexes below 2^20, keeps index * entrySize under 2^32, so the sum
  // in readSection cannot wrap.
  if (entrySize < l.minEntry || entrySize > 4096 || shoff > end)
    return B_BAD_DATA;

  auto readSection = [&](uint64 index, Section* s) {
    uint8 raw[64];
    uint64 at = shoff + index * entrySize;
    if (at > end || end - at < l.minEntry || !ReadExact(readAt, at, raw, l.minEntry))
      return false;
    s->name = static_cast<uint32>(Get(raw + l.nameAt, 4));
    s->type = static_cast<uint32>(Get(raw + l.typeAt, 4));
    s->offset = Get(raw + l.offsetAt, l.wordSize);
    s->size = Get(raw + l.sizeAt, l.wordSize);
    s->link = static_cast<uint32>(Get(raw + l.linkAt, 4));
    return true;
  };

  Section first;
  // ELF's extended numbering: values too large for the 16-bit header fields are kept in section 0,
  // the count in its size and the name table's index in its link.
  if (count == 0 || nameIndex == 0xffff) {
    if (!readSection(0, &first))
      return B_BAD_DATA;
    if (count == 0)
      count = first.size;
    if (nameIndex == 0xffff)
      nameIndex = first.link;
  }
  if (count == 0 || count > kMaxSections || nameIndex >= count)
    return B_BAD_DATA;
  // Dividing avoids a product: 1000 bytes after shoff with 64-byte entries leave room for 15
  // headers, so a count of 16 is refused.
  if ((end - shoff) / entrySize < count)
    return B_BAD_DATA;

  Section names;
  if (!readSection(nameIndex, &names) || names.type == kNoBits)
    return B_BAD_DATA;
  // The offset is tested first so that the subtraction cannot go below zero; adding offset and
  // size instead could wrap.
  if (names.offset > end || names.size > end - names.offset || names.size > maxSize)
    return B_BAD_DATA;
  std::string table(static_cast<size_t>(names.size), '\0');
  if (!table.empty() && !ReadExact(readAt, names.offset, table.data(), table.size()))
    return B_BAD_DATA;

  const size_t wanted = std::strlen(name);
  // Entry 0 is reserved by ELF and names no section. The first match wins.
  for (uint64 i = 1; i < count; i++) {
    Section s;
    if (!readSection(i, &s))
      return B_BAD_DATA;
    if (s.name >= table.size())
      continue;
    size_t nul = table.find('\0', s.name);
    if (nul == std::string::npos)
      return B_BAD_DATA;
    // Lengths are compared as well, so ".text" does not match ".text.hot".
    if (nul - s.name != wanted || table.compare(s.name, wanted, name) != 0)
      continue;
    if (s.type == kNoBits || s.offset > end || s.size > end - s.offset || s.size > maxSize)
      return B_BAD_DATA;
    // An empty section succeeds with no bytes, and nothing is read for it.
    bytes->resize(static_cast<size_t>(s.size));
    if (!bytes->empty() && !ReadExact(readAt, s.offset, bytes->data(), bytes->size())) {
      bytes->clear();
      return B_BAD_DATA;
    }
    return B_OK;
  }
  return B_NAME_NOT_FOUND;
}

}  // namespace kit_storage
