// Damaged files, made from the fixtures by byte patches, make the statement
// fail with the corruption error (never a crash or a hang), and the
// structure check names a problem.
//
// edge.sdb: page 2 the schema (its first row overflows to page 4), page 3 the
// table's root (children 6 and 7, right child 9), pages 6, 7 and 9 leaves,
// page 8 the overflow page of a 300-byte row, pages 10 -> 11 -> 12 the chain
// of a 2560-byte row, page 5 the index. large.sdb has a free list whose
// trunk is page 185.
#include "Check.h"
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using Bytes = std::vector<uint8_t>;

size_t P(uint32_t page) { return size_t(page - 1) * 1024; }

void Put16(Bytes& b, size_t at, uint16_t v) {
  b.at(at) = uint8_t(v);
  b.at(at + 1) = uint8_t(v >> 8);
}

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k)
    b.at(at + size_t(k)) = uint8_t(v >> (8 * k));
}

void Put32BigEndian(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k)
    b.at(at + size_t(k)) = uint8_t(v >> (24 - 8 * k));
}

// The record of the first cell of page 6 (offset 8), past its 4-byte key.
const size_t kLeafRecord = P(6) + 8 + 12 + 4;
// The schema's first record, past its key; its rootpage text is at 0x2c.
const size_t kSchemaRecord = P(2) + 8 + 12 + 4;

struct Damage {
  const char* what;
  const char* file;
  std::function<void(Bytes&)> patch;
};

const Damage kDamages[] = {
    {"truncated to five pages", "edge.sdb", [](Bytes& b) { b.resize(5 * 1024); }},
    {"truncated inside a page", "edge.sdb", [](Bytes& b) { b.resize(8 * 1024 + 500); }},
    {"child pointer loops to its ancestor", "edge.sdb", [](Bytes& b) { Put32(b, P(3) + 8, 3); }},
    {"leaf's right child points at the root", "edge.sdb", [](Bytes& b) { Put32(b, P(6), 3); }},
    {"child pointer past the end of the file", "edge.sdb",
     [](Bytes& b) { Put32(b, P(3) + 8, 5000); }},
    {"child pointer to the header page", "edge.sdb", [](Bytes& b) { Put32(b, P(3), 1); }},
    {"overflow chain loops", "edge.sdb", [](Bytes& b) { Put32(b, P(11), 10); }},
    {"overflow chain ends too soon", "edge.sdb", [](Bytes& b) { Put32(b, P(10), 0); }},
    {"overflow page past the end of the file", "edge.sdb", [](Bytes& b) { Put32(b, P(10), 4000); }},
    {"cell offset out of the page", "edge.sdb", [](Bytes& b) { Put16(b, P(6) + 4, 1020); }},
    {"cell offset not a multiple of 4", "edge.sdb", [](Bytes& b) { Put16(b, P(6) + 4, 10); }},
    {"cell chain loops", "edge.sdb", [](Bytes& b) { Put16(b, P(6) + 880 + 6, 8); }},
    {"wrong key size", "edge.sdb", [](Bytes& b) { Put16(b, P(6) + 8 + 4, 5); }},
    {"key size of 64 KiB and more", "edge.sdb", [](Bytes& b) { b.at(P(6) + 8 + 8) = 1; }},
    {"data size past the page", "edge.sdb", [](Bytes& b) { Put16(b, P(6) + 8 + 10, 2000); }},
    {"record offsets out of order", "edge.sdb",
     [](Bytes& b) { std::swap(b.at(kLeafRecord + 1), b.at(kLeafRecord + 2)); }},
    {"record longer than its cell says", "edge.sdb", [](Bytes& b) { b.at(kLeafRecord + 7) += 4; }},
    {"record text without its NUL", "edge.sdb",
     [](Bytes& b) { b.at(kLeafRecord + b.at(kLeafRecord + 1) - 1) = 'x'; }},
    // A column's start moved into its own text: the column before it would
    // end without its NUL, and this one would be delivered shifted.
    {"record offset moved into its column's text", "edge.sdb",
     [](Bytes& b) { b.at(kLeafRecord + 2) += 4; }},
    // A NUL inside a text would deliver the text cut short.
    {"record text with a NUL inside", "edge.sdb",
     [](Bytes& b) { b.at(kLeafRecord + b.at(kLeafRecord) + 1) = 0; }},
    {"record of one column more than its table", "edge.sdb",
     [](Bytes& b) { b.at(kLeafRecord) += 1; }},
    {"free block overlapping a cell", "edge.sdb", [](Bytes& b) { Put16(b, P(6) + 6, 8); }},
    {"free block list loops", "edge.sdb", [](Bytes& b) { Put16(b, P(7) + 1012 + 2, 1012); }},
    {"bytes of a page belong to nothing", "edge.sdb", [](Bytes& b) { Put16(b, P(7) + 6, 0); }},
    {"free count without a free list", "edge.sdb", [](Bytes& b) { Put32(b, 56, 3); }},
    {"schema names the header page as a root", "edge.sdb",
     [](Bytes& b) { b.at(kSchemaRecord + 0x2c) = '1'; }},
    {"schema record offsets out of order", "edge.sdb",
     [](Bytes& b) { std::swap(b.at(kSchemaRecord + 1), b.at(kSchemaRecord + 2)); }},
    {"schema page loops to itself", "edge.sdb", [](Bytes& b) { Put32(b, P(2), 2); }},
    {"file cut after its schema page", "edge.sdb", [](Bytes& b) { b.resize(2 * 1024); }},
    {"big-endian child pointer loops", "edge-swapped.sdb",
     [](Bytes& b) { Put32BigEndian(b, P(3) + 8, 3); }},
    {"free-list trunk counts too many pages", "large.sdb",
     [](Bytes& b) { Put32(b, P(185) + 4, 300); }},
    {"free-list trunk chain loops", "large.sdb", [](Bytes& b) { Put32(b, P(185), 185); }},
};

