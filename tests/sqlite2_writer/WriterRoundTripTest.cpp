// Files from the writer read back through the library's own sqlite_exec.
#include "Check.h"
#include "Fixtures.h"
#include "Writer.h"
#include "sqlite.h"

#include <gtest/gtest.h>

using fixtures::Row;
using sqlite2::Writer;

namespace {

const char kCatalogueSql[] =
    "CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), DESCRIPTION VARCHAR(230), MIME_TYPE "
    "VARCHAR(254), DATA_TYPE VARCHAR(2), APPLICATION VARCHAR(100), DEVELOPER VARCHAR(100), "
    "WEBSITE VARCHAR(230))";
const char kIndexSql[] = "CREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION)";

// Returns nothing because the ASSERT macros need a void function. When one fails the file may be
// missing, and the caller carries on regardless. The path must not exist yet, since WriteFile does
// not replace a file.
void WriteCatalogue(const std::string& path, const std::vector<Row>& rows) {
  Writer w;
  std::string error;
  ASSERT_TRUE(w.AddTable("FILE_EXTENSIONS", kCatalogueSql, 7, &error)) << error;
  ASSERT_TRUE(w.AddIndex("IDX_EXTENSION", "FILE_EXTENSIONS", std::string(kIndexSql), {0}, &error));
  for (const Row& r : rows) {
    std::vector<Writer::Value> values;
    for (const auto& v : r)
      values.push_back(v ? Writer::Value(*v) : Writer::Value());
    ASSERT_TRUE(w.AddRow("FILE_EXTENSIONS", values, &error)) << error;
  }
  ASSERT_TRUE(w.WriteFile(path, &error)) << error;
  std::vector<std::string> problems = sqlite2::CheckDatabase(path.c_str());
  EXPECT_TRUE(problems.empty()) << problems.front();
}

// Opens the file afresh for one batch, so a transaction or an error left by a batch cannot reach
// the next.
fixtures::Result Query(const std::string& path, const std::string& batch) {
  char* error = nullptr;
  sqlite* db = sqlite_open(path.c_str(), 0, &error);
  sqlite_freemem(error);
  EXPECT_NE(db, nullptr);
  // EXPECT_NE does not leave the function, and ASSERT_NE cannot be used in one that returns a
  // value, so a failed open is turned into an empty result here.
  if (!db)
    return {};
  fixtures::Result r = fixtures::Exec(db, batch);
  sqlite_close(db);
  return r;
}

// COMMIT closes the transaction, so END TRANSACTION, which is another word for COMMIT, finds none
// and fails. The rows have been delivered by then: callers must expect a full listing together
// with an error.
const char kList[] =
    "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION, "
    "DESCRIPTION; COMMIT; END TRANSACTION;";

}  // namespace

TEST(WriterRoundTrip, GeneratedCatalogueOfAHundredThousandRowsReadsBack) {
  std::vector<Row> rows;
  for (int i = 0; i < 100000; i++) {
    std::string d = "Generated type " + std::to_string(i);
    if (i % 997 == 0)
      d.append(3000, 'd');  // now and then an overflow chain
    // 7919 shares no factor with 100000, so the extensions are the numbers 0 to 99999 once over in
    // scattered order: rows 0, 1 and 13 get x0, x7919 and x2947.
    rows.push_back(Row{"x" + std::to_string((i * 7919) % 100000), d,
                       i % 5 ? "application/x-" + std::to_string(i) : "", i % 2 ? "T" : "B",
                       i % 3 ? std::optional<std::string>("App") : std::nullopt, "Dev",
                       "www.example.org"});
  }
  fixtures::TempDir dir;
  const std::string path = dir.File("generated.sdb");
  WriteCatalogue(path, rows);

  fixtures::Result count = Query(path, "SELECT COUNT(*) FROM FILE_EXTENSIONS");
  ASSERT_EQ(count.rows.size(), 1u);
  EXPECT_EQ(count.rows[0][0], "100000");
  fixtures::Result all = Query(path, "SELECT * FROM FILE_EXTENSIONS");
  EXPECT_EQ(all.rc, SQLITE_OK) << all.error;
  // Without ORDER BY the table is read in row-number order, which is the order of insertion.
  EXPECT_EQ(all.rows, rows);

  fixtures::Result list = Query(path, kList);
  std::vector<Row> sorted = rows;
  // Repeats the ORDER BY of kList as a comparison of texts, so "x10" comes before "x2". The
  // extensions differ from row to row, so the description does not decide here.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) {
    return std::tie(a[0], a[1]) < std::tie(b[0], b[1]);
  });
  EXPECT_EQ(list.rows, sorted);
  EXPECT_EQ(list.error, "cannot commit - no transaction is active");
}

TEST(WriterRoundTrip, ValuesOverSixtyFourKibibytesAndEveryOffsetWidthReadBack) {
  // A record's offsets are as wide as its size demands: 400 bytes no longer fit in a one-byte
  // offset, nor 70000 in two bytes. The 66000-byte extension does the same to an index key, and
  // the NULL and empty rows have no text at all.
  std::vector<Row> rows = {
      {"small", "1-byte offsets", "", "T", "", "", ""},
      {"mid", std::string(400, 'm'), "", "T", "", "", ""},
      {"big", std::string(70000, 'b'), "", "B", std::nullopt, "", ""},
      {std::string(66000, 'k'), "an index key over 64 KiB", "", "B", "", "", ""},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt},
      {"", "", "", "", "", "", ""},
      {"tsv", "tab\tand\nline feed", "text/x-\xc3\xa9", "T", "a|b", "\"q\"", "it's"},
  };
  fixtures::TempDir dir;
  const std::string path = dir.File("wide.sdb");
  WriteCatalogue(path, rows);
  fixtures::Result all = Query(path, "SELECT * FROM FILE_EXTENSIONS");
  EXPECT_EQ(all.rc, SQLITE_OK) << all.error;
  EXPECT_EQ(all.rows, rows);
  // Just one extension begins with kkk, the 66000-byte one, so this finds a row by its oversized
  // value.
  fixtures::Result found =
      Query(path, "SELECT DESCRIPTION FROM FILE_EXTENSIONS WHERE EXTENSION LIKE 'kkk%'");
  ASSERT_EQ(found.rows.size(), 1u);
  EXPECT_EQ(found.rows[0][0], "an index key over 64 KiB");
}
