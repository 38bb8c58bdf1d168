/*
 * Writes and reads one binary layout. FlattenResources checks and measures all items first, then
 * fills a buffer of the exact size by offset. ParseResources goes the other way and tests the
 * header, the table and each entry's ranges before it forms pointers into the blob. Both keep a
 * set of type and id pairs to refuse duplicates.
 */
#include "ResourceData.h"

#include <cstring>
#include <set>
#include <utility>

namespace kit_storage {

namespace {

void Put16(std::vector<uint8>* out, size_t at, uint16 v) {
  (*out)[at] = static_cast<uint8>(v);
  (*out)[at + 1] = static_cast<uint8>(v >> 8);
}

void Put32(std::vector<uint8>* out, size_t at, uint32 v) {
  for (int i = 0; i < 4; i++)
    (*out)[at + i] = static_cast<uint8>(v >> (8 * i));
}

uint32 Get32(const std::vector<uint8>& in, size_t at) {
  // Each byte is widened before the shift; as a promoted int, a high byte of 0x80 or more would be
  // shifted into the sign bit.
  return static_cast<uint32>(in[at]) | static_cast<uint32>(in[at + 1]) << 8 |
         static_cast<uint32>(in[at + 2]) << 16 | static_cast<uint32>(in[at + 3]) << 24;
}

}  // namespace

status_t FlattenResources(const std::vector<ResourceItem>& items, std::vector<uint8>* blob) {
  if (items.size() > kMaxResources)
    return B_BAD_VALUE;
  std::set<std::pair<type_code, int32>> seen;
  uint64 size = kResourceHeaderSize + kResourceEntrySize * items.size();
  for (const ResourceItem& item : items) {
    if (item.name.size() > kMaxResourceName || item.name.find('\0') != std::string::npos)
      return B_BAD_VALUE;
    if (!seen.insert({item.type, item.id}).second)
      return B_BAD_VALUE;
    size += item.name.size() + 1 + item.data.size();
  }
  // This limit also ensures that the size and every offset fit the 32-bit fields written below.
  if (size > kMaxResourceBlob)
    return B_BAD_VALUE;

  // The zero fill supplies the reserved field and the NUL after each name, which are not written
  // separately.
  std::vector<uint8> out(static_cast<size_t>(size), 0);
  std::memcpy(out.data(), kResourceMagic, 4);
  Put16(&out, 4, kResourceVersion);
  Put32(&out, 8, static_cast<uint32>(items.size()));
  Put32(&out, 12, static_cast<uint32>(size));
  // Names and data follow the table in item order. One item named "ab" with 3 data bytes has its
  // name at 40 and its data at 43, and the blob ends at 46.
  size_t at = kResourceHeaderSize + kResourceEntrySize * items.size();
  for (size_t i = 0; i < items.size(); i++) {
    const ResourceItem& item = items[i];
    size_t entry = kResourceHeaderSize + kResourceEntrySize * i;
    Put32(&out, entry, item.type);
    Put32(&out, entry + 4, static_cast<uint32>(item.id));
    Put32(&out, entry + 8, static_cast<uint32>(at));
    Put32(&out, entry + 12, static_cast<uint32>(item.name.size()));
    std::memcpy(out.data() + at, item.name.data(), item.name.size());
    at += item.name.size() + 1;
    Put32(&out, entry + 16, static_cast<uint32>(at));
    Put32(&out, entry + 20, static_cast<uint32>(item.data.size()));
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!item.data.empty())
      std::memcpy(out.data() + at, item.data.data(), item.data.size());
    at += item.data.size();
  }
  *blob = std::move(out);
  return B_OK;
}

status_t ParseResources(const std::vector<uint8>& blob, std::vector<ResourceEntry>* entries) {
  entries->clear();
  if (blob.size() < kResourceHeaderSize || std::memcmp(blob.data(), kResourceMagic, 4) != 0)
    return B_BAD_DATA;
  if (blob[4] != kResourceVersion || blob[5] != 0)
    return B_BAD_DATA;
  uint32 count = Get32(blob, 8);
  uint64 total = Get32(blob, 12);
  // The stated total may be smaller than the blob; bytes beyond it are ignored, and later range
  // checks use the total.
  if (count > kMaxResources || total > blob.size() || total < kResourceHeaderSize)
    return B_BAD_DATA;
  uint64 tableEnd = kResourceHeaderSize + uint64{kResourceEntrySize} * count;
  if (tableEnd > total)
    return B_BAD_DATA;

  // Entries are gathered here first, so a bad one late in the table leaves the caller's list empty
  // rather than partly filled.
  std::vector<ResourceEntry> found;
  found.reserve(count);
  std::set<std::pair<type_code, int32>> seen;
  for (uint32 i = 0; i < count; i++) {
    size_t entry = kResourceHeaderSize + kResourceEntrySize * i;
    ResourceEntry e;
    e.type = Get32(blob, entry);
    e.id = static_cast<int32>(Get32(blob, entry + 4));
    // The sums below need 64 bits: in 32, offset 4294967295 with length 255 plus the NUL would
    // wrap to 255 and look in range.
    uint64 nameAt = Get32(blob, entry + 8), nameLength = Get32(blob, entry + 12);
    uint64 dataAt = Get32(blob, entry + 16), dataSize = Get32(blob, entry + 20);
    if (nameLength > kMaxResourceName || nameAt < tableEnd || nameAt + nameLength + 1 > total)
      return B_BAD_DATA;
    if (dataAt < tableEnd || dataAt + dataSize > total)
      return B_BAD_DATA;
    const char* name = reinterpret_cast<const char*>(blob.data() + nameAt);
    // The range check above covered the terminator, so reading it stays inside the blob. With no
    // earlier NUL, the name can be used as a C string and its length need not be kept.
    if (name[nameLength] != '\0' || std::memchr(name, '\0', nameLength) != nullptr)
      return B_BAD_DATA;
    if (!seen.insert({e.type, e.id}).second)
      return B_BAD_DATA;
    e.name = name;
    e.data = blob.data() + dataAt;
    e.size = static_cast<size_t>(dataSize);
    found.push_back(e);
  }
  *entries = std::move(found);
  return B_OK;
}

}  // namespace kit_storage
