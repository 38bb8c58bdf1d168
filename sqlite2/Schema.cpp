#include "Schema.h"

#include "BTreeCursor.h"
#include "Record.h"

#include <sqlite3.h>

#include <cstring>
#include <memory>

namespace sqlite2 {

// Finds word anywhere in type, ignoring ASCII case: "VARCHAR(10)" contains CHAR at 3. A type
// shorter than word never matches.
static bool TypeNames(const std::string& type, const char* word) {
  size_t length = strlen(word);
  for (size_t at = 0; at + length <= type.size(); ++at)
    if (sqlite3_strnicmp(type.c_str() + at, word, int(length)) == 0)
      return true;
  return false;
}

bool IsTextType(const std::string& type) {
  for (const char* word : {"CHAR", "CLOB", "TEXT", "BLOB"})
    if (TypeNames(type, word))
      return true;
  return false;
}

// INT is tested first because it outranks the others in SQLite 3's affinity rules: "CHARINT" has
// no text affinity.
bool HasTextAffinity(const std::string& type) {
  return !TypeNames(type, "INT") &&
         (TypeNames(type, "CHAR") || TypeNames(type, "CLOB") || TypeNames(type, "TEXT"));
}

std::vector<SchemaEntry> ReadSchema(const PageFile& file) {
  std::vector<SchemaEntry> entries;
  if (file.Empty())
    return entries;
  BTreeCursor cursor(file);
  std::vector<uint8_t> buffer;
  Record record;
  for (cursor.First(kSchemaRoot); !cursor.Eof(); cursor.Next()) {
    const CellHeader& cell = cursor.Cell();
    if (cell.keySize != 4)
      throw CorruptError();
    const uint8_t* data = file.Payload(cursor.Page(), cell, 4, cell.dataSize, buffer);
    if (!record.Decode(data, cell.dataSize, 5, true))
      throw CorruptError();
    // A NULL reads as an empty string. The text is copied because it may lie in buffer, which the
    // next row reuses.
    auto text = [&](uint32_t k) {
      return record[k].text ? std::string(record[k].text, record[k].length) : std::string();
    };
    SchemaEntry entry;
    entry.type = text(0);
    entry.name = text(1);
    entry.table = text(2);
    std::string root = text(3);
    uint64_t number = 0;
    for (char c : root) {
      // Testing number before it is multiplied keeps the 64-bit value from overflowing on long
      // digit strings. The last digit can still carry it past 32 bits, as in "4294967296", hence
      // the second test after the loop.
      if (c < '0' || c > '9' || number > UINT32_MAX)
        throw CorruptError();
      number = number * 10 + uint32_t(c - '0');
    }
    if (number > UINT32_MAX)
      throw CorruptError();
    // An empty or NULL root gives 0, which passes for a view or trigger but not for a table or
    // index.
    entry.rootPage = uint32_t(number);
    if (record[4].text)
      entry.sql = text(4);
    // A tree's root lies inside the file; one past its end means a cut file.
    if ((entry.type == "table" || entry.type == "index") &&
        (entry.rootPage < 2 || entry.rootPage > file.PageCount()))
      throw CorruptError();
    entries.push_back(std::move(entry));
  }
  return entries;
}

namespace {

// Statement texts come from the file: they may declare a table or an index
// (which writes sqlite_master) and nothing else; no query, no pragma, no
// attachment.
int AuthorizeDeclaration(void*, int action, const char*, const char*, const char*, const char*) {
  // SQLITE_SELECT is not listed, so CREATE TABLE ... AS SELECT is refused too. Insert, update and
  // read are, because creating an object reads and writes the schema table.
  switch (action) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_REINDEX:
      return SQLITE_OK;
    default:
      return SQLITE_DENY;
  }
}

}  // namespace

sqlite3_stmt* PrepareDeclaration(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  // The authorizer is consulted while a statement is compiled, so it is set just around the
  // prepare. One that db had before is lost.
  sqlite3_set_authorizer(db, AuthorizeDeclaration, nullptr);
  int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt, &tail);
  sqlite3_set_authorizer(db, nullptr, nullptr);
  if (rc == SQLITE_OK && stmt) {
    // After the statement's semicolon only blanks and more semicolons may follow; anything else,
    // even a comment, rejects the text.
    for (; tail && *tail; ++tail)
      if (*tail != ' ' && *tail != '\t' && *tail != '\n' && *tail != '\r' && *tail != ';')
        break;
    if (!tail || !*tail)
      return stmt;
  }
  sqlite3_finalize(stmt);
  return nullptr;
}

