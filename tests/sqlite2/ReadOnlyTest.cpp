// The library only reads: statements that would change anything fail and
// leave the file as it was; a batch holds a read lock over the whole file
// and gives way to a writer's lock.
#include "Fixtures.h"
#include "Writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>

using fixtures::Exec;

namespace {

// Each test works on its own copy of a catalogue, so the shared fixture stays untouched, and
// fOriginal keeps the bytes to compare with afterwards.
class ReadOnly : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping leaves SetUp at once and the test body does not run, but TearDown still does, with
    // fDb null.
    if (fixtures::CatalogueDir().empty())
      GTEST_SKIP() << "catalogue fixtures not found in " MORVANE_SHARED_DIR "/fixtures/catalogue";
    fOriginal = fixtures::ReadFile(fixtures::Catalogue("edge.sdb"));
    fPath = fDir.File("kadu.sdb");
    fixtures::WriteFile(fPath, fOriginal);
    fDb = sqlite_open(fPath.c_str(), 0, nullptr);
    ASSERT_NE(fDb, nullptr);
  }
  void TearDown() override { sqlite_close(fDb); }

  fixtures::TempDir fDir;
  std::string fPath;
  std::vector<uint8_t> fOriginal;
  sqlite* fDb = nullptr;
};

TEST_F(ReadOnly, StatementsThatWouldWriteFailAndTheFileStaysAsItWas) {
  const std::string attached = fDir.File("attached.db");
  const std::string vacuumed = fDir.File("vacuumed.db");
  // Some entries hide the writing verb behind a WITH clause or a comment, so judging a statement
  // by its first word would not be enough. The TEMP table and the two statements naming another
  // path would leave the main file alone, yet must be refused too.
  const std::string statements[] = {
      "INSERT INTO FILE_EXTENSIONS (EXTENSION) VALUES ('new')",
      "UPDATE FILE_EXTENSIONS SET DESCRIPTION = 'x'",
      "DELETE FROM FILE_EXTENSIONS",
      "WITH doomed AS (SELECT 'txt') DELETE FROM FILE_EXTENSIONS WHERE EXTENSION IN doomed",
      "/* comment */ REPLACE INTO FILE_EXTENSIONS (EXTENSION) VALUES ('new')",
      "DROP TABLE FILE_EXTENSIONS",
      "ALTER TABLE FILE_EXTENSIONS RENAME TO OTHER",
      "CREATE TABLE T (A)",
      "CREATE TEMP TABLE T (A)",
      "CREATE INDEX I ON FILE_EXTENSIONS (DESCRIPTION)",
      "CREATE VIEW V AS SELECT 1",
      "ATTACH '" + attached + "' AS other",
      "DETACH main",
      "PRAGMA user_version = 5",
      "PRAGMA writable_schema = ON",
      "VACUUM",
      "VACUUM INTO '" + vacuumed + "'",
      "REINDEX",
      "ANALYZE",
  };
  for (const std::string& statement : statements) {
    SCOPED_TRACE(statement);
    fixtures::Result result = Exec(fDb, "SELECT 1; " + statement + "; SELECT 2;");
    EXPECT_EQ(result.rc, SQLITE_READONLY);
    EXPECT_EQ(result.error, "attempt to write a readonly database");
    // The batch stops at the failing statement.
    EXPECT_EQ(result.rows, (std::vector<fixtures::Row>{{"1"}}));
  }
  // Comparing the main file would not reveal these two, as ATTACH and VACUUM INTO create files of
  // their own.
  EXPECT_FALSE(std::filesystem::exists(attached));
  EXPECT_FALSE(std::filesystem::exists(vacuumed));
  EXPECT_EQ(fixtures::ReadFile(fPath), fOriginal);
  // The connection must still answer after the whole series of refusals.
  fixtures::Result count = Exec(fDb, "SELECT COUNT(*) FROM FILE_EXTENSIONS");
  EXPECT_EQ(count.rc, SQLITE_OK);
  EXPECT_EQ(count.rows, (std::vector<fixtures::Row>{{"37"}}));
}

