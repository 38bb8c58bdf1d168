#include "TableModule.h"

#include "BTreeCursor.h"
#include "Condition.h"
#include "Connection.h"
#include "RowReader.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <sstream>
#include <string>

namespace sqlite2 {

namespace {

const char kCorruptText[] = "database disk image is malformed";

// Costs of plans, in steps of a scan of a table in row order, as measured on
// catalogues of 1,000 to 1,000,000 records: a step over an index entry costs
// kIndexStep; finding a row by its number from an index entry costs kLookup,
// or kFaultingLookup in a file larger than the part of it kept mapped (the
// row's page must be mapped again); SQLite 3 sorting n rows costs about
// kCompare * n * log2(n). A comparison keeps kCompared of the rows, a LIKE or
// GLOB pattern kMatched (a search is meant to narrow), an equality
// kEqualRows of them.
constexpr double kIndexStep = 0.5;
constexpr double kLookup = 4;
constexpr double kFaultingLookup = 30;
constexpr double kCompare = 0.75;
constexpr double kCompared = 0.25;
constexpr double kMatched = 1.0 / 64;
constexpr double kEqualRows = 10;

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

  std::string Text() const {
    std::ostringstream out;
    out << index << ' ' << runColumns << ' ' << used << ' ' << sort.size();
    for (const SortTerm& term : sort)
      out << ' ' << term.column << ' ' << term.descending;
    out << ' ' << arguments.size();
    for (const Argument& argument : arguments)
      out << ' ' << int(argument.op) << ' ' << argument.column;
    return out.str();
  }

  static Plan FromText(const char* text) {
    Plan plan;
    std::istringstream in(text ? text : "");
    size_t count = 0;
    in >> plan.index >> plan.runColumns >> plan.used >> count;
    plan.sort.resize(in ? count : 0);
    for (SortTerm& term : plan.sort)
      in >> term.column >> term.descending;
    in >> count;
    plan.arguments.resize(in ? count : 0);
    for (Argument& argument : plan.arguments) {
      int op = 0;
      in >> op >> argument.column;
      argument.op = Condition::Op(op);
    }
    return plan;
  }
};

// A row of a run waiting to be delivered, with the values it is sorted by.
// Its page is asked for again when it is delivered, so that the file's
// mapping accounts for it (see PageFile::ReleaseMappingEvery).
struct RunRow {
  uint32_t page = 0;
  CellHeader cell;
  int32_t number = 0;
  std::vector<std::optional<std::string>> keys;
};

struct Cursor : sqlite3_vtab_cursor {
  explicit Cursor(const PageFile& file) : walk(file), rows(file), reader(file) {}

  Plan plan;
  BTreeCursor walk;                  // the table's tree, or the index's
  BTreeCursor rows;                  // finds the rows of index entries
  RowReader reader;                  // the current row
  const uint8_t* rowPage = nullptr;  // the row delivered
  CellHeader rowCell;
  const uint8_t* entryPage = nullptr;  // the row of the index entry the walk is on
  uint32_t entryPageNumber = 0;
  CellHeader entryCell;
  bool eof = true;
  bool walkEnded = true;

  std::vector<Condition> keyConditions;  // column: position in the index key
  std::vector<Condition> rowConditions;
  std::string upper;  // an index walk ends at the first key not below it
  bool bounded = false;

  std::vector<uint8_t> keyBuffer;
  std::vector<Record::Field> keyFields;  // of the current index entry
  std::vector<uint32_t> keyEnds;         // of each of its values, past the NUL
  const uint8_t* key = nullptr;
  uint32_t keySize = 0;

