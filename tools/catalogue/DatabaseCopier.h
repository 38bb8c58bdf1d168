// Copies the tables and indexes of an SQLite 3 database into a version-2
// writer: objects in creation order, rows in row-number order, every value as
// its text. Objects the version-2 format cannot hold as this program writes it
// (views, triggers, virtual and WITHOUT ROWID tables, INTEGER PRIMARY KEY and
// generated columns, indexes on expressions, partial, descending or collated
// indexes, indexes on columns that are not text) are refused by name.
#ifndef MORVANE_TOOLS_CATALOGUE_DATABASECOPIER_H
#define MORVANE_TOOLS_CATALOGUE_DATABASECOPIER_H

#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;
namespace sqlite2 {
class Writer;
}

class DatabaseCopier {
 public:
  // progress is called now and then with (rows copied, rows in all).
  using Progress = std::function<void(uint64_t, uint64_t)>;

  explicit DatabaseCopier(sqlite3* db) : fDb(db) {}

  bool CopyTo(sqlite2::Writer& writer, std::string* error, const Progress& progress = nullptr);

 private:
  bool CopyTable(sqlite2::Writer& writer, const std::string& name, const std::string& sql,
                 std::string* error);
  bool CopyIndex(sqlite2::Writer& writer, const std::string& name, const std::string& table,
                 const char* sql, std::string* error);
  bool CopyRows(sqlite2::Writer& writer, const std::string& table, std::string* error);

  sqlite3* fDb = nullptr;  // not owned
  Progress fProgress;
  uint64_t fRowsDone = 0;
  uint64_t fRowsTotal = 0;
};

#endif