TEST(Damage, DamagedFileFailsAsMalformedAndTheCheckSaysWhy) {
  SKIP_WITHOUT_FIXTURES();
  fixtures::TempDir dir;
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    Bytes bytes = fixtures::ReadFile(fixtures::Catalogue(damage.file));
    damage.patch(bytes);
    std::string path = dir.File("damaged.sdb");
    fixtures::WriteFile(path, bytes);

    EXPECT_FALSE(sqlite2::CheckDatabase(bytes.data(), bytes.size()).empty());
    // Damage to the schema is found when the file is opened, damage to a
    // table by the statement that reads it; either way as malformed.
    char* error = nullptr;
    sqlite* db = sqlite_open(path.c_str(), 0, &error);
    if (db == nullptr) {
      EXPECT_STREQ(error, "database disk image is malformed");
      sqlite_freemem(error);
      continue;
    }
    fixtures::Result result = fixtures::Exec(
        db,
        "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION, DESCRIPTION; "
        "COMMIT; END TRANSACTION;");
    EXPECT_EQ(result.rc, SQLITE_CORRUPT);
    EXPECT_EQ(result.error, "database disk image is malformed");
    sqlite_close(db);
  }
}

// Every damage of one byte of a record (its offsets, the NULs that end its
// texts, the first byte of each text) that the check calls a malformed record
// fails the statement, whichever column it is in: no record is delivered
// shifted, cut short or with a column of its neighbour's.
TEST(Damage, EveryRecordTheCheckCallsMalformedFailsTheStatement) {
  SKIP_WITHOUT_FIXTURES();
  fixtures::TempDir dir;
  const Bytes sound = fixtures::ReadFile(fixtures::Catalogue("edge.sdb"));
  const std::string path = dir.File("damaged.sdb");
  // The bytes to damage, with what each is made: page by page of the table's
  // tree, cell by cell, the local part of each record.
  std::vector<std::pair<size_t, std::vector<uint8_t>>> damages;
  for (uint32_t page : {3u, 6u, 7u, 9u}) {
    for (uint32_t cell = sound.at(P(page) + 4) | sound.at(P(page) + 5) << 8; cell != 0;
         cell = sound.at(P(page) + cell + 6) | sound.at(P(page) + cell + 7) << 8) {
      const size_t at = P(page) + cell;
      const uint32_t size = sound.at(at + 10) | sound.at(at + 11) << 8 | sound.at(at + 9) << 16;
      const uint32_t width = size < 256 ? 1 : size < 65536 ? 2 : 3;
      const size_t record = at + 12 + 4;
      const size_t local = at + 12 + std::min<uint32_t>(size + 4, 236);
      auto offset = [&](uint32_t k) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < width; ++i)
          v |= uint32_t(sound.at(record + k * width + i)) << (8 * i);
        return v;
      };
      const uint32_t columns = offset(0) / width - 1;
      for (size_t b = record; b < record + (columns + 1) * width; ++b) {
        const uint8_t v = sound.at(b);
        damages.push_back({b, {uint8_t(v + 1), uint8_t(v - 1), uint8_t(v ^ 0x80), 0}});
      }
      for (uint32_t k = 0; k < columns; ++k) {
        if (offset(k) == offset(k + 1))
          continue;
        if (record + offset(k) < local)
          damages.push_back({record + offset(k), {0}});
        if (record + offset(k + 1) - 1 < local)
          damages.push_back({record + offset(k + 1) - 1, {'x'}});
      }
    }
  }
  int malformed = 0;
  for (const auto& [at, values] : damages) {
    for (uint8_t value : values) {
      if (value == sound.at(at))
        continue;
      Bytes bytes = sound;
      bytes.at(at) = value;
      bool record = false;
      for (const std::string& problem : sqlite2::CheckDatabase(bytes.data(), bytes.size()))
        record = record || problem.find("a malformed record") != std::string::npos;
      if (!record)
        continue;
      ++malformed;
      SCOPED_TRACE("byte " + std::to_string(at) + " made " + std::to_string(value));
      fixtures::WriteFile(path, bytes);
      char* error = nullptr;
      sqlite* db = sqlite_open(path.c_str(), 0, &error);
      ASSERT_NE(db, nullptr) << error;
      fixtures::Result result = fixtures::Exec(
          db,
          "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION, DESCRIPTION; "
          "COMMIT; END TRANSACTION;");
      EXPECT_EQ(result.error, "database disk image is malformed");
      sqlite_close(db);
    }
  }
  EXPECT_GT(malformed, 300) << "the damages reach the records";
}

}  // namespace
