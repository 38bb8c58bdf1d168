// The Extension search run on the catalogue library: which record comes first
// for what a user types, and that patterns keep their LIKE meaning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CatalogueBatches.h"
#include "TempDir.h"
#include "Writer.h"
#include "sqlite.h"

namespace {

struct Record {
  const char* extension;
  const char* description;
};

// Sorted by extension, the exact matches of the searches below sit late on purpose.
const Record kRecords[] = {
    {"PDF", "Portable Document Format"},
    {"a.pdf", "pdf in a name"},
    {"cts", "Citation"},
    {"gz", "Gzip archive"},
    {"mts", "MPEG transport"},
    {"pdf", "Adobe PDF"},
    {"pdfx", "PDF/X"},
    {"tar", "Tape archive"},
    {"tar.gz", "Gzipped tar"},
    {"tgz", "Gzipped tar, short"},
    {"ts", "TypeScript"},
    {"ts", "MPEG-2 stream"},
    {"tsx", "TypeScript JSX"},
    {"abc", "abc"},
    {"aXc", "aXc"},
    {"jpg", "JPEG image"},
    {"pyc", "Python bytecode"},
    {"deb", "Debian package"},
    {"aXb.pdf", "a name like a_b.pdf"},
};

class ExtensionSearch : public testing::Test {
 protected:
  void SetUp() override {
    const std::string table =
        "CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), DESCRIPTION VARCHAR(230), "
        "MIME_TYPE VARCHAR(254), DATA_TYPE VARCHAR(2), APPLICATION VARCHAR(100), "
        "DEVELOPER VARCHAR(100), WEBSITE VARCHAR(230))";
    sqlite2::Writer writer;
    std::string error;
    ASSERT_TRUE(writer.AddTable("FILE_EXTENSIONS", table, 7, &error)) << error;
    ASSERT_TRUE(writer.AddIndex(
        "IDX_EXTENSION", "FILE_EXTENSIONS",
        std::string("CREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION)"), {0}, &error))
        << error;
    for (const Record& r : kRecords) {
      std::vector<sqlite2::Writer::Value> row = {r.extension, r.description, "", "B", "", "", ""};
      ASSERT_TRUE(writer.AddRow("FILE_EXTENSIONS", row, &error)) << error;
    }
    ASSERT_TRUE(writer.WriteFile(fDir / "kadu.sdb", &error)) << error;
    char* message = nullptr;
    fDb = sqlite_open((fDir / "kadu.sdb").c_str(), 0, &message);
    sqlite_freemem(message);
    ASSERT_NE(fDb, nullptr);
  }
  void TearDown() override {
    if (fDb != nullptr)
      sqlite_close(fDb);
  }

  // "extension description" of each row found, in the order delivered.
  std::vector<std::string> Search(const std::string& text) {
    std::vector<std::string> rows;
    char* message = nullptr;
    sqlite_exec(
        fDb, FindBatch(SearchField::kExtension, text).c_str(),
        [](void* context, int, char** values, char**) {
          static_cast<std::vector<std::string>*>(context)->push_back(std::string(values[0]) + " " +
                                                                     values[1]);
          return 0;
        },
        &rows, &message);
    // Only the closing END TRANSACTION fails, as with every batch.
    EXPECT_STREQ(message, "cannot commit - no transaction is active");
    sqlite_freemem(message);
    return rows;
  }

