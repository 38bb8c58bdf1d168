// The schema table of a version-2 file, rooted at page 2: one row per table,
// index, view or trigger with the columns type, name, tbl_name, rootpage
// (decimal text) and sql.
#ifndef MORVANE_SQLITE2_SCHEMA_H
#define MORVANE_SQLITE2_SCHEMA_H

#include "PageFile.h"

#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite2 {

struct SchemaColumn {
  std::string name;
  std::string type;       // as declared, possibly empty
  std::string collation;  // as SQLite 3 names it, "BINARY" unless declared
};

// Whether a column of this declared type holds its values as text, and so
// is indexed as text: its type names CHAR, CLOB, TEXT or BLOB, in any case.
bool IsTextType(const std::string& type);
// Whether SQLite 3 gives a column of this declared type text affinity.
bool HasTextAffinity(const std::string& type);

struct SchemaEntry {
  std::string type;
  std::string name;
  std::string table;
  uint32_t rootPage = 0;
  std::optional<std::string> sql;
  // For a table, its columns, when DeclaredColumns has been asked.
  std::vector<SchemaColumn> columns;
};

// Reads the schema table; an empty file has an empty schema. Throws
// CorruptError when the table or one of its rows is damaged.
std::vector<SchemaEntry> ReadSchema(const PageFile& file);

// Prepares sql, a statement text from a file, in db when it is exactly one
// statement that declares a table or an index and does nothing else (no
// query, pragma or attachment); else null. The statement is not run.
sqlite3_stmt* PrepareDeclaration(sqlite3* db, const std::string& sql);
// Whether a prepared statement creates something.
bool IsCreateTable(sqlite3_stmt* stmt);

// The columns a single CREATE TABLE statement declares, in order; empty when
// sql is not exactly one CREATE TABLE statement SQLite 3 understands.
std::vector<SchemaColumn> DeclaredColumns(const std::string& sql);

// The columns a single CREATE INDEX statement indexes, in order; empty when
// it is not one, or when its table's statement is not understood.
std::vector<std::string> IndexedColumns(const std::string& tableSql, const std::string& indexSql);

// A table's columns and the columns of each of the given indexes of it (an
// index is named and written as its statement), all read at once.
struct TableShape {
  std::vector<SchemaColumn> columns;
  std::vector<std::vector<std::string>> indexes;  // in the order given; empty: not understood
};
TableShape DescribeTable(const std::string& tableSql,
                         const std::vector<const SchemaEntry*>& indexes);

}  // namespace sqlite2

#endif
