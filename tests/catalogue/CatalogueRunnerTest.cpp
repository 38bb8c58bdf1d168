// The catalogue's opener and statement runner on a small catalogue: which
// files are refused and why, which errors a batch ends with, and which of them
// is the closing one that every batch of the program reports after its rows;
// the row sinks the runner hands rows to, and the record they become.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "CatalogueBatches.h"
#include "CatalogueOpener.h"
#include "Executable.h"
#include "ExtensionRecord.h"
#include "TempDir.h"
#include "Writer.h"

namespace {

// Each test gets its own two-row catalogue, written and opened in SetUp. RunBatch takes no handle:
// it works on the one catalogue open in the process, so TearDown must close it before the next
// test opens another.
class CatalogueRunner : public testing::Test {
 protected:
  void SetUp() override {
    sqlite2::Writer writer;
    std::string error;
    ASSERT_TRUE(writer.AddTable("FILE_EXTENSIONS",
                                "CREATE TABLE FILE_EXTENSIONS (EXTENSION, DESCRIPTION, "
                                "MIME_TYPE, DATA_TYPE, APPLICATION, DEVELOPER, WEBSITE)",
                                7, &error))
        << error;
    // "txt" is stored before "pdf", so a listing that starts with "pdf" shows the batch's own
    // sorting and not the order of insertion.
    for (const char* extension : {"txt", "pdf"}) {
      // The three nullopt values become NULL in MIME_TYPE, DEVELOPER and WEBSITE; the tests below
      // expect them back as empty texts.
      std::vector<sqlite2::Writer::Value> row = {extension, "Some text",  std::nullopt, "B",
                                                 "Éditeur", std::nullopt, std::nullopt};
      ASSERT_TRUE(writer.AddRow("FILE_EXTENSIONS", row, &error)) << error;
    }
    ASSERT_TRUE(writer.WriteFile(fDir / "kadu.sdb", &error)) << error;
    // Every test then starts with a catalogue already open, which the opener's test relies on too.
    ASSERT_FALSE(OpenCheckedCatalogueFile((fDir / "kadu.sdb").c_str()).Failed());
  }
  void TearDown() override { CloseCatalogueFile(); }

  TempDir fDir;
};

TEST_F(CatalogueRunner, OnlyAnErrorOfTheLastStatementEndingTheTransactionIsTheClosingOne) {
  struct Case {
    const char* batch;
    int code;
    bool closing;
  } cases[] = {
      {kStartupCountBatch, SQLITE_ERROR, true},
      {kListAllBatch, SQLITE_ERROR, true},
      {"begin; select * from FILE_EXTENSIONS; commit; end;\n", SQLITE_ERROR, true},
      {"COMMIT", SQLITE_ERROR, true},
      {"SELECT 1;", SQLITE_OK, false},
      // Statements that never ran after it: the batch failed.
      {"COMMIT; SELECT 1;", SQLITE_ERROR, false},
      {"BEGIN; COMMIT; END TRANSACTION; SELECT 1;", SQLITE_ERROR, false},
      // Errors of other statements, whatever follows them.
      {"BEGIN TRANSACTION; SELECT * FROM NOWHERE; COMMIT; END TRANSACTION;", SQLITE_ERROR, false},
      {"SELECT * FROM NOWHERE", SQLITE_ERROR, false},
      {"SELECT 'END TRANSACTION' FROM NOWHERE; END TRANSACTION;", SQLITE_ERROR, false},
      {"DELETE FROM FILE_EXTENSIONS; END TRANSACTION;", SQLITE_READONLY, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batch);
    // With no sink the rows are dropped; just the error the batch ends with counts here.
    const CatalogueError error = RunBatch(c.batch, nullptr);
    EXPECT_EQ(error.Code(), c.code);
    EXPECT_EQ(error.IsClosing(), c.closing);
    // A closing error keeps its code but is no failure. A lone "COMMIT" gives SQLITE_ERROR with
    // IsClosing() true, so Failed() is false; with "SELECT 1;" after it, IsClosing() is false and
    // Failed() true.
    EXPECT_EQ(error.Failed(), c.code != SQLITE_OK && !c.closing);
    // The closing error keeps its message as well, so an empty text means SQLITE_OK and not merely
    // "did not fail".
    EXPECT_EQ(error.Text().empty(), c.code == SQLITE_OK);
  }
}

// Copies the texts into strings of their own, in column order, so that the result can be compared
// as a whole and does not depend on the record's storage.
std::vector<std::string> Fields(const ExtensionRecord& record) {
  std::vector<std::string> fields;
  for (std::string_view text : record.Texts().field)
    fields.emplace_back(text);
  return fields;
}

TEST_F(CatalogueRunner, ARecordSinkTakesEachRowAsARecordAndMayStopTheBatch) {
  std::vector<ExtensionRecord> records;
  // Each row is copied into an ExtensionRecord, because the checks read the records after the
  // batch has ended. Returning true asks for the next row.
  RecordsTo collect([&records](const RecordTexts& record) {
    records.emplace_back(record);
    return true;
  });
  // Failed() is checked rather than Code(): this batch ends with the closing error, so its code is
  // SQLITE_ERROR even when all went well.
  EXPECT_FALSE(RunBatch(kListAllBatch, &collect).Failed());
  // Fatal on a mismatch, since the lines below index both records.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Fields(records[0]),
            (std::vector<std::string>{"pdf", "Some text", "", "B", "Éditeur", "", ""}));
  EXPECT_STREQ(records[1].Text(kExtensionColumn), "txt");
  EXPECT_STREQ(records[1].Text(kWebSiteColumn), "") << "NULL reads as the empty text";

