// The cursor of the virtual tables: reads a table as its plan says, walking
// the table's tree in row order or an index's, checking the conditions it was
// given on the bytes of each row.
#include "TablePlan.h"

#include "BTreeCursor.h"
#include "Connection.h"
#include "RowReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace sqlite2 {

namespace {

const char kCorruptText[] = "database disk image is malformed";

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

}  // namespace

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

int Rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
  Cursor* cursor = static_cast<Cursor*>(base);
  *rowid = RowNumber(cursor->rowPage + cursor->rowCell.offset + kCellHeaderSize);
  return SQLITE_OK;
}

}  // namespace sqlite2
