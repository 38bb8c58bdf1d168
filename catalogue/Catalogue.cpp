#include "Catalogue.h"

sqlite* db = nullptr;
char* zErrMsg = nullptr;
unsigned char count = 0;

namespace {

// Takes the library's error text out of zErrMsg and releases it.
std::string TakeErrorText() {
  std::string text = zErrMsg != nullptr ? zErrMsg : "";
  sqlite_freemem(zErrMsg);
  zErrMsg = nullptr;
  return text;
}

bool sDirectorySet = false;
std::string sDirectory;

}  // namespace

std::string OpenCatalogueFile(const char* path) {
  db = sqlite_open(path, 0, &zErrMsg);
  return TakeErrorText();
}

void CloseCatalogueFile() {
  if (db != nullptr)
    sqlite_close(db);
  db = nullptr;
}

std::string RunBatch(const char* batch, sqlite_callback handler, void* context) {
  sqlite_exec(db, batch, handler, context, &zErrMsg);
  return TakeErrorText();
}

RecordTexts RecordOfRow(int columns, char** values) {
  RecordTexts record;
  for (int column = 0; column < kRecordColumnCount; ++column) {
    if (const char* value = RowValue(columns, values, column))
      record.field[column] = value;
  }
  return record;
}

void SetCatalogueDirectoryForTesting(const char* directory) {
  sDirectorySet = directory != nullptr;
  sDirectory = directory != nullptr ? directory : "";
}

const char* CatalogueDirectoryForTesting() {
  return sDirectorySet ? sDirectory.c_str() : nullptr;
}
