// Writes a new version-2 database file (file format 4, little-endian) from
// tables and indexes given as rows of texts.
//
// What is written:
//   page 1       file header: the 48-byte header text with its NUL, magic
//                0xdae37528, no free list, schema cookie, file format 4, and
//                zeros for the rest of the page
//   page 2       root of sqlite_master: (type, name, tbl_name, rootpage as
//                decimal text, sql), rows numbered from 1 in the order the
//                objects were added
//   pages 3..    the root page of every table and index, in the order they
//                were added, then every other B-tree page and overflow page
//
// Every tree is bulk-built bottom-up: all leaves at the same depth, entries in
// interior pages too (the format is a B-tree, not a B+-tree). On every B-tree
// page the 8-byte header, the cells (laid out from offset 8 in key order) and
// one trailing free block cover each byte exactly once. The file has no free
// pages.
//
//   table entry  key: row number XOR 0x80000000, 4 bytes big-endian
//                data: the record of the row's columns
//   index entry  key: per indexed column 'c' + text + NUL, or 'a' + NUL for
//                NULL, then the 4-byte key of the row; data: empty
//
// Limits: a record or an index key of at most 16 MiB - 1 bytes (24-bit sizes);
// texts must not hold a NUL byte (the format ends every text with one); row
// numbers are 32-bit signed and strictly increasing within a table.
#ifndef MORVANE_SQLITE2_WRITER_H
#define MORVANE_SQLITE2_WRITER_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sqlite2 {

class Writer {
 public:
  using Value = std::optional<std::string_view>;  // nullopt is SQL NULL

  // Each Add* returns false and sets *error on bad input; the writer stays
  // usable, the failed call has no effect.

  // A table with the given number of columns; sql is its CREATE TABLE text.
  bool AddTable(const std::string& name, const std::string& sql, int columnCount,
                std::string* error);

  // An index on an added table over the given column positions (0-based).
  // sql is its CREATE INDEX text, or nullopt for the automatic index of a
  // UNIQUE or PRIMARY KEY constraint.
  bool AddIndex(const std::string& name, const std::string& table,
                const std::optional<std::string>& sql, const std::vector<int>& columns,
                std::string* error);

  // Appends a row to a table, numbered one past the table's previous row
  // (the first row is 1).
  bool AddRow(const std::string& table, std::span<const Value> values, std::string* error);
  // The same with an explicit row number, greater than the previous one.
  bool AddRow(const std::string& table, int64_t rowNumber, std::span<const Value> values,
              std::string* error);

  // Writes the whole database to fd, a file open for writing, page by page
  // at their offsets, and cuts the file to its pages. Does not sync or close.
  // progress, when given, is called now and then with (pages written, total).
  using Progress = void (*)(void* context, uint64_t done, uint64_t total);
  bool WriteTo(int fd, std::string* error, Progress progress = nullptr,
               void* context = nullptr) const;

  // Creates path (it must not exist), writes the database, syncs and closes
  // it. On failure the partly written file is removed.
  bool WriteFile(const std::string& path, std::string* error) const;

  // The schema cookie written in page 1.
  void SetSchemaCookie(uint32_t cookie) { fSchemaCookie = cookie; }

 private:
  struct Table {
    std::string name;
    std::string sql;
    int columnCount = 0;
    std::vector<int32_t> rowNumbers;
    std::vector<uint64_t> recordEnds;  // end of each row's record in records
    std::string records;               // every row's record, one after another
    bool hasRows = false;
  };
  struct Index {
    std::string name;
    size_t table = 0;
    std::optional<std::string> sql;
    std::vector<int> columns;
  };
  struct Object {
    bool isTable = true;
    size_t which = 0;  // into fTables or fIndexes
  };

  Table* FindTable(const std::string& name);
  bool NameTaken(const std::string& name) const;

  std::vector<Table> fTables;
  std::vector<Index> fIndexes;
  std::vector<Object> fObjects;  // creation order
  uint32_t fSchemaCookie = 1;
};

}  // namespace sqlite2

#endif
