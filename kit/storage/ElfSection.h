// Finds a named section in an ELF file (32 or 64 bits, little-endian) by
// reading its section headers; nothing of the file is trusted.
//
// ELF header, the fields read (offsets for 32 / 64 bits):
//   0       4        magic 0x7f 'E' 'L' 'F'
//   4       1        class: 1 = 32 bits, 2 = 64 bits
//   5       1        data: 1 = little-endian (the only one accepted)
//   32/40   4/8      e_shoff, offset of the section header table
//   46/58   2        e_shentsize, at least 40 / 64
//   48/60   2        e_shnum (0: the count is section 0's sh_size)
//   50/62   2        e_shstrndx (0xffff: the index is section 0's sh_link)
// Section header, the fields read:
//   0       4        sh_name, offset of the name in the section-name table
//   4       4        sh_type (8 = SHT_NOBITS, which has no bytes in the file)
//   16/24   4/8      sh_offset
//   20/32   4/8      sh_size
//   24/40   4        sh_link
// The header table, the name table and the section found must lie inside
// the file; names must end with a NUL inside the name table.
#ifndef KIT_STORAGE_ELFSECTION_H
#define KIT_STORAGE_ELFSECTION_H

#include <functional>
#include <vector>

#include "SupportDefs.h"

namespace kit_storage {

// Reads `size` bytes at `offset`; returns the count read or an error.
using ReadAtFunction = std::function<ssize_t(off_t offset, void* buffer, size_t size)>;

// Whether the first bytes are an ELF magic.
bool LooksLikeElf(const uint8* bytes, size_t size);

// The bytes of the first section named `name`, at most `maxSize` of them.
// B_NAME_NOT_FOUND when the file has no such section, B_BAD_DATA when the
// file is not a sound ELF file or the section is larger than `maxSize`.
status_t ReadElfSection(const ReadAtFunction& readAt, off_t fileSize, const char* name,
                        size_t maxSize, std::vector<uint8>* bytes);

}  // namespace kit_storage

#endif
