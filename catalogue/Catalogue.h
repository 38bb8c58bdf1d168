// The open catalogue, the row handler's delivery mode, and the runner that
// hands the rows of a batch to a row handler. Shared by the window and the
// command-line tools; none of it knows a window.
#ifndef MORVANE_CATALOGUE_CATALOGUE_H
#define MORVANE_CATALOGUE_CATALOGUE_H

#include <string>

#include "RecordTexts.h"
#include "sqlite.h"

extern sqlite* db;           // the open catalogue; null until it is opened
extern char* zErrMsg;        // receives the library's error texts
extern unsigned char count;  // the row handler's mode: 1 = count line, 0 = result list

// The catalogue's file name, looked for beside the running executable.
inline constexpr const char* kCatalogueFileName = "kadu.sdb";

// Opens the catalogue at path into db (null when the library cannot open it);
// returns the library's error text, "" when it gave none.
std::string OpenCatalogueFile(const char* path);
// Opens the catalogue at path as the program needs it: the file must exist
// (it is never created), be a regular file that can be read, be a catalogue the
// library reads, and hold the table FILE_EXTENSIONS with the record's seven
// columns in their order. Returns "" with db open, or the reason it is not
// usable ("No such file or directory", the library's error text, ...) with db
// closed.
std::string OpenCheckedCatalogueFile(const char* path);
// Closes db, if open.
void CloseCatalogueFile();

// What became of the file OpenCheckedCatalogueFile last opened.
enum class CatalogueChange {
  kNone,       // as it was
  kRewritten,  // the same file, changed (size or time)
  kReplaced,   // another file in its place
  kEmptied,    // the same file or another, now empty
  kRemoved,    // no file there any more
};
struct CatalogueRefresh {
  CatalogueChange change = CatalogueChange::kNone;
  std::string path;
  std::string problem;  // why the file cannot be used now; "" when it can
  std::string total;    // its records, counted again, when it changed and can be used
};
// Before a search: whether the file at the path of the last
// OpenCheckedCatalogueFile is still the one opened there (its identity, size
// and times). When it changed, opens it again with the same checks and counts
// its records, or closes db and tells why it cannot be used. With db closed
// after such a problem, looks again each time.
CatalogueRefresh RefreshCatalogue();
// Whether path names the file db was opened from (through a link or not): an
// export there would destroy the catalogue being read.
bool IsOpenCatalogueFile(const char* path);

// Runs a batch on db, handing every row to handler with context, and returns
// the library's error text ("" when it reported none). The text is released
// before the call returns. db must be open.
std::string RunBatch(const char* batch, sqlite_callback handler, void* context = nullptr);

// Value `index` of a delivered row, or null where the row has fewer values (a
// catalogue of another shape) or the value is NULL.
inline char* RowValue(int columns, char** values, int index) {
  return values != nullptr && index < columns ? values[index] : nullptr;
}

// A delivered row as a record: absent and NULL values read as the empty text.
// The record views the row's texts, which live only while the handler runs.
RecordTexts RecordOfRow(int columns, char** values);

// For tests that run in-process: the main window opens the catalogue in this
// directory instead of the executable's. Null (the default) restores the
// executable's directory. Programs never call it.
void SetCatalogueDirectoryForTesting(const char* directory);
const char* CatalogueDirectoryForTesting();

#endif
