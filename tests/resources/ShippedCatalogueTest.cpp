// The kadu.sdb that the build puts beside the programs, read the way the
// program reads it.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include "CatalogueBatches.h"
#include "sqlite.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Row callback whose signature fits both SQLite generations, so the two sets of rows are built
// identically. NULL becomes a visible marker, which keeps it distinct from an empty text.
// Returning 0 lets the query go on.
int Collect(void* context, int columns, char** values, char**) {
  auto* rows = static_cast<Rows*>(context);
  std::vector<std::string> row;
  for (int i = 0; i < columns; i++)
    row.emplace_back(values[i] ? values[i] : "<NULL>");
  rows->push_back(std::move(row));
  return 0;
}

// Ignores the result code: after an error the caller still gets the rows delivered before it, and
// must judge by those.
Rows Query(sqlite* db, const std::string& batch) {
  Rows rows;
  char* error = nullptr;
  sqlite_exec(db, batch.c_str(), Collect, &rows, &error);
  sqlite_freemem(error);
  return rows;
}

// Run against both databases. The sorting lets their rows be compared position by position,
// independent of storage order.
const char kAllRecords[] =
    "SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION, MIME_TYPE, DESCRIPTION";

// The records of the script, run through SQLite 3 in memory.
Rows ScriptRecords() {
  std::ifstream in(fs::path(MORVANE_SOURCE_DIR) / "resources" / "catalogue.sql");
  std::ostringstream script;
  script << in.rdbuf();
  sqlite3* db = nullptr;
  Rows rows;
  // If the database cannot be opened or the script fails, rows stays empty, and the minimum count
  // in the test reports it. The handle is closed on either path.
  if (sqlite3_open(":memory:", &db) == SQLITE_OK &&
      sqlite3_exec(db, script.str().c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
    sqlite3_exec(db, kAllRecords, Collect, &rows, nullptr);
  sqlite3_close(db);
  return rows;
}

class ShippedCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path path = fs::path(MORVANE_BIN_DIR) / "kadu.sdb";
    // Looks for the file first, so a missing build product is reported as such and not as a
    // failure to open it.
    ASSERT_TRUE(fs::exists(path)) << path << " was not built";
    char* error = nullptr;
    fDb = sqlite_open(path.c_str(), 0, &error);
    ASSERT_NE(fDb, nullptr) << (error ? error : "");
    sqlite_freemem(error);
  }
  void TearDown() override { sqlite_close(fDb); }
  // Starts as null because gtest calls TearDown even when SetUp stops before opening the database.
  sqlite* fDb = nullptr;
};

TEST_F(ShippedCatalogue, HoldsEveryRecordOfTheScript) {
  const Rows expected = ScriptRecords();
  // Without a minimum, an unreadable script and an empty catalogue would agree with each other and
  // pass.
  ASSERT_GE(expected.size(), 1000u);
  // COMMIT has already ended the transaction when END TRANSACTION runs. Query keeps the count row
  // whatever that last statement returns.
  const Rows count = Query(fDb,
                           "BEGIN TRANSACTION; SELECT COUNT(*) FROM FILE_EXTENSIONS; "
                           "COMMIT; END TRANSACTION;");
  ASSERT_EQ(count.size(), 1u);
  EXPECT_EQ(count[0][0], std::to_string(expected.size()));

  const Rows all = Query(fDb, kAllRecords);
  ASSERT_EQ(all.size(), expected.size());
  // Stops at the first difference, since one record too many or too few would shift the rest. The
  // message counts from 1.
  for (size_t i = 0; i < all.size(); i++)
    ASSERT_EQ(all[i], expected[i]) << "record " << i + 1;
}

TEST_F(ShippedCatalogue, AnswersTheQuickFilters) {
  EXPECT_GE(Query(fDb,
                  "SELECT * FROM FILE_EXTENSIONS WHERE MIME_TYPE = '' "
                  "ORDER BY EXTENSION")
                .size(),
            20u);
  EXPECT_GT(Query(fDb,
                  "SELECT * FROM FILE_EXTENSIONS GROUP BY EXTENSION "
                  "HAVING COUNT(*) > 1")
                .size(),
            0u);
  // Without wildcards, LIKE is an equality test that ignores ASCII case, so the capitals also
  // match a lower-case extension.
  const Rows odt = Query(fDb,
                         "SELECT APPLICATION, DEVELOPER, WEBSITE FROM FILE_EXTENSIONS "
                         "WHERE EXTENSION LIKE 'ODT'");
  ASSERT_EQ(odt.size(), 1u);
  EXPECT_EQ(odt[0], (std::vector<std::string>{"LibreOffice Writer", "The Document Foundation",
                                              "www.libreoffice.org"}));
}

// The font filter finds today's fonts, typed font/*, beside the old
// application/x-font* ones, which "MIME = application/*" still lists.
TEST_F(ShippedCatalogue, FindsTodaysFontsAndTheOldOnes) {
  // Runs the batch registered for a filter code and gathers the first column, so the batches must
  // select the extension first. The set merges extensions that have several records.
  auto extensions = [&](uint32 code) {
    std::set<std::string> found;
    for (const auto& row : Query(fDb, FindQuickFilter(code)->batch))
      found.insert(row[0]);
    return found;
  };
  const std::set<std::string> fonts = extensions('MFON');
  for (const char* extension : {"ttf", "otf", "woff", "woff2", "ttc", "otc", "afm", "bdf", "pcf"})
    EXPECT_EQ(fonts.count(extension), 1u) << extension;
  // The old fonts must appear under both filters, while woff2 must be absent from the application
  // list.
  const std::set<std::string> applications = extensions('MAPP');
  for (const char* extension : {"afm", "bdf", "pcf"})
    EXPECT_EQ(applications.count(extension), 1u) << extension;
  EXPECT_EQ(applications.count("woff2"), 0u);
}

// Morvane knows its own catalogue's format.
TEST_F(ShippedCatalogue, KnowsItsOwnFormat) {
  const Rows sdb = Query(fDb,
                         "SELECT MIME_TYPE, DATA_TYPE, APPLICATION FROM FILE_EXTENSIONS "
                         "WHERE EXTENSION = 'sdb'");
  ASSERT_EQ(sdb.size(), 1u);
  EXPECT_EQ(sdb[0], (std::vector<std::string>{"application/x-sqlite2", "B", "Morvane"}));
}

}  // namespace
