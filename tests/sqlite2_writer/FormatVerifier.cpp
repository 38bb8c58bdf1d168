/*
 * Reads a database file into memory and checks its structure down to single bytes, gathering
 * problems as text instead of stopping at the first. VerifyFile checks page 1, walks the
 * sqlite_master tree from page 2, decodes its rows with DecodeRecord to find the other roots, and
 * walks those trees too. One Walker serves them all because its page counts must cover the whole
 * file; the check for unused pages therefore comes last. A damaged page is abandoned where the
 * damage shows, so pages below it may be reported as unused as well.
 */
#include "FormatVerifier.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace {

constexpr uint32_t kPage = 1024;

// Numbers are stored low byte first: the bytes 28 75 e3 da read as 0xdae37528.
uint32_t Get16(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8; }
uint32_t Get32(const uint8_t* p) {
  return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Compares bytes as unsigned, and a prefix sorts before the longer key: "ab" before "abc". Equal
// keys are not less, so Tree reports duplicates as out of order.
bool Less(const std::string& a, const std::string& b) {
  int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return c != 0 ? c < 0 : a.size() < b.size();
}

class Walker {
 public:
  // Pages are numbered from 1, so fUsed has an idle slot 0: a file of three pages gets four slots.
  // Both references must outlive the walker.
  Walker(const std::vector<uint8_t>& file, std::vector<std::string>& problems)
      : fFile(file), fProblems(problems), fUsed(file.size() / kPage + 1, 0) {}

  void Tree(VerifiedTree& tree) {
    // Leaves must share one depth within a tree, not across trees, so it is forgotten before each
    // walk.
    fLeafDepth = -1;
    Page(tree, tree.root, 0);
    tree.leafDepth = fLeafDepth;
    for (size_t i = 1; i < tree.entries.size(); i++)
      if (!Less(tree.entries[i - 1].key, tree.entries[i].key))
        Problem(tree.name + ": keys out of order at entry " + std::to_string(i));
  }

  void CheckAllUsed() {
    // Page 1 is the header and belongs to no tree. Any other page must be reached exactly once; a
    // count of 0 is a page that nothing points to.
    for (size_t p = 2; p < fUsed.size(); p++)
      if (fUsed[p] != 1)
        Problem("page " + std::to_string(p) + " used " + std::to_string(fUsed[p]) + " times");
  }

 private:
  void Problem(const std::string& text) { fProblems.push_back(text); }

  const uint8_t* Use(uint32_t page) {
    if (page < 2 || page >= fUsed.size()) {
      Problem("page number " + std::to_string(page) + " out of range");
      return nullptr;
    }
    // Refusing a page the second time also ends the walk when child or overflow pointers form a
    // loop.
    if (fUsed[page]++ != 0) {
      Problem("page " + std::to_string(page) + " reached twice");
      return nullptr;
    }
    return fFile.data() + size_t(page - 1) * kPage;
  }

  void Page(VerifiedTree& tree, uint32_t number, int depth) {
    const uint8_t* page = Use(number);
    if (!page)
      return;
    const std::string where = tree.name + " page " + std::to_string(number);
    // Counts how often each byte is claimed by the header, a cell or a free block. At the end each
    // count must be 1, which rules out both gaps and overlaps.
    std::vector<int> cover(kPage, 0);
    for (int i = 0; i < 8; i++)
      cover[i]++;
    const uint32_t right = Get32(page);
    struct Cell {
      uint32_t left;
      std::string key, data;
    };
    std::vector<Cell> cells;
    uint32_t at = Get16(page + 4);
    while (at != 0) {
      // A cell header takes 12 bytes, so a page has room for at most 85 cells; passing that number
      // means the chain runs in a circle.
      if (at % 4 != 0 || at < 8 || at + 12 > kPage || cells.size() > kPage / 12) {
        Problem(where + ": bad cell offset " + std::to_string(at));
        return;
      }
      const uint8_t* c = page + at;
      Cell cell;
      cell.left = Get32(c);
      // Sizes have 24 bits, split between a 16-bit low part and a separate high byte.
      uint32_t keySize = Get16(c + 4) | uint32_t(c[8]) << 16;
      uint32_t dataSize = Get16(c + 10) | uint32_t(c[9]) << 16;
      uint64_t payload = uint64_t(keySize) + dataSize;
      // Up to 236 bytes of payload stay in the cell, padded to a multiple of 4: a payload of 5
      // makes a cell of 20. A larger one fills 12 + 236 bytes and adds a 4-byte overflow page
      // number, 252 in all.
      uint32_t size = payload <= 236 ? 12 + uint32_t((payload + 3) & ~3ull) : 252;
      if (at + size > kPage) {
        Problem(where + ": cell past the page end");
        return;
      }
      for (uint32_t i = at; i < at + size; i++)
        cover[i]++;
      std::string bytes;
      if (payload <= 236) {
        bytes.assign(reinterpret_cast<const char*>(c + 12), payload);
        for (uint32_t i = 12 + uint32_t(payload); i < size; i++)
          if (c[i] != 0)
            Problem(where + ": padding not zero");
      } else {
        bytes.assign(reinterpret_cast<const char*>(c + 12), 236);
        uint32_t next = Get32(c + 248);
        uint64_t pages = 0;
        // Each overflow page holds the next page number and up to 1020 bytes. A payload of 1300
        // leaves 1064 after the cell, so it takes two pages, with 1020 and 44 bytes.
        while (bytes.size() < payload) {
          const uint8_t* o = Use(next);
          if (!o)
            return;
          pages++;
          size_t take = std::min<uint64_t>(1020, payload - bytes.size());
          bytes.append(reinterpret_cast<const char*>(o + 4), take);
          for (size_t i = 4 + take; i < kPage; i++)
            if (o[i] != 0)
              Problem(where + ": overflow page tail not zero");
          next = Get32(o);
        }
        if (next != 0)
          Problem(where + ": overflow chain longer than the payload");
        if (pages != (payload - 236 + 1019) / 1020)
          Problem(where + ": wrong overflow page count");
      }
      cell.key = bytes.substr(0, keySize);
      cell.data = bytes.substr(keySize);
      cells.push_back(std::move(cell));
      at = Get16(c + 6);
    }
    uint32_t previousFree = 0;
    for (uint32_t f = Get16(page + 6); f != 0; f = Get16(page + f + 2)) {
      // Offsets must rise, which also keeps a circular list from looping for ever.
      if (f % 4 != 0 || f < 8 || f + 4 > kPage || f <= previousFree) {
        Problem(where + ": bad free block at " + std::to_string(f));
        return;
      }
      uint32_t size = Get16(page + f);
      if (size < 4 || f + size > kPage) {
        Problem(where + ": bad free block size");
        return;
      }
      for (uint32_t i = f; i < f + size; i++)
        cover[i]++;
      previousFree = f;
    }
    for (uint32_t i = 0; i < kPage; i++) {
      if (cover[i] != 1) {
        Problem(where + ": byte " + std::to_string(i) + " covered " + std::to_string(cover[i]) +
                " times");
        break;
      }
    }
    const bool leaf = right == 0;
    if (leaf) {
      for (const Cell& c : cells)
        if (c.left != 0)
          Problem(where + ": leaf cell with a child");
      // The first leaf reached sets the depth that the others must match.
      if (fLeafDepth < 0)
        fLeafDepth = depth;
      else if (fLeafDepth != depth)
        Problem(where + ": leaf at depth " + std::to_string(depth) + ", others at " +
                std::to_string(fLeafDepth));
    } else if (cells.empty()) {
      Problem(where + ": interior page without cells");
    }
    // Left child, then the cell itself, then the next cell, and the right child last: entries thus
    // come out in key order, which lets Tree compare just neighbours.
    for (Cell& c : cells) {
      if (!leaf) {
        if (c.left == 0)
          Problem(where + ": interior cell without a left child");
        else
          Page(tree, c.left, depth + 1);
      }
      tree.entries.push_back(VerifiedEntry{std::move(c.key), std::move(c.data)});
    }
    if (!leaf)
      Page(tree, right, depth + 1);
  }

  const std::vector<uint8_t>& fFile;
  std::vector<std::string>& fProblems;
  std::vector<int> fUsed;
  int fLeafDepth = -1;
};

}  // namespace

