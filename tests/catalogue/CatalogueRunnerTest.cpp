// The catalogue's statement runner on a small catalogue: which errors a batch
// ends with, and which of them is the closing one that every batch of the
// program reports after its rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Catalogue.h"
#include "CatalogueBatches.h"
#include "TempDir.h"
#include "Writer.h"

namespace {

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
    for (const char* extension : {"txt", "pdf"}) {
      std::vector<sqlite2::Writer::Value> row = {extension, "", "", "B", "", "", ""};
      ASSERT_TRUE(writer.AddRow("FILE_EXTENSIONS", row, &error)) << error;
    }
    ASSERT_TRUE(writer.WriteFile(fDir / "kadu.sdb", &error)) << error;
    ASSERT_FALSE(OpenCatalogueFile((fDir / "kadu.sdb").c_str()).Failed());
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
    const CatalogueError error = RunBatch(c.batch, nullptr);
    EXPECT_EQ(error.Code(), c.code);
    EXPECT_EQ(error.IsClosing(), c.closing);
    EXPECT_EQ(error.Failed(), c.code != SQLITE_OK && !c.closing);
    EXPECT_EQ(error.Text().empty(), c.code == SQLITE_OK);
  }
}

}  // namespace
