/*
 * Turns tables and indexes held in memory into a database file. AddTable, AddIndex and AddRow
 * check their input and keep it, with rows encoded at once into one string per table, and no byte
 * reaches the file before WriteTo. WriteTo wraps each tree's entries in an EntrySource, lets
 * PlanTree decide which entries share a page, and so knows the page total before writing.
 * NumberTree must then have run for every tree before the first WriteTree, because overflow pages
 * draw their numbers from the same counter, after the last B-tree page. PageSink joins consecutive
 * pages into larger writes.
 */
#include "Writer.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <numeric>

namespace sqlite2 {

namespace {

constexpr uint32_t kPage = 1024;
constexpr uint32_t kHeader = 8;  // B-tree page header
constexpr uint32_t kCellSpace = kPage - kHeader;
constexpr uint32_t kCellHead = 12;       // cell header before the payload
constexpr uint32_t kLocalPayload = 236;  // payload bytes kept on the page
// An overflow page begins with the 4-byte number of the next one in its chain, which leaves 1020
// bytes for payload.
constexpr uint32_t kOverflowData = kPage - 4;
constexpr uint32_t kMaxSize = 0xffffff;  // 24-bit key and data sizes
constexpr uint32_t kMagic = 0xdae37528u;
constexpr char kHeaderText[] = "** This file contains an SQLite 2.1 database **";
// sizeof counts the closing NUL, so the text ends exactly at offset 48, where WriteTo puts the
// magic.
static_assert(sizeof(kHeaderText) == 48);

// Keeps only the low 16 bits of v; a 24-bit size needs its top byte stored separately, as
// WriteTree does.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Flipping the sign bit and storing the high byte first makes plain byte order equal signed row
// order: -1 becomes 7f ff ff ff and sorts before 1, which becomes 80 00 00 01.
void AppendRowKey(std::string& out, int32_t rowNumber) {
  uint32_t k = uint32_t(rowNumber) ^ 0x80000000u;
  out.push_back(char(k >> 24));
  out.push_back(char(k >> 16));
  out.push_back(char(k >> 8));
  out.push_back(char(k));
}

// Folds only the ASCII letters A to Z, whatever the locale; other bytes, UTF-8 sequences included,
// must match exactly.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); i++) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z')
      x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z')
      y += 'a' - 'A';
    if (x != y)
      return false;
  }
  return true;
}

// Encodes a record: N + 1 little-endian offsets of 1, 2 or 3 bytes, then each
// non-NULL text followed by a NUL.
bool EncodeRecord(std::span<const Writer::Value> values, std::string& out, std::string* error) {
  const uint64_t n = values.size();
  uint64_t s = 0;
  for (const Writer::Value& v : values) {
    if (!v)
      continue;
    if (v->find('\0') != std::string_view::npos) {
      *error = "a text holds a NUL byte, which this format cannot store";
      return false;
    }
    // s counts text bytes plus one NUL per text. An empty text still takes one byte, which is what
    // tells it from NULL.
    s += v->size() + 1;
  }
  // Takes the narrowest width whose whole record, offsets included, stays below 256 or 65536
  // bytes. For "abc" and NULL, s is 4 and n is 2, so 4 + 2 + 1 = 7 gives 1-byte offsets.
  // DecodeColumn derives the width from the record length alone, so both must use the same limits.
  const uint64_t width = s + n + 1 < 256 ? 1 : s + 2 * n + 2 < 65536 ? 2 : 3;
  const uint64_t total = (n + 1) * width + s;
  if (total > kMaxSize) {
    *error = "a row is larger than this format allows (16 MiB)";
    return false;
  }
  // out is touched only once the checks have passed, so a failed call leaves it as it was.
  out.clear();
  out.reserve(total);
  uint64_t offset = (n + 1) * width;
  auto putOffset = [&](uint64_t o) {
    for (uint64_t b = 0; b < width; b++)
      out.push_back(char(o >> (8 * b)));
  };
  for (const Writer::Value& v : values) {
    // A NULL does not advance the offset, so its start equals its end. "abc" and NULL give the
    // offsets 3, 7, 7 followed by the four bytes of "abc" and its NUL.
    putOffset(offset);
    if (v)
      offset += v->size() + 1;
  }
  putOffset(offset);
  for (const Writer::Value& v : values) {
    if (v) {
      out.append(*v);
      out.push_back('\0');
    }
  }
  return true;
}

