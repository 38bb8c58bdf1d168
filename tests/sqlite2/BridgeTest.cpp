// How sqlite_exec hands rows and results to its caller.
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using fixtures::Exec;

namespace {

class Bridge : public testing::Test {
 protected:
  void SetUp() override {
    // Absent fixtures skip the test instead of failing it. The skip also leaves fDb null when
    // TearDown runs.
    if (fixtures::CatalogueDir().empty())
      GTEST_SKIP() << "catalogue fixtures not found in " MORVANE_SHARED_DIR "/fixtures/catalogue";
    fDb = sqlite_open(fixtures::Catalogue("edge.sdb").c_str(), 0, nullptr);
    ASSERT_NE(fDb, nullptr);
  }
  void TearDown() override { sqlite_close(fDb); }
  sqlite* fDb = nullptr;
};

TEST_F(Bridge, RowsComeAsTextsWithNullPointersAndColumnNames) {
  struct Seen {
    std::vector<std::string> names;
    int nulls = 0;
    int rows = 0;
  } seen;
  // A lambda without captures converts to the plain function pointer that sqlite_exec takes, so
  // its state travels through the context argument. Names are recorded on the first row only.
  auto callback = [](void* context, int columns, char** values, char** names) {
    Seen* s = static_cast<Seen*>(context);
    if (s->rows++ == 0)
      for (int k = 0; k < columns; ++k)
        s->names.push_back(names[k]);
    for (int k = 0; k < columns; ++k)
      s->nulls += values[k] == nullptr;
    return 0;
  };
  char* error = nullptr;
  int rc = sqlite_exec(fDb, "SELECT * FROM FILE_EXTENSIONS WHERE EXTENSION IS NULL", callback,
                       &seen, &error);
  EXPECT_EQ(rc, SQLITE_OK);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(seen.rows, 1);
  // The one null is the EXTENSION value that the query selects by; the other six columns hold
  // texts.
  EXPECT_EQ(seen.nulls, 1);
  EXPECT_EQ(seen.names,
            (std::vector<std::string>{"EXTENSION", "DESCRIPTION", "MIME_TYPE", "DATA_TYPE",
                                      "APPLICATION", "DEVELOPER", "WEBSITE"}));
}

TEST_F(Bridge, CallbackReturningNonZeroAbortsTheBatch) {
  int calls = 0;
  auto callback = [](void* context, int, char**, char**) {
    ++*static_cast<int*>(context);
    return 1;
  };
  char* error = nullptr;
  // The first statement has many rows and a second statement follows, yet the callback must run
  // once: its non-zero result ends both. The message set on abort belongs to the caller, who frees
  // it.
  int rc = sqlite_exec(fDb, "SELECT * FROM FILE_EXTENSIONS; SELECT 1;", callback, &calls, &error);
  EXPECT_EQ(rc, SQLITE_ABORT);
  EXPECT_EQ(calls, 1);
  EXPECT_NE(error, nullptr);
  sqlite_freemem(error);
}

TEST_F(Bridge, FailedBatchLeavesNoTransactionOpenForTheNext) {
  // Fails between BEGIN and COMMIT, so the COMMIT of this batch is not reached.
  fixtures::Result failed = Exec(fDb, "BEGIN TRANSACTION; SELECT * FROM NOWHERE; COMMIT;");
  EXPECT_EQ(failed.rc, SQLITE_ERROR);
  EXPECT_EQ(failed.error, "no such table: NOWHERE");
  // Its BEGIN could not succeed inside a leftover transaction. The count arrives before END
  // TRANSACTION fails, which shows that rows already delivered survive a later error.
  fixtures::Result next = Exec(
      fDb, "BEGIN TRANSACTION; SELECT COUNT(*) FROM FILE_EXTENSIONS; COMMIT; END TRANSACTION;");
  EXPECT_EQ(next.rows, (std::vector<fixtures::Row>{{"37"}}));
  EXPECT_EQ(next.error, "cannot commit - no transaction is active");
}

TEST_F(Bridge, TheExtendedExecTellsWhichStatementFailed) {
  struct Case {
    std::string batch;
    int rc;
    // The space after the previous semicolon belongs to the failing part, hence the leading blanks
    // in the expected texts.
    std::string failed;  // the batch from the failing statement on; "" for none
  } cases[] = {
      {"BEGIN TRANSACTION; SELECT COUNT(*) FROM FILE_EXTENSIONS; COMMIT; END TRANSACTION;",
       SQLITE_ERROR, " END TRANSACTION;"},
      {"BEGIN TRANSACTION; SELECT * FROM NOWHERE; COMMIT; END TRANSACTION;", SQLITE_ERROR,
       " SELECT * FROM NOWHERE; COMMIT; END TRANSACTION;"},
      {"SELECT 1; DELETE FROM FILE_EXTENSIONS;", SQLITE_READONLY, " DELETE FROM FILE_EXTENSIONS;"},
      {"SELECT * FROM FILE_EXTENSIONS; SELECT 2;", SQLITE_ABORT,
       "SELECT * FROM FILE_EXTENSIONS; SELECT 2;"},
      {"SELECT 1; SELECT 2;", SQLITE_OK, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batch);
    char* error = nullptr;
    // Preset to the whole batch, so the successful case passes only if the call resets the
    // pointer.
    const char* failed = c.batch.c_str();
    int rc = sqlite_exec_ex(
        fDb, c.batch.c_str(),
        // Stops the batch at the first record.
        [](void*, int columns, char**, char**) { return columns == 7 ? 1 : 0; }, nullptr, &error,
        &failed);
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(error != nullptr, c.rc != SQLITE_OK);
    EXPECT_EQ(failed ? std::string(failed) : std::string(), c.failed);
    sqlite_freemem(error);
  }
}

TEST_F(Bridge, LongRowsOverOverflowPagesAreWhole) {
  // ORDER BY 1 sorts by the computed length as a number: 300 comes before 2560, whereas text order
  // would reverse them.
  fixtures::Result result =
      Exec(fDb,
           "SELECT LENGTH(DESCRIPTION), SUBSTR(DESCRIPTION, -3) FROM FILE_EXTENSIONS "
           "WHERE LENGTH(DESCRIPTION) > 236 ORDER BY 1");
  EXPECT_EQ(result.rc, SQLITE_OK);
  ASSERT_EQ(result.rows.size(), 2u);
  EXPECT_EQ(result.rows[0][0], "300");
  EXPECT_EQ(result.rows[1][0], "2560");
}

}  // namespace
