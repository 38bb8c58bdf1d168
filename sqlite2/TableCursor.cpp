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

// Thrown by a walk that finds its batch interrupted.
struct Interrupted {};

// Entries a walk passes over between two looks at the interrupt.
constexpr uint32_t kEntriesPerCheck = 256;

// Index entries whose rows an index walk over a file larger than its mapped
// part finds together (see Chunk).
constexpr size_t kChunkEntries = 8192;

// A row of a run waiting to be delivered, with the values it is sorted by.
// Its page is asked for again when it is delivered, so that the file's
// mapping accounts for it (see PageFile::ReleaseMappingEvery); a row read
// ahead (see Chunk) keeps a copy of its record instead.
struct RunRow {
  uint32_t page = 0;
  CellHeader cell;
  std::string record;
  int32_t number = 0;
  std::vector<std::optional<std::string>> keys;
};

// The next index entries of a walk over a file larger than its mapped part,
// with copies of their rows. Finding each entry's row as the walk reaches it
// would reach the table's pages in no order, so that nearly every row would
// have its page mapped again; the rows of a chunk are found in the table's
// order instead, each page of the table once for the chunk.
struct Chunk {
  struct Entry {
    uint32_t key = 0;  // where its key lies in keys
    uint32_t keySize = 0;
    uint32_t record = 0;  // where its row's record lies in records
    uint32_t recordSize = 0;
    int32_t number = 0;  // the row's number
  };
  std::vector<Entry> entries;  // in the index's order
  size_t next = 0;             // the entry the cursor is on
  std::vector<uint8_t> keys;
  std::vector<uint8_t> records;
};

struct Cursor : sqlite3_vtab_cursor {
  explicit Cursor(const PageFile& file) : walk(file), rows(file), reader(file) {}

  Plan plan;
  BTreeCursor walk;                    // the table's tree, or the index's
  BTreeCursor rows;                    // finds the rows of index entries
  RowReader reader;                    // the current row
  int32_t rowNumber = 0;               // the row delivered
  const uint8_t* entryPage = nullptr;  // the row of the index entry the walk is on
  uint32_t entryPageNumber = 0;
  CellHeader entryCell;
  int32_t entryNumber = 0;
  bool eof = true;
  bool walkEnded = true;  // the cursor has no index entry left

  bool readAhead = false;   // an index walk reads its rows a chunk at a time
  bool walkUnread = false;  // ...and the walk is on an entry not yet in a chunk
  bool walkDone = false;    // ...or has passed the last one
  Chunk chunk;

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
  uint32_t sinceCheck = 0;  // entries walked since the last look at the interrupt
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
  } catch (const Interrupted&) {
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("interrupted");
    return SQLITE_INTERRUPT;
  }
  return SQLITE_OK;
}

// Counts one entry walked over; every kEntriesPerCheck of them, ends the walk
// if the batch was interrupted.
void CheckInterrupt(Cursor* cursor) {
  if (++cursor->sinceCheck < kEntriesPerCheck)
    return;
  cursor->sinceCheck = 0;
  if (TableOf(cursor)->connection->Interrupted())
    throw Interrupted();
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
  cursor->rowNumber = RowNumber(page + cell.offset + kCellHeaderSize);
  cursor->reader.Load(page, cell);
}