// The lock another process sees on the file: F_UNLCK when none.
short LockSeenByAnotherProcess(const std::string& path) {
  // F_GETLK does not report locks of the calling process, so a child has to ask; record locks are
  // not inherited across fork. The child also keeps the descriptor out of this process, where
  // closing it would drop the library's lock on the file.
  pid_t child = fork();
  if (child == 0) {
    int fd = open(path.c_str(), O_RDWR);
    struct flock lock = {};
    // Asking about a write lock finds readers and writers alike, since either would block it. With
    // none in the way, fcntl sets l_type to F_UNLCK.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    bool covers = fcntl(fd, F_GETLK, &lock) == 0;
    // A length of 0 means up to the end of the file, however far it grows.
    bool whole = lock.l_start == 0 && lock.l_len == 0;
    // The exit code carries the answer: 0 no lock, 1 a read lock over the whole file, 2 any other
    // lock, 9 a failed query. The last two become -1 below. _exit leaves without running the exit
    // handlers and buffered output inherited from the test process.
    _exit(!covers ? 9 : lock.l_type == F_UNLCK ? 0 : lock.l_type == F_RDLCK && whole ? 1 : 2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 9;
  return code == 0 ? F_UNLCK : code == 1 ? F_RDLCK : -1;
}

TEST_F(ReadOnly, ReadLockOverTheWholeFileIsHeldWhileRowsAreDelivered) {
  struct Seen {
    std::string path;
    std::vector<short> locks;
  } seen{fPath, {}};
  auto callback = [](void* context, int, char**, char**) {
    Seen* s = static_cast<Seen*>(context);
    s->locks.push_back(LockSeenByAnotherProcess(s->path));
    return 0;
  };
  // Neither statement reads a table, and the lock must still be there for the row of each; once
  // sqlite_exec returns, it must be gone.
  int rc = sqlite_exec(fDb, "SELECT 1; SELECT 2", callback, &seen, nullptr);
  EXPECT_EQ(rc, SQLITE_OK);
  EXPECT_EQ(seen.locks, (std::vector<short>{F_RDLCK, F_RDLCK}));
  EXPECT_EQ(LockSeenByAnotherProcess(fPath), F_UNLCK);
}

TEST_F(ReadOnly, BatchRunFromACallbackKeepsTheOuterBatchsLock) {
  struct Seen {
    sqlite* db;
    std::string path;
    std::vector<fixtures::Row> inner;
    short lockAfterInner = -1;
  } seen{fDb, fPath, {}, -1};
  auto callback = [](void* context, int, char**, char**) {
    Seen* s = static_cast<Seen*>(context);
    // Record locks are not counted: one unlock by the inner batch would release the outer batch's
    // lock as well. The lock is therefore looked at after the inner batch has ended and while the
    // outer one is still delivering its row.
    fixtures::Result inner = Exec(s->db, "SELECT COUNT(*) FROM FILE_EXTENSIONS");
    s->inner.insert(s->inner.end(), inner.rows.begin(), inner.rows.end());
    s->lockAfterInner = LockSeenByAnotherProcess(s->path);
    return 0;
  };
  EXPECT_EQ(sqlite_exec(fDb, "SELECT 1", callback, &seen, nullptr), SQLITE_OK);
  EXPECT_EQ(seen.inner, (std::vector<fixtures::Row>{{"37"}}));
  EXPECT_EQ(seen.lockAfterInner, F_RDLCK);
  EXPECT_EQ(LockSeenByAnotherProcess(fPath), F_UNLCK);
}

TEST_F(ReadOnly, BatchFailsAsBusyWhileAWriterHoldsItsLock) {
  // One pipe tells the parent that the lock is held, the other tells the child to let go. Without
  // the first, the batch could run before the lock exists.
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  pid_t child = fork();
  if (child == 0) {
    int fd = open(fPath.c_str(), O_RDWR);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    char c = fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    if (write(toParent[1], &c, 1) != 1)
      _exit(1);
    if (read(toChild[0], &c, 1) != 1)
      _exit(1);
    // The lock ends with the process, so nothing has to unlock it.
    _exit(0);
  }
  char locked = 0;
  ASSERT_EQ(read(toParent[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');
  fixtures::Result busy = Exec(fDb, "SELECT COUNT(*) FROM FILE_EXTENSIONS");
  char go = 'x';
  EXPECT_EQ(write(toChild[1], &go, 1), 1);
  int status = 0;
  // Waiting for the child's end makes sure its lock is gone before the last query, which must
  // succeed on the same connection.
  waitpid(child, &status, 0);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
    close(fd);
  EXPECT_EQ(busy.rc, SQLITE_BUSY);
  EXPECT_EQ(busy.error, "database is locked");
  EXPECT_TRUE(busy.rows.empty());
  EXPECT_EQ(Exec(fDb, "SELECT COUNT(*) FROM FILE_EXTENSIONS").rows,
            (std::vector<fixtures::Row>{{"37"}}));
}

TEST_F(ReadOnly, FileChangedBetweenBatchesIsReadAfresh) {
  // The connection from SetUp stays open while the file under it is replaced twice: first by one
  // without the table, then by one with 5143 rows instead of 37.
  fixtures::WriteFile(fPath, fixtures::ReadFile(fixtures::Catalogue("other-table.sdb")));
  fixtures::Result other = Exec(fDb, "SELECT COUNT(*) FROM FILE_EXTENSIONS");
  EXPECT_EQ(other.rc, SQLITE_ERROR);
  EXPECT_EQ(other.error, "no such table: FILE_EXTENSIONS");
  fixtures::WriteFile(fPath, fixtures::ReadFile(fixtures::Catalogue("large.sdb")));
  EXPECT_EQ(Exec(fDb, "SELECT COUNT(*) FROM FILE_EXTENSIONS").rows,
            (std::vector<fixtures::Row>{{"5143"}}));
}

TEST(ReadAfresh, SchemaChangedInAFileOfTheSameSizeIsReadAfresh) {
  fixtures::TempDir dir;
  // Builds a one-table, one-row file and returns its bytes. Names of equal length keep the two
  // files the same size, so their size cannot give the change away; the table name and the schema
  // cookie differ.
  auto write = [&](const char* table, uint32_t cookie) {
    sqlite2::Writer writer;
    std::string error;
    EXPECT_TRUE(writer.AddTable(table, std::string("CREATE TABLE ") + table + " (A)", 1, &error));
    std::vector<sqlite2::Writer::Value> row = {std::string_view("x")};
    EXPECT_TRUE(writer.AddRow(table, row, &error));
    writer.SetSchemaCookie(cookie);
    std::string path = dir.File(table);
    EXPECT_TRUE(writer.WriteFile(path, &error)) << error;
    return fixtures::ReadFile(path);
  };
  std::vector<uint8_t> before = write("AAAA", 1), after = write("BBBB", 2);
  ASSERT_EQ(before.size(), after.size());
  std::string path = dir.File("kadu.sdb");
  fixtures::WriteFile(path, before);
  sqlite* db = sqlite_open(path.c_str(), 0, nullptr);
  ASSERT_NE(db, nullptr);
  // This query makes the connection read the old schema before the file is replaced. Afterwards
  // the new table must be found and the old one must not linger.
  EXPECT_EQ(Exec(db, "SELECT * FROM AAAA").rows, (std::vector<fixtures::Row>{{"x"}}));
  fixtures::WriteFile(path, after);
  EXPECT_EQ(Exec(db, "SELECT * FROM BBBB").rows, (std::vector<fixtures::Row>{{"x"}}));
  EXPECT_EQ(Exec(db, "SELECT * FROM AAAA").error, "no such table: AAAA");
  sqlite_close(db);
}

}  // namespace
