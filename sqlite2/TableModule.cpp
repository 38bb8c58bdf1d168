#include "TableModule.h"

#include "BTreeCursor.h"
#include "Connection.h"
#include "Record.h"

#include <sqlite3.h>

#include <new>

namespace sqlite2 {

namespace {

const char kCorruptText[] = "database disk image is malformed";

struct Table : sqlite3_vtab {
    Connection *connection = nullptr;
    uint32_t root = 0;
};

struct Cursor : sqlite3_vtab_cursor {
    explicit Cursor(const PageFile &file) : walk(file) {}
    BTreeCursor walk;
    Record record;
    std::vector<uint8_t> buffer;
    bool decoded = false;
    bool copied = false;  // the record lives in buffer, not in the mapping
};

Table *TableOf(sqlite3_vtab_cursor *cursor) { return static_cast<Table *>(cursor->pVtab); }

int Corrupt(sqlite3_vtab *vtab)
{
    Table *table = static_cast<Table *>(vtab);
    table->connection->NoteCorrupt();
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", kCorruptText);
    return SQLITE_CORRUPT;
}

struct TableRef {
    Connection *connection;
    size_t index;
};

int Connect(sqlite3 *db, void *aux, int, const char *const *, sqlite3_vtab **out, char **)
{
    const TableRef *ref = static_cast<const TableRef *>(aux);
    Connection *connection = ref->connection;
    const SchemaEntry &entry = connection->Entry(ref->index);
    // The table's own statement, known to be one plain CREATE TABLE: SQLite 3
    // takes the column names and declared types from it.
    connection->SetDeclaring(true);
    int rc = sqlite3_declare_vtab(db, entry.sql->c_str());
    connection->SetDeclaring(false);
    if (rc != SQLITE_OK)
        return rc;
    Table *table = new (std::nothrow) Table();
    if (!table)
        return SQLITE_NOMEM;
    table->connection = connection;
    table->root = entry.rootPage;
    *out = table;
    return SQLITE_OK;
}

int Disconnect(sqlite3_vtab *vtab)
{
    sqlite3_free(vtab->zErrMsg);
    delete static_cast<Table *>(vtab);
    return SQLITE_OK;
}

int BestIndex(sqlite3_vtab *, sqlite3_index_info *info)
{
    info->idxNum = 0;
    info->estimatedCost = 1000000.0;
    return SQLITE_OK;
}

int OpenCursor(sqlite3_vtab *vtab, sqlite3_vtab_cursor **out)
{
    Table *table = static_cast<Table *>(vtab);
    Cursor *cursor = new (std::nothrow) Cursor(table->connection->File());
    if (!cursor)
        return SQLITE_NOMEM;
    *out = cursor;
    return SQLITE_OK;
}

int CloseCursor(sqlite3_vtab_cursor *cursor)
{
    delete static_cast<Cursor *>(cursor);
    return SQLITE_OK;
}

// Every entry of a table tree has a 4-byte key, the row number.
void CheckEntry(Cursor *cursor)
{
    cursor->decoded = false;
    if (!cursor->walk.Eof() && cursor->walk.Cell().keySize != 4)
        throw CorruptError();
}

int Filter(sqlite3_vtab_cursor *base, int, const char *, int, sqlite3_value **)
{
    Cursor *cursor = static_cast<Cursor *>(base);
    try {
        cursor->walk.First(TableOf(base)->root);
        CheckEntry(cursor);
    } catch (const CorruptError &) {
        return Corrupt(base->pVtab);
    } catch (const std::bad_alloc &) {
        return SQLITE_NOMEM;
    }
    return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor *base)
{
    Cursor *cursor = static_cast<Cursor *>(base);
    try {
        cursor->walk.Next();
        CheckEntry(cursor);
    } catch (const CorruptError &) {
        return Corrupt(base->pVtab);
    } catch (const std::bad_alloc &) {
        return SQLITE_NOMEM;
    }
    return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor *base) { return static_cast<Cursor *>(base)->walk.Eof(); }

int Column(sqlite3_vtab_cursor *base, sqlite3_context *context, int k)
{
    Cursor *cursor = static_cast<Cursor *>(base);
    Table *table = TableOf(base);
    try {
        if (!cursor->decoded) {
            const CellHeader &cell = cursor->walk.Cell();
            const uint8_t *data = table->connection->File().Payload(
                cursor->walk.Page(), cell, 4, cell.dataSize, cursor->buffer);
            if (!cursor->record.Decode(data, cell.dataSize, Record::kAsStored))
                throw CorruptError();
            cursor->copied = !table->connection->FromMap(data);
            cursor->decoded = true;
        }
    } catch (const CorruptError &) {
        Corrupt(base->pVtab);
        sqlite3_result_error(context, kCorruptText, -1);
        sqlite3_result_error_code(context, SQLITE_CORRUPT);
        return SQLITE_CORRUPT;
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(context);
        return SQLITE_NOMEM;
    }
    if (k < 0 || uint32_t(k) >= cursor->record.Columns()) {
        sqlite3_result_null(context);
        return SQLITE_OK;
    }
    const Record::Field &field = cursor->record[uint32_t(k)];
    if (field.text == nullptr)
        sqlite3_result_null(context);
    else
        // The mapping stays in place while the batch runs.
        sqlite3_result_text(context, field.text, int(field.length),
                            cursor->copied ? SQLITE_TRANSIENT : SQLITE_STATIC);
    return SQLITE_OK;
}

// Present so that a write is refused by the authorizer with the read-only
// error rather than by the parser.
int Update(sqlite3_vtab *, int, sqlite3_value **, sqlite3_int64 *) { return SQLITE_READONLY; }

int Rowid(sqlite3_vtab_cursor *base, sqlite3_int64 *rowid)
{
    Cursor *cursor = static_cast<Cursor *>(base);
    const uint8_t *key = cursor->walk.Page() + cursor->walk.Cell().offset + kCellHeaderSize;
    uint32_t value = (uint32_t(key[0]) << 24 | uint32_t(key[1]) << 16 | uint32_t(key[2]) << 8
                      | uint32_t(key[3])) ^ 0x80000000u;
    *rowid = int32_t(value);
    return SQLITE_OK;
}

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

bool RegisterTable(sqlite3 *db, Connection *connection, size_t index)
{
    TableRef *ref = new TableRef{connection, index};
    return sqlite3_create_module_v2(db, connection->Entry(index).name.c_str(), &kModule, ref,
                                    [](void *p) { delete static_cast<TableRef *>(p); })
           == SQLITE_OK;
}

}  // namespace sqlite2
