// The tables of a file appear under their own names with their declared
// columns; statement texts in the file's schema declare and do nothing else.
#include "Fixtures.h"
#include "Writer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using fixtures::Row;
using sqlite2::Writer;

TEST(Schema, TablesAppearWithTheirDeclaredNamesAndColumnsAndNothingElseRuns) {
  fixtures::TempDir dir;
  const std::string attached = dir.File("attached.db");
  struct Table {
    std::string name, sql;
    // Whether a query can find the table. Doubled quotes stand for one, so the first entry
    // declares the table we"ird with a column co"l. The others hold a second statement, a table
    // made from a SELECT, and text that is no SQL.
    bool visible;
  } tables[] = {
      {"we\"ird", "CREATE TABLE \"we\"\"ird\" (\"co\"\"l\" VARCHAR(10), [b c] INTEGER)", true},
      {"TWO", "CREATE TABLE TWO (A); ATTACH '" + attached + "' AS other", false},
      {"COPY", "CREATE TABLE COPY AS SELECT 1 AS A", false},
      {"BAD", "not a statement", false},
  };
  Writer writer;
  std::string error;
  for (const Table& table : tables) {
    ASSERT_TRUE(writer.AddTable(table.name, table.sql, 2, &error)) << error;
    // Each table gets a row, the undeclarable ones too, so a failed query cannot be put down to an
    // empty table.
    std::vector<Writer::Value> row = {std::string_view("x"), std::nullopt};
    ASSERT_TRUE(writer.AddRow(table.name, row, &error)) << error;
  }
  std::string path = dir.File("schema.sdb");
  ASSERT_TRUE(writer.WriteFile(path, &error)) << error;

  sqlite* db = sqlite_open(path.c_str(), 0, nullptr);
  ASSERT_NE(db, nullptr);
  fixtures::Result weird =
      fixtures::Exec(db, "SELECT \"co\"\"l\", [b c], typeof([b c]) FROM \"we\"\"ird\"");
  EXPECT_EQ(weird.rc, SQLITE_OK) << weird.error;
  EXPECT_EQ(weird.rows, (std::vector<Row>{{"x", std::nullopt, "null"}}));
  for (const Table& table : tables) {
    if (table.visible)
      continue;
    SCOPED_TRACE(table.sql);
    fixtures::Result result = fixtures::Exec(db, "SELECT * FROM " + table.name);
    EXPECT_EQ(result.rc, SQLITE_ERROR);
    EXPECT_EQ(result.error, "no such table: " + table.name);
  }
  // Checked after the queries, which have made the library go through the schema: the ATTACH
  // inside the text of TWO must not have run.
  EXPECT_FALSE(std::filesystem::exists(attached));
  sqlite_close(db);
}

}  // namespace