// Column k of a record this writer encoded; nullopt for NULL.
Writer::Value DecodeColumn(std::string_view record, int k) {
  // The offset width follows from the record's length (see EncodeRecord).
  const size_t width = record.size() < 256 ? 1 : record.size() < 65536 ? 2 : 3;
  auto offsetAt = [&](uint64_t i) {
    uint64_t o = 0;
    for (size_t b = 0; b < width; b++)
      o |= uint64_t(uint8_t(record[i * width + b])) << (8 * b);
    return o;
  };
  // k must be a column of this record, since nothing here checks it; AddIndex and AddRow enforce
  // the column positions and the value count beforehand.
  uint64_t begin = offsetAt(k), end = offsetAt(k + 1);
  if (begin == end)
    return std::nullopt;
  // Leaves out the closing NUL. The result is a view into the record's bytes and is valid only as
  // long as they are.
  return record.substr(begin, end - begin - 1);
}

// The entries of one B-tree, in key order.
class EntrySource {
 public:
  virtual ~EntrySource() = default;
  virtual size_t Count() const = 0;
  // KeySize plus DataSize must equal the number of bytes Payload appends for the same i: pages are
  // planned from the sizes and filled from the payload.
  virtual uint32_t KeySize(size_t i) const = 0;
  virtual uint32_t DataSize(size_t i) const = 0;
  // Appends key then data.
  virtual void Payload(size_t i, std::string& out) const = 0;
};

class TableSource : public EntrySource {
 public:
  // Keeps references, not copies, so the three containers must outlive the source and stay
  // unchanged between planning and writing.
  TableSource(const std::vector<int32_t>& rows, const std::vector<uint64_t>& ends,
              const std::string& records)
      : fRows(rows), fEnds(ends), fRecords(records) {}
  size_t Count() const override { return fRows.size(); }
  uint32_t KeySize(size_t) const override { return 4; }
  uint32_t DataSize(size_t i) const override { return uint32_t(End(i) - Begin(i)); }
  void Payload(size_t i, std::string& out) const override {
    AppendRowKey(out, fRows[i]);
    out.append(fRecords, Begin(i), End(i) - Begin(i));
  }

 private:
  // Records lie back to back, so a record starts where the previous one ends. Ends of 7 and 12
  // mean the records [0, 7) and [7, 12).
  uint64_t Begin(size_t i) const { return i == 0 ? 0 : fEnds[i - 1]; }
  uint64_t End(size_t i) const { return fEnds[i]; }
  const std::vector<int32_t>& fRows;
  const std::vector<uint64_t>& fEnds;
  const std::string& fRecords;
};

class IndexSource : public EntrySource {
 public:
  size_t Count() const override { return fOrder.size(); }
  uint32_t KeySize(size_t i) const override { return uint32_t(Key(i).size()); }
  uint32_t DataSize(size_t) const override { return 0; }
  void Payload(size_t i, std::string& out) const override { out.append(Key(i)); }

  std::string keys;            // every key, one after another
  std::vector<uint64_t> ends;  // end of each key in keys, in row order
  // Must run after the last key is added and before the source is planned: Count and Key go
  // through fOrder, which is empty until then. Only row positions are sorted; the key bytes stay
  // in place.
  void Sort() {
    fOrder.resize(ends.size());
    std::iota(fOrder.begin(), fOrder.end(), 0u);
    std::sort(fOrder.begin(), fOrder.end(), [this](uint32_t a, uint32_t b) {
      std::string_view x = RowKey(a), y = RowKey(b);
      // memcmp compares bytes as unsigned. When one key is a prefix of the other, the shorter
      // sorts first.
      int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
      return c != 0 ? c < 0 : x.size() < y.size();
    });
  }

 private:
  std::string_view RowKey(uint32_t r) const {
    uint64_t b = r == 0 ? 0 : ends[r - 1];
    return std::string_view(keys).substr(b, ends[r] - b);
  }
  std::string_view Key(size_t i) const { return RowKey(fOrder[i]); }
  std::vector<uint32_t> fOrder;
};

