// The SQLite 3 virtual tables through which the tables of a version-2 file
// are read: each table is an eponymous virtual table of its own name, with
// its declared columns, known to SQLite 3 without any statement. A scan
// walks the table's B-tree in key (row number) order.
#ifndef MORVANE_SQLITE2_TABLEMODULE_H
#define MORVANE_SQLITE2_TABLEMODULE_H

#include <cstddef>

struct sqlite3;

namespace sqlite2 {

class Connection;

// Makes schema entry `index` of the connection, a table, visible in db under
// its name. The connection must outlive db.
bool RegisterTable(sqlite3* db, Connection* connection, size_t index);

}  // namespace sqlite2

#endif
