/*
 * Joins literal pieces and build-setting macros into one string at compile time, so each macro
 * must expand to a string literal; the caller gets a pointer it must not free.
 */
#include "AboutCredits.h"

#include "AboutCreditSettings.h"
#include "Settings.h"

const char* AboutCredits() {
  return "e-mail: " MORVANE_MAKER_EMAIL
         "\n"
         "Web: http://" MORVANE_WEB_ADDRESS
         "\n"
         "\n"
         "This program uses SQLite library 2.8.6 by " MORVANE_SQLITE_AUTHOR
         "\n" MORVANE_SQLITE_COMPANY "\n" MORVANE_SQLITE_PHONE
         "\n"
         "e-mail: " MORVANE_SQLITE_EMAIL
         "\n"
         "Web: " MORVANE_SQLITE_WEB
         "\n"
         "\n"
         "BeOS port of SQLite library by " MORVANE_SQLITE_PORTER
         "\n"
         "e-mail: " MORVANE_SQLITE_PORTER_EMAIL;
}
