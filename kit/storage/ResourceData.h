// The kit's resource data: a set of typed, numbered, named byte blocks kept
// in one blob, attached to an executable as the ELF section ".morvane.rsrc"
// (not loaded into memory, so it survives strip) or written alone to a file.
//
// Every integer is little-endian. Offsets count from the blob's first byte.
//
//   offset        size  meaning
//   0             4     magic "MVRS"
//   4             2     format version, 1
//   6             2     reserved, 0
//   8             4     N, the number of resources (at most kMaxResources)
//   12            4     T, the size of the blob (at most the bytes present)
//   16            24*N  the table, one entry per resource:
//     +0          4       type code
//     +4          4       id (signed)
//     +8          4       name offset
//     +12         4       name length L, without its NUL (at most 255)
//     +16         4       data offset
//     +20         4       data size
//   16 + 24*N     ...   names (each L bytes without NUL, then a NUL) and data
//
// Reading checks that every name and every data block lies after the table
// and inside T, that a name holds no NUL and ends with one, and that no two
// entries share a type and id. Any failure rejects the whole blob as B_BAD_DATA.
#ifndef KIT_STORAGE_RESOURCEDATA_H
#define KIT_STORAGE_RESOURCEDATA_H

#include <string>
#include <vector>

#include "SupportDefs.h"

namespace kit_storage {

constexpr char kResourceSection[] = ".morvane.rsrc";
constexpr char kResourceMagic[4] = {'M', 'V', 'R', 'S'};
constexpr uint16 kResourceVersion = 1;
constexpr size_t kResourceHeaderSize = 16;
constexpr size_t kResourceEntrySize = 24;
constexpr uint32 kMaxResources = 65536;
constexpr size_t kMaxResourceName = 255;
constexpr size_t kMaxResourceBlob = 64 * 1024 * 1024;

struct ResourceItem {
  type_code type = 0;
  int32 id = 0;
  std::string name;
  std::vector<uint8> data;
};

// A resource as found in a blob: the name and the data lie inside the blob.
struct ResourceEntry {
  type_code type = 0;
  int32 id = 0;
  const char* name = nullptr;
  const uint8* data = nullptr;
  size_t size = 0;
};

// The blob for `items`, in their order. B_BAD_VALUE when a name is too long,
// holds a NUL, two items share a type and id, or the blob would be too big.
status_t FlattenResources(const std::vector<ResourceItem>& items, std::vector<uint8>* blob);

// Checks `blob` as described above and lists its resources, in table order.
// The entries point into `blob`.
status_t ParseResources(const std::vector<uint8>& blob, std::vector<ResourceEntry>* entries);

}  // namespace kit_storage

#endif
