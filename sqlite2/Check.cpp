/*
 * Checks a whole database image for structural damage and returns the problems found as lines of
 * text, none for a sound file. The path form maps the file and passes its bytes to the other form,
 * which tests the header and runs a Checker. That walks the free list and the trees of the schema,
 * then compares the index entries with the rows noted on the way. The steps share one table of
 * used pages: each claims the pages it reaches, so a page claimed twice shows at once and one
 * nobody claimed shows at the end.
 */
#include "Check.h"

#include "PageFile.h"
#include "Record.h"
#include "Schema.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace sqlite2 {

namespace {

// Problems reported at most; a badly damaged file would report every page.
constexpr size_t kMaxProblems = 100;
// Every interior page of a sound tree has at least two children, so no
// sound tree of a file of at most 2^32 pages is deeper than this.
constexpr uint32_t kMaxDepth = 34;

// Thrown by Problem to leave the walk from any depth of recursion. It is a type apart from
// CorruptError, so the handler around ReadSchema does not swallow it.
struct Stop {};

// What an index entry must hold for a row, folded into 64 bits: per indexed
// column NULL, a text value, or a value of a numeric column (whose sortable
// encoding is not recomputed). An index whose columns are unknown (the
// automatic index of a constraint) is matched on row numbers alone.
class Signature {
 public:
  // The letters are the tags that ParseIndexKey finds in an index key, but both sides compute the
  // hash through these methods, so a row and its entry agree when the same calls are made in the
  // same order.
  void Null() { Add("a", 1); }
  void Text(const char* text, size_t length) {
    Add("c", 1);
    Add(text, length);
    Add("", 1);
  }
  void Number() { Add("b", 1); }
  uint64_t Value() const { return fHash; }

 private:
  void Add(const char* bytes, size_t length) {
    for (size_t k = 0; k < length; ++k)
      fHash = (fHash ^ uint8_t(bytes[k])) * 0x100000001b3ull;
  }
  uint64_t fHash = 0xcbf29ce484222325ull;
};

using Signatures = std::vector<std::pair<int32_t, uint64_t>>;  // (row number, signature)

// One index, with what its table says it should hold and what it does hold. The two lists are
// filled during separate tree walks, in whichever order the schema names the trees.
struct IndexPlan {
  std::string name;
  std::string table;
  bool known = false;             // columns known
  std::vector<size_t> positions;  // of the indexed columns in the table
  std::vector<bool> text;         // whether each is a text column
  Signatures fromTable, fromIndex;
};

class Checker {
 public:
  Checker(const uint8_t* bytes, size_t size) : fFile(bytes, size) {
    // Page numbers start at 1, so one element more than the page count lets fUse be indexed by the
    // number itself.
    fUse.assign(size_t(fFile.PageCount()) + 1, 0);
  }

  std::vector<std::string> Run();

 private:
  // At the limit the list gets one closing line, 101 lines in all, and the check ends; callers
  // must not count on Problem returning.
  void Problem(const std::string& text) {
    fProblems.push_back(text);
    if (fProblems.size() >= kMaxProblems) {
      fProblems.push_back("too many problems; stopped");
      throw Stop();
    }
  }
  void PageProblem(uint32_t page, const std::string& text) {
    Problem(fWhat + " page " + std::to_string(page) + ": " + text);
  }
  bool Use(uint32_t page, const char* role);
  void CheckFreeList();
  void CheckTree(const SchemaEntry& entry);
  void CheckPage(uint32_t number, uint32_t depth);
  std::optional<std::vector<uint8_t>> ReadPayload(uint32_t number, const uint8_t* page,
                                                  const CellHeader& cell);
  void CheckEntry(uint32_t number, const CellHeader& cell, const std::vector<uint8_t>& payload);
  bool ParseIndexKey(const uint8_t* key, uint32_t size, IndexPlan* plan);
  void PlanIndexes(const std::vector<SchemaEntry>& schema);
  void CheckIndexMatches(IndexPlan& plan);

  PageFile fFile;
  std::vector<uint8_t> fUse;
  std::vector<std::string> fProblems;
  std::vector<IndexPlan> fIndexes;

