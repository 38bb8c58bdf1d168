// The SQLite 3 virtual-table module through which the tables of a
// version-2 file are read: CREATE VIRTUAL TABLE name USING <module>(k)
// exposes schema entry k of the Connection, with its declared columns. A
// scan walks the table's B-tree in key (row number) order.
#ifndef MORVANE_SQLITE2_TABLEMODULE_H
#define MORVANE_SQLITE2_TABLEMODULE_H

struct sqlite3;

namespace sqlite2 {

class Connection;

inline constexpr const char *kTableModuleName = "morvane_v2";

// The connection must outlive db's virtual tables.
void RegisterTableModule(sqlite3 *db, Connection *connection);

}  // namespace sqlite2

#endif
