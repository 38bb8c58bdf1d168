// The open catalogue, the row handler's delivery mode, and the runner that
// hands the rows of a batch to a row sink. Shared by the window and the
// command-line tools; none of it knows a window.
#ifndef MORVANE_CATALOGUE_CATALOGUE_H
#define MORVANE_CATALOGUE_CATALOGUE_H

#include <string>

#include "CatalogueError.h"
#include "RowSink.h"
#include "sqlite.h"

extern sqlite* db;     // the open catalogue; null until it is opened
extern char* zErrMsg;  // receives the library's error texts
// 1 while the start-up listing counts the records, 0 otherwise: the window's
// statement runner hands the rows to the count line then, to the list else.
extern unsigned char count;

// The catalogue's file name, looked for beside the running executable.
inline constexpr const char* kCatalogueFileName = "kadu.sdb";

// Opens the catalogue at path into db (null when the library cannot open it);
// returns the library's error.
CatalogueError OpenCatalogueFile(const char* path);
// Opens the catalogue at path as the program needs it: the file must exist
// (it is never created), be a regular file that can be read, be a catalogue the
// library reads, and hold the table FILE_EXTENSIONS with the record's seven
// columns in their order. Returns no error with db open, or why it is not
// usable ("No such file or directory", the library's error, ...) with db
// closed.
CatalogueError OpenCheckedCatalogueFile(const char* path);
// Closes db, if open.
void CloseCatalogueFile();
// Whether path names the file db was opened from (through a link or not): an
// export there would destroy the catalogue being read.
bool IsOpenCatalogueFile(const char* path);

// Runs a batch on db, handing every row to sink (null: to none), and returns
// the library's error, if any (its text is released before the call returns).
// SQLITE_ERROR from the batch's last statement, when that statement is END
// or COMMIT, is the batch's closing error (the transaction was committed
// before it): the library's code and the statement it came from tell it, not
// its text. db must be open.
CatalogueError RunBatch(const char* batch, RowSink* sink);

// For tests that run in-process: the main window opens the catalogue in this
// directory instead of the executable's. Null (the default) restores the
// executable's directory. Programs never call it.
void SetCatalogueDirectoryForTesting(const char* directory);
const char* CatalogueDirectoryForTesting();

#endif
