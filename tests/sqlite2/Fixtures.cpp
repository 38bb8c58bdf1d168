/*
 * Finds and reads the catalogue fixtures, writes files, keeps a temporary folder for as long as
 * its object lives, and runs batches. Exec passes its Result to sqlite_exec as the context;
 * Collect adds a row to it at each call, so rows given before an error are kept beside the code
 * and the text. Failures to read, write or make the folder throw, which fails the calling test.
 */
#include "Fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fixtures {

std::string CatalogueDir() {
  std::string dir = std::string(MORVANE_SHARED_DIR) + "/fixtures/catalogue";
  return std::filesystem::is_directory(dir) ? dir : std::string();
}

std::string Catalogue(const std::string& name) { return CatalogueDir() + "/" + name; }

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sqlite2-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so afterwards pattern is the folder's real name.
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a temporary folder");
  fPath = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code does not throw on a failed removal, which in a destructor
  // would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(fPath, ignored);
}

static int Collect(void* context, int columns, char** values, char**) {
  Row row;
  for (int k = 0; k < columns; ++k)
    row.push_back(values[k] ? std::optional<std::string>(values[k]) : std::nullopt);
  static_cast<Result*>(context)->rows.push_back(std::move(row));
  return 0;
}

Result Exec(sqlite* db, const std::string& batch) {
  Result result;
  char* error = nullptr;
  result.rc = sqlite_exec(db, batch.c_str(), Collect, &result, &error);
  if (error)
    result.error = error;
  sqlite_freemem(error);
  return result;
}

}  // namespace fixtures
