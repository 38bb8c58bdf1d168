#include "Connection.h"

#include "TableModule.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace sqlite2 {

static const char kNotADatabase[] = "file is encrypted or is not a database";
static const char kCorrupt[] = "database disk image is malformed";
static const char kReadOnly[] = "attempt to write a readonly database";
static const char kInterrupted[] = "interrupted";
// Engine steps between two looks at the interrupt: often enough that a sort
// or a grouping of a large table stops at once, rarely enough to cost nothing.
static constexpr int kStepsPerCheck = 1000;

std::unique_ptr<Connection> Connection::Open(const char* path, std::string& error, int& code) {
  code = SQLITE_CANTOPEN;
  if (path == nullptr || *path == '\0') {
    error = "unable to open database file";
    return nullptr;
  }
  // Read-only, and never created: a missing file is an error. Without
  // O_NONBLOCK, opening a FIFO would wait for a writer; anything but a
  // regular file is refused below.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = std::string("unable to open database file: ") + strerror(errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = "unable to open database file";
    return nullptr;
  }
  uint8_t header[kPageSize];
  ssize_t got = st.st_size > 0 ? pread(fd, header, sizeof header, 0) : 0;
  if (got < 0) {
    error = std::string("unable to open database file: ") + strerror(errno);
    close(fd);
    return nullptr;
  }
  size_t size = got < ssize_t(sizeof header) ? size_t(got) : size_t(st.st_size);
  if (PageFile::CheckHeader(header, size) == PageFile::Check::kNotADatabase) {
    close(fd);
    error = kNotADatabase;
    code = SQLITE_NOTADB;
    return nullptr;
  }
  std::unique_ptr<Connection> connection(new Connection);
  connection->fFd = fd;
  // The schema is read at once (under the read lock, unless a writer holds
  // the file), so that a file whose schema cannot be read is refused here,
  // not only at its first statement.
  if (connection->Lock() == LockResult::kHeld) {
    int rc = connection->Refresh(error);
    connection->Unlock();
    if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) {
      code = rc;
      return nullptr;
    }
    error.clear();
  }
  code = SQLITE_OK;
  return connection;
}

Connection::~Connection() {
  sqlite3_close(fDb);
  Unmap();
  if (fFd >= 0)
    close(fFd);
}

Connection::LockResult Connection::Lock() {
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  if (fcntl(fFd, F_SETLK, &lock) == 0)
    return LockResult::kHeld;
  return errno == EAGAIN || errno == EACCES ? LockResult::kBusy : LockResult::kUnsupported;
}