// CREATE INDEX passes as well, which the index statements given to RunOne rely on. The word must
// open the text: a leading blank or comment fails.
bool IsCreateTable(sqlite3_stmt* stmt) {
  const char* sql = sqlite3_sql(stmt);
  return sqlite3_strnicmp(sql, "CREATE", 6) == 0 && !sqlite3_stmt_readonly(stmt);
}

namespace {

struct Scratch {
  sqlite3* db = nullptr;
  Scratch() {
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) !=
        SQLITE_OK) {
      // SQLite usually hands out a handle even when opening fails, and it has to be closed. The
      // null db then makes RunOne fail, so call Names and OnlyObject only after RunOne has
      // succeeded.
      sqlite3_close(db);
      db = nullptr;
      return;
    }
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  }
  ~Scratch() { sqlite3_close(db); }

  // Runs sql when it is exactly one statement that declares (see
  // PrepareDeclaration) and accept agrees.
  bool RunOne(const std::string& sql, bool (*accept)(sqlite3_stmt*)) {
    if (!db)
      return false;
    sqlite3_stmt* stmt = PrepareDeclaration(db, sql);
    bool ok = stmt && accept(stmt) && sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
  }

  std::vector<std::string> Names(const char* pragma, const std::string& object, int column,
                                 std::vector<std::string>* types = nullptr) {
    std::vector<std::string> names;
    sqlite3_stmt* stmt = nullptr;
    std::string query = std::string("SELECT * FROM ") + pragma + "(?)";
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return names;
    }
    sqlite3_bind_text(stmt, 1, object.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* name = sqlite3_column_text(stmt, column);
      const unsigned char* type = sqlite3_column_text(stmt, 2);
      // An indexed expression has a NULL name; the empty string keeps its place in the list.
      names.emplace_back(name ? reinterpret_cast<const char*>(name) : "");
      if (types)
        types->emplace_back(type ? reinterpret_cast<const char*>(type) : "");
    }
    sqlite3_finalize(stmt);
    return names;
  }

  // The name of the only table (or index) written as a statement.
  std::string OnlyObject(const char* type) {
    std::string name;
    sqlite3_stmt* stmt = nullptr;
    // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY have a NULL sql, so the filter
    // passes over them.
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = ? AND sql IS NOT NULL",
                           -1, &stmt, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, type, -1, SQLITE_STATIC);
      if (sqlite3_step(stmt) == SQLITE_ROW)
        name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return name;
  }
};

}  // namespace

// The columns of the table made in the scratch database by its statement.
static std::vector<SchemaColumn> ColumnsOf(Scratch& scratch) {
  std::vector<SchemaColumn> columns;
  std::string table = scratch.OnlyObject("table");
  if (table.empty())
    return columns;
  std::vector<std::string> types;
  std::vector<std::string> names = scratch.Names("pragma_table_info", table, 1, &types);
  for (size_t k = 0; k < names.size(); ++k) {
    const char* collation = nullptr;
    sqlite3_table_column_metadata(scratch.db, "main", table.c_str(), names[k].c_str(), nullptr,
                                  &collation, nullptr, nullptr, nullptr);
    columns.push_back({names[k], types[k], collation ? collation : "BINARY"});
  }
  return columns;
}

std::vector<SchemaColumn> DeclaredColumns(const std::string& sql) {
  Scratch scratch;
  if (!scratch.RunOne(sql, IsCreateTable))
    return {};
  return ColumnsOf(scratch);
}

TableShape DescribeTable(const std::string& tableSql,
                         const std::vector<const SchemaEntry*>& indexes) {
  TableShape shape;
  // Sized before anything can fail, so that each index keeps its position and stays empty when its
  // statement is absent or refused.
  shape.indexes.resize(indexes.size());
  Scratch scratch;
  if (!scratch.RunOne(tableSql, IsCreateTable))
    return shape;
  shape.columns = ColumnsOf(scratch);
  for (size_t k = 0; k < indexes.size(); ++k)
    if (indexes[k]->sql && scratch.RunOne(*indexes[k]->sql, IsCreateTable))
      shape.indexes[k] = scratch.Names("pragma_index_info", indexes[k]->name, 2);
  return shape;
}

std::vector<std::string> IndexedColumns(const std::string& tableSql, const std::string& indexSql) {
  Scratch scratch;
  if (!scratch.RunOne(tableSql, IsCreateTable) || !scratch.RunOne(indexSql, IsCreateTable))
    return {};
  std::string index = scratch.OnlyObject("index");
  if (index.empty())
    return {};
  return scratch.Names("pragma_index_info", index, 2);
}

}  // namespace sqlite2
