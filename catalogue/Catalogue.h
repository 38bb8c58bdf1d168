// The open catalogue and the row handler's delivery mode, shared by the
// statement runner, the searches and the window's destructor.
#ifndef MORVANE_CATALOGUE_CATALOGUE_H
#define MORVANE_CATALOGUE_CATALOGUE_H

#include "sqlite.h"

extern sqlite* db;        // the open catalogue; null until the main window opens it
extern char* zErrMsg;     // receives the library's error texts, released unread
extern unsigned char count;  // the row handler's mode: 1 = count line, 0 = result list

// The catalogue's file name, looked for beside the running executable.
inline constexpr const char* kCatalogueFileName = "kadu.sdb";

// For tests that run in-process: the main window opens the catalogue in this
// directory instead of the executable's. Null (the default) restores the
// executable's directory. Programs never call it.
void SetCatalogueDirectoryForTesting(const char* directory);
const char* CatalogueDirectoryForTesting();

#endif