// Takes an index entry's key (its values, then its row's number) into key and
// keyFields.
void ParseKey(Cursor* cursor, const uint8_t* key, uint32_t size, size_t columns) {
  if (size < 4 + 2 * columns)
    throw CorruptError();
  cursor->key = key;
  cursor->keySize = size;
  cursor->keyFields.assign(columns, Record::Field());
  cursor->keyEnds.resize(columns);
  uint32_t at = 0, end = size - 4;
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

// Reads the index entry the walk is on into key and keyFields.
void ReadEntry(Cursor* cursor, size_t columns) {
  const CellHeader& cell = cursor->walk.Cell();
  if (cell.keySize < 4 + 2 * columns)
    throw CorruptError();
  ParseKey(cursor,
           TableOf(cursor)->connection->File().Payload(cursor->walk.Page(), cell, 0, cell.keySize,
                                                       cursor->keyBuffer),
           cell.keySize, columns);
}

// Whether the entry read lies past the walk's upper bound.
bool PastBound(const Cursor* cursor) {
  if (!cursor->bounded)
    return false;
  uint32_t common = std::min<uint32_t>(cursor->keySize, uint32_t(cursor->upper.size()));
  int order = memcmp(cursor->key, cursor->upper.data(), common);
  return order > 0 || (order == 0 && cursor->keySize >= cursor->upper.size());
}

// Whether the conditions on the index's values hold for the entry read.
bool KeyHolds(const Cursor* cursor) {
  for (const Condition& condition : cursor->keyConditions) {
    const Record::Field& field = cursor->keyFields[size_t(condition.column)];
    if (!condition.Holds(field.text, field.length))
      return false;
  }
  return true;
}

// The next chunk, from the entry the walk is on or the one after it: up to
// kChunkEntries entries within the bound whose key values hold, their rows
// found in the table's order and their records copied.
void FillChunk(Cursor* cursor) {
  Table* table = TableOf(cursor);
  const PageFile& file = table->connection->File();
  const size_t columns = table->indexes[size_t(cursor->plan.index)].columns.size();
  Chunk& chunk = cursor->chunk;
  chunk.entries.clear();
  chunk.keys.clear();
  chunk.records.clear();
  chunk.next = 0;
  while (chunk.entries.size() < kChunkEntries && !cursor->walkDone) {
    if (!cursor->walkUnread)
      cursor->walk.Next();
    cursor->walkUnread = false;
    if (cursor->walk.Eof()) {
      cursor->walkDone = true;
      break;
    }
    CheckInterrupt(cursor);
    ReadEntry(cursor, columns);
    if (PastBound(cursor)) {
      cursor->walkDone = true;
      break;
    }
    if (!KeyHolds(cursor))
      continue;
    Chunk::Entry entry;
    entry.key = uint32_t(chunk.keys.size());
    entry.keySize = cursor->keySize;
    chunk.keys.insert(chunk.keys.end(), cursor->key, cursor->key + cursor->keySize);
    chunk.entries.push_back(entry);
  }
  // The rows, in the order of their numbers' keys.
  auto rowKey = [&](const Chunk::Entry& entry) {
    return chunk.keys.data() + entry.key + entry.keySize - 4;
  };
  std::vector<uint32_t> order(chunk.entries.size());
  for (uint32_t k = 0; k < order.size(); ++k)
    order[k] = k;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return memcmp(rowKey(chunk.entries[a]), rowKey(chunk.entries[b]), 4) < 0;
  });
  for (uint32_t k : order) {
    CheckInterrupt(cursor);
    Chunk::Entry& entry = chunk.entries[k];
    if (!cursor->rows.Find(table->root, rowKey(entry), 4))
      throw CorruptError();
    const CellHeader& cell = cursor->rows.Cell();
    if (cell.keySize != 4)
      throw CorruptError();
    const uint8_t* record =
        file.Payload(cursor->rows.Page(), cell, 4, cell.dataSize, cursor->keyBuffer);
    entry.number = RowNumber(cursor->rows.Page() + cell.offset + kCellHeaderSize);
    entry.record = uint32_t(chunk.records.size());
    entry.recordSize = cell.dataSize;
    chunk.records.insert(chunk.records.end(), record, record + cell.dataSize);
  }
}