// A record is N + 1 offsets followed by the values, each ending in a zero byte. The values "x" and
// null make offsets 3, 5, 5 and then x and the zero byte: the first offset gives N = 3 / 1 - 1 =
// 2, the last equals the record size of 5. The offset width is not stored, so each is tried in
// turn.
std::optional<std::vector<std::optional<std::string>>> DecodeRecord(const std::string& record) {
  // Work out N from the first offset, which is (N + 1) * width.
  for (uint32_t width = 1; width <= 3; width++) {
    if (record.size() < width)
      break;
    uint64_t first = 0;
    for (uint32_t b = 0; b < width; b++)
      first |= uint64_t(uint8_t(record[b])) << (8 * b);
    if (first % width != 0 || first < 2 * width)
      continue;
    uint64_t n = first / width - 1;
    if (first > record.size())
      continue;
    std::vector<uint64_t> offsets;
    for (uint64_t k = 0; k <= n; k++) {
      uint64_t o = 0;
      for (uint32_t b = 0; b < width; b++)
        o |= uint64_t(uint8_t(record[k * width + b])) << (8 * b);
      offsets.push_back(o);
    }
    if (offsets[n] != record.size())
      continue;
    uint64_t s = record.size() - first;
    // The width must be the smallest that can express the record's total size, offsets included.
    // With 300 bytes of values and N = 2, one byte fails (303) and two suffice (306).
    uint32_t expected = s + n + 1 < 256 ? 1 : s + 2 * n + 2 < 65536 ? 2 : 3;
    if (expected != width)
      continue;
    std::vector<std::optional<std::string>> values;
    bool ok = true;
    for (uint64_t k = 0; k < n && ok; k++) {
      // Equal offsets mean null. An empty string still has its zero byte, so its offsets differ by
      // one.
      if (offsets[k + 1] < offsets[k]) {
        ok = false;
      } else if (offsets[k + 1] == offsets[k]) {
        values.push_back(std::nullopt);
      } else {
        std::string text = record.substr(offsets[k], offsets[k + 1] - offsets[k] - 1);
        ok = record[offsets[k + 1] - 1] == '\0' && text.find('\0') == std::string::npos;
        values.push_back(std::move(text));
      }
    }
    if (ok)
      return values;
  }
  return std::nullopt;
}

