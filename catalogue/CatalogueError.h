// What went wrong with the catalogue: the engine's result code and its text,
// as the library reports them, or as the opener finds the file. A plain value:
// copied, kept and handed from thread to thread as it is.
#ifndef MORVANE_CATALOGUE_CATALOGUEERROR_H
#define MORVANE_CATALOGUE_CATALOGUEERROR_H

#include <string>
#include <utility>

#include "sqlite.h"

class CatalogueError {
 public:
  // No error.
  CatalogueError() = default;
  // closing: the error is the one every batch of the program ends with, see
  // IsClosing.
  CatalogueError(int code, std::string text, bool closing = false)
      : fCode(code), fText(std::move(text)), fClosing(closing && code != SQLITE_OK) {}

  // SQLITE_OK when there is none; SQLITE_CANTOPEN for a file that is missing,
  // unreadable or not a regular file; otherwise the engine's own code.
  int Code() const { return fCode; }
  // The engine's text, or the opener's reason; "" when there is no error.
  const std::string& Text() const { return fText; }
  // The error that the closing statement of a batch reports after every row
  // has been delivered: its END TRANSACTION finds the transaction committed
  // already. It leaves the batch's result whole.
  bool IsClosing() const { return fClosing; }
  // Any error but the closing one: the batch, or the opening, failed.
  bool Failed() const { return fCode != SQLITE_OK && !fClosing; }

 private:
  int fCode = SQLITE_OK;
  std::string fText;
  bool fClosing = false;
};

#endif
