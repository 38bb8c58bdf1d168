// The writer's files against the layout rules of the version-2 format, read by
// an independent walker (FormatVerifier).
#include "Check.h"
#include "FormatVerifier.h"
#include "Writer.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using Row = std::vector<std::optional<std::string>>;
using sqlite2::Writer;

namespace {

// The seven columns have to agree with the 7 passed to AddTable and with the seven values of a
// CatalogueRow. EXTENSION comes first, so it is column 0, the one the index is built on.
const char kCatalogueSql[] =
    "CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), DESCRIPTION VARCHAR(230), MIME_TYPE "
    "VARCHAR(254), DATA_TYPE VARCHAR(2), APPLICATION VARCHAR(100), DEVELOPER VARCHAR(100), "
    "WEBSITE VARCHAR(230))";
const char kIndexSql[] = "CREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION)";

class TempDir {
 public:
  TempDir() {
    std::string t = (fs::temp_directory_path() / "writer-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in t's own buffer and returns a pointer into it, so the path
    // is copied into fPath before t goes away.
    fPath = mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(fPath); }
  std::string File(const std::string& name) const { return (fs::path(fPath) / name).string(); }

 private:
  std::string fPath;
};

// The expected table key for a row number: four bytes, most significant first, with the sign bit
// flipped so that byte order is numeric order. Row 1 gives 80 00 00 01, and row -1 gives 7F FF FF
// FF, which sorts before row 0's 80 00 00 00.
std::string RowKey(int32_t row) {
  uint32_t k = uint32_t(row) ^ 0x80000000u;
  return std::string{char(k >> 24), char(k >> 16), char(k >> 8), char(k)};
}

// Adds rows without naming their numbers, so the writer counts them itself; the callers expect 1,
// 2, 3 and so on. A missing value becomes a default Writer::Value, which is how NULL differs from
// an empty text. Stops at the first refused row and records the failure there.
bool AddRows(Writer& w, const std::string& table, const std::vector<Row>& rows) {
  std::string error;
  for (const Row& r : rows) {
    std::vector<Writer::Value> values;
    for (const auto& v : r)
      values.push_back(v ? Writer::Value(*v) : Writer::Value());
    if (!w.AddRow(table, values, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
  }
  return true;
}

// The independent walk of the file, after the library's own structure check.
Verified VerifyAndCheck(const std::string& path) {
  std::vector<std::string> problems = sqlite2::CheckDatabase(path.c_str());
  // GoogleTest evaluates what follows << on failure alone, so front() is not reached with an empty
  // vector.
  EXPECT_TRUE(problems.empty()) << path << ": " << problems.front();
  return VerifyFile(path);
}

// Writes a one-table catalogue with its extension index and checks it.
Verified WriteCatalogue(const TempDir& dir, const std::vector<Row>& rows) {
  Writer w;
  std::string error;
  EXPECT_TRUE(w.AddTable("FILE_EXTENSIONS", kCatalogueSql, 7, &error)) << error;
  EXPECT_TRUE(w.AddIndex("IDX_EXTENSION", "FILE_EXTENSIONS", std::string(kIndexSql), {0}, &error))
      << error;
  AddRows(w, "FILE_EXTENSIONS", rows);
  std::string path = dir.File("out.sdb");
  // WriteFile refuses a path that exists, and one test calls this helper several times with the
  // same folder.
  fs::remove(path);
  EXPECT_TRUE(w.WriteFile(path, &error)) << error;
  return VerifyAndCheck(path);
}

// The table's rows and the index's keys must be exactly what was given.
void ExpectContents(const Verified& v, const std::vector<Row>& rows) {
  // A failed ASSERT returns from this helper but not from the test that called it, so a caller
  // must check again whatever it relies on afterwards.
  ASSERT_TRUE(v.problems.empty()) << v.problems.front() << " (and " << v.problems.size() - 1
                                  << " more)";
  ASSERT_EQ(v.trees.size(), 2u);
  const VerifiedTree& table = v.trees[0];
  ASSERT_EQ(table.entries.size(), rows.size());
  std::vector<std::string> expectedKeys;
  for (size_t i = 0; i < rows.size(); i++) {
    // Automatic row numbers start at 1 while the vector starts at 0.
    EXPECT_EQ(table.entries[i].key, RowKey(int32_t(i + 1)));
    auto values = DecodeRecord(table.entries[i].data);
    ASSERT_TRUE(values) << "row " << i + 1;
    EXPECT_EQ(*values, rows[i]) << "row " << i + 1;
    const auto& ext = rows[i][0];
    // An index key is a type letter, the text, a NUL and the row's four-byte key: 'c' marks a text
    // and 'a' a NULL, which has no text. Extension "e5" in row 1 becomes c e 5 00 80 00 00 01, and
    // a NULL there becomes a 00 80 00 00 01.
    expectedKeys.push_back((ext ? "c" + *ext : "a") + std::string(1, '\0') +
                           RowKey(int32_t(i + 1)));
  }
  // std::string compares bytes as unsigned, which is the order the index must have. NULLs come
  // first because 'a' is below 'c', a prefix comes before a longer text because of its NUL, and
  // equal extensions fall back on the row number.
  std::sort(expectedKeys.begin(), expectedKeys.end());
  const VerifiedTree& index = v.trees[1];
  ASSERT_EQ(index.entries.size(), rows.size());
  for (size_t i = 0; i < rows.size(); i++) {
    EXPECT_EQ(index.entries[i].key, expectedKeys[i]) << "index entry " << i;
    // The whole entry is in the key, which ends with the row number; the data part has to stay
    // empty.
    EXPECT_TRUE(index.entries[i].data.empty());
  }
  EXPECT_EQ(table.leafDepth >= 0, true);
}

// Makes row i predictable, with a NULL and an empty text in it. Multiplying by 7919 modulo the
// prime 100003 gives distinct extensions for i below 100003 and scatters them: i = 13 gives 102947
// % 100003, so "e2944". The index therefore has to be sorted and cannot just follow row order.
Row CatalogueRow(int i, size_t descriptionSize = 20) {
  std::string d = "description " + std::to_string(i);
  // Pads and never cuts: "description 0" has 13 characters, so a descriptionSize of 10 leaves it
  // as it is.
  d.resize(std::max(d.size(), descriptionSize), 'x');
  return Row{"e" + std::to_string(i * 7919 % 100003),
             d,
             "application/x-" + std::to_string(i),
             i % 2 ? "T" : "B",
             std::nullopt,
             "",
             "www.example.org"};
}

}  // namespace

TEST(WriterFormat, SchemaTableNamesEveryObjectInCreationOrder) {
  TempDir dir;
  Writer w;
  std::string error;
  ASSERT_TRUE(w.AddTable("A", "CREATE TABLE A (x TEXT)", 1, &error));
  ASSERT_TRUE(w.AddTable("B", "CREATE TABLE B (y TEXT, z TEXT)", 2, &error));
  // The table is called "b" here but was created as "B". The lookup has to ignore case, and the
  // schema must carry the name as created, which the tables array below checks.
  ASSERT_TRUE(w.AddIndex("B_Z", "b", std::string("CREATE INDEX B_Z ON B (z)"), {1}, &error));
  // An index without SQL, as SQLite makes for a UNIQUE constraint; its sql field must read back as
  // NULL and not as an empty text.
  ASSERT_TRUE(w.AddIndex("(B autoindex 1)", "B", std::nullopt, {0, 1}, &error));
  ASSERT_TRUE(w.WriteFile(dir.File("s.sdb"), &error)) << error;
  Verified v = VerifyAndCheck(dir.File("s.sdb"));
  ASSERT_TRUE(v.problems.empty()) << v.problems.front();
  ASSERT_EQ(v.master.entries.size(), 4u);
  for (size_t i = 0; i < 4; i++)
    EXPECT_EQ(v.master.entries[i].key, RowKey(int32_t(i + 1)));
  ASSERT_EQ(v.trees.size(), 4u);
  const char* types[] = {"table", "table", "index", "index"};
  const char* names[] = {"A", "B", "B_Z", "(B autoindex 1)"};
  const char* tables[] = {"A", "B", "B", "B"};
  for (size_t i = 0; i < 4; i++) {
    EXPECT_EQ(v.trees[i].type, types[i]);
    EXPECT_EQ(v.trees[i].name, names[i]);
    EXPECT_EQ(v.trees[i].tableName, tables[i]);
    // Pages 1 and 2 are taken before the first root, so the four roots are 3, 4, 5 and 6.
    EXPECT_EQ(v.trees[i].root, i + 3);
    EXPECT_TRUE(v.trees[i].entries.empty());
  }
  EXPECT_EQ(v.trees[0].sql, "CREATE TABLE A (x TEXT)");
  EXPECT_EQ(v.trees[3].sql, std::nullopt);
  // Nothing but page 1, sqlite_master and four empty roots.
  EXPECT_EQ(fs::file_size(dir.File("s.sdb")), 6u * 1024);
}

TEST(WriterFormat, CataloguesOfEverySizeFollowTheLayoutRules) {
  // The row count and description size of a case set the shape of its trees. A 2560-byte
  // description cannot fit in a 1024-byte page, so those rows need overflow pages.
  struct Case {
    const char* what;
    int rows;
    size_t descriptionSize;
  } cases[] = {
      {"empty table", 0, 0},
      {"one row", 1, 10},
      {"one page exactly", 12, 10},
      {"two leaves", 40, 10},
      {"three levels", 20000, 10},
      {"rows with overflow chains", 3000, 2560},
      {"rows just over the on-page payload", 500, 200},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // Names the case in the failures reported from inside the helpers.
    SCOPED_TRACE(c.what);
    std::vector<Row> rows;
    for (int i = 0; i < c.rows; i++)
      rows.push_back(CatalogueRow(i, c.descriptionSize));
    ExpectContents(WriteCatalogue(dir, rows), rows);
  }
}

TEST(WriterFormat, LargeTreesAreBalancedWithEntriesInInteriorPages) {
  TempDir dir;
  std::vector<Row> rows;
  for (int i = 0; i < 100000; i++)
    rows.push_back(CatalogueRow(i));
  Verified v = WriteCatalogue(dir, rows);
  ExpectContents(v, rows);
  // Checked again because ExpectContents may have returned early, and the lines below index into
  // trees.
  ASSERT_EQ(v.trees.size(), 2u);
  EXPECT_GE(v.trees[0].leafDepth, 2);
  EXPECT_GE(v.trees[1].leafDepth, 2);
}

TEST(WriterFormat, EdgeValuesRoundTripInRecordsAndIndexKeys) {
  std::string big(70000, 'b');      // record over 64 KiB: 3-byte offsets
  std::string mid(300, 'm');        // 2-byte offsets
  std::string hugeKey(66000, 'k');  // index key over 64 KiB
  // NULL and "" in rows 1 and 2 must stay distinct in records and in index keys. Extension "x" is
  // in rows 4 and 7, so their row numbers decide the order. "\x01" in row 8 must sort straight
  // after the empty extension, since its byte is just above the NUL that ends a text.
  std::vector<Row> rows = {
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt},
      {"", "", "", "", "", "", ""},
      {"a|b", "tab\there", "line\nfeed", "quote'\"", "é «ü»", "\x7f\xff", "%_"},
      {"x", big, "", "B", std::nullopt, "", ""},
      {"y", mid, std::nullopt, "T", "", "", ""},
      {hugeKey, "huge key", "", "B", "", "", ""},
      {"x", "same extension, later row", "", "B", "", "", ""},
      {"\x01", "low byte", "", "B", "", "", ""},
  };
  TempDir dir;
  Verified v = WriteCatalogue(dir, rows);
  ExpectContents(v, rows);
}

TEST(WriterFormat, ExplicitRowNumbersBecomeTheKeys) {
  TempDir dir;
  Writer w;
  std::string error;
  ASSERT_TRUE(w.AddTable("T", "CREATE TABLE T (a TEXT)", 1, &error));
  // Both ends of the 32-bit range and the step across zero. In key form these run from 00 00 00 00
  // through 7F FF FF FF and 80 00 00 00 to FF FF FF FF, so ascending numbers stay ascending as
  // bytes.
  const int64_t numbers[] = {INT32_MIN, -1, 0, 5, INT32_MAX};
  for (int64_t n : numbers) {
    Writer::Value value[] = {std::string_view("v")};
    ASSERT_TRUE(w.AddRow("T", n, value, &error)) << error;
  }
  ASSERT_TRUE(w.WriteFile(dir.File("n.sdb"), &error)) << error;
  Verified v = VerifyAndCheck(dir.File("n.sdb"));
  ASSERT_TRUE(v.problems.empty()) << v.problems.front();
  ASSERT_EQ(v.trees.at(0).entries.size(), 5u);
  for (size_t i = 0; i < 5; i++)
    EXPECT_EQ(v.trees[0].entries[i].key, RowKey(int32_t(numbers[i])));
}

TEST(WriterFormat, BadInputIsRefusedAndLeavesTheWriterUsable) {
  Writer w;
  std::string error;
  ASSERT_TRUE(w.AddTable("T", "CREATE TABLE T (a TEXT, b TEXT)", 2, &error));
  Writer::Value two[] = {std::string_view("a"), std::string_view("b")};
  Writer::Value one[] = {std::string_view("a")};
  // The length is given because a string_view made from the literal alone would end at the NUL.
  Writer::Value withNul[] = {std::string_view("a\0b", 3), std::nullopt};
  // The text by itself is already 16 MiB, so the row around it goes over the limit.
  std::string tooBig(1 << 24, 'x');
  Writer::Value huge[] = {std::string_view(tooBig), std::nullopt};
  ASSERT_TRUE(w.AddRow("T", 10, two, &error));

  // The calls run while this array is being initialized, from top to bottom, so the writer takes
  // ten refusals in a row before a result is looked at. A new case that succeeds by mistake would
  // change the state the later ones meet.
  struct Case {
    const char* what;
    bool ok;
  } cases[] = {
      {"duplicate table, other case", w.AddTable("t", "CREATE TABLE t (a)", 1, &error)},
      {"index on a missing table", w.AddIndex("I", "U", std::nullopt, {0}, &error)},
      {"index on a missing column", w.AddIndex("I", "T", std::nullopt, {2}, &error)},
      {"index named like the table", w.AddIndex("T", "T", std::nullopt, {0}, &error)},
      {"row for a missing table", w.AddRow("U", two, &error)},
      {"too few values", w.AddRow("T", one, &error)},
      {"text with a NUL byte", w.AddRow("T", withNul, &error)},
      {"row over 16 MiB", w.AddRow("T", huge, &error)},
      {"row number not increasing", w.AddRow("T", 10, two, &error)},
      {"row number over 32 bits", w.AddRow("T", int64_t(1) << 31, two, &error)},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(c.ok) << c.what;

  // An automatic number continues from the highest one accepted: 10 came from the first AddRow, so
  // this row is 11. A refused row that had moved the counter or left something behind would show
  // in the checks below.
  ASSERT_TRUE(w.AddRow("T", two, &error)) << error;
  TempDir dir;
  ASSERT_TRUE(w.WriteFile(dir.File("t.sdb"), &error)) << error;
  Verified v = VerifyAndCheck(dir.File("t.sdb"));
  ASSERT_TRUE(v.problems.empty()) << v.problems.front();
  ASSERT_EQ(v.trees.size(), 1u);
  ASSERT_EQ(v.trees[0].entries.size(), 2u);
  EXPECT_EQ(v.trees[0].entries[1].key, RowKey(11));
}

TEST(WriterFormat, WriteFileNeverReplacesAnExistingFile) {
  TempDir dir;
  std::string path = dir.File("exists.sdb");
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // WriteFile looks at the path.
  std::ofstream(path) << "keep me";
  Writer w;
  std::string error;
  EXPECT_FALSE(w.WriteFile(path, &error));
  EXPECT_NE(error.find("exists.sdb"), std::string::npos) << error;
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "keep me");
}

TEST(WriterFormat, ASchemaTooLargeForOnePageKeepsEveryRootInPlace) {
  TempDir dir;
  Writer w;
  std::string error;
  const int tables = 150;
  for (int i = 0; i < tables; i++) {
    std::string name = "T" + std::to_string(i);
    // With over 300 bytes of SQL per table, 150 tables need more than 45,000 bytes of schema, far
    // beyond one 1024-byte page.
    std::string sql = "CREATE TABLE " + name + " (" + std::string(300, 'c') + " TEXT)";
    ASSERT_TRUE(w.AddTable(name, sql, 1, &error)) << error;
    Writer::Value value[] = {std::string_view(name)};
    ASSERT_TRUE(w.AddRow(name, value, &error)) << error;
  }
  ASSERT_TRUE(w.WriteFile(dir.File("m.sdb"), &error)) << error;
  Verified v = VerifyAndCheck(dir.File("m.sdb"));
  ASSERT_TRUE(v.problems.empty()) << v.problems.front();
  EXPECT_GE(v.master.leafDepth, 1);
  ASSERT_EQ(v.trees.size(), size_t(tables));
  for (int i = 0; i < tables; i++) {
    EXPECT_EQ(v.master.entries[size_t(i)].key, RowKey(i + 1));
    EXPECT_EQ(v.trees[size_t(i)].name, "T" + std::to_string(i));
    // The roots take pages 3 to 152 without a gap, so the further pages that sqlite_master needs
    // have to lie outside that range. Its own records name these root numbers.
    EXPECT_EQ(v.trees[size_t(i)].root, uint32_t(i + 3));
    ASSERT_EQ(v.trees[size_t(i)].entries.size(), 1u);
    EXPECT_EQ(DecodeRecord(v.trees[size_t(i)].entries[0].data), (Row{"T" + std::to_string(i)}));
  }
}
