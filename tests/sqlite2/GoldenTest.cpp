// Every batch of the golden fixtures gives the rows and the result the real
// library gave, in the order its rule fixes.
#include "Fixtures.h"
#include "Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using fixtures::Row;

namespace {

// In the table's column order, so that an index from ColumnIndex is also the position in a row of
// SELECT *.
const char* const kColumns[] = {"EXTENSION",   "DESCRIPTION", "MIME_TYPE", "DATA_TYPE",
                                "APPLICATION", "DEVELOPER",   "WEBSITE"};

size_t ColumnIndex(const std::string& name) {
  for (size_t k = 0; k < 7; ++k)
    if (name == kColumns[k])
      return k;
  throw std::runtime_error("unknown column " + name);
}

Row ToRow(const json::Value& value) {
  Row row;
  for (const json::Value& field : value.array)
    row.push_back(field.IsNull() ? std::nullopt : std::optional<std::string>(field.string));
  return row;
}

std::string Show(const Row& row) {
  std::string out = "[";
  for (const auto& field : row)
    out += (out.size() > 1 ? ", " : "") + (field ? "\"" + *field + "\"" : std::string("null"));
  return out + "]";
}

// "rc=1 err=\"text\"" -> (1, "text").
std::pair<int, std::string> ParseResult(const std::string& text) {
  // std::stoi stops at the first character that is no digit, so the rest of the text does no harm.
  int rc = std::stoi(text.substr(text.find("rc=") + 3));
  std::string error;
  size_t at = text.find("err=\"");
  if (at != std::string::npos) {
    error = text.substr(at + 5);
    // Drops the closing quote, which must therefore be the last character of the text. Quotes
    // inside the message stay.
    error.pop_back();
  }
  return {rc, error};
}

Row Project(const Row& row, const std::vector<size_t>& columns) {
  Row out;
  // A row too short for a key column gives NULL there instead of being read past its end.
  for (size_t k : columns)
    out.push_back(k < row.size() ? row[k] : std::nullopt);
  return out;
}

// Takes copies, because CheckGolden still needs both lists in their own order for the comparison
// by keys that follows.
void ExpectSameMultiset(std::vector<Row> actual, std::vector<Row> expected) {
  std::sort(actual.begin(), actual.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(actual, expected);
}

// Runs each case's batch on the catalogue, compares code and error text, then the rows under the
// case's order rule.
void CheckGolden(const std::string& name) {
  const json::Value golden = json::Parse([&] {
    std::vector<uint8_t> bytes = fixtures::ReadFile(fixtures::Catalogue(name + ".golden.json"));
    return std::string(bytes.begin(), bytes.end());
  }());
  std::vector<Row> records;
  for (const json::Value& record : golden["records"].array)
    records.push_back(ToRow(record));

  char* error = nullptr;
  sqlite* db = sqlite_open(fixtures::Catalogue(name + ".sdb").c_str(), 0, &error);
  ASSERT_NE(db, nullptr) << (error ? error : "");
  // One connection for all the batches, as the program keeps it open.
  for (const json::Value& c : golden["cases"].array) {
    const std::string batch = c["batch"].string;
    SCOPED_TRACE(batch);
    fixtures::Result result = fixtures::Exec(db, batch);
    auto [rc, text] = ParseResult(c["library_result"].string);
    EXPECT_EQ(result.rc, rc);
    EXPECT_EQ(result.error, text);

    // A case either spells its rows out or names them by index into the file's records. An index
    // out of range throws from at() and fails the test.
    std::vector<Row> expected;
    if (c.Has("rows"))
      for (const json::Value& row : c["rows"].array)
        expected.push_back(ToRow(row));
    else
      for (const json::Value& index : c["records"].array)
        expected.push_back(records.at(size_t(index.number)));

    const json::Value& order = c["order"];
    if (order.kind == json::Value::Kind::kString && order.string == "exact") {
      EXPECT_EQ(result.rows, expected);
    } else if (order.kind == json::Value::Kind::kObject) {
      // The rows must be the same set, and the named columns must agree position by position; rows
      // that tie in those columns may change places.
      std::vector<size_t> keys;
      for (const json::Value& column : order["sorted_by"].array)
        keys.push_back(ColumnIndex(column.string));
      ExpectSameMultiset(result.rows, expected);
      // ExpectSameMultiset only records a difference and goes on, so the sizes are checked again,
      // fatally, before the loop indexes both lists.
      ASSERT_EQ(result.rows.size(), expected.size());
      for (size_t k = 0; k < expected.size(); ++k)
        ASSERT_EQ(Project(result.rows[k], keys), Project(expected[k], keys))
            << "row " << k << ": " << Show(result.rows[k]);
    } else if (order.string == "engine") {
      ExpectSameMultiset(result.rows, expected);
    } else if (order.string == "groups") {
      // One row per value of the first column, whichever row of the group it is. Each row must be
      // a whole record, and the values must be the expected ones.
      std::set<std::optional<std::string>> want, got;
      for (const Row& row : expected)
        want.insert(row.at(0));
      for (const Row& row : result.rows) {
        got.insert(row.at(0));
        bool known = std::any_of(records.begin(), records.end(),
                                 [&](const Row& record) { return record == row; });
        EXPECT_TRUE(known) << "not a record: " << Show(row);
      }
      EXPECT_EQ(got, want);
      // Catches a group given twice, which the sets cannot see: a, a, b has the same set as a, b
      // but three rows instead of two.
      EXPECT_EQ(result.rows.size(), want.size());
    } else {
      // Keeps a misspelt or new rule in a golden file from passing unchecked.
      ADD_FAILURE() << "unknown order rule";
    }
  }
  sqlite_close(db);
}

// The parameter is a catalogue's name without extension, naming both its .sdb and its
// .golden.json.
class Golden : public testing::TestWithParam<const char*> {};

TEST_P(Golden, BatchesGiveTheRealLibrarysRowsAndResult) {
  SKIP_WITHOUT_FIXTURES();
  CheckGolden(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Catalogues, Golden,
                         testing::Values("edge", "edge-swapped", "large", "empty-table",
                                         "other-table"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           // GoogleTest takes only letters, digits and underscores in a
                           // parameter's name, so edge-swapped becomes edge_swapped.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// Opening the file succeeds; the missing table is reported only when the batch runs, as an
// ordinary SQL error and not as corruption.
TEST(Golden, EmptyDatabaseAnswersNoSuchTable) {
  SKIP_WITHOUT_FIXTURES();
  sqlite* db = sqlite_open(fixtures::Catalogue("zero-bytes.sdb").c_str(), 0, nullptr);
  ASSERT_NE(db, nullptr);
  fixtures::Result result = fixtures::Exec(
      db,
      "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION, DESCRIPTION; "
      "COMMIT; END TRANSACTION;");
  EXPECT_EQ(result.rc, SQLITE_ERROR);
  EXPECT_EQ(result.error, "no such table: FILE_EXTENSIONS");
  EXPECT_TRUE(result.rows.empty());
  sqlite_close(db);
}

}  // namespace