  // The tree being checked.
  std::string fWhat;
  bool fTable = true;
  uint32_t fColumns = 0;  // record columns of a table, key columns of an index; 0 unknown
  std::vector<uint8_t> fPreviousKey;
  bool fHavePrevious = false;
  uint32_t fLeafDepth = 0;
  std::vector<IndexPlan*> fTableIndexes;  // of the table being checked
  IndexPlan* fIndex = nullptr;            // the index being checked
  uint32_t fKeyColumns = 0;               // of the index being checked; 0 unknown
};

// Claims a page for one role. On false the caller must not read or follow the page: it is outside
// the file or already claimed. This also ends the walks over damaged links, since a loop comes
// back to a claimed page.
bool Checker::Use(uint32_t page, const char* role) {
  if (page == 0 || page > fFile.PageCount()) {
    Problem(fWhat + ": " + role + " page " + std::to_string(page) + " is not in the file");
    return false;
  }
  if (fUse[page]) {
    PageProblem(page, std::string("used more than once (as ") + role + ")");
    return false;
  }
  fUse[page] = 1;
  return true;
}

std::vector<std::string> Checker::Run() {
  try {
    // Page 1 holds the file header and belongs to no tree, so it is claimed by hand; otherwise the
    // last loop would report it.
    fUse[1] = 1;
    fWhat = "free list";
    CheckFreeList();
    std::vector<SchemaEntry> schema;
    // With an unreadable schema the list stays empty and the check goes on: the free list and the
    // master table are still covered, while pages of the other trees come out as never used.
    try {
      schema = ReadSchema(fFile);
    } catch (const CorruptError&) {
      Problem("the schema table cannot be read");
    }
    for (SchemaEntry& entry : schema)
      if (entry.type == "table" && entry.sql)
        entry.columns = DeclaredColumns(*entry.sql);
    // Must come before the first CheckTree, which keeps pointers into fIndexes; a plan added later
    // could move the vector's elements.
    PlanIndexes(schema);
    // The schema table does not list itself, so its entry is made up here. Only the number of
    // columns matters, for decoding its records.
    SchemaEntry master;
    master.type = "table";
    master.name = "sqlite_master";
    master.rootPage = kSchemaRoot;
    master.columns.resize(5);
    CheckTree(master);
    for (const SchemaEntry& entry : schema) {
      if (entry.type == "table" || entry.type == "index")
        CheckTree(entry);
      else if (entry.rootPage != 0)
        Problem(entry.type + " " + entry.name + " has a root page");
    }
    // Waits until the trees have been walked, because only then are both lists of each plan
    // complete.
    for (IndexPlan& plan : fIndexes)
      CheckIndexMatches(plan);
    fWhat = "file";
    for (uint32_t page = 1; page <= fFile.PageCount(); ++page)
      if (!fUse[page])
        PageProblem(page, "never used");
  } catch (const Stop&) {
  }
  return fProblems;
}

// A trunk page holds the next trunk's number at byte 0, a count at byte 4 and that many free page
// numbers from byte 8. Trunks count as free pages too: one trunk listing 3 pages makes 4.
void Checker::CheckFreeList() {
  uint32_t trunk = fFile.FirstTrunk();
  uint64_t pages = 0;
  while (trunk != 0) {
    if (!Use(trunk, "free-list trunk"))
      break;
    ++pages;
    const uint8_t* page = fFile.Page(trunk);
    uint32_t count = fFile.Get32(page + 4);
    if (count > kMaxTrunkEntries) {
      PageProblem(trunk, "a free-list trunk listing " + std::to_string(count) + " pages");
      // The bad count is cut to what a trunk can hold, which keeps the reads below inside the
      // page.
      count = kMaxTrunkEntries;
    }
    for (uint32_t k = 0; k < count; ++k)
      if (Use(fFile.Get32(page + 8 + 4 * k), "free"))
        ++pages;
    trunk = fFile.Get32(page);
  }
  if (pages != fFile.FreeCount())
    Problem("the header counts " + std::to_string(fFile.FreeCount()) +
            " free pages, the free list holds " + std::to_string(pages));
}

// Resets the state of the previous tree before walking this one: without that, its first key would
// be compared with the last key of another tree, and its leaves with another tree's depth.
void Checker::CheckTree(const SchemaEntry& entry) {
  fWhat = entry.type + " " + entry.name;
  fTable = entry.type == "table";
  fHavePrevious = false;
  fLeafDepth = 0;
  fColumns = fTable ? uint32_t(entry.columns.size()) : 0;
  fTableIndexes.clear();
  fIndex = nullptr;
  fKeyColumns = 0;
  for (IndexPlan& plan : fIndexes) {
    if (fTable && entry.name != "sqlite_master" && plan.table == entry.name)
      fTableIndexes.push_back(&plan);
    if (!fTable && plan.name == entry.name)
      fIndex = &plan;
  }
  if (fIndex && fIndex->known)
    fKeyColumns = uint32_t(fIndex->positions.size());
  if (Use(entry.rootPage, "root"))
    CheckPage(entry.rootPage, 1);
  fTableIndexes.clear();
  fIndex = nullptr;
}

// An index without SQL still gets a plan, with known false. One whose table is missing gets none,
// so its tree is later checked for form only.
void Checker::PlanIndexes(const std::vector<SchemaEntry>& schema) {
  for (const SchemaEntry& index : schema) {
    if (index.type != "index")
      continue;
    IndexPlan plan;
    plan.name = index.name;
    plan.table = index.table;
    const SchemaEntry* table = nullptr;
    for (const SchemaEntry& entry : schema)
      if (entry.type == "table" && entry.name == index.table)
        table = &entry;
    if (!table) {
      Problem("index " + index.name + ": its table " + index.table + " does not exist");
      continue;
    }
    if (table->sql && index.sql) {
      std::vector<std::string> names = IndexedColumns(*table->sql, *index.sql);
      // Positions follow the order of the index, not of the table: for a table (a, b, c) and an
      // index on (c, a) they are 2, 0. The fields of an index key come in that same order.
      for (const std::string& name : names)
        for (size_t k = 0; k < table->columns.size(); ++k)
          if (table->columns[k].name == name) {
            plan.positions.push_back(k);
            plan.text.push_back(IsTextType(table->columns[k].type));
          }
      plan.known = !names.empty() && plan.positions.size() == names.size();
      if (!plan.known)
        Problem("index " + index.name + ": its columns cannot be told");
    }
    fIndexes.push_back(std::move(plan));
  }
}

// Checks the layout of one page, then walks its subtree in key order. The caller has claimed the
// page with Use.
void Checker::CheckPage(uint32_t number, uint32_t depth) {
  const uint8_t* page = fFile.Page(number);
  uint8_t cover[kPageSize] = {};
  // Claims a range of bytes for one structure, or reports why not and leaves the map as it was. As
  // the header is marked beforehand, a cell pointing into it counts as an overlap.
  auto mark = [&](uint32_t start, uint32_t length, const char* what) {
    if (start + length > kPageSize) {
      PageProblem(number,
                  std::string(what) + " at " + std::to_string(start) + " runs past the page");
      return false;
    }
    for (uint32_t k = start; k < start + length; ++k)
      if (cover[k]) {
        PageProblem(number, std::string(what) + " at " + std::to_string(start) +
                                " overlaps another structure");
        return false;
      }
    memset(cover + start, 1, length);
    return true;
  };
  memset(cover, 1, kPageHeaderSize);

  std::vector<CellHeader> cells;
  for (uint32_t offset = fFile.FirstCell(page); offset != 0;) {
    CellHeader cell;
    try {
      cell = fFile.Cell(page, offset);
    } catch (const CorruptError&) {
      PageProblem(number, "bad cell at " + std::to_string(offset));
      break;
    }
    // Also ends a chain of cells that loops, since a cell met again overlaps itself. Cells
    // gathered before the break are still checked below.
    if (!mark(offset, cell.Size(), "cell"))
      break;
    cells.push_back(cell);
    offset = cell.next;
  }
  uint32_t previous = 0;
  for (uint32_t offset = fFile.FirstFreeBlock(page); offset != 0;) {
    // A free block begins with two bytes of size and two of the next offset, so it must start at
    // least 4 bytes before the page's end. Offsets must rise, which keeps the chain finite.
    if (offset % 4 != 0 || offset < kPageHeaderSize || offset > kPageSize - 4 ||
        offset <= previous) {
      PageProblem(number, "bad free block at " + std::to_string(offset));
      break;
    }
    uint32_t size = fFile.Get16(page + offset);
    if (size < 4 || size % 4 != 0) {
      PageProblem(number,
                  "free block at " + std::to_string(offset) + " has size " + std::to_string(size));
      break;
    }
    if (!mark(offset, size, "free block"))
      break;
    previous = offset;
    offset = fFile.Get16(page + offset + 2);
  }
  uint32_t uncovered = 0;
  for (uint8_t c : cover)
    uncovered += c == 0;
  if (uncovered)
    PageProblem(number, std::to_string(uncovered) + " bytes belong to nothing");

  uint32_t right = fFile.RightChild(page);
  uint32_t withChild = 0;
  for (const CellHeader& cell : cells)
    withChild += cell.leftChild != 0;
  bool leaf = right == 0 && withChild == 0;
  if (!leaf && (right == 0 || withChild != cells.size()))
    PageProblem(number, "some children missing");
  if (!leaf && depth >= kMaxDepth) {
    PageProblem(number, "the tree is too deep");
    return;
  }
  // Left subtree, cell, right subtree: CheckEntry compares each key with the one before it in the
  // whole tree, so visiting in another order would report sound keys as misplaced.
  for (const CellHeader& cell : cells) {
    if (cell.leftChild != 0 && Use(cell.leftChild, "child"))
      CheckPage(cell.leftChild, depth + 1);
    if (std::optional<std::vector<uint8_t>> payload = ReadPayload(number, page, cell))
      CheckEntry(number, cell, *payload);
  }
  if (right != 0 && Use(right, "child"))
    CheckPage(right, depth + 1);
  if (leaf) {
    // The first leaf reached sets the depth for the others; 0 can mean none yet because the root
    // has depth 1.
    if (fLeafDepth == 0)
      fLeafDepth = depth;
    else if (fLeafDepth != depth)
      PageProblem(number, "a leaf at depth " + std::to_string(depth) + ", others at " +
                              std::to_string(fLeafDepth));
  }
}

// Gathers a cell's key and data, following the overflow chain if the cell has one. Returns nothing
// when the chain breaks, and the entry then takes no part in the order and index checks.
std::optional<std::vector<uint8_t>> Checker::ReadPayload(uint32_t number, const uint8_t* page,
                                                         const CellHeader& cell) {
  uint32_t total = cell.PayloadSize();
  const uint8_t* local = page + cell.offset + kCellHeaderSize;
  if (!cell.Overflows())
    return std::vector<uint8_t>(local, local + total);
  uint32_t needed = OverflowPages(total);
  // Tested before memory is reserved, so a damaged size cannot ask for more than the file could
  // hold.
  if (needed > fFile.PageCount()) {
    PageProblem(number, "a cell too large for the file");
    return std::nullopt;
  }
  std::vector<uint8_t> payload(local, local + kMaxLocalPayload);
  payload.reserve(total);
  uint32_t next = fFile.Get32(local + kMaxLocalPayload);
  // Exactly the needed number of pages is followed, each starting with the next page's number. A
  // chain that ends early gives page 0, which Use reports.
  for (uint32_t k = 0; k < needed; ++k) {
    if (!Use(next, "overflow"))
      return std::nullopt;
    const uint8_t* overflow = fFile.Page(next);
    uint32_t chunk = total - uint32_t(payload.size());
    if (chunk > kOverflowPayload)
      chunk = kOverflowPayload;
    payload.insert(payload.end(), overflow + 4, overflow + 4 + chunk);
    next = fFile.Get32(overflow);
  }
  if (next != 0)
    PageProblem(number, "an overflow chain longer than its payload");
  return payload;
}

void Checker::CheckEntry(uint32_t number, const CellHeader& cell,
                         const std::vector<uint8_t>& payload) {
  const uint8_t* key = payload.data();
  uint32_t keySize = cell.keySize;
  if (fHavePrevious) {
    size_t common = keySize < fPreviousKey.size() ? keySize : fPreviousKey.size();
    int order = common ? memcmp(fPreviousKey.data(), key, common) : 0;
    // Keys must rise strictly, a prefix coming before the longer key. After "ab", "abc" passes, as
    // 2 >= 3 is false; after "abc", "ab" is reported, and so is a second "abc".
    if (order > 0 || (order == 0 && fPreviousKey.size() >= keySize))
      PageProblem(number, "keys out of order at cell " + std::to_string(cell.offset));
  }
  fPreviousKey.assign(key, key + keySize);
  fHavePrevious = true;

  if (fTable) {
    if (keySize != 4) {
      PageProblem(number, "a row key of " + std::to_string(keySize) + " bytes");
      return;
    }
    Record record;
    bool strict = fColumns != 0;
    if (!record.Decode(key + 4, cell.dataSize, fColumns, strict)) {
      PageProblem(number, "a malformed record at cell " + std::to_string(cell.offset));
      return;
    }
    for (IndexPlan* plan : fTableIndexes) {
      Signature signature;
      // With unknown columns nothing is added, and ParseIndexKey gives such entries the same empty
      // signature, so only row numbers can differ.
      if (plan->known)
        for (size_t k = 0; k < plan->positions.size(); ++k) {
          if (plan->positions[k] >= record.Columns()) {
            signature.Null();
            continue;
          }
          const Record::Field& field = record[uint32_t(plan->positions[k])];
          if (!field.text)
            signature.Null();
          else if (plan->text[k])
            signature.Text(field.text, field.length);
          else
            signature.Number();
        }
      plan->fromTable.emplace_back(RowNumber(key), signature.Value());
    }
    return;
  }
  if (cell.dataSize != 0)
    PageProblem(number, "index entry with data at cell " + std::to_string(cell.offset));
  if (!ParseIndexKey(key, keySize, fIndex))
    PageProblem(number, "a malformed index key at cell " + std::to_string(cell.offset));
}

// A key is a tag byte and zero-ended bytes per column, then 4 bytes of row number. For 'c', "hi",
// 0 and the row number, size is 8 and end is 4; the zero is found at 3, the text has length 2, and
// at becomes 4, which ends the loop.
bool Checker::ParseIndexKey(const uint8_t* key, uint32_t size, IndexPlan* plan) {
  if (size < 4)
    return false;
  uint32_t end = size - 4;
  uint32_t fields = 0;
  Signature signature;
  for (uint32_t at = 0; at < end;) {
    char tag = char(key[at++]);
    if (tag != 'a' && tag != 'b' && tag != 'c')
      return false;
    // The search stops at end, because the row number may itself contain zero bytes.
    const void* nul = memchr(key + at, 0, end - at);
    if (!nul)
      return false;
    uint32_t stop = uint32_t(static_cast<const uint8_t*>(nul) - key);
    if (tag == 'a' && stop != at)
      return false;
    bool text = plan && plan->known && fields < plan->text.size() && plan->text[fields];
    if (tag == 'a')
      signature.Null();
    else if (text && tag == 'c')
      signature.Text(reinterpret_cast<const char*>(key + at), stop - at);
    else
      signature.Number();  // in a text column, never what a row gives
    ++fields;
    at = stop + 1;
  }
  if (fKeyColumns != 0 && fields != fKeyColumns)
    return false;
  if (plan)
    plan->fromIndex.emplace_back(RowNumber(key + end),
                                 plan->known ? signature.Value() : Signature().Value());
  return true;
}

// Sorts both lists by row number and steps through them together. With rows 1, 2, 4 and entries 1,
// 2, 2, 3 it reports the counts 4 and 3, row 2 indexed twice and an entry for the missing row 3.
// Row 4 gets no line of its own; the rows that lack an entry show only through the other messages.
void Checker::CheckIndexMatches(IndexPlan& plan) {
  fWhat = "index " + plan.name;
  Signatures& rows = plan.fromTable;
  Signatures& entries = plan.fromIndex;
  std::sort(rows.begin(), rows.end());
  std::sort(entries.begin(), entries.end());
  if (entries.size() != rows.size())
    Problem(fWhat + ": " + std::to_string(entries.size()) + " entries for " +
            std::to_string(rows.size()) + " rows");
  size_t r = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    int32_t rowid = entries[k].first;
    if (k > 0 && entries[k - 1].first == rowid) {
      Problem(fWhat + ": row " + std::to_string(rowid) + " indexed twice");
      continue;
    }
    while (r < rows.size() && rows[r].first < rowid)
      ++r;
    if (r == rows.size() || rows[r].first != rowid)
      Problem(fWhat + ": an entry for the missing row " + std::to_string(rowid));
    else if (rows[r].second != entries[k].second)
      Problem(fWhat + ": the entry for row " + std::to_string(rowid) + " does not match the row");
  }
}

}  // namespace

std::vector<std::string> CheckDatabase(const uint8_t* bytes, size_t size) {
  switch (PageFile::CheckHeader(bytes, size)) {
    case PageFile::Check::kEmpty:
      return {};
    case PageFile::Check::kNotADatabase:
      return {"not a database of the version-2 format"};
    case PageFile::Check::kOk:
      break;
  }
  // Checker claims page 1 and reads the schema root without testing that they exist, so a shorter
  // file must be turned away here.
  if (size / kPageSize < kSchemaRoot)
    return {"the file has no schema page"};
  return Checker(bytes, size).Run();
}

std::vector<std::string> CheckDatabase(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return {std::string("cannot open ") + path + ": " + strerror(errno)};
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return {std::string(path) + " is not a regular file"};
  }
  // An empty file counts as an empty database, and mmap refuses a length of 0.
  if (st.st_size == 0) {
    close(fd);
    return {};
  }
  void* map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (map == MAP_FAILED)
    return {std::string("cannot read ") + path + ": " + strerror(errno)};
  std::vector<std::string> problems =
      CheckDatabase(static_cast<const uint8_t*>(map), size_t(st.st_size));
  munmap(map, size_t(st.st_size));
  return problems;
}

}  // namespace sqlite2
