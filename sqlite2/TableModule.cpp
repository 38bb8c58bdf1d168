#include "TableModule.h"

#include "Connection.h"
#include "TablePlan.h"

#include <sqlite3.h>

#include <new>
#include <string>

namespace sqlite2 {

namespace {

struct TableRef {
  Connection* connection;
  size_t index;
};

void Describe(Table* table, const SchemaEntry& entry, const Connection& connection) {
  std::vector<const SchemaEntry*> indexes;
  for (size_t k = 0; k < connection.EntryCount(); ++k) {
    const SchemaEntry& index = connection.Entry(k);
    if (index.type == "index" && index.sql &&
        sqlite3_stricmp(index.table.c_str(), entry.name.c_str()) == 0)
      indexes.push_back(&index);
  }
  const TableShape shape = DescribeTable(*entry.sql, indexes);
  const std::vector<SchemaColumn>& columns = shape.columns;
  auto binary = [](const SchemaColumn& c) {
    return sqlite3_stricmp(c.collation.c_str(), "BINARY") == 0;
  };
  for (const SchemaColumn& column : columns) {
    table->comparable.push_back(HasTextAffinity(column.type) && binary(column));
    table->sortable.push_back(binary(column));
  }
  for (size_t k = 0; k < indexes.size(); ++k) {
    TableIndex usable;
    usable.root = indexes[k]->rootPage;
    for (const std::string& name : shape.indexes[k])
      for (size_t c = 0; c < columns.size(); ++c)
        if (sqlite3_stricmp(columns[c].name.c_str(), name.c_str()) == 0 &&
            IsTextType(columns[c].type) && binary(columns[c]))
          usable.columns.push_back(int(c));
    if (!usable.columns.empty() && usable.columns.size() == shape.indexes[k].size())
      table->indexes.push_back(std::move(usable));
  }
  EstimateCosts(table, connection.File(), entry.rootPage);
}

int Connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
  const TableRef* ref = static_cast<const TableRef*>(aux);
  Connection* connection = ref->connection;
  const SchemaEntry& entry = connection->Entry(ref->index);
  // The table's own statement, known to be one plain CREATE TABLE: SQLite 3
  // takes the column names and declared types from it.
  connection->SetDeclaring(true);
  int rc = sqlite3_declare_vtab(db, entry.sql->c_str());
  connection->SetDeclaring(false);
  if (rc != SQLITE_OK)
    return rc;
  Table* table = new (std::nothrow) Table();
  if (!table)
    return SQLITE_NOMEM;
  table->connection = connection;
  table->db = db;
  table->root = entry.rootPage;
  try {
    Describe(table, entry, *connection);
  } catch (const std::bad_alloc&) {
    delete table;
    return SQLITE_NOMEM;
  }
  *out = table;
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* vtab) {
  sqlite3_free(vtab->zErrMsg);
  delete static_cast<Table*>(vtab);
  return SQLITE_OK;
}

// Present so that a write is refused by the authorizer with the read-only
// error rather than by the parser.
int Update(sqlite3_vtab*, int, sqlite3_value**, sqlite3_int64*) { return SQLITE_READONLY; }

const sqlite3_module kModule = {
    /* iVersion */ 0,
    /* xCreate: none, so that the table is eponymous only */ nullptr,
    /* xConnect */ Connect,
    /* xBestIndex */ BestIndex,
    /* xDisconnect */ Disconnect,
    /* xDestroy */ nullptr,
    /* xOpen */ OpenCursor,
    /* xClose */ CloseCursor,
    /* xFilter */ Filter,
    /* xNext */ Next,
    /* xEof */ Eof,
    /* xColumn */ Column,
    /* xRowid */ Rowid,
    /* xUpdate */ Update,
    /* xBegin */ nullptr,
    /* xSync */ nullptr,
    /* xCommit */ nullptr,
    /* xRollback */ nullptr,
    /* xFindFunction */ nullptr,
    /* xRename */ nullptr,
    /* xSavepoint */ nullptr,
    /* xRelease */ nullptr,
    /* xRollbackTo */ nullptr,
    /* xShadowName */ nullptr,
};

}  // namespace

bool RegisterTable(sqlite3* db, Connection* connection, size_t index) {
  TableRef* ref = new TableRef{connection, index};
  return sqlite3_create_module_v2(db, connection->Entry(index).name.c_str(), &kModule, ref,
                                  [](void* p) { delete static_cast<TableRef*>(p); }) == SQLITE_OK;
}

}  // namespace sqlite2
