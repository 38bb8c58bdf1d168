// The C functions of sqlite.h over Connection.
#include "Connection.h"
#include "sqlite.h"

#include <cstdlib>
#include <cstring>
#include <new>

// The handle a C caller holds. It is made only after Open has succeeded, so the functions below
// use connection without a null test, and deleting the handle closes the file.
struct sqlite {
  std::unique_ptr<sqlite2::Connection> connection;
};

extern "C" {

const char sqlite_version[] = "2.8.17";

const char* sqlite_libversion(void) { return sqlite_version; }

// The copy comes from malloc because sqlite_freemem releases it with free. When malloc fails, the
// caller gets a null message but still has the result code.
static void HandOut(char** errmsg, const std::string& text) {
  if (!errmsg)
    return;
  *errmsg = static_cast<char*>(malloc(text.size() + 1));
  if (*errmsg)
    memcpy(*errmsg, text.c_str(), text.size() + 1);
}

sqlite* sqlite_open_ex(const char* path, int, char** errmsg, int* code) {
  if (errmsg)
    *errmsg = nullptr;
  std::string error;
  int rc = SQLITE_NOMEM;
  try {
    std::unique_ptr<sqlite2::Connection> connection = sqlite2::Connection::Open(path, error, rc);
    if (connection) {
      // If this allocation throws, the local connection still owns the open file and closes it on
      // the way to the handler.
      sqlite* db = new sqlite;
      db->connection = std::move(connection);
      if (code)
        *code = SQLITE_OK;
      return db;
    }
  } catch (const std::bad_alloc&) {
    rc = SQLITE_NOMEM;
    error = "out of memory";
  }
  if (code)
    *code = rc;
  HandOut(errmsg, error);
  return nullptr;
}

sqlite* sqlite_open(const char* path, int mode, char** errmsg) {
  return sqlite_open_ex(path, mode, errmsg, nullptr);
}

void sqlite_close(sqlite* db) { delete db; }

int sqlite_exec_ex(sqlite* db, const char* sql, sqlite_callback callback, void* context,
                   char** errmsg, const char** failed) {
  if (errmsg)
    *errmsg = nullptr;
  std::string error;
  const char* at = nullptr;
  int rc;
  if (!db) {
    rc = SQLITE_MISUSE;
    error = "library routine called out of sequence";
    at = sql;
  } else {
    try {
      rc = db->connection->Exec(sql, callback, context, error, at);
    } catch (const std::bad_alloc&) {
      // The exception must not run on into a C caller. at keeps what Exec stored before the throw,
      // possibly null.
      rc = SQLITE_NOMEM;
      error = "out of memory";
    }
  }
  if (rc != SQLITE_OK)
    HandOut(errmsg, error);
  // at points into the caller's own sql, so it is not to be freed.
  if (failed)
    *failed = rc != SQLITE_OK ? at : nullptr;
  return rc;
}

int sqlite_exec(sqlite* db, const char* sql, sqlite_callback callback, void* context,
                char** errmsg) {
  return sqlite_exec_ex(db, sql, callback, context, errmsg, nullptr);
}

void sqlite_interrupt(sqlite* db) {
  if (db)
    db->connection->Interrupt();
}

void sqlite_freemem(void* p) { free(p); }
}
