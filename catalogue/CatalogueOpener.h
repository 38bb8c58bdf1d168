// The one way the window and every command of the tool open a catalogue: the
// file is checked first and never created, the library reads it read-only, and
// what it holds is checked before anything is run on it.
#ifndef MORVANE_CATALOGUE_CATALOGUEOPENER_H
#define MORVANE_CATALOGUE_CATALOGUEOPENER_H

#include <string>

#include "CatalogueError.h"

// The catalogue's file name, looked for beside the running executable.
inline constexpr const char* kCatalogueFileName = "kadu.sdb";

// What the file opened must be.
enum class CatalogueShape {
  kDatabase,   // any database the library reads, such as a query may ask of
  kCatalogue,  // one holding the table FILE_EXTENSIONS with the record's seven
               // columns in their order
};

// The catalogue of the running program: kadu.sdb in the folder of its
// executable file (a link to it followed), or in the folder set for tests.
// SQLITE_CANTOPEN when the program's folder cannot be found.
CatalogueError ProgramCatalogueFile(std::string* path);

// Whether path names a file a catalogue can be read from: it exists, is a
// regular file and can be opened for reading. SQLITE_CANTOPEN with the reason
// ("No such file or directory", "Is a directory", ...) when not.
CatalogueError CheckCatalogueFile(const char* path);

// Opens the catalogue at path into db, closing the one open before: the file
// checked as above, then opened by the library, then checked for the shape.
// Returns no error with db open, or why the file is not usable (the library's
// error, "it has no table FILE_EXTENSIONS", ...) with db closed.
CatalogueError OpenCheckedCatalogueFile(const char* path,
                                        CatalogueShape shape = CatalogueShape::kCatalogue);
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
  CatalogueError error;  // why the file cannot be used now
  std::string total;     // its records, counted again, when it changed and can be used
};
// Before a search: whether the file at the path of the last
// OpenCheckedCatalogueFile is still the one opened there (its identity, size
// and times). When it changed, opens it again the same way and counts its
// records, or closes db and tells why it cannot be used. With db closed after
// such a failure, looks again each time.
CatalogueRefresh RefreshCatalogue();
// Whether path names the file db was opened from (through a link or not): an
// export there would destroy the catalogue being read. From any thread.
bool IsOpenCatalogueFile(const char* path);

// For tests that run in-process: the program's catalogue is looked for in this
// directory instead of the executable's. Null (the default) restores the
// executable's directory. Programs never call it.
void SetCatalogueDirectoryForTesting(const char* directory);

#endif