// Rounds a local payload up to a multiple of 4, so 10 bytes take 12 + 12 = 24. A longer payload
// takes 12 + 236 + 4 = 252, the last 4 bytes being the number of its first overflow page. Cell
// offsets thus stay multiples of 4, which WriteTree's free block relies on.
uint32_t CellSize(uint64_t payload) {
  return payload <= kLocalPayload ? kCellHead + uint32_t((payload + 3) & ~uint64_t(3))
                                  : kCellHead + kLocalPayload + 4;
}

uint64_t OverflowPages(uint64_t payload) {
  // Rounds up: payloads of 237 to 1256 bytes need one overflow page, and 1257 bytes need two.
  return payload <= kLocalPayload ? 0
                                  : (payload - kLocalPayload + kOverflowData - 1) / kOverflowData;
}

// A range [begin, end) of the items of one level that share a page.
struct Group {
  size_t begin = 0;
  size_t end = 0;
};

// Splits a level's items into pages: each page takes as many items as fit,
// the item after it moves up to the level above as the separator between this
// page and the next. The last two pages share their items evenly, so that no
// page is left empty or nearly so.
std::vector<Group> Partition(const std::vector<uint32_t>& sizes) {
  std::vector<Group> groups;
  const size_t n = sizes.size();
  size_t i = 0;
  for (;;) {
    Group g;
    g.begin = i;
    uint32_t used = 0;
    // With no items this stops at once and yields one empty group, so an empty table still gets
    // its root page. With 252-byte cells four fit, 1008 of 1016 bytes, and the fifth becomes the
    // separator.
    while (i < n && used + sizes[i] <= kCellSpace)
      used += sizes[i++];
    g.end = i;
    groups.push_back(g);
    if (i >= n)
      break;
    i++;  // the separator
    if (i >= n) {
      // The separator was the last item, so nothing remains to its right. An interior page needs a
      // child after its last item, so an empty group is added here and filled by the balancing
      // below.
      groups.push_back(Group{n, n});
      break;
    }
  }
  if (groups.size() >= 2) {
    Group& left = groups[groups.size() - 2];
    Group& right = groups.back();
    const size_t b = left.begin, e = right.end;
    // prefix[j] is the total size of the first j items from b on, which gives the size of either
    // side of a split by one subtraction.
    std::vector<uint64_t> prefix(e - b + 1, 0);
    for (size_t k = b; k < e; k++)
      prefix[k - b + 1] = prefix[k - b] + sizes[k];
    size_t best = SIZE_MAX;
    uint64_t bestDiff = UINT64_MAX;
    // p is the candidate separator, and the bounds leave at least one item on each side. Five
    // 252-byte cells first split as [0, 4) and an empty group; p = 2 gives 504 bytes on both
    // sides, so the groups become [0, 2) and [3, 5).
    for (size_t p = b + 1; p + 1 < e; p++) {
      uint64_t l = prefix[p - b], r = prefix[e - b] - prefix[p + 1 - b];
      if (l > kCellSpace || r > kCellSpace)
        continue;
      uint64_t diff = l > r ? l - r : r - l;
      if (diff < bestDiff) {
        bestDiff = diff;
        best = p;
      }
    }
    // A split always exists: every cell is at most 252 bytes and a full
    // page holds at least four of them.
    left.end = best;
    right.begin = best + 1;
  }
  return groups;
}

// Collects consecutive pages and writes them with one call.
class PageSink {
 public:
  PageSink(int fd, Writer::Progress progress, void* context, uint64_t total)
      : fFd(fd), fProgress(progress), fContext(context), fTotal(total) {}

  // Takes a copy of the page, so the caller may reuse its buffer at once. A page that does not
  // directly follow the buffered ones forces them out first, as does a buffer of 1 MiB. A write
  // error may therefore surface on a later call than the page it concerns.
  bool Write(uint32_t page, const uint8_t* bytes, std::string* error) {
    if (!fBuffer.empty() &&
        (page != fFirst + fBuffer.size() / kPage || fBuffer.size() >= kFlushBytes))
      if (!Flush(error))
        return false;
    if (fBuffer.empty())
      fFirst = page;
    fBuffer.insert(fBuffer.end(), bytes, bytes + kPage);
    // Counts pages accepted, some of which may still be in the buffer.
    fDone++;
    if (fProgress && fDone % 4096 == 0)
      fProgress(fContext, fDone, fTotal);
    return true;
  }

