#include "Catalogue.h"

#include <string>

sqlite* db = nullptr;
char* zErrMsg = nullptr;
unsigned char count = 0;

namespace {

bool sDirectorySet = false;
std::string sDirectory;

}  // namespace

void SetCatalogueDirectoryForTesting(const char* directory) {
  sDirectorySet = directory != nullptr;
  sDirectory = directory != nullptr ? directory : "";
}

const char* CatalogueDirectoryForTesting() {
  return sDirectorySet ? sDirectory.c_str() : nullptr;
}
