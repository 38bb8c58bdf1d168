// Feeds arbitrary bytes to the two readers behind BResources: the ELF
// section finder (the bytes taken as an executable) and the resource table
// check (the bytes taken as resource data). Whatever the table check accepts
// must lie inside the bytes it was given.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ElfSection.h"
#include "ResourceData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto readAt = [&](off_t at, void* buffer, size_t n) -> ssize_t {
    if (at < 0 || static_cast<uint64_t>(at) > size)
      return 0;
    size_t count = std::min(n, size - static_cast<size_t>(at));
    std::memcpy(buffer, data + at, count);
    return static_cast<ssize_t>(count);
  };
  std::vector<uint8> section;
  kit_storage::ReadElfSection(readAt, static_cast<off_t>(size), kit_storage::kResourceSection,
                              1 << 20, &section);

  std::vector<uint8> blob(data, data + size);
  std::vector<kit_storage::ResourceEntry> entries;
  if (kit_storage::ParseResources(blob, &entries) == B_OK) {
    for (const auto& e : entries) {
      if (e.data < blob.data() || e.data + e.size > blob.data() + blob.size())
        abort();
      if (std::strlen(e.name) > kit_storage::kMaxResourceName)
        abort();
    }
  }
  return 0;
}