  bool Flush(std::string* error) {
    size_t off = 0;
    while (off < fBuffer.size()) {
      // Pages are numbered from 1, so page 1 lies at offset 0. pwrite may write less than asked,
      // and the loop goes on from off.
      ssize_t w = pwrite(fFd, fBuffer.data() + off, fBuffer.size() - off,
                         off_t(fFirst - 1) * kPage + off_t(off));
      if (w < 0) {
        if (errno == EINTR)
          continue;
        *error = std::string("cannot write the database: ") + std::strerror(errno);
        return false;
      }
      off += size_t(w);
    }
    fBuffer.clear();
    return true;
  }

  uint64_t Done() const { return fDone; }

 private:
  static constexpr size_t kFlushBytes = 1 << 20;
  int fFd;
  Writer::Progress fProgress;
  void* fContext;
  uint64_t fTotal;
  uint64_t fDone = 0;
  uint32_t fFirst = 0;
  std::vector<uint8_t> fBuffer;
};

// The shape of one tree: per level, the items (entry positions), the pages
// they are split into, and those pages' numbers.
struct TreePlan {
  const EntrySource* source = nullptr;
  uint32_t root = 0;
  // Index 0 is the leaf level. A level's list also keeps the items that move up as separators;
  // they lie in the gaps between its groups.
  std::vector<std::vector<uint32_t>> items;
  std::vector<std::vector<Group>> groups;
  std::vector<std::vector<uint32_t>> pages;
  uint64_t overflowPages = 0;
};

// Builds levels from the leaves up until one page holds a whole level. Five entries with 252-byte
// cells give the leaf groups [0, 2) and [3, 5), then a second level holding only entry 2: three
// pages in all. The source must outlive the plan, which keeps its address.
void PlanTree(TreePlan& plan, const EntrySource& source, uint32_t root) {
  plan.source = &source;
  plan.root = root;
  std::vector<uint32_t> level(source.Count());
  std::iota(level.begin(), level.end(), 0u);
  for (;;) {
    std::vector<uint32_t> sizes(level.size());
    for (size_t i = 0; i < level.size(); i++) {
      uint64_t payload = uint64_t(source.KeySize(level[i])) + source.DataSize(level[i]);
      sizes[i] = CellSize(payload);
      if (plan.items.empty())  // every entry is on level 0, once
        plan.overflowPages += OverflowPages(payload);
    }
    std::vector<Group> groups = Partition(sizes);
    std::vector<uint32_t> up;
    // Item g of the next level is the separator after group g of this one. WriteTree finds child
    // pages through this match of positions, so the order must be kept.
    for (size_t g = 0; g + 1 < groups.size(); g++)
      up.push_back(level[groups[g].end]);
    plan.items.push_back(std::move(level));
    plan.groups.push_back(std::move(groups));
    if (up.empty())
      break;
    level = std::move(up);
  }
}

uint64_t TreePages(const TreePlan& plan) {
  uint64_t n = 0;
  for (const auto& g : plan.groups)
    n += g.size();
  return n;
}

// Gives page numbers to the non-root pages of a tree, top level first.
void NumberTree(TreePlan& plan, uint32_t& next) {
  const size_t levels = plan.groups.size();
  plan.pages.assign(levels, {});
  // The top level has exactly one group, and it gets the root number already recorded in
  // sqlite_master. Pages of one level get consecutive numbers, which lets PageSink join them.
  for (size_t l = levels; l-- > 0;) {
    for (size_t g = 0; g < plan.groups[l].size(); g++)
      plan.pages[l].push_back(l + 1 == levels ? plan.root : next++);
  }
}