Verified VerifyFile(const std::string& path) {
  Verified v;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Guards the reads of page 1 below. A file that cannot be opened yields no bytes and is reported
  // here with size 0.
  if (file.size() < 2 * kPage || file.size() % kPage != 0) {
    v.problems.push_back("file size " + std::to_string(file.size()) + " is not whole pages");
    return v;
  }
  static const char header[] = "** This file contains an SQLite 2.1 database **";
  // The text has 47 characters; comparing 48 bytes includes its closing zero.
  if (std::memcmp(file.data(), header, 48) != 0)
    v.problems.push_back("bad header text");
  const uint32_t expected[] = {0xdae37528u, 0, 0, 0 /* cookie */, 4, 0, 0, 0, 0, 0, 0, 0};
  // Twelve integers fill bytes 48 to 95. The one at byte 60, the cookie, may hold any value.
  for (int i = 0; i < 12; i++)
    if (i != 3 && Get32(file.data() + 48 + 4 * i) != expected[i])
      v.problems.push_back("page 1 integer at " + std::to_string(48 + 4 * i) + " is wrong");
  for (uint32_t i = 96; i < kPage; i++)
    if (file[i] != 0) {
      v.problems.push_back("page 1 not zero past its header");
      break;
    }

  Walker walker(file, v.problems);
  v.master.name = "sqlite_master";
  v.master.root = 2;
  walker.Tree(v.master);
  for (const VerifiedEntry& e : v.master.entries) {
    auto values = DecodeRecord(e.data);
    // The first value and the root page in the fourth are needed to go on; the other three may be
    // null.
    if (!values || values->size() != 5 || !(*values)[0] || !(*values)[3]) {
      v.problems.push_back("bad sqlite_master row");
      continue;
    }
    VerifiedTree t;
    t.type = *(*values)[0];
    t.name = (*values)[1].value_or("");
    t.tableName = (*values)[2].value_or("");
    t.root = uint32_t(std::stoul(*(*values)[3]));
    t.sql = (*values)[4];
    walker.Tree(t);
    v.trees.push_back(std::move(t));
  }
  walker.CheckAllUsed();
  return v;
}
