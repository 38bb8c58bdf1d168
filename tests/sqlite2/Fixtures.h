// Helpers shared by the sqlite2 tests: the catalogue fixtures, temporary
// files and running a batch to collect its rows.
#ifndef MORVANE_TESTS_SQLITE2_FIXTURES_H
#define MORVANE_TESTS_SQLITE2_FIXTURES_H

#include "sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

// The catalogue fixture folder, or "" when the shared folder is absent.
std::string CatalogueDir();
std::string Catalogue(const std::string& name);
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A fresh temporary folder, removed with its files when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string File(const std::string& name) const { return fPath + "/" + name; }

 private:
  std::string fPath;
};

using Row = std::vector<std::optional<std::string>>;

struct Result {
  int rc = 0;
  std::string error;  // "" when none was handed out
  std::vector<Row> rows;
};

Result Exec(sqlite* db, const std::string& batch);

}  // namespace fixtures

#define SKIP_WITHOUT_FIXTURES()                                                                    \
  do {                                                                                             \
    if (fixtures::CatalogueDir().empty())                                                          \
      GTEST_SKIP() << "catalogue fixtures not found in " MORVANE_SHARED_DIR "/fixtures/catalogue"; \
  } while (0)

#endif