bool WriteTree(const TreePlan& plan, uint32_t& next, PageSink& sink, std::string* error) {
  const EntrySource& source = *plan.source;
  uint8_t page[kPage];
  uint8_t overflow[kPage];
  std::string payload;
  for (size_t l = 0; l < plan.groups.size(); l++) {
    const std::vector<uint32_t>& items = plan.items[l];
    for (size_t g = 0; g < plan.groups[l].size(); g++) {
      const Group& group = plan.groups[l][g];
      std::memset(page, 0, kPage);
      // The page header holds the rightmost child, the group after the last separator on this
      // page. A level with n items sits above n + 1 groups, so group.end is a valid position even
      // for the last page.
      if (l > 0)
        Put32(page, plan.pages[l - 1][group.end]);
      uint32_t at = kHeader;
      if (group.end > group.begin)
        Put16(page + 4, at);
      for (size_t k = group.begin; k < group.end; k++) {
        const uint32_t entry = items[k];
        const uint32_t keySize = source.KeySize(entry), dataSize = source.DataSize(entry);
        const uint64_t size = uint64_t(keySize) + dataSize;
        const uint32_t cell = CellSize(size);
        uint8_t* c = page + at;
        // Each cell points to the child whose keys come before its own. On a leaf these four bytes
        // stay zero from the memset.
        if (l > 0)
          Put32(c, plan.pages[l - 1][k]);
        Put16(c + 4, keySize & 0xffff);
        // Cells form a chain in key order through page offsets; 0 ends it.
        Put16(c + 6, k + 1 < group.end ? at + cell : 0);
        // Sizes are split into 16 low bits and 8 high bits: 70000 is 0x11170, stored as 0x1170 and
        // 1.
        c[8] = uint8_t(keySize >> 16);
        c[9] = uint8_t(dataSize >> 16);
        Put16(c + 10, dataSize & 0xffff);
        payload.clear();
        source.Payload(entry, payload);
        if (size <= kLocalPayload) {
          std::memcpy(c + kCellHead, payload.data(), payload.size());
        } else {
          std::memcpy(c + kCellHead, payload.data(), kLocalPayload);
          uint64_t count = OverflowPages(size);
          uint32_t first = next;
          // Reserves the whole chain at once, so its page numbers are consecutive and each link
          // can be computed. A payload of 1300 bytes leaves 1064 after the local part: 1020 on the
          // first page, 44 on the second.
          next += uint32_t(count);
          Put32(c + kCellHead + kLocalPayload, first);
          size_t from = kLocalPayload;
          for (uint64_t o = 0; o < count; o++) {
            std::memset(overflow, 0, kPage);
            Put32(overflow, o + 1 < count ? first + uint32_t(o) + 1 : 0);
            size_t take = std::min<size_t>(kOverflowData, payload.size() - from);
            std::memcpy(overflow + 4, payload.data() + from, take);
            from += take;
            if (!sink.Write(first + uint32_t(o), overflow, error))
              return false;
          }
        }
        at += cell;
      }
      // The rest of the page becomes one free block: its size, then a zero link from the memset.
      // As at is a multiple of 4, there is room for this 4-byte head whenever any space is left.
      // On a full page the header's free-block offset stays 0.
      if (at < kPage) {
        Put16(page + 6, at);
        Put16(page + at, kPage - at);
      }
      if (!sink.Write(plan.pages[l][g], page, error))
        return false;
    }
  }
  return true;
}

}  // namespace

// Returns null when there is no such table. The pointer is good only until the next AddTable,
// which may move the elements of fTables.
Writer::Table* Writer::FindTable(const std::string& name) {
  for (Table& t : fTables)
    if (EqualNoCase(t.name, name))
      return &t;
  return nullptr;
}

// Tables and indexes share one set of names, compared without regard to ASCII case.
bool Writer::NameTaken(const std::string& name) const {
  for (const Table& t : fTables)
    if (EqualNoCase(t.name, name))
      return true;
  for (const Index& i : fIndexes)
    if (EqualNoCase(i.name, name))
      return true;
  return false;
}

bool Writer::AddTable(const std::string& name, const std::string& sql, int columnCount,
                      std::string* error) {
  if (name.empty() || columnCount <= 0) {
    *error = "a table needs a name and at least one column";
    return false;
  }
  if (NameTaken(name)) {
    *error = "there is already a table or index named " + name;
    return false;
  }
  Table t;
  t.name = name;
  t.sql = sql;
  t.columnCount = columnCount;
  fTables.push_back(std::move(t));
  fObjects.push_back(Object{true, fTables.size() - 1});
  return true;
}

