// Statements whose conditions and order the virtual table takes over (an
// index walk, conditions checked on the record's bytes) give what SQLite 3
// gives over a plain table of the same rows: the same rows, in the order the
// statement fixes, with the same result.
#include "Fixtures.h"
#include "Writer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

using fixtures::Row;

namespace {

// Both sides are created from this one text, so column order, affinity and collation are the same
// in the version-2 file and in the plain table.
const char kCreateTable[] =
    "CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), DESCRIPTION VARCHAR(230), "
    "MIME_TYPE VARCHAR(254), DATA_TYPE VARCHAR(2), APPLICATION VARCHAR(100), "
    "DEVELOPER VARCHAR(100), WEBSITE VARCHAR(230))";
// Goes to the version-2 file only. The plain table has no index, so its order comes from SQLite
// 3's own scan and sort, independent of the index walk under test.
const char kCreateIndex[] = "CREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION)";

// Ties in EXTENSION (some of them in DESCRIPTION too), NULLs, mixed case,
// wildcard characters inside the values, prefixes of one another, multi-byte
// and broken UTF-8, a key long enough to overflow its index page.
std::vector<Row> Rows() {
  // Fills the columns the conditions do not look at with constants, DEVELOPER as NULL, and leaves
  // MIME_TYPE at text/plain unless a row sets it. The seven fields stand in the order of
  // kCreateTable, since Load binds them by position.
  auto row = [](std::optional<std::string> extension, std::optional<std::string> description,
                std::optional<std::string> mime = "text/plain") {
    return Row{extension, description, mime, "T", "App", std::nullopt, "www.example.org"};
  };
  std::vector<Row> rows = {
      row("txt", "Text"),
      row("TXT", "Text, upper case"),
      row("Txt", "Text"),
      row("txt", "Plain text"),
      row("txt", std::nullopt),
      row("txt", "Text"),
      row(std::nullopt, "No extension"),
      row(std::nullopt, std::nullopt),
      row("", "Empty extension", ""),
      row("a_c", "Underscore"),
      row("abc", "Letters"),
      row("aXc", "Mixed"),
      row("a%c", "Percent"),
      row("%", "Only a percent"),
      row("_", "Only an underscore"),
      row("a", "Prefix"),
      row("ab", "Prefix longer"),
      row("a b", "Space"),
      row("é", "E acute", std::nullopt),
      row("É", "E acute, upper case"),
      row("日本", "Japanese"),
      row("\xc3\x28", "Broken UTF-8"),
      row("\xff", "A stray byte"),
      row("zip", "Archive", "application/zip"),
      row("7zip", "Archive"),
      row("gz", "image compressed"),
      row("png", "Portable image", "image/png"),
      row(std::string(400, 'k'), "An extension longer than a page's share"),
      row(std::string(400, 'k') + "x", "Longer still"),
  };
  // Long runs of equal keys: 300 rows over 7 extensions and 5 descriptions make 35 pairs, each
  // occurring 8 or 9 times. With the 29 rows above, the table has 329 rows.
  for (int k = 0; k < 300; ++k)
    rows.push_back(row("r" + std::to_string(k % 7), "Row " + std::to_string(k % 5)));
  return rows;
}

// What a statement gave on the plain table, in the same shape as fixtures::Result so that
// ExpectSQLite3s can compare the two field by field.
struct Outcome {
  int rc = 0;
  std::string error;
  std::vector<Row> rows;
};

// The counterpart of fixtures::Exec for a SQLite 3 handle. The callback must be a lambda without
// captures to convert to a C function pointer, so the Outcome travels through the context
// argument.
Outcome RunPlain(sqlite3* db, const std::string& sql) {
  Outcome out;
  char* error = nullptr;
  out.rc = sqlite3_exec(
      db, sql.c_str(),
      [](void* context, int columns, char** values, char**) {
        Row row;
        for (int k = 0; k < columns; ++k)
          row.push_back(values[k] ? std::optional<std::string>(values[k]) : std::nullopt);
        static_cast<Outcome*>(context)->rows.push_back(std::move(row));
        // Anything but 0 would stop sqlite3_exec with SQLITE_ABORT.
        return 0;
      },
      &out, &error);
  if (error)
    out.error = error;
  sqlite3_free(error);
  return out;
}

class Conditions : public testing::Test {
 protected:
  void SetUp() override { Load(Rows()); }
  void TearDown() override {
    sqlite_close(fDb);
    sqlite3_close(fPlain);
  }

