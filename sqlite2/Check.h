// A structure check of a version-2 database file, as thorough as the real
// library's integrity check: every page used exactly once (trees, overflow
// pages, free-list trunks and leaves), every byte of every B-tree page
// covered exactly once (header, cells, free blocks), keys in order within
// and across pages, all leaves of a tree at the same depth, records and
// index keys well formed, and index entries matching the table's rows.
#ifndef MORVANE_SQLITE2_CHECK_H
#define MORVANE_SQLITE2_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sqlite2 {

// The problems found in the file at path, one text each; empty when the file
// is sound. A 0-byte file is a sound empty database.
std::vector<std::string> CheckDatabase(const char* path);

// The same for the bytes of a whole file.
std::vector<std::string> CheckDatabase(const uint8_t* bytes, size_t size);

}  // namespace sqlite2

#endif