bool Writer::AddIndex(const std::string& name, const std::string& table,
                      const std::optional<std::string>& sql, const std::vector<int>& columns,
                      std::string* error) {
  if (name.empty() || columns.empty()) {
    *error = "an index needs a name and at least one column";
    return false;
  }
  if (NameTaken(name)) {
    *error = "there is already a table or index named " + name;
    return false;
  }
  Table* t = FindTable(table);
  if (!t) {
    *error = "no such table: " + table;
    return false;
  }
  for (int c : columns) {
    if (c < 0 || c >= t->columnCount) {
      *error = "index " + name + " names a column that table " + table + " does not have";
      return false;
    }
  }
  Index i;
  i.name = name;
  // Stored as a position, since a pointer would not survive growth of fTables. Keys are built in
  // WriteTo, so rows may be added before or after the index.
  i.table = size_t(t - fTables.data());
  i.sql = sql;
  i.columns = columns;
  fIndexes.push_back(std::move(i));
  fObjects.push_back(Object{false, fIndexes.size() - 1});
  return true;
}

bool Writer::AddRow(const std::string& table, std::span<const Value> values, std::string* error) {
  Table* t = FindTable(table);
  if (!t) {
    *error = "no such table: " + table;
    return false;
  }
  // Computed in 64 bits: after row 2147483647 this gives 2147483648, which the other AddRow
  // rejects instead of wrapping to a negative number.
  int64_t number = t->hasRows ? int64_t(t->rowNumbers.back()) + 1 : 1;
  return AddRow(table, number, values, error);
}

bool Writer::AddRow(const std::string& table, int64_t rowNumber, std::span<const Value> values,
                    std::string* error) {
  Table* t = FindTable(table);
  if (!t) {
    *error = "no such table: " + table;
    return false;
  }
  if (int(values.size()) != t->columnCount) {
    *error = "table " + t->name + " has " + std::to_string(t->columnCount) + " columns but " +
             std::to_string(values.size()) + " values were given";
    return false;
  }
  if (rowNumber < INT32_MIN || rowNumber > INT32_MAX) {
    *error = "row number " + std::to_string(rowNumber) + " does not fit in 32 bits";
    return false;
  }
  // The strict increase keeps rows in key order, so a table's tree needs no sort, and makes row
  // keys unique. hasRows guards back(), which must not be called on an empty vector.
  if (t->hasRows && rowNumber <= t->rowNumbers.back()) {
    *error = "row numbers of table " + t->name + " must increase";
    return false;
  }
  // Encoded into a local string first, so that a failure leaves the table unchanged. records,
  // recordEnds and rowNumbers must then grow together, one entry per row.
  std::string record;
  if (!EncodeRecord(values, record, error))
    return false;
  t->records += record;
  t->recordEnds.push_back(t->records.size());
  t->rowNumbers.push_back(int32_t(rowNumber));
  t->hasRows = true;
  return true;
}

