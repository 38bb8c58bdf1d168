/*
 * Lets SQLite 3 decode the source database and replays its contents as calls on a version-2
 * writer. CopyTo first reads the whole schema into a list, then goes over that list three times:
 * to count rows, to declare tables and indexes, and to insert rows. Columns describes a table for
 * CopyTable, CopyIndex and CopyRows alike, so the column count, index positions and row values
 * share one numbering. Every helper reports failure by returning false or an empty statement with
 * the reason in error, and the first failure in the declaring or inserting pass ends the copy;
 * calls already made on the writer are not undone here.
 */
#include "DatabaseCopier.h"

#include "Schema.h"
#include "Writer.h"

#include <sqlite3.h>
#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct Finalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

// An empty Statement means failure, with SQLite's message already copied into error, so callers
// test the result and return.
Statement Prepare(sqlite3* db, const std::string& sql, std::string* error) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(db);
    return nullptr;
  }
  return Statement(s);
}

// Doubling an embedded quote keeps the identifier in one piece: a"b becomes "a""b".
std::string Quoted(const std::string& identifier) {
  std::string q = "\"";
  for (char c : identifier) {
    q += c;
    if (c == '"')
      q += '"';
  }
  return q + "\"";
}

// The text is fetched before its length because sqlite3_column_text may convert the value, and
// sqlite3_column_bytes then counts the converted form. Passing the length keeps embedded NUL
// bytes. NULL comes back as an empty string, so callers that must tell the two apart check the
// column type first.
std::string Text(sqlite3_stmt* s, int column) {
  const unsigned char* t = sqlite3_column_text(s, column);
  return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s, column))
           : std::string();
}

std::string Upper(std::string s) {
  for (char& c : s)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Only s is folded, so prefix has to be given in capitals: "SQLITE_" matches sqlite_sequence,
// while "sqlite_" would match nothing that starts with a letter.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  std::string u = Upper(s.substr(0, std::char_traits<char>::length(prefix)));
  return u == prefix;
}

struct Column {
  std::string name;
  std::string type;
};

// Appends the table's columns in declaration order. Since any column with a nonzero hidden value
// is refused, none is left out, and a column's place in the vector equals the cid that SQLite
// reports for it; CopyIndex depends on that.
bool Columns(sqlite3* db, const std::string& table, std::vector<Column>& columns,
             std::string* error) {
  Statement s = Prepare(db, "SELECT name, type, pk, hidden FROM pragma_table_xinfo(?)", error);
  if (!s)
    return false;
  sqlite3_bind_text(s.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
  int primaryKeys = 0;
  bool integerKey = false;
  while (sqlite3_step(s.get()) == SQLITE_ROW) {
    Column c{Text(s.get(), 0), Text(s.get(), 1)};
    if (sqlite3_column_int(s.get(), 3) != 0) {
      *error = "table " + table + ": generated column " + c.name + " is not supported";
      return false;
    }
    if (sqlite3_column_int(s.get(), 2) != 0) {
      primaryKeys++;
      integerKey = Upper(c.type) == "INTEGER";
    }
    columns.push_back(std::move(c));
  }
  // A lone INTEGER key is an alias of the row number in SQLite 3. In a composite key pk runs 1, 2
  // and so on, primaryKeys passes 1 and the table is accepted, whatever integerKey was left at by
  // the last key column.
  if (primaryKeys == 1 && integerKey) {
    *error = "table " + table + ": an INTEGER PRIMARY KEY column is not supported";
    return false;
  }
  return true;
}

}  // namespace

