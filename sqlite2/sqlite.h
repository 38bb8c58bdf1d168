/* The SQLite 2.8 C interface, as far as Morvane uses it.
 *
 * Databases are files of the version-2 format (file format 4). The statements
 * run on the SQLite 3 engine, over tables read straight from the version-2
 * file; this implementation only reads: a statement that would change the
 * database fails and the file stays as it was. */
#ifndef MORVANE_SQLITE2_SQLITE_H
#define MORVANE_SQLITE2_SQLITE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sqlite sqlite;

/* Called once for every row a statement delivers: context, column count,
 * column values as texts (a null pointer for NULL), column names. A non-zero
 * return aborts the batch with SQLITE_ABORT. */
typedef int (*sqlite_callback)(void*, int, char**, char**);

#define SQLITE_OK 0          /* Successful result */
#define SQLITE_ERROR 1       /* SQL error or missing database */
#define SQLITE_INTERNAL 2    /* An internal logic error */
#define SQLITE_PERM 3        /* Access permission denied */
#define SQLITE_ABORT 4       /* Callback routine requested an abort */
#define SQLITE_BUSY 5        /* The database file is locked */
#define SQLITE_LOCKED 6      /* A table in the database is locked */
#define SQLITE_NOMEM 7       /* A malloc() failed */
#define SQLITE_READONLY 8    /* Attempt to write a readonly database */
#define SQLITE_INTERRUPT 9   /* Operation terminated */
#define SQLITE_IOERR 10      /* Some kind of disk I/O error occurred */
#define SQLITE_CORRUPT 11    /* The database disk image is malformed */
#define SQLITE_NOTFOUND 12   /* (Internal only) */
#define SQLITE_FULL 13       /* Insertion failed because database is full */
#define SQLITE_CANTOPEN 14   /* Unable to open the database file */
#define SQLITE_PROTOCOL 15   /* Database lock protocol error */
#define SQLITE_EMPTY 16      /* (Internal only) Database table is empty */
#define SQLITE_SCHEMA 17     /* The database schema changed */
#define SQLITE_TOOBIG 18     /* Too much data for one row of a table */
#define SQLITE_CONSTRAINT 19 /* Abort due to constraint violation */
#define SQLITE_MISMATCH 20   /* Data type mismatch */
#define SQLITE_MISUSE 21     /* Library used incorrectly */
#define SQLITE_NOLFS 22      /* Uses OS features not supported on host */
#define SQLITE_AUTH 23       /* Authorization denied */
#define SQLITE_FORMAT 24     /* Auxiliary database format error */
#define SQLITE_RANGE 25      /* 2nd parameter to sqlite_bind out of range */
#define SQLITE_NOTADB 26     /* File opened that is not a database file */

/* Opens the database file at path, read-only (mode is ignored). A missing
 * file is not created. Returns NULL, with an error text in *errmsg when errmsg
 * is not NULL, when the file is missing, cannot be read or is not a version-2
 * database; an empty file is an empty database. */
sqlite* sqlite_open(const char* path, int mode, char** errmsg);

/* Closes the database; NULL is accepted. */
void sqlite_close(sqlite* db);

/* Runs the statements of sql in order, delivering every row synchronously
 * to callback (which may be NULL). Stops at the first failing statement and
 * returns its code, leaving the error text in *errmsg (release it with
 * sqlite_freemem). */
int sqlite_exec(sqlite* db, const char* sql, sqlite_callback callback, void* context,
                char** errmsg);

/* Not of SQLite 2.8, Morvane's own: the two calls above, telling more.
 * sqlite_open_ex also leaves the result code in *code (when code is not NULL):
 * SQLITE_OK with a handle; SQLITE_CANTOPEN, SQLITE_NOTADB, SQLITE_CORRUPT or
 * SQLITE_NOMEM with NULL. sqlite_exec_ex also points *failed (when failed is
 * not NULL) at the start of the statement of sql that failed, NULL when none
 * did, so that a caller knows which statement of a batch an error came from. */
sqlite* sqlite_open_ex(const char* path, int mode, char** errmsg, int* code);
int sqlite_exec_ex(sqlite* db, const char* sql, sqlite_callback callback, void* context,
                   char** errmsg, const char** failed);

/* Ends the batch running on db at its earliest opportunity; callable from any
 * thread while db is open. The batch delivers no further row and returns
 * SQLITE_INTERRUPT ("interrupted"); when no batch runs, the next one to start
 * is the one that ends so. db stays usable. */
void sqlite_interrupt(sqlite* db);

/* Releases a text handed out by this library. NULL is accepted. */
void sqlite_freemem(void* p);

/* The library's version text, "2.8.x". */
extern const char sqlite_version[];
const char* sqlite_libversion(void);

#ifdef __cplusplus
}
#endif

#endif