  std::vector<RunRow> run;
  size_t runNext = 0;
};

Table* TableOf(sqlite3_vtab_cursor* cursor) { return static_cast<Table*>(cursor->pVtab); }

int Corrupt(sqlite3_vtab* vtab) {
  Table* table = static_cast<Table*>(vtab);
  table->connection->NoteCorrupt();
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = sqlite3_mprintf("%s", kCorruptText);
  return SQLITE_CORRUPT;
}

// Runs a step of the cursor, turning a damaged file or a lack of memory into
// the module's result codes.
template <typename Step>
int Guarded(sqlite3_vtab* vtab, Step step) {
  try {
    step();
  } catch (const CorruptError&) {
    return Corrupt(vtab);
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  return SQLITE_OK;
}

// The number of entries of a tree, guessed from the path to its first leaf.
double EstimateEntries(const PageFile& file, uint32_t root) {
  constexpr uint32_t kMaxCells = (kPageSize - kPageHeaderSize) / kCellHeaderSize;
  double estimate = 1;
  try {
    uint32_t number = root;
    for (int depth = 0; depth < 64 && number >= 2; ++depth) {
      const uint8_t* page = file.Page(number);
      uint32_t cells = 0, first = 0;
      for (uint32_t offset = file.FirstCell(page); offset != 0 && cells <= kMaxCells; ++cells) {
        CellHeader cell = file.Cell(page, offset);
        if (cells == 0)
          first = cell.leftChild;
        offset = cell.next;
      }
      if (file.RightChild(page) == 0)
        return estimate * std::max<uint32_t>(cells, 1);
      estimate *= cells + 1;
      number = first != 0 ? first : file.RightChild(page);
    }
  } catch (const CorruptError&) {
  }
  return 1000000.0;
}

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
  table->rows = EstimateEntries(connection.File(), entry.rootPage);
  table->lookup =
      connection.File().PageCount() > Connection::kMappedPages ? kFaultingLookup : kLookup;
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

struct Usable {
  int constraint = 0;
  Condition::Op op = Condition::Op::kEqual;
  int column = 0;
  bool exact = false;  // checked here exactly as SQLite 3 would: it need not check again
};

bool IsComparison(Condition::Op op) {
  return op != Condition::Op::kLike && op != Condition::Op::kGlob;
}

std::vector<Usable> UsableConditions(const Table* table, sqlite3_index_info* info) {
  std::vector<Usable> usable;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& constraint = info->aConstraint[i];
    if (!constraint.usable || constraint.iColumn < 0 ||
        size_t(constraint.iColumn) >= table->comparable.size())
      continue;
    Usable u;
    u.constraint = i;
    u.column = constraint.iColumn;
    switch (constraint.op) {
      case SQLITE_INDEX_CONSTRAINT_EQ:
        u.op = Condition::Op::kEqual;
        break;
      case SQLITE_INDEX_CONSTRAINT_LT:
        u.op = Condition::Op::kLess;
        break;
      case SQLITE_INDEX_CONSTRAINT_LE:
        u.op = Condition::Op::kLessOrEqual;
        break;
      case SQLITE_INDEX_CONSTRAINT_GT:
        u.op = Condition::Op::kGreater;
        break;
      case SQLITE_INDEX_CONSTRAINT_GE:
        u.op = Condition::Op::kGreaterOrEqual;
        break;
      case SQLITE_INDEX_CONSTRAINT_LIKE:
        u.op = Condition::Op::kLike;
        break;
      case SQLITE_INDEX_CONSTRAINT_GLOB:
        u.op = Condition::Op::kGlob;
        break;
      default:
        continue;
    }
    if (IsComparison(u.op)) {
      const char* collation = sqlite3_vtab_collation(info, i);
      if (!table->comparable[size_t(u.column)] || !collation ||
          sqlite3_stricmp(collation, "BINARY") != 0)
        continue;
      if (u.op == Condition::Op::kEqual && sqlite3_vtab_in(info, i, -1))
        continue;
    }
    // Exact when the right side is known now to be a text this cursor
    // checks, or NULL (which no row matches).
    sqlite3_value* value = nullptr;
    if (sqlite3_vtab_rhs_value(info, i, &value) == SQLITE_OK && value) {
      int type = sqlite3_value_type(value);
      const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      u.exact = type == SQLITE_NULL ||
                (type == SQLITE_TEXT && text &&
                 (IsComparison(u.op) ||
                  sqlite3_value_bytes(value) <=
                      sqlite3_limit(table->db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) &&
                 (u.op != Condition::Op::kGlob || Condition::GlobIsSimple(text)));
    }
    usable.push_back(u);
  }
  return usable;
}

// Whether walking `index` delivers the ORDER BY, sorting the runs of rows
// whose first plan.runColumns index values tie by plan.sort.
bool IndexGivesOrder(const Table* table, const TableIndex& index, const sqlite3_index_info* info,
                     Plan& plan) {
  int n = info->nOrderBy, prefix = 0;
  while (prefix < n && size_t(prefix) < index.columns.size() &&
         info->aOrderBy[prefix].iColumn == index.columns[size_t(prefix)] &&
         !info->aOrderBy[prefix].desc)
    ++prefix;
  if (prefix == 0)
    return false;
  plan.sort.clear();
  for (int k = prefix; k < n; ++k) {
    int column = info->aOrderBy[k].iColumn;
    if (column >= 0 &&
        (size_t(column) >= table->sortable.size() || !table->sortable[size_t(column)]))
      return false;
    plan.sort.push_back({column < 0 ? -1 : column, info->aOrderBy[k].desc != 0});
  }
  plan.runColumns = plan.sort.empty() ? 0 : prefix;
  return true;
}

double SortCost(double rows) { return rows > 1 ? kCompare * rows * std::log2(rows) : 0; }

int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  const Table* table = static_cast<Table*>(vtab);
  try {
    std::vector<Usable> usable = UsableConditions(table, info);
    const double n = std::max(table->rows, 1.0);
    const bool ordered = info->nOrderBy > 0;

    // The table in row-number order.
    auto kept = [](const Usable& u) { return IsComparison(u.op) ? kCompared : kMatched; };
    double selected = n;
    for (const Usable& u : usable)
      selected *= kept(u);
    Plan best;
    bool bestOrders = ordered && info->aOrderBy[0].iColumn < 0 && !info->aOrderBy[0].desc;
    double bestWork = n, bestRows = std::max(selected, 1.0);
    double bestTotal = bestWork + (ordered && !bestOrders ? SortCost(bestRows) : 0);

    for (size_t i = 0; i < table->indexes.size(); ++i) {
      const TableIndex& index = table->indexes[i];
      const int first = index.columns[0];
      auto inIndex = [&](int column) {
        return std::find(index.columns.begin(), index.columns.end(), column) != index.columns.end();
      };
      double walked = n, looked = 0, rows = 0;
      bool equal = false;
      for (const Usable& u : usable) {
        if (u.column == first && u.op == Condition::Op::kEqual)
          equal = true;
        else if (u.column == first && IsComparison(u.op))
          walked *= kCompared;
      }
      if (equal)
        walked = std::min(n, kEqualRows);
      looked = walked;
      for (const Usable& u : usable)
        if (inIndex(u.column) && !(u.column == first && IsComparison(u.op)))
          looked *= kept(u);
      rows = looked;
      for (const Usable& u : usable)
        if (!inIndex(u.column))
          rows *= kept(u);
      Plan plan;
      plan.index = int(i);
      bool orders = ordered && IndexGivesOrder(table, index, info, plan);
      double work = walked * kIndexStep + looked * table->lookup + (equal ? std::log2(n) : 0);
      double total = work + (ordered && !orders ? SortCost(std::max(rows, 1.0)) : 0);
      if (total < bestTotal) {
        best = plan;
        bestOrders = orders;
        bestWork = work;
        bestRows = std::max(rows, 1.0);
        bestTotal = total;
      }
    }

    // Every usable condition is checked by the cursor, whatever the plan.
    for (size_t k = 0; k < usable.size(); ++k) {
      auto& usage = info->aConstraintUsage[usable[k].constraint];
      usage.argvIndex = int(k) + 1;
      usage.omit = usable[k].exact;
      best.arguments.push_back({usable[k].op, usable[k].column});
    }
    best.used = 0;
    for (uint32_t column = 0; column < 64; ++column)
      if (info->colUsed & (sqlite3_uint64(1) << column))
        best.used = column + 1;
    if (info->colUsed >> 63)
      best.used = UINT32_MAX;

    info->idxNum = 0;
    info->idxStr = sqlite3_mprintf("%s", best.Text().c_str());
    if (!info->idxStr)
      return SQLITE_NOMEM;
    info->needToFreeIdxStr = 1;
    info->orderByConsumed = bestOrders;
    info->estimatedCost = bestWork;
    info->estimatedRows = sqlite3_int64(bestRows);
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  return SQLITE_OK;
}

// --- Reading.

int OpenCursor(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out) {
  Table* table = static_cast<Table*>(vtab);
  Cursor* cursor = new (std::nothrow) Cursor(table->connection->File());
  if (!cursor)
    return SQLITE_NOMEM;
  cursor->reader.SetColumns(uint32_t(table->comparable.size()));
  *out = cursor;
  return SQLITE_OK;
}

int CloseCursor(sqlite3_vtab_cursor* cursor) {
  delete static_cast<Cursor*>(cursor);
  return SQLITE_OK;
}

bool RowHolds(Cursor* cursor) {
  for (const Condition& condition : cursor->rowConditions) {
    Record::Field field = cursor->reader.Column(uint32_t(condition.column));
    if (!condition.Holds(field.text, field.length))
      return false;
  }
  return true;
}

void TakeRow(Cursor* cursor, const uint8_t* page, const CellHeader& cell) {
  cursor->rowPage = page;
  cursor->rowCell = cell;
  cursor->reader.Load(page, cell);
}

// Reads the index entry the walk is on into key and keyFields.
void ReadEntry(Cursor* cursor, size_t columns) {
  const CellHeader& cell = cursor->walk.Cell();
  if (cell.keySize < 4 + 2 * columns)
    throw CorruptError();
  cursor->key = TableOf(cursor)->connection->File().Payload(cursor->walk.Page(), cell, 0,
                                                            cell.keySize, cursor->keyBuffer);
  cursor->keySize = cell.keySize;
  cursor->keyFields.assign(columns, Record::Field());
  cursor->keyEnds.resize(columns);
  uint32_t at = 0, end = cell.keySize - 4;
  for (size_t k = 0; k < columns; ++k) {
    if (at >= end)
      throw CorruptError();
    uint8_t tag = cursor->key[at++];
    const void* nul = memchr(cursor->key + at, 0, end - at);
    if (!nul || (tag != 'a' && tag != 'c'))
      throw CorruptError();
    uint32_t stop = uint32_t(static_cast<const uint8_t*>(nul) - cursor->key);
    if (tag == 'a' && stop != at)
      throw CorruptError();
    if (tag == 'c')
      cursor->keyFields[k] = {reinterpret_cast<const char*>(cursor->key + at), stop - at};
    at = cursor->keyEnds[k] = stop + 1;
  }
  if (at != end)
    throw CorruptError();
}

// The bytes of the current entry's first `columns` values.
std::string KeyPrefix(const Cursor* cursor, int columns) {
  return std::string(reinterpret_cast<const char*>(cursor->key),
                     cursor->keyEnds[size_t(columns - 1)]);
}

// Moves the index walk to the next entry within the bounds whose key values
// hold, with its row found and loaded; ends the walk at the bound.
bool NextEntry(Cursor* cursor, bool advance) {
  Table* table = TableOf(cursor);
  const TableIndex& index = table->indexes[size_t(cursor->plan.index)];
  for (bool first = true;; first = false) {
    if (advance || !first)
      cursor->walk.Next();
    if (cursor->walk.Eof()) {
      cursor->walkEnded = true;
      return false;
    }
    ReadEntry(cursor, index.columns.size());
    if (cursor->bounded) {
      uint32_t common = std::min<uint32_t>(cursor->keySize, uint32_t(cursor->upper.size()));
      int order = memcmp(cursor->key, cursor->upper.data(), common);
      if (order > 0 || (order == 0 && cursor->keySize >= cursor->upper.size())) {
        cursor->walkEnded = true;
        return false;
      }
    }
    bool holds = true;
    for (const Condition& condition : cursor->keyConditions) {
      const Record::Field& field = cursor->keyFields[size_t(condition.column)];
      if (!condition.Holds(field.text, field.length)) {
        holds = false;
        break;
      }
    }
    if (!holds)
      continue;
    if (!cursor->rows.Find(table->root, cursor->key + cursor->keySize - 4, 4))
      throw CorruptError();
    cursor->entryPage = cursor->rows.Page();
    cursor->entryPageNumber = cursor->rows.PageNumber();
    cursor->entryCell = cursor->rows.Cell();
    cursor->reader.Load(cursor->entryPage, cursor->entryCell);
    if (RowHolds(cursor))
      return true;
  }
}

int CompareKeys(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b)
    return a ? 1 : b ? -1 : 0;
  size_t common = std::min(a->size(), b->size());
  int order = memcmp(a->data(), b->data(), common);
  if (order != 0)
    return order;
  return a->size() < b->size() ? -1 : a->size() > b->size() ? 1 : 0;
}

// Collects the next run of entries whose leading values tie (the current
// entry first) and sorts it.
void FillRun(Cursor* cursor) {
  const Plan& plan = cursor->plan;
  cursor->run.clear();
  cursor->runNext = 0;
  if (cursor->walkEnded)
    return;
  const std::string prefix = KeyPrefix(cursor, plan.runColumns);
  cursor->reader.Load(cursor->entryPage, cursor->entryCell);
  do {
    RunRow row;
    row.page = cursor->entryPageNumber;
    row.cell = cursor->entryCell;
    row.number = RowNumber(cursor->entryPage + row.cell.offset + kCellHeaderSize);
    for (const Plan::SortTerm& term : plan.sort) {
      if (term.column < 0) {
        row.keys.emplace_back();
        continue;
      }
      Record::Field field = cursor->reader.Column(uint32_t(term.column));
      row.keys.push_back(field.text
                             ? std::optional<std::string>(std::string(field.text, field.length))
                             : std::nullopt);
    }
    cursor->run.push_back(std::move(row));
  } while (NextEntry(cursor, true) && KeyPrefix(cursor, plan.runColumns) == prefix);
  std::stable_sort(cursor->run.begin(), cursor->run.end(), [&](const RunRow& a, const RunRow& b) {
    for (size_t k = 0; k < plan.sort.size(); ++k) {
      int order = plan.sort[k].column < 0 ? (a.number < b.number   ? -1
                                             : a.number > b.number ? 1
                                                                   : 0)
                                          : CompareKeys(a.keys[k], b.keys[k]);
      if (order != 0)
        return plan.sort[k].descending ? order > 0 : order < 0;
    }
    return false;
  });
}

// Moves to the next row to deliver; the first when `start`.
void Step(Cursor* cursor, bool start) {
  const Plan& plan = cursor->plan;
  if (plan.index < 0) {
    for (bool first = true;; first = false) {
      if (!start || !first)
        cursor->walk.Next();
      if (cursor->walk.Eof()) {
        cursor->eof = true;
        return;
      }
      TakeRow(cursor, cursor->walk.Page(), cursor->walk.Cell());
      if (RowHolds(cursor))
        return;
    }
  }
  if (plan.runColumns == 0) {
    cursor->eof = !NextEntry(cursor, !start);
    cursor->rowPage = cursor->entryPage;
    cursor->rowCell = cursor->entryCell;
    return;
  }
  // A sorted run: the walk is on the entry after the run, or has ended.
  if (start) {
    if (!NextEntry(cursor, false)) {
      cursor->eof = true;
      return;
    }
    FillRun(cursor);
  } else if (cursor->runNext >= cursor->run.size()) {
    FillRun(cursor);
  }
  if (cursor->runNext >= cursor->run.size()) {
    cursor->eof = true;
    return;
  }
  const RunRow& row = cursor->run[cursor->runNext++];
  TakeRow(cursor, TableOf(cursor)->connection->File().Page(row.page), row.cell);
}

// The index keys bounding the walk from the comparisons on the index's first
// column: a text t encodes as 'c' t NUL, so keys of texts above t begin at
// 'c' t 0x01, and every NULL ('a') lies before them all.
void SetBounds(Cursor* cursor, const std::vector<Condition>& conditions, int first,
               std::string& lower) {
  bool compared = false;
  for (const Condition& condition : conditions) {
    if (condition.column != first || !IsComparison(condition.op))
      continue;
    compared = true;
    std::string at(1, 'c');
    at.append(condition.value).push_back('\0');
    std::string after = at;
    after.back() = '\1';
    auto raise = [&](const std::string& key) { lower = std::max(lower, key); };
    auto drop = [&](const std::string& key) {
      if (!cursor->bounded || key < cursor->upper)
        cursor->upper = key;
      cursor->bounded = true;
    };
    switch (condition.op) {
      case Condition::Op::kEqual:
        raise(at);
        drop(after);
        break;
      case Condition::Op::kLess:
        drop(at);
        break;
      case Condition::Op::kLessOrEqual:
        drop(after);
        break;
      case Condition::Op::kGreater:
        raise(after);
        break;
      default:
        raise(at);
        break;
    }
  }
  if (compared)
    lower = std::max(lower, std::string("c"));
}

int Filter(sqlite3_vtab_cursor* base, int, const char* idxStr, int argc, sqlite3_value** argv) {
  Cursor* cursor = static_cast<Cursor*>(base);
  Table* table = TableOf(base);
  return Guarded(base->pVtab, [&] {
    cursor->plan = Plan::FromText(idxStr);
    const Plan& plan = cursor->plan;
    cursor->reader.SetUsed(plan.used);
    cursor->keyConditions.clear();
    cursor->rowConditions.clear();
    cursor->bounded = false;
    cursor->upper.clear();
    cursor->run.clear();
    cursor->runNext = 0;
    cursor->eof = true;
    cursor->walkEnded = false;
    if (plan.index >= int(table->indexes.size()) || size_t(argc) != plan.arguments.size())
      return;

    std::vector<Condition> conditions;
    const int limit = sqlite3_limit(table->db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
    for (int k = 0; k < argc; ++k) {
      int type = sqlite3_value_type(argv[k]);
      if (type == SQLITE_NULL)
        return;  // no row matches
      if (type != SQLITE_TEXT)
        continue;  // not exact, so SQLite 3 checks it
      Condition condition;
      condition.op = plan.arguments[size_t(k)].op;
      condition.column = plan.arguments[size_t(k)].column;
      const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[k]));
      int bytes = sqlite3_value_bytes(argv[k]);
      if (!text)
        throw std::bad_alloc();
      condition.value.assign(text, size_t(bytes));
      if (!IsComparison(condition.op) &&
          (bytes > limit ||
           (condition.op == Condition::Op::kGlob && !Condition::GlobIsSimple(condition.value))))
        continue;  // SQLite 3 checks it, and reports a pattern too long
      conditions.push_back(std::move(condition));
    }

    if (plan.index < 0) {
      cursor->rowConditions = conditions;
      cursor->walk.First(table->root);
      cursor->eof = false;
      Step(cursor, true);
      return;
    }
    const TableIndex& index = table->indexes[size_t(plan.index)];
    for (const Condition& condition : conditions) {
      auto at = std::find(index.columns.begin(), index.columns.end(), condition.column);
      if (at == index.columns.end()) {
        cursor->rowConditions.push_back(condition);
      } else {
        cursor->keyConditions.push_back(condition);
        cursor->keyConditions.back().column = int(at - index.columns.begin());
      }
    }
    std::string lower;
    SetBounds(cursor, conditions, index.columns[0], lower);
    if (cursor->bounded && !(lower < cursor->upper))
      return;
    if (lower.empty())
      cursor->walk.First(index.root);
    else
      cursor->walk.Seek(index.root, reinterpret_cast<const uint8_t*>(lower.data()),
                        uint32_t(lower.size()));
    cursor->eof = false;
    Step(cursor, true);
  });
}

