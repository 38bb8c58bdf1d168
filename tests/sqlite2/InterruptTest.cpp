// sqlite_interrupt: a batch interrupted from another thread delivers no
// further row and fails with SQLITE_INTERRUPT, whatever it was doing (walking
// the index, checking a condition on every row, sorting, grouping), and the
// connection runs the next batch whole.
#include "Fixtures.h"
#include "Writer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The row counts expected below follow from this number and from the 50 extensions, so changing
// either means working them out again.
constexpr int kRows = 5000;

// kRows records over 50 extensions, with IDX_EXTENSION, as a version-2 file.
std::string MakeCatalogue(const fixtures::TempDir& dir) {
  sqlite2::Writer writer;
  std::string error;
  // A function that returns a value cannot hold an ASSERT_, so failures here are recorded with
  // EXPECT_ and the path is returned all the same.
  EXPECT_TRUE(writer.AddTable("FILE_EXTENSIONS",
                              "CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), "
                              "DESCRIPTION VARCHAR(230), MIME_TYPE VARCHAR(254), "
                              "DATA_TYPE VARCHAR(2), APPLICATION VARCHAR(100), "
                              "DEVELOPER VARCHAR(100), WEBSITE VARCHAR(230))",
                              7, &error) &&
              writer.AddIndex("IDX_EXTENSION", "FILE_EXTENSIONS",
                              "CREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION)", {0},
                              &error))
      << error;
  for (int k = 0; k < kRows; ++k) {
    const std::string extension = "e" + std::to_string(k % 50);
    const std::string description = "Format " + std::to_string(k);
    const std::string site = "www.example.org/" + std::to_string(kRows - k);
    const sqlite2::Writer::Value values[] = {extension, description, "type/x", "B",
                                             "Viewer",  "Example",   site};
    EXPECT_TRUE(writer.AddRow("FILE_EXTENSIONS", values, &error)) << error;
  }
  const std::string path = dir.File("kadu.sdb");
  EXPECT_TRUE(writer.WriteFile(path, &error)) << error;
  return path;
}

// Another thread that interrupts db when asked, and says when it has.
class Interrupter {
 public:
  // The thread starts with the object, serves a single request and ends. fDone stays set
  // afterwards, so a second InterruptAndWait would return without interrupting again.
  explicit Interrupter(sqlite* db)
      : fThread([this, db] {
          std::unique_lock<std::mutex> lock(fMutex);
          // The flags are tested under fMutex before sleeping, so a request made before this
          // thread gets here is not lost.
          fChanged.wait(lock, [this] { return fAsked || fQuit; });
          if (fQuit)
            return;
          sqlite_interrupt(db);
          fDone = true;
          fChanged.notify_all();
        }) {}
  // Without a request the thread still sleeps on fChanged; fQuit wakes it to return. The join must
  // come before the mutex and the condition it uses are destroyed.
  ~Interrupter() {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fQuit = true;
    }
    fChanged.notify_all();
    fThread.join();
  }
  // Returns once the other thread has interrupted db.
  void InterruptAndWait() {
    // Waiting releases fMutex, which lets the other thread wake, interrupt and set fDone.
    std::unique_lock<std::mutex> lock(fMutex);
    fAsked = true;
    fChanged.notify_all();
    fChanged.wait(lock, [this] { return fDone; });
  }

 private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  bool fAsked = false, fDone = false, fQuit = false;
  // Declared last because members are built in this order: the thread uses the mutex, the
  // condition and the flags as soon as it starts.
  std::thread fThread;
};

struct Outcome {
  int rc = SQLITE_OK;
  std::string error;
  int rows = 0;
};