bool DatabaseCopier::CopyTo(sqlite2::Writer& writer, std::string* error, const Progress& progress) {
  fProgress = progress;
  Statement objects =
      Prepare(fDb, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY rowid", error);
  if (!objects)
    return false;
  struct Object {
    std::string type, name, table;
    std::optional<std::string> sql;
  };
  // The schema is held in memory so that it can be walked several times. A missing sql stays
  // distinct from an empty one, because CopyIndex recognises an automatic index by it.
  std::vector<Object> list;
  while (sqlite3_step(objects.get()) == SQLITE_ROW) {
    Object o{Text(objects.get(), 0), Text(objects.get(), 1), Text(objects.get(), 2), {}};
    if (sqlite3_column_type(objects.get(), 3) != SQLITE_NULL)
      o.sql = Text(objects.get(), 3);
    list.push_back(std::move(o));
  }
  objects.reset();

  // The total has to be known before the first row is copied, since each progress call passes it
  // along. It serves progress alone; the copy itself does not depend on it.
  fRowsTotal = 0;
  for (const Object& o : list) {
    if (o.type != "table" || StartsWithNoCase(o.name, "SQLITE_"))
      continue;
    Statement count = Prepare(fDb, "SELECT count(*) FROM " + Quoted(o.name), error);
    if (count && sqlite3_step(count.get()) == SQLITE_ROW)
      fRowsTotal += uint64_t(sqlite3_column_int64(count.get(), 0));
  }

  for (const Object& o : list) {
    if (o.type == "table") {
      // sqlite_sequence and the statistics tables belong to SQLite 3.
      if (StartsWithNoCase(o.name, "SQLITE_"))
        continue;
      if (!CopyTable(writer, o.name, o.sql.value_or(""), error))
        return false;
    } else if (o.type == "index") {
      if (!CopyIndex(writer, o.name, o.table, o.sql ? o.sql->c_str() : nullptr, error))
        return false;
    } else {
      *error = o.type + " " + o.name + ": " + o.type + "s are not supported";
      return false;
    }
  }
  // Rows go in only after every table and index exists, in creation order.
  for (const Object& o : list)
    if (o.type == "table" && !StartsWithNoCase(o.name, "SQLITE_"))
      if (!CopyRows(writer, o.name, error))
        return false;
  return true;
}

// Refuses what the writer is not given, then declares the table with its original CREATE statement
// and column count. No rows are read here.
bool DatabaseCopier::CopyTable(sqlite2::Writer& writer, const std::string& name,
                               const std::string& sql, std::string* error) {
  if (StartsWithNoCase(sql, "CREATE VIRTUAL")) {
    *error = "table " + name + ": virtual tables are not supported";
    return false;
  }
  Statement kind =
      Prepare(fDb, "SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = ?", error);
  if (!kind)
    return false;
  sqlite3_bind_text(kind.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(kind.get()) == SQLITE_ROW && sqlite3_column_int(kind.get(), 0) != 0) {
    *error = "table " + name + ": WITHOUT ROWID tables are not supported";
    return false;
  }
  std::vector<Column> columns;
  if (!Columns(fDb, name, columns, error))
    return false;
  return writer.AddTable(name, sql, int(columns.size()), error);
}

// Checks every key column before the writer hears of the index, then passes the key as column
// positions in index order. For a table (a, b, c) indexed on (c, a) the positions are 2, 0.
bool DatabaseCopier::CopyIndex(sqlite2::Writer& writer, const std::string& name,
                               const std::string& table, const char* sql, std::string* error) {
  const std::string what = "index " + name + ": ";
  Statement list = Prepare(fDb, "SELECT partial FROM pragma_index_list(?) WHERE name = ?", error);
  if (!list)
    return false;
  sqlite3_bind_text(list.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(list.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(list.get()) == SQLITE_ROW && sqlite3_column_int(list.get(), 0) != 0) {
    *error = what + "partial indexes are not supported";
    return false;
  }
  std::vector<Column> columns;
  if (!Columns(fDb, table, columns, error))
    return false;
  // Restricting to key = 1 drops the row number that SQLite appends to an index as an extra
  // column, which would otherwise look like an unsupported entry below.
  Statement info = Prepare(fDb,
                           "SELECT cid, desc, coll FROM pragma_index_xinfo(?) WHERE key = 1 "
                           "ORDER BY seqno",
                           error);
  if (!info)
    return false;
  sqlite3_bind_text(info.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<int> positions;
  while (sqlite3_step(info.get()) == SQLITE_ROW) {
    // SQLite gives a negative cid where the key is not a plain column: -1 for the row number, -2
    // for an expression.
    int cid = sqlite3_column_int(info.get(), 0);
    if (cid < 0 || size_t(cid) >= columns.size()) {
      *error = what + "indexes on expressions are not supported";
      return false;
    }
    const Column& c = columns[size_t(cid)];
    if (sqlite3_column_int(info.get(), 1) != 0) {
      *error = what + "descending index columns are not supported";
      return false;
    }
    if (Upper(Text(info.get(), 2)) != "BINARY") {
      *error = what + "collations other than BINARY are not supported";
      return false;
    }
    if (!sqlite2::IsTextType(c.type)) {
      *error = what + "column " + c.name + " is not a text column (declared type '" + c.type +
               "'); only text columns can be indexed";
      return false;
    }
    positions.push_back(cid);
  }
  std::string v2Name = name;
  std::optional<std::string> v2Sql;
  if (sql) {
    v2Sql = sql;
  } else {
    // The automatic index of a UNIQUE or PRIMARY KEY constraint.
    const std::string prefix = "sqlite_autoindex_" + table + "_";
    // The number at the end of SQLite's own name is carried over: for table t,
    // sqlite_autoindex_t_2 becomes "(t autoindex 2)". A name without that prefix, or with nothing
    // after it, gets number 1.
    std::string number = name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0
                             ? name.substr(prefix.size())
                             : "1";
    v2Name = "(" + table + " autoindex " + number + ")";
  }
  if (!writer.AddIndex(v2Name, table, v2Sql, positions, error)) {
    *error = what + *error;
    return false;
  }
  return true;
}

bool DatabaseCopier::CopyRows(sqlite2::Writer& writer, const std::string& table,
                              std::string* error) {
  std::vector<Column> columns;
  if (!Columns(fDb, table, columns, error))
    return false;
  // The row number under a name no column has taken.
  const char* rowid = nullptr;
  // A real column called rowid shadows the row number under that name, so the next alias is tried.
  // The comparison ignores case as SQLite does: a column RowID rules out "rowid" and leaves
  // "_rowid_".
  for (const char* candidate : {"rowid", "_rowid_", "oid"}) {
    bool taken = std::any_of(columns.begin(), columns.end(),
                             [&](const Column& c) { return Upper(c.name) == Upper(candidate); });
    if (!taken) {
      rowid = candidate;
      break;
    }
  }
  if (!rowid) {
    *error = "table " + table + ": its columns hide the row number";
    return false;
  }
  std::string select = std::string("SELECT ") + rowid;
  for (const Column& c : columns)
    select += ", " + Quoted(c.name);
  select += " FROM " + Quoted(table) + " ORDER BY " + rowid;
  Statement rows = Prepare(fDb, select, error);
  if (!rows)
    return false;
  // The non-null values are views into texts, so texts must keep its size and outlive each AddRow
  // call. Both vectors are reused from row to row.
  std::vector<std::string> texts(columns.size());
  std::vector<sqlite2::Writer::Value> values(columns.size());
  int rc;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    int64_t number = sqlite3_column_int64(rows.get(), 0);
    for (size_t i = 0; i < columns.size(); i++) {
      // Result column 0 is the row number, so table column i is found at i + 1.
      int c = int(i) + 1;
      if (sqlite3_column_type(rows.get(), c) == SQLITE_NULL) {
        values[i] = std::nullopt;
      } else {
        texts[i] = Text(rows.get(), c);
        values[i] = std::string_view(texts[i]);
      }
    }
    if (!writer.AddRow(table, number, values, error)) {
      *error = "table " + table + ", row " + std::to_string(number) + ": " + *error;
      return false;
    }
    // The count runs on across tables, so with 1000 rows in the first table the first report comes
    // at row 24 of the second. Without a progress function nothing is counted.
    if (fProgress && ++fRowsDone % 1024 == 0)
      fProgress(fRowsDone, fRowsTotal);
  }
  // The loop also stops on an error such as a damaged page; only SQLITE_DONE means that the table
  // was read to its end.
  if (rc != SQLITE_DONE) {
    *error = sqlite3_errmsg(fDb);
    return false;
  }
  return true;
}
