// The open catalogue (CatalogueOpener.h opens it), the row handler's delivery
// mode, and the runner that hands the rows of a batch to a row sink. Shared by
// the window and the command-line tools; none of it knows a window.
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

// Takes the library's error text out of zErrMsg, where every call leaves it,
// and releases it; "" when there is none.
std::string TakeErrorText();

// Runs a batch on db, handing every row to sink (null: to none), and returns
// the library's error, if any (its text is released before the call returns).
// SQLITE_ERROR from the batch's last statement, when that statement is END
// or COMMIT, is the batch's closing error (the transaction was committed
// before it): the library's code and the statement it came from tell it, not
// its text. db must be open.
CatalogueError RunBatch(const char* batch, RowSink* sink);

#endif