int Next(sqlite3_vtab_cursor* base) {
  Cursor* cursor = static_cast<Cursor*>(base);
  return Guarded(base->pVtab, [&] { Step(cursor, false); });
}

int Eof(sqlite3_vtab_cursor* base) { return static_cast<Cursor*>(base)->eof; }

int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int k) {
  Cursor* cursor = static_cast<Cursor*>(base);
  Record::Field field;
  int rc = Guarded(base->pVtab, [&] {
    if (k >= 0)
      field = cursor->reader.Column(uint32_t(k));
  });
  if (rc == SQLITE_CORRUPT) {
    sqlite3_result_error(context, kCorruptText, -1);
    sqlite3_result_error_code(context, SQLITE_CORRUPT);
    return rc;
  }
  if (rc == SQLITE_NOMEM) {
    sqlite3_result_error_nomem(context);
    return rc;
  }
  if (field.text == nullptr)
    sqlite3_result_null(context);
  else
    // The mapping stays in place while the batch runs.
    sqlite3_result_text(context, field.text, int(field.length),
                        cursor->reader.InPage() ? SQLITE_STATIC : SQLITE_TRANSIENT);
  return SQLITE_OK;
}

// Present so that a write is refused by the authorizer with the read-only
// error rather than by the parser.
int Update(sqlite3_vtab*, int, sqlite3_value**, sqlite3_int64*) { return SQLITE_READONLY; }

int Rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
  Cursor* cursor = static_cast<Cursor*>(base);
  *rowid = RowNumber(cursor->rowPage + cursor->rowCell.offset + kCellHeaderSize);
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

bool RegisterTable(sqlite3* db, Connection* connection, size_t index) {
  TableRef* ref = new TableRef{connection, index};
  return sqlite3_create_module_v2(db, connection->Entry(index).name.c_str(), &kModule, ref,
                                  [](void* p) { delete static_cast<TableRef*>(p); }) == SQLITE_OK;
}

}  // namespace sqlite2