bool Writer::WriteTo(int fd, std::string* error, Progress progress, void* context) const {
  // sqlite_master, with the root pages given in creation order from page 3.
  Table master;
  master.columnCount = 5;
  uint32_t root = 3;
  std::vector<uint32_t> roots;
  // Root numbers are handed out here before any tree is planned, because the sqlite_master rows
  // contain them as text.
  for (const Object& o : fObjects) {
    std::string type = o.isTable ? "table" : "index";
    const std::string& name = o.isTable ? fTables[o.which].name : fIndexes[o.which].name;
    const std::string& tblName =
        o.isTable ? fTables[o.which].name : fTables[fIndexes[o.which].table].name;
    std::optional<std::string> sql =
        o.isTable ? std::optional<std::string>(fTables[o.which].sql) : fIndexes[o.which].sql;
    std::string rootText = std::to_string(root);
    roots.push_back(root++);
    // The values are views of strings that live for this pass of the loop only; EncodeRecord
    // copies their bytes before they go. An index without SQL text gets NULL here.
    Value values[5] = {type, name, tblName, rootText, sql ? Value(*sql) : Value(std::nullopt)};
    std::string record;
    if (!EncodeRecord(values, record, error))
      return false;
    master.records += record;
    master.recordEnds.push_back(master.records.size());
    master.rowNumbers.push_back(int32_t(master.rowNumbers.size() + 1));
  }

  // Every tree's source and plan.
  std::vector<std::unique_ptr<EntrySource>> sources;
  // Plans keep plain pointers to the sources. Growth of the sources vector moves only the
  // unique_ptrs, so those pointers stay valid.
  std::vector<TreePlan> plans(fObjects.size() + 1);
  sources.push_back(
      std::make_unique<TableSource>(master.rowNumbers, master.recordEnds, master.records));
  PlanTree(plans[0], *sources.back(), 2);
  for (size_t i = 0; i < fObjects.size(); i++) {
    const Object& o = fObjects[i];
    if (o.isTable) {
      const Table& t = fTables[o.which];
      sources.push_back(std::make_unique<TableSource>(t.rowNumbers, t.recordEnds, t.records));
    } else {
      const Index& x = fIndexes[o.which];
      const Table& t = fTables[x.table];
      auto source = std::make_unique<IndexSource>();
      std::string_view records(t.records);
      std::string key;
      for (size_t r = 0; r < t.rowNumbers.size(); r++) {
        uint64_t b = r == 0 ? 0 : t.recordEnds[r - 1];
        std::string_view record = records.substr(b, t.recordEnds[r] - b);
        key.clear();
        for (int c : x.columns) {
          Value v = DecodeColumn(record, c);
          if (v) {
            // The tag sorts NULL, 'a', before any text, 'c', and the NUL makes "b" sort before
            // "ba". The text "hi" in row 1 gives the key 63 68 69 00 80 00 00 01.
            key.push_back('c');
            key.append(*v);
            key.push_back('\0');
          } else {
            key.push_back('a');
            key.push_back('\0');
          }
        }
        // The row key at the end makes keys with equal column values distinct and orders them by
        // row number.
        AppendRowKey(key, t.rowNumbers[r]);
        // Checked separately from the record size, because a column listed twice in the index is
        // stored twice in the key.
        if (key.size() > kMaxSize) {
          *error = "a key of index " + x.name + " is larger than this format allows (16 MiB)";
          return false;
        }
        source->keys += key;
        source->ends.push_back(source->keys.size());
      }
      source->Sort();
      sources.push_back(std::move(source));
    }
    PlanTree(plans[i + 1], *sources.back(), roots[i]);
  }

  // Starts at 1 for the header page.
  uint64_t total = 1;
  for (const TreePlan& p : plans)
    total += TreePages(p) + p.overflowPages;
  // Has to come before any numbering, as page numbers are held in 32 bits.
  if (total > uint64_t(INT32_MAX)) {
    *error = "the database would be too large";
    return false;
  }

  PageSink sink(fd, progress, context, total);
  uint8_t page[kPage] = {};
  std::memcpy(page, kHeaderText, sizeof kHeaderText);
  Put32(page + 48, kMagic);
  Put32(page + 52, 0);  // no free-list trunk
  Put32(page + 56, 0);  // no free pages
  Put32(page + 60, fSchemaCookie);
  Put32(page + 64, 4);  // file format
  if (!sink.Write(1, page, error))
    return false;

  // root is now one past the last root page. With two objects, pages 3 and 4 are their roots and
  // counting goes on from 5.
  uint32_t next = root;
  for (TreePlan& p : plans)
    NumberTree(p, next);
  for (const TreePlan& p : plans)
    if (!WriteTree(p, next, sink, error))
      return false;
  if (!sink.Flush(error))
    return false;
  // Matters when fd already held a longer file: pages past the new end would otherwise remain.
  if (ftruncate(fd, off_t(total) * kPage) != 0) {
    *error = std::string("cannot write the database: ") + std::strerror(errno);
    return false;
  }
  if (progress)
    progress(context, sink.Done(), total);
  // next went up once for every page that is not the header or a root, so next - 1 is the last
  // page number used. It must match the planned total, or planning and writing disagreed; the call
  // then fails although the file has been written.
  if (next - 1 != total) {
    *error = "internal error: page count mismatch";
    return false;
  }
  return true;
}

bool Writer::WriteFile(const std::string& path, std::string* error) const {
  // O_EXCL makes an existing file fail here, before the unlink below could remove it.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = WriteTo(fd, error);
  if (ok && fsync(fd) != 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    ok = false;
  }
  // close runs even after a failure, so the descriptor does not leak; its own error is reported
  // only when no earlier one is set.
  if (close(fd) != 0 && ok) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok)
    unlink(path.c_str());
  return ok;
}

}  // namespace sqlite2