void Connection::Unlock() {
  struct flock lock = {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  fcntl(fFd, F_SETLK, &lock);
}

void Connection::Unmap() {
  if (fMap)
    munmap(fMap, fMapSize);
  fMap = nullptr;
  fMapSize = 0;
  fFile = PageFile();
}

int Connection::Refresh(std::string& error) {
  struct stat st;
  if (fstat(fFd, &st) != 0) {
    error = "disk I/O error";
    return SQLITE_IOERR;
  }
  if (fLoaded && st.st_size == fSize) {
    if (fFile.Empty() || fFile.SchemaCookie() == fCookie)
      return SQLITE_OK;
  }
  return Load(st.st_size, error);
}

int Connection::Load(off_t size, std::string& error) {
  fLoaded = false;
  sqlite3_close(fDb);
  fDb = nullptr;
  fSchema.clear();
  Unmap();
  fSize = size;
  size_t pages = size_t(size) / kPageSize;
  if (size > 0) {
    if (pages == 0) {
      error = kNotADatabase;
      return SQLITE_NOTADB;
    }
    void* map = mmap(nullptr, pages * kPageSize, PROT_READ, MAP_SHARED, fFd, 0);
    if (map == MAP_FAILED) {
      error = "disk I/O error";
      return SQLITE_IOERR;
    }
    fMap = static_cast<uint8_t*>(map);
    fMapSize = pages * kPageSize;
    if (PageFile::CheckHeader(fMap, size_t(size)) != PageFile::Check::kOk) {
      Unmap();
      error = kNotADatabase;
      return SQLITE_NOTADB;
    }
    fFile = PageFile(fMap, fMapSize);
    fFile.ReleaseMappingEvery(kMappedRegions);
  }
  fCookie = fFile.SchemaCookie();
  try {
    if (!fFile.Empty())
      CheckFreeList();
    fSchema = ReadSchema(fFile);
  } catch (const CorruptError&) {
    fSchema.clear();
    error = kCorrupt;
    return SQLITE_CORRUPT;
  }

  // Like the rest of this object, the SQLite 3 connection is used by one
  // thread at a time, so it need not lock itself on every call.
  if (sqlite3_open_v2(":memory:", &fDb,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(fDb);
    fDb = nullptr;
    error = "out of memory";
    return SQLITE_NOMEM;
  }
  // A table whose statement text is anything but one plain declaration
  // stays unseen.
  for (size_t k = 0; k < fSchema.size(); ++k) {
    const SchemaEntry& entry = fSchema[k];
    if (entry.type != "table" || !entry.sql)
      continue;
    sqlite3_stmt* stmt = PrepareDeclaration(fDb, *entry.sql);
    bool declares = stmt && IsCreateTable(stmt);
    sqlite3_finalize(stmt);
    if (declares)
      RegisterTable(fDb, this, k);
  }
  sqlite3_limit(fDb, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_db_config(fDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_set_authorizer(fDb, Authorize, this);
  sqlite3_progress_handler(
      fDb, kStepsPerCheck,
      [](void* self) { return static_cast<Connection*>(self)->Interrupted() ? 1 : 0; }, this);
  fLoaded = true;
  return SQLITE_OK;
}

void Connection::CheckFreeList() const {
  // The trunks only: their number is bounded by the free pages, so this
  // costs nothing on a file without many.
  uint64_t pages = 0;
  uint32_t trunks = 0;
  for (uint32_t trunk = fFile.FirstTrunk(); trunk != 0;) {
    if (++trunks > fFile.PageCount())
      throw CorruptError();
    const uint8_t* page = fFile.Page(trunk);
    uint32_t count = fFile.Get32(page + 4);
    if (count > kMaxTrunkEntries)
      throw CorruptError();
    pages += 1 + count;
    trunk = fFile.Get32(page);
  }
  if (pages != fFile.FreeCount() || pages >= fFile.PageCount())
    throw CorruptError();
}

int Connection::Authorize(void* self, int action, const char* name, const char* argument,
                          const char*, const char*) {
  if (static_cast<Connection*>(self)->fDeclaring)
    return SQLITE_OK;
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_PRAGMA: {
      // Pragmas that only report; any pragma given a value may write.
      static const char* const kQueries[] = {"table_info", "table_xinfo", "index_list",
                                             "index_info", "index_xinfo"};
      if (name != nullptr)
        for (const char* query : kQueries)
          if (sqlite3_stricmp(name, query) == 0)
            return SQLITE_OK;
      if (name != nullptr && argument == nullptr &&
          (sqlite3_stricmp(name, "database_list") == 0 || sqlite3_stricmp(name, "table_list") == 0))
        return SQLITE_OK;
      break;
    }
    default:
      break;
  }
  static_cast<Connection*>(self)->fWriteDenied = true;
  return SQLITE_DENY;
}

int Connection::Exec(const char* sql, sqlite_callback callback, void* context, std::string& error,
                     const char*& failed) {
  failed = nullptr;
  if (sql == nullptr) {
    error = "library routine called out of sequence";
    return SQLITE_MISUSE;
  }
  // A batch run from a callback of another uses the outer batch's lock and
  // mapping, which must stay as they are until the outer batch ends.
  if (fDepth > 0) {
    ++fDepth;
    int rc = Run(sql, callback, context, error, failed);
    --fDepth;
    return rc;
  }
  LockResult lock = Lock();
  // A batch that cannot start fails at its first statement.
  if (lock == LockResult::kBusy) {
    error = "database is locked";
    failed = sql;
    return SQLITE_BUSY;
  }
  int rc = Refresh(error);
  if (rc == SQLITE_OK) {
    ++fDepth;
    rc = Run(sql, callback, context, error, failed);
    --fDepth;
  } else {
    failed = sql;
  }
  if (lock == LockResult::kHeld)
    Unlock();
  return rc;
}

// Whether a statement begins with a keyword of a statement that changes a
// database. Some of them SQLite 3 refuses on virtual tables before asking
// the authorizer, with texts of its own.
static bool BeginsAWrite(const char* sql) {
  const char* p = sql;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f')
      ++p;
    if (p[0] == '-' && p[1] == '-') {
      while (*p && *p != '\n')
        ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      const char* end = strstr(p + 2, "*/");
      p = end ? end + 2 : p + strlen(p);
    } else {
      break;
    }
  }
  static const char* const kWrites[] = {"INSERT", "UPDATE", "DELETE",  "REPLACE",
                                        "CREATE", "DROP",   "ALTER",   "ATTACH",
                                        "DETACH", "VACUUM", "REINDEX", "ANALYZE"};
  size_t length = 0;
  while ((p[length] >= 'A' && p[length] <= 'Z') || (p[length] >= 'a' && p[length] <= 'z'))
    ++length;
  for (const char* word : kWrites)
    if (strlen(word) == length && sqlite3_strnicmp(p, word, int(length)) == 0)
      return true;
  return false;
}

int Connection::Run(const char* sql, sqlite_callback callback, void* context, std::string& error,
                    const char*& failed) {
  int rc = SQLITE_OK;
  std::vector<char*> values;
  std::vector<char*> names;
  const char* next = sql;
  while (rc == SQLITE_OK && next && *next) {
    failed = next;
    fCorrupt = false;
    fWriteDenied = false;
    if (Interrupted()) {
      rc = SQLITE_INTERRUPT;
      break;
    }
    if (BeginsAWrite(next)) {
      rc = SQLITE_READONLY;
      error = kReadOnly;
      break;
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    rc = sqlite3_prepare_v2(fDb, next, -1, &stmt, &tail);
    next = tail;
    if (rc != SQLITE_OK) {
      if (fWriteDenied || rc == SQLITE_AUTH) {
        rc = SQLITE_READONLY;
        error = kReadOnly;
      } else {
        error = sqlite3_errmsg(fDb);
      }
      break;
    }
    if (stmt == nullptr)
      continue;
    if (!sqlite3_stmt_readonly(stmt)) {
      sqlite3_finalize(stmt);
      rc = SQLITE_READONLY;
      error = kReadOnly;
      break;
    }
    int columns = sqlite3_column_count(stmt);
    names.assign(size_t(columns) + 1, nullptr);
    values.assign(size_t(columns) + 1, nullptr);
    bool named = false;
    for (;;) {
      int step = sqlite3_step(stmt);
      if (step == SQLITE_DONE)
        break;
      if (step != SQLITE_ROW) {
        rc = fCorrupt ? SQLITE_CORRUPT : sqlite3_errcode(fDb);
        if (rc == SQLITE_OK)
          rc = SQLITE_ERROR;
        error = fCorrupt ? kCorrupt : sqlite3_errmsg(fDb);
        break;
      }
      if (Interrupted()) {
        rc = SQLITE_INTERRUPT;
        break;
      }
      if (!callback)
        continue;
      if (!named) {
        for (int k = 0; k < columns; ++k)
          names[size_t(k)] = const_cast<char*>(sqlite3_column_name(stmt, k));
        named = true;
      }
      for (int k = 0; k < columns; ++k)
        values[size_t(k)] =
            reinterpret_cast<char*>(const_cast<unsigned char*>(sqlite3_column_text(stmt, k)));
      if (callback(context, columns, values.data(), names.data()) != 0) {
        rc = SQLITE_ABORT;
        error = "callback requested query abort";
        break;
      }
    }
    sqlite3_finalize(stmt);
  }
  if (rc == SQLITE_OK)
    failed = nullptr;
  if (rc == SQLITE_INTERRUPT) {
    error = kInterrupted;
    // Taken by the outermost batch: one run from a callback ends, and the
    // batch that called it ends at its own next look.
    if (fDepth == 1)
      fInterrupted.store(false, std::memory_order_relaxed);
  }
  // A batch that failed half-way must not leave the next one inside its
  // transaction: reading holds nothing that needs keeping. (A statement of
  // fewer than kStepsPerCheck steps, as this one is, is never interrupted.)
  if (rc != SQLITE_OK && fDepth == 1 && !sqlite3_get_autocommit(fDb))
    sqlite3_exec(fDb, "ROLLBACK", nullptr, nullptr, nullptr);
  return rc;
}

}  // namespace sqlite2