// NextEntry for a walk that reads ahead.
bool NextChunkEntry(Cursor* cursor, bool advance) {
  Chunk& chunk = cursor->chunk;
  const size_t columns = TableOf(cursor)->indexes[size_t(cursor->plan.index)].columns.size();
  if (advance)
    ++chunk.next;
  for (;; ++chunk.next) {
    if (chunk.next >= chunk.entries.size()) {
      if (!cursor->walkDone)
        FillChunk(cursor);
      if (chunk.next >= chunk.entries.size()) {
        cursor->walkEnded = true;
        return false;
      }
    }
    const Chunk::Entry& entry = chunk.entries[chunk.next];
    ParseKey(cursor, chunk.keys.data() + entry.key, entry.keySize, columns);
    cursor->entryNumber = entry.number;
    cursor->reader.LoadCopy(chunk.records.data() + entry.record, entry.recordSize);
    if (RowHolds(cursor))
      return true;
  }
}

// The bytes of the current entry's first `columns` values.
std::string KeyPrefix(const Cursor* cursor, int columns) {
  return std::string(reinterpret_cast<const char*>(cursor->key),
                     cursor->keyEnds[size_t(columns - 1)]);
}

// Moves the index walk to the next entry within the bounds whose key values
// hold, with its row found and loaded; ends the walk at the bound.
bool NextEntry(Cursor* cursor, bool advance) {
  if (cursor->readAhead)
    return NextChunkEntry(cursor, advance);
  Table* table = TableOf(cursor);
  const TableIndex& index = table->indexes[size_t(cursor->plan.index)];
  for (bool first = true;; first = false) {
    if (advance || !first)
      cursor->walk.Next();
    if (cursor->walk.Eof()) {
      cursor->walkEnded = true;
      return false;
    }
    CheckInterrupt(cursor);
    ReadEntry(cursor, index.columns.size());
    if (PastBound(cursor)) {
      cursor->walkEnded = true;
      return false;
    }
    if (!KeyHolds(cursor))
      continue;
    if (!cursor->rows.Find(table->root, cursor->key + cursor->keySize - 4, 4))
      throw CorruptError();
    cursor->entryPage = cursor->rows.Page();
    cursor->entryPageNumber = cursor->rows.PageNumber();
    cursor->entryCell = cursor->rows.Cell();
    cursor->entryNumber = RowNumber(cursor->entryPage + cursor->entryCell.offset + kCellHeaderSize);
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
  // The reader holds the last row delivered: the entry's row again.
  if (cursor->readAhead) {
    const Chunk::Entry& entry = cursor->chunk.entries[cursor->chunk.next];
    cursor->reader.LoadCopy(cursor->chunk.records.data() + entry.record, entry.recordSize);
  } else {
    cursor->reader.Load(cursor->entryPage, cursor->entryCell);
  }
  do {
    RunRow row;
    if (cursor->readAhead) {
      const Chunk::Entry& entry = cursor->chunk.entries[cursor->chunk.next];
      row.record.assign(reinterpret_cast<const char*>(cursor->chunk.records.data() + entry.record),
                        entry.recordSize);
    } else {
      row.page = cursor->entryPageNumber;
      row.cell = cursor->entryCell;
    }
    row.number = cursor->entryNumber;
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
      CheckInterrupt(cursor);
      TakeRow(cursor, cursor->walk.Page(), cursor->walk.Cell());
      if (RowHolds(cursor))
        return;
    }
  }
  if (plan.runColumns == 0) {
    cursor->eof = !NextEntry(cursor, !start);
    cursor->rowNumber = cursor->entryNumber;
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
  if (cursor->readAhead) {
    cursor->rowNumber = row.number;
    cursor->reader.LoadCopy(reinterpret_cast<const uint8_t*>(row.record.data()),
                            uint32_t(row.record.size()));
  } else {
    TakeRow(cursor, TableOf(cursor)->connection->File().Page(row.page), row.cell);
  }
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
    cursor->readAhead = plan.index >= 0 && table->readAhead;
    cursor->walkUnread = true;
    cursor->walkDone = false;
    cursor->chunk.entries.clear();
    cursor->chunk.next = 0;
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
  *rowid = cursor->rowNumber;
  return SQLITE_OK;
}

}  // namespace sqlite2
