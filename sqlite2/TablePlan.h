// What the parts of the virtual table through which a version-2 table is read
// share: the table as the module describes it (TableModule.cpp), the planner
// that chooses how to read it (TablePlanner.cpp), and the plan it hands to the
// cursor that reads it so (TableCursor.cpp).
#ifndef MORVANE_SQLITE2_TABLEPLAN_H
#define MORVANE_SQLITE2_TABLEPLAN_H

#include "Condition.h"
#include "PageFile.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sqlite2 {

class Connection;

// An index of the file the cursor can walk: every column of it holds text
// (so that its keys order as SQLite 3 orders the values) with the BINARY
// collation.
struct TableIndex {
  uint32_t root = 0;
  std::vector<int> columns;  // positions in the table
};

struct Table : sqlite3_vtab {
  Connection* connection = nullptr;
  sqlite3* db = nullptr;
  uint32_t root = 0;
  double rows = 0;               // estimated
  double lookup = 0;             // cost of finding a row by its number
  bool readAhead = false;        // index walks find their rows a chunk at a time
  std::vector<bool> comparable;  // text affinity, BINARY: =, <, ... checked here
  std::vector<bool> sortable;    // BINARY collation
  std::vector<TableIndex> indexes;
};

// How a cursor reads the table, as BestIndex chose it; it travels to Filter
// as the text of idxStr.
struct Plan {
  struct SortTerm {
    int column = 0;  // -1 the row number
    bool descending = false;
  };
  struct Argument {
    Condition::Op op = Condition::Op::kEqual;
    int column = 0;
  };

  int index = -1;              // into Table::indexes; -1: the table, in row-number order
  int runColumns = 0;          // leading index columns whose ties are sorted by `sort`
  uint32_t used = UINT32_MAX;  // columns from this one on are not used
  std::vector<SortTerm> sort;
  std::vector<Argument> arguments;  // one per argv of Filter

  // The plan as the text that travels in idxStr, and back.
  std::string Text() const;
  static Plan FromText(const char* text);
};

inline bool IsComparison(Condition::Op op) {
  return op != Condition::Op::kLike && op != Condition::Op::kGlob;
}

// The planner: the table's size and the cost of finding one of its rows,
// guessed from its tree; then, for each statement, the plan of least cost.
void EstimateCosts(Table* table, const PageFile& file, uint32_t root);
int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info);

// The cursor: the module's reading functions.
int OpenCursor(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out);
int CloseCursor(sqlite3_vtab_cursor* cursor);
int Filter(sqlite3_vtab_cursor* base, int, const char* idxStr, int argc, sqlite3_value** argv);
int Next(sqlite3_vtab_cursor* base);
int Eof(sqlite3_vtab_cursor* base);
int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int k);
int Rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid);

}  // namespace sqlite2

#endif
