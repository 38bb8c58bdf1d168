// An independent reading of a version-2 file, for tests of the writer: walks
// every tree named by sqlite_master and checks the layout rules of the format
// (little-endian files only, as the writer writes them).
#ifndef MORVANE_TESTS_FORMAT_VERIFIER_H
#define MORVANE_TESTS_FORMAT_VERIFIER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct VerifiedEntry {
  std::string key;
  std::string data;
};

struct VerifiedTree {
  std::string type;
  std::string name;
  std::string tableName;
  uint32_t root = 0;
  std::optional<std::string> sql;
  int leafDepth = 0;
  std::vector<VerifiedEntry> entries;  // in key order
};

struct Verified {
  std::vector<std::string> problems;  // empty when the file follows every rule
  VerifiedTree master;
  std::vector<VerifiedTree> trees;  // in sqlite_master order
};

Verified VerifyFile(const std::string& path);

// Decodes a record, checking that its offsets use the width the format's rule
// gives; nullopt for a malformed record.
std::optional<std::vector<std::optional<std::string>>> DecodeRecord(const std::string& record);

#endif