  // The rows as a version-2 file with IDX_EXTENSION, open in fDb, and as a
  // plain table in fPlain.
  void Load(const std::vector<Row>& rows) {
    // SetUp has already loaded Rows() when a test calls Load again, so the handles of that first
    // load are closed here.
    TearDown();
    // Cleared at once, because an assertion below may leave Load early, and the TearDown after the
    // test would otherwise close the same handles a second time.
    fDb = nullptr;
    fPlain = nullptr;
    sqlite2::Writer writer;
    std::string error;
    // The 7 and the {0} repeat what the SQL texts say: seven columns, with the index on the first,
    // EXTENSION. They have to change together with kCreateTable and kCreateIndex.
    ASSERT_TRUE(writer.AddTable("FILE_EXTENSIONS", kCreateTable, 7, &error) &&
                writer.AddIndex("IDX_EXTENSION", "FILE_EXTENSIONS", kCreateIndex, {0}, &error))
        << error;
    ASSERT_EQ(sqlite3_open(":memory:", &fPlain), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(fPlain, kCreateTable, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(fPlain, "INSERT INTO FILE_EXTENSIONS VALUES (?, ?, ?, ?, ?, ?, ?)", -1,
                       &insert, nullptr);
    for (const Row& r : rows) {
      std::vector<sqlite2::Writer::Value> values;
      // Parameters count from 1 while the row's fields count from 0. A NULL is bound explicitly
      // because sqlite3_reset keeps the bindings, and the previous row's text would otherwise stay
      // in place.
      for (int k = 0; k < 7; ++k) {
        values.push_back(r[size_t(k)] ? sqlite2::Writer::Value(*r[size_t(k)]) : std::nullopt);
        if (r[size_t(k)])
          sqlite3_bind_text(insert, k + 1, r[size_t(k)]->c_str(), -1, SQLITE_TRANSIENT);
        else
          sqlite3_bind_null(insert, k + 1);
      }
      // Each row goes to both sides in the same turn of the loop, so the n-th row has the same
      // position in each. The statements that select rowid rely on this.
      ASSERT_TRUE(writer.AddRow("FILE_EXTENSIONS", values, &error)) << error;
      ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
      // A statement that has been stepped must be reset before it takes new bindings for the next
      // row.
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // The row count in the name keeps a second Load in the same test from writing over the first
    // file, as with rows329.sdb and rows40000.sdb.
    const std::string path = fDir.File("rows" + std::to_string(rows.size()) + ".sdb");
    ASSERT_TRUE(writer.WriteFile(path, &error)) << error;
    fDb = sqlite_open(path.c_str(), 0, nullptr);
    ASSERT_NE(fDb, nullptr);
  }

  // The statement gives the plain table's rows, in the order of the
  // result columns `sortedBy` (rows that tie there in any order), and the
  // same result.
  void ExpectSQLite3s(const std::string& sql, const std::vector<size_t>& sortedBy) {
    SCOPED_TRACE(sql);
    fixtures::Result ours = fixtures::Exec(fDb, sql);
    Outcome plain = RunPlain(fPlain, sql);
    EXPECT_EQ(ours.rc, plain.rc);
    EXPECT_EQ(ours.error, plain.error);
    // Fatal, because the loop below indexes both row lists by the same k.
    ASSERT_EQ(ours.rows.size(), plain.rows.size());
    for (size_t k = 0; k < ours.rows.size(); ++k)
      for (size_t column : sortedBy)
        ASSERT_EQ(ours.rows[k][column], plain.rows[k][column])
            << "row " << k << ", column " << column;
    // Only after the order has been checked are both lists sorted by whole rows. Ties may then
    // come in any order, yet a lost, doubled or altered row still shows.
    std::sort(ours.rows.begin(), ours.rows.end());
    std::sort(plain.rows.begin(), plain.rows.end());
    EXPECT_EQ(ours.rows, plain.rows);
  }

  // The plan SQLite 3 makes for a statement on the version-2 file.
  std::string Plan(const std::string& select) {
    // The readable step of a query plan is the last column of its row, so only row.back() is kept,
    // one step per line for the callers to search.
    fixtures::Result result = fixtures::Exec(fDb, "EXPLAIN QUERY PLAN " + select);
    std::string plan;
    for (const Row& row : result.rows)
      plan += row.back().value_or("") + "\n";
    return plan;
  }

  // Outlives the open file: TearDown closes fDb before the fixture object, and this folder with
  // it, is destroyed.
  fixtures::TempDir fDir;
  sqlite* fDb = nullptr;
  sqlite3* fPlain = nullptr;
};

// One statement of the table below, with as much of its order as can be compared exactly.
struct Case {
  std::string where;             // after SELECT * FROM FILE_EXTENSIONS
  std::vector<size_t> sortedBy;  // result columns the ORDER BY fixes (0 is the
                                 // rowid); none: any order
};

// The NOCASE order fixes no column, since txt, TXT and Txt tie there and may come in any order.
// LIMIT 5 OFFSET 3 needs keys without a tie at either cut: after the two NULLs and the empty text
// it takes %, 7zip, TXT, Txt and _, with a next. A new LIMIT case or new rows must keep that, or
// the two sides may rightly pick different rows.
const Case kCases[] = {
    {"ORDER BY EXTENSION, DESCRIPTION", {1, 2}},
    {"ORDER BY EXTENSION, DESCRIPTION DESC", {1, 2}},
    {"ORDER BY EXTENSION, MIME_TYPE, DESCRIPTION", {1, 3, 2}},
    {"ORDER BY EXTENSION", {1}},
    {"ORDER BY EXTENSION DESC, DESCRIPTION", {1, 2}},
    {"ORDER BY DESCRIPTION, EXTENSION", {2, 1}},
    {"ORDER BY EXTENSION COLLATE NOCASE, DESCRIPTION", {}},
    {"WHERE EXTENSION LIKE '%t%' ORDER BY EXTENSION, DESCRIPTION", {1, 2}},
    {"WHERE EXTENSION LIKE 'T_T'", {}},
    {"WHERE EXTENSION LIKE '_'", {}},
    {"WHERE EXTENSION LIKE '_%' ORDER BY EXTENSION, DESCRIPTION", {1, 2}},
    {"WHERE EXTENSION LIKE '%_'", {}},
    {"WHERE EXTENSION LIKE '%'", {}},
    {"WHERE EXTENSION LIKE ''", {}},
    {"WHERE EXTENSION LIKE 'a_c'", {}},
    {"WHERE EXTENSION LIKE 'a%c'", {}},
    {"WHERE EXTENSION LIKE '%%%c'", {}},
    {"WHERE EXTENSION LIKE '%\xc3\xa9%'", {}},
    {"WHERE EXTENSION LIKE '\xc3\x89'", {}},
    {"WHERE EXTENSION LIKE '_\xe6\x9c\xac'", {}},
    {"WHERE EXTENSION LIKE '%\xc3%'", {}},
    {"WHERE EXTENSION LIKE '%k_'", {}},
    {"WHERE EXTENSION LIKE '%zip%' ORDER BY EXTENSION, DESCRIPTION", {1, 2}},
    {"WHERE EXTENSION LIKE 'a!%c' ESCAPE '!'", {}},
    {"WHERE EXTENSION NOT LIKE '%t%'", {}},
    {"WHERE DESCRIPTION LIKE '%image%' ORDER BY EXTENSION, DESCRIPTION", {1, 2}},
    {"WHERE MIME_TYPE LIKE 'image/%' ORDER BY EXTENSION", {1}},
    {"WHERE EXTENSION LIKE NULL", {}},
    {"WHERE EXTENSION LIKE 5", {}},
    {"WHERE EXTENSION GLOB 't*'", {}},
    {"WHERE EXTENSION GLOB 'T?T'", {}},
    {"WHERE EXTENSION GLOB '*[xz]*'", {}},
    {"WHERE EXTENSION = 'txt' ORDER BY EXTENSION, DESCRIPTION", {1, 2}},
    {"WHERE EXTENSION = 'TXT'", {}},
    {"WHERE EXTENSION = ''", {}},
    {"WHERE EXTENSION = 'txt' COLLATE NOCASE", {}},
    {"WHERE EXTENSION = NULL", {}},
    {"WHERE EXTENSION IS NULL ORDER BY EXTENSION, DESCRIPTION", {1, 2}},
    {"WHERE EXTENSION = 7", {}},
    {"WHERE EXTENSION IN ('txt', 'a', 'zip') ORDER BY EXTENSION, DESCRIPTION", {1, 2}},
    {"WHERE EXTENSION > 'a' AND EXTENSION < 'b' ORDER BY EXTENSION, DESCRIPTION", {1, 2}},
    {"WHERE EXTENSION >= 'a' AND EXTENSION <= 'ab'", {}},
    {"WHERE EXTENSION > 'z'", {}},
    {"WHERE EXTENSION < 'a' ORDER BY EXTENSION", {1}},
    {"WHERE EXTENSION <= '' ", {}},
    {"WHERE EXTENSION > 'b' AND EXTENSION < 'a'", {}},
    {"WHERE EXTENSION >= 'kkkk'", {}},
    {"WHERE DESCRIPTION = 'Text' AND EXTENSION LIKE 't%'", {}},
    {"WHERE DESCRIPTION > 'S' ORDER BY EXTENSION, DESCRIPTION", {1, 2}},
    {"WHERE MIME_TYPE = '' OR MIME_TYPE IS NULL", {}},
    {"WHERE rowid > 300 ORDER BY rowid", {0}},
    {"ORDER BY EXTENSION, DESCRIPTION LIMIT 5 OFFSET 3", {1, 2}},
};

TEST_F(Conditions, RowsOrderAndResultAreSQLite3s) {
  // Selecting rowid as well tells equal rows apart: rows 1 and 6 are both txt with Text. It also
  // shifts the table's columns by one, so EXTENSION is result column 1 in kCases.
  for (const Case& c : kCases)
    ExpectSQLite3s("SELECT rowid, * FROM FILE_EXTENSIONS " + c.where, c.sortedBy);
}

// Shapes that use the table differently: a selected column other than the one in the condition,
// aggregates, grouping, and a join reading the table twice at once. They are compared without
// regard to order.
TEST_F(Conditions, OtherQueriesShapesAgree) {
  for (const char* sql : {
           "SELECT DESCRIPTION FROM FILE_EXTENSIONS WHERE EXTENSION = 'txt'",
           "SELECT COUNT(*) FROM FILE_EXTENSIONS WHERE EXTENSION LIKE '%x%'",
           "SELECT EXTENSION, COUNT(*) FROM FILE_EXTENSIONS GROUP BY EXTENSION",
           "SELECT a.rowid, b.rowid FROM FILE_EXTENSIONS a JOIN FILE_EXTENSIONS b "
           "ON a.EXTENSION = b.EXTENSION WHERE a.DESCRIPTION LIKE 'Text%'",
           "SELECT DISTINCT EXTENSION FROM FILE_EXTENSIONS ORDER BY EXTENSION",
           "SELECT max(DESCRIPTION), min(EXTENSION) FROM FILE_EXTENSIONS",
       })
    ExpectSQLite3s(sql, {});
}

TEST_F(Conditions, AFileLargerThanItsMappedPartGivesTheSameRows) {
  // About 11 MiB: reading it lets its mapping go several times, while texts
  // handed to SQLite 3 without a copy must stay readable; its index walks
  // find their rows a chunk of entries at a time, runs of one extension
  // reaching from one chunk into the next.
  std::vector<Row> rows;
  // 997 extensions over 40000 rows give e0 to e119 41 rows each and the others 40. Each
  // description holds its own k, so EXTENSION with DESCRIPTION has no ties and fixes the order
  // completely.
  for (int k = 0; k < 40000; ++k)
    rows.push_back(Row{"e" + std::to_string(k % 997),
                       "Description " + std::to_string(k) + std::string(160, 'd'),
                       "type/" + std::to_string(k % 13), "B", "Application", std::nullopt,
                       "www.example.org/" + std::to_string(k)});
  Load(rows);
  // Without rowid in the select list, EXTENSION is result column 0 and DESCRIPTION column 1,
  // unlike in kCases.
  ExpectSQLite3s("SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION, DESCRIPTION", {0, 1});
  ExpectSQLite3s(
      "SELECT * FROM FILE_EXTENSIONS WHERE EXTENSION LIKE '%9%' "
      "ORDER BY EXTENSION, DESCRIPTION",
      {0, 1});
  ExpectSQLite3s(
      "SELECT * FROM FILE_EXTENSIONS WHERE EXTENSION = 'e5' ORDER BY EXTENSION, "
      "DESCRIPTION DESC",
      {0, 1});
  // The second statement orders by EXTENSION alone but is compared on DESCRIPTION too, so rows
  // that tie must also come in the order the plain table gives them.
  for (const char* walk : {"WHERE EXTENSION LIKE 'e%' ORDER BY EXTENSION, DESCRIPTION",
                           "WHERE EXTENSION LIKE 'e1%' AND DESCRIPTION LIKE '%7%' "
                           "ORDER BY EXTENSION"}) {
    const std::string select = std::string("SELECT * FROM FILE_EXTENSIONS ") + walk;
    // SQLite 3 names a sorter in its plan as a TEMP B-TREE, so a plan without those words takes
    // its order from the table itself.
    EXPECT_EQ(Plan(select).find("TEMP B-TREE"), std::string::npos) << "an index walk";
    ExpectSQLite3s(select, {0, 1});
  }
  // The two maxima lie in different rows. Compared as text, the website ending in /9999 is the
  // greatest, while the greatest description is that of row 9, whose padding d sorts after any
  // digit.
  ExpectSQLite3s("SELECT max(WEBSITE), max(DESCRIPTION) FROM FILE_EXTENSIONS", {});
}

// SQLite 3 refuses LIKE patterns of more than 50000 bytes by default, and this one has 50001. The
// refusal has to hold, with the same text, where the virtual table checks the condition.
TEST_F(Conditions, PatternTooLongFailsAsInSQLite3) {
  const std::string sql =
      "SELECT * FROM FILE_EXTENSIONS WHERE EXTENSION LIKE '" + std::string(50001, '%') + "'";
  fixtures::Result ours = fixtures::Exec(fDb, sql);
  Outcome plain = RunPlain(fPlain, sql);
  EXPECT_EQ(ours.rc, plain.rc);
  EXPECT_EQ(ours.error, "LIKE or GLOB pattern too complex");
  EXPECT_EQ(ours.error, plain.error);
}

TEST_F(Conditions, ListingsWalkTheIndexInsteadOfSorting) {
  // Holding no sorter is what keeps a listing's memory flat.
  for (const char* select : {
           "SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION, DESCRIPTION",
           "SELECT * FROM FILE_EXTENSIONS WHERE EXTENSION = 'txt' ORDER BY EXTENSION",
       }) {
    SCOPED_TRACE(select);
    std::string plan = Plan(select);
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
  }
  // The counterpart of the checks above: the index holds its keys in binary order, so a NOCASE
  // order needs a sorter. It also shows that the words searched for do appear in a plan that
  // sorts.
  EXPECT_NE(
      Plan("SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION COLLATE NOCASE").find("TEMP B-TREE"),
      std::string::npos);
}

}  // namespace