  // A row of another shape: what it lacks reads as empty.
  records.clear();
  // The same sink appends to the same vector, hence the clear above. The row has three columns:
  // its NULL and the four columns it lacks all read as "".
  EXPECT_FALSE(RunBatch("SELECT 'one', NULL, 'three';", &collect).Failed());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Fields(records[0]), (std::vector<std::string>{"one", "", "three", "", "", "", ""}));

  // A sink that says no ends the batch: it failed.
  int rows = 0;
  // The first call raises rows to 1, and 1 < 1 is false, so the sink refuses the very first row.
  // Were the batch to go on, rows would reach 2.
  RowsTo first([&rows](int, char**) { return ++rows < 1; });
  const CatalogueError stopped = RunBatch(kListAllBatch, &first);
  EXPECT_EQ(rows, 1);
  // Stopping is told apart from the closing error: the code is SQLITE_ABORT and the batch counts
  // as failed.
  EXPECT_EQ(stopped.Code(), SQLITE_ABORT);
  EXPECT_TRUE(stopped.Failed());
}

TEST(ExtensionRecord, KeepsEachTextByteForByteInOneBlock) {
  const std::string longText(3000, 'x');
  RecordTexts texts;
  // An empty text, a 3000-byte one and multi-byte characters stand before the last field, so a
  // wrong length or offset would show in the fields that follow.
  texts.field = {"tar.gz", "", "application/gzip", "B", longText, "Société «ü»", "a"};
  ExtensionRecord record(texts);
  EXPECT_EQ(Fields(record), (std::vector<std::string>{"tar.gz", "", "application/gzip", "B",
                                                      longText, "Société «ü»", "a"}));
  // Fields() reads through Texts(); this reads the same storage as a C string, which needs a
  // terminator right after each text.
  EXPECT_STREQ(record.Text(kDeveloperColumn), "Société «ü»");

  // Moved, the texts go with it; an empty record and the one moved from read "".
  ExtensionRecord moved = std::move(record);
  EXPECT_EQ(moved.Texts().field[kApplicationColumn], longText);
  const ExtensionRecord none;
  // The cast gives both pointers one type, which the braced list needs. Reading the moved-from
  // record is intended: it must act like a default-made one.
  for (const ExtensionRecord* empty : {&none, const_cast<const ExtensionRecord*>(&record)}) {
    EXPECT_EQ(Fields(*empty), std::vector<std::string>(kRecordColumnCount));
    EXPECT_STREQ(empty->Text(kWebSiteColumn), "");
  }
}