  TempDir fDir;
  sqlite* fDb = nullptr;
};

TEST_F(ExtensionSearch, WhatIsTypedFindsItsOwnExtensionFirst) {
  struct {
    const char* text;
    const char* first;
    size_t found;
  } cases[] = {
      {"ts", "ts MPEG-2 stream", 5},  // then cts, mts, tsx...
      {"TS", "ts MPEG-2 stream", 5},  // case as LIKE compares
      {"pdf", "PDF Portable Document Format", 5},
      // A text with a dot is a file name: only the extensions it ends in count,
      // and the _ of real names is no wildcard.
      {".pdf", "PDF Portable Document Format", 2},
      {"*.pdf", "PDF Portable Document Format", 2},
      {"report.pdf", "PDF Portable Document Format", 2},
      {"report_final.pdf", "PDF Portable Document Format", 2},
      {"IMG_1234.JPG", "jpg JPEG image", 1},
      {"__init__.cpython-311.pyc", "pyc Python bytecode", 1},
      {"afl++_4.04c-4_amd64.deb", "deb Debian package", 1},
      {"%.gz", "gz Gzip archive", 1},
      {"backup.tar.gz", "tar.gz Gzipped tar", 2},
      {".tar.gz", "tar.gz Gzipped tar", 2},
      {"a.pdf", "a.pdf pdf in a name", 3},  // a known extension with a dot beats its last part
      {"x.y.z.1.2.3.4.5.6.7.tgz", "tgz Gzipped tar, short", 1},
      {"*.nothing", "", 0},
      {"report.", "", 0},
      {"*", "PDF Portable Document Format", std::size(kRecords)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> rows = Search(c.text);
    EXPECT_EQ(rows.size(), c.found);
    if (!rows.empty()) {
      EXPECT_EQ(rows.front(), c.first);
    }
  }
}

TEST_F(ExtensionSearch, ANameFindsTheLongerKnownExtensionBeforeTheShorterOne) {
  EXPECT_EQ(Search("backup.tar.gz"),
            (std::vector<std::string>{"tar.gz Gzipped tar", "gz Gzip archive"}));
  // The exact ones come first; the rest keep extension, then description order.
  EXPECT_EQ(Search("ts"),
            (std::vector<std::string>{"ts MPEG-2 stream", "ts TypeScript", "cts Citation",
                                      "mts MPEG transport", "tsx TypeScript JSX"}));
}

TEST_F(ExtensionSearch, PercentAndUnderscoreKeepTheirLikeMeaningInAPattern) {
  EXPECT_EQ(Search("a_c"), (std::vector<std::string>{"aXc aXc", "abc abc"}));
  EXPECT_EQ(FindBatch(SearchField::kExtension, "a_c"),
            "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE EXTENSION LIKE '%a_c%' "
            "ORDER BY EXTENSION, DESCRIPTION; COMMIT; END TRANSACTION;");
  // What follows the last dot holds a wildcard: a pattern, not a file name.
  EXPECT_EQ(Search(".p%"),
            (std::vector<std::string>{"a.pdf pdf in a name", "aXb.pdf a name like a_b.pdf"}));
  EXPECT_EQ(Search("t%.g_"), (std::vector<std::string>{"tar.gz Gzipped tar"}));
  // In a name, % and _ match only themselves.
  EXPECT_EQ(Search("x_y.a_b.pdf"),
            (std::vector<std::string>{"PDF Portable Document Format", "pdf Adobe PDF"}));
}

TEST_F(ExtensionSearch, ANameIsLookedUpThroughTheIndexNeverByAScan) {
  for (const char* name : {"IMG_1234.JPG", "backup.tar.gz", "x_y.a_b.pdf", "4.7z"}) {
    SCOPED_TRACE(name);
    std::string batch = FindBatch(SearchField::kExtension, name);
    const std::string select = batch.substr(batch.find("SELECT"));
    std::string plan;
    char* message = nullptr;
    sqlite_exec(
        fDb, ("EXPLAIN QUERY PLAN " + select.substr(0, select.find("; COMMIT"))).c_str(),
        [](void* context, int columns, char** values, char**) {
          *static_cast<std::string*>(context) += std::string(values[columns - 1]) + "\n";
          return 0;
        },
        &plan, &message);
    EXPECT_EQ(message, nullptr) << message;
    sqlite_freemem(message);
    EXPECT_NE(plan.find("INDEX 0:0 "), std::string::npos) << plan;
    EXPECT_EQ(plan.find(":-1 "), std::string::npos) << plan;
  }
}

TEST_F(ExtensionSearch, QuotesInANameStayInsideTheLiteral) {
  EXPECT_TRUE(Search("it's.pdf'; DROP TABLE FILE_EXTENSIONS; --").empty());
  EXPECT_EQ(Search("o'brien.gz"), (std::vector<std::string>{"gz Gzip archive"}));
}

}  // namespace