// Runs batch; at row `at` (0: never) the callback has another thread
// interrupt db and waits for it.
Outcome Exec(sqlite* db, const std::string& batch, int at) {
  // The Interrupter is built in place inside the aggregate. It cannot be moved, and its thread
  // keeps a pointer to it.
  struct Context {
    Interrupter interrupter;
    int at;
    int rows = 0;
  } context{Interrupter(db), at};
  Outcome run;
  char* error = nullptr;
  run.rc = sqlite_exec(
      db, batch.c_str(),
      [](void* c, int, char**, char**) {
        auto* context = static_cast<Context*>(c);
        // The count is raised before the comparison, so it starts at 1 and an `at` of 0 never
        // matches. Waiting for the interrupt before returning makes the number of delivered rows
        // exact instead of a race, and returning 0 leaves the interrupt as the only reason to
        // stop.
        if (++context->rows == context->at)
          context->interrupter.InterruptAndWait();
        return 0;
      },
      &context, &error);
  run.rows = context.rows;
  if (error != nullptr)
    run.error = error;
  sqlite_freemem(error);
  return run;
}

TEST(Interrupt, ABatchInterruptedMidwayDeliversNoFurtherRowAndTheNextRunsWhole) {
  fixtures::TempDir dir;
  sqlite* db = sqlite_open(MakeCatalogue(dir).c_str(), 0, nullptr);
  ASSERT_NE(db, nullptr);
  // The LIKE count is the numbers from 0 to 4999 with a digit 1: 5000 less 4 * 9 * 9 * 9 = 2916
  // without one gives 2084. The smallest count is 50, so each batch reaches row 10.
  struct Case {
    const char* what;
    std::string batch;
    int rows;  // when not interrupted
  } cases[] = {
      {"the listing, an index walk with sorted runs",
       "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION, DESCRIPTION; "
       "COMMIT;",
       kRows},
      {"a condition checked on every row",
       "SELECT * FROM FILE_EXTENSIONS WHERE DESCRIPTION LIKE '%1%'", 2084},
      {"a sort by the engine", "SELECT * FROM FILE_EXTENSIONS ORDER BY WEBSITE", kRows},
      {"a grouping", "SELECT * FROM FILE_EXTENSIONS GROUP BY EXTENSION HAVING COUNT(*) > 1", 50},
      {"a query after another",
       "SELECT COUNT(*) FROM FILE_EXTENSIONS; SELECT * FROM FILE_EXTENSIONS", 1 + kRows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome interrupted = Exec(db, c.batch, 10);
    EXPECT_EQ(interrupted.rc, SQLITE_INTERRUPT);
    EXPECT_EQ(interrupted.error, "interrupted");
    EXPECT_EQ(interrupted.rows, 10) << "no row after the interrupt";
    // The same batch again, on the same connection. For the listing this also requires that the
    // BEGIN cut off from its COMMIT does not stand in the way of a new BEGIN.
    Outcome next = Exec(db, c.batch, 0);
    EXPECT_EQ(next.rc, SQLITE_OK) << next.error;
    EXPECT_EQ(next.rows, c.rows);
  }
  sqlite_close(db);
}

TEST(Interrupt, AnInterruptBetweenBatchesEndsTheNextOneOnly) {
  fixtures::TempDir dir;
  sqlite* db = sqlite_open(MakeCatalogue(dir).c_str(), 0, nullptr);
  ASSERT_NE(db, nullptr);
  // Nothing is running yet, so the request has to wait for the next batch. Two requests must count
  // as one: the first batch below ends without a row and the second runs whole.
  sqlite_interrupt(db);
  sqlite_interrupt(db);
  Outcome ended = Exec(db, "SELECT * FROM FILE_EXTENSIONS", 0);
  EXPECT_EQ(ended.rc, SQLITE_INTERRUPT);
  EXPECT_EQ(ended.rows, 0);
  Outcome next = Exec(db, "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS; COMMIT;", 0);
  EXPECT_EQ(next.rc, SQLITE_OK) << next.error;
  EXPECT_EQ(next.rows, kRows);
  sqlite_interrupt(nullptr);  // accepted, as sqlite_close accepts it
  sqlite_close(db);
}

}  // namespace