TEST_F(CatalogueRunner, TheOpenerRefusesWhatIsNoCatalogueAndCreatesNothing) {
  sqlite2::Writer other;
  std::string text;
  ASSERT_TRUE(other.AddTable("OTHER", "CREATE TABLE OTHER (A)", 1, &text)) << text;
  ASSERT_TRUE(other.WriteFile(fDir / "other.sdb", &text)) << text;
  fDir.WriteFile("text.sdb", std::string(2048, 'x'));
  // Opening a FIFO for reading normally waits for a writer, so an opener that did not look at the
  // file's type first would hang here.
  ASSERT_EQ(mkfifo((fDir / "fifo.sdb").c_str(), 0644), 0);
  std::filesystem::create_directory(fDir / "folder.sdb");
  struct Case {
    std::string file;
    // The shape decides how much is asked of the file: other.sdb is refused as kCatalogue for its
    // missing table, yet opens as kDatabase.
    CatalogueShape shape;
    int code;
    std::string text;
  } cases[] = {
      {"missing.sdb", CatalogueShape::kDatabase, SQLITE_CANTOPEN, "No such file or directory"},
      {"folder.sdb", CatalogueShape::kDatabase, SQLITE_CANTOPEN, "Is a directory"},
      {"fifo.sdb", CatalogueShape::kDatabase, SQLITE_CANTOPEN, "it is not a regular file"},
      {"text.sdb", CatalogueShape::kDatabase, SQLITE_NOTADB,
       "file is encrypted or is not a database"},
      {"other.sdb", CatalogueShape::kCatalogue, SQLITE_ERROR, "it has no table FILE_EXTENSIONS"},
      {"other.sdb", CatalogueShape::kDatabase, SQLITE_OK, ""},
      {"kadu.sdb", CatalogueShape::kCatalogue, SQLITE_OK, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = fDir / c.file;
    const CatalogueError error = OpenCheckedCatalogueFile(path.c_str(), c.shape);
    EXPECT_EQ(error.Code(), c.code);
    EXPECT_EQ(error.Text(), c.text);
    // The catalogue from SetUp is still open when the first case runs, so a refused file must also
    // leave db null, not the earlier catalogue in place.
    EXPECT_EQ(db != nullptr, c.code == SQLITE_OK);
    EXPECT_EQ(IsOpenCatalogueFile(path.c_str()), c.code == SQLITE_OK);
  }
  // The engine's own open would create a missing file, so the refusal has to come before it.
  EXPECT_FALSE(std::filesystem::exists(fDir / "missing.sdb"));
}

TEST(CatalogueOpener, TheProgramsCatalogueLiesBesideItsExecutableFile) {
  std::string executable;
  ASSERT_EQ(kit::ExecutablePath(&executable), B_OK);
  std::string path;
  EXPECT_FALSE(ProgramCatalogueFile(&path).Failed());
  EXPECT_EQ(path, std::filesystem::path(executable).parent_path() / "kadu.sdb");

  // With or without the closing slash the folder gives the same path, and "/" gives "/kadu.sdb",
  // not "//kadu.sdb".
  for (const char* folder : {"/srv/morvane", "/srv/morvane/", "/"}) {
    SetCatalogueDirectoryForTesting(folder);
    EXPECT_FALSE(ProgramCatalogueFile(&path).Failed());
    EXPECT_EQ(path,
              std::string(folder).starts_with("/srv") ? "/srv/morvane/kadu.sdb" : "/kadu.sdb");
  }
  // The folder set above outlives this test, so it is reset for whatever runs later in the
  // process.
  SetCatalogueDirectoryForTesting(nullptr);
}

}  // namespace
