// morvane-catalogue lookup on real files made here: what the catalogue, the
// name and the content say, and the exit status.
#include "Command.h"
#include "Json.h"
#include "TempDir.h"
#include "Writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kPdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< >>\n%%EOF\n";
const std::string kEmptyZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');

// kadu.sdb in the folder, in place of any before: one record for each
// extension and description, the other fields empty but for the data type.
void WriteCatalogue(const TempDir& dir,
                    const std::vector<std::pair<std::string, std::string>>& records) {
  sqlite2::Writer writer;
  std::string error;
  ASSERT_TRUE(writer.AddTable("FILE_EXTENSIONS",
                              "CREATE TABLE FILE_EXTENSIONS (EXTENSION, DESCRIPTION, "
                              "MIME_TYPE, DATA_TYPE, APPLICATION, DEVELOPER, WEBSITE)",
                              7, &error))
      << error;
  for (const auto& [extension, description] : records) {
    std::vector<sqlite2::Writer::Value> row = {extension, description, "", "B", "", "", ""};
    ASSERT_TRUE(writer.AddRow("FILE_EXTENSIONS", row, &error)) << error;
  }
  std::filesystem::remove(dir / "kadu.sdb");
  ASSERT_TRUE(writer.WriteFile(dir / "kadu.sdb", &error)) << error;
}

// A catalogue with pdf and zip records, a names database that knows *.pdf and
// *.zip only, and the files of the cases.
class Lookup : public testing::Test {
 protected:
  void SetUp() override {
    WriteCatalogue(fDir, {{"pdf", "PDF document"}, {"zip", "ZIP archive"}});
    std::filesystem::create_directories(fDir / "share/mime");
    fDir.WriteFile("share/mime/globs2",
                   "# weight:type:glob\n50:application/pdf:*.pdf\n"
                   "50:application/zip:*.zip\n");
    fDir.WriteFile("report.pdf", kPdf);
    fDir.WriteFile("looks.pdf", kEmptyZip);
    fDir.WriteFile("notes.qqq", "plain words\n");
  }

  // Runs lookup in the folder; standard error goes to `err`.
  CommandResult Run(const std::string& args, std::string* err = nullptr) {
    CommandResult result =
        RunCommand("(cd '" + fDir.Path() + "' && XDG_DATA_HOME='" + (fDir / "home") +
                   "' XDG_DATA_DIRS='" + (fDir / "share") +
                   "' '" MORVANE_BIN_DIR "/morvane-catalogue' lookup --catalogue kadu.sdb " + args +
                   " 2>.stderr)");
    if (err != nullptr)
      *err = fDir.ReadFile(".stderr");
    return result;
  }

  TempDir fDir;
};

TEST_F(Lookup, EachFileGetsItsRecordsItsNamesTypeAndItsContentsType) {
  struct {
    const char* file;
    int status;
    std::string out;  // "" when only standard error speaks
    const char* err;
  } cases[] = {
      {"report.pdf", 0,
       "report.pdf:\n  record: pdf | PDF document |  | B |  |  | \n"
       "  by name: application/pdf\n  by content: application/pdf\n",
       ""},
      {"looks.pdf", 0,
       "looks.pdf:\n  record: pdf | PDF document |  | B |  |  | \n"
       "  by name: application/pdf\n  by content: application/zip\n"
       "  the name and the content disagree: the name says application/pdf, the content is "
       "application/zip\n",
       ""},
      {"notes.qqq", 1,
       "notes.qqq:\n  record: none in the catalogue\n  by name: unknown\n  by content: "
       "text/plain\n",
       ""},
      {"gone.pdf", 1, "", "morvane-catalogue: cannot read gone.pdf: No such file or directory\n"},
      {"share", 1, "", "morvane-catalogue: cannot read share: not a regular file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string err;
    CommandResult result = Run(c.file, &err);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.output, c.out);
    EXPECT_EQ(err, c.err);
  }
  // Root reads any file: the permission case is for everyone else.
  if (geteuid() != 0) {
    fDir.WriteFile("locked.pdf", kPdf);
    chmod((fDir / "locked.pdf").c_str(), 0);
    std::string lockedErr;
    EXPECT_EQ(Run("locked.pdf", &lockedErr).status, 1);
    EXPECT_EQ(lockedErr, "morvane-catalogue: cannot read locked.pdf: Permission denied\n");
  }
  // One file that fails is enough for status 1; the others are still answered.
  std::string err;
  CommandResult all = Run("report.pdf gone.pdf looks.pdf", &err);
  EXPECT_EQ(all.status, 1);
  EXPECT_NE(all.output.find("report.pdf:"), std::string::npos);
  EXPECT_NE(all.output.find("looks.pdf:"), std::string::npos);
}

TEST_F(Lookup, JsonGivesTheSameAnswersToScripts) {
  CommandResult result = Run("--json looks.pdf gone.pdf");
  EXPECT_EQ(result.status, 1);
  json::Value answers = json::Parse(result.output);
  ASSERT_EQ(answers.array.size(), 2u);
  const json::Value& looks = answers.array[0];
  EXPECT_EQ(looks["file"].string, "looks.pdf");
  ASSERT_EQ(looks["records"].array.size(), 1u);
  EXPECT_EQ(looks["records"].array[0]["DESCRIPTION"].string, "PDF document");
  EXPECT_EQ(looks["by_name"].string, "application/pdf");
  EXPECT_EQ(looks["by_content"].string, "application/zip");
  EXPECT_TRUE(looks["disagree"].boolean);
  EXPECT_EQ(answers.array[1]["error"].string, "No such file or directory");
}

// A catalogue whose schema reads well but whose records do not: the search
// fails, and the engine's error is told instead of an answer.
TEST_F(Lookup, ACatalogueThatCannotBeSearchedIsToldWithTheEnginesError) {
  std::vector<std::pair<std::string, std::string>> records;
  for (int i = 0; i < 200; i++)
    records.emplace_back("e" + std::to_string(i), "a record");
  WriteCatalogue(fDir, records);
  // The last page holds records.
  const std::string path = fDir / "kadu.sdb";
  const auto size = std::filesystem::file_size(path);
  ASSERT_GT(size, 4096u);
  std::filesystem::resize_file(path, size - 1024);
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(1024, '\xff');

  for (const char* args : {"report.pdf notes.qqq", "--json report.pdf"}) {
    SCOPED_TRACE(args);
    std::string err;
    CommandResult result = Run(args, &err);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(err, "morvane-catalogue: cannot search kadu.sdb: database disk image is malformed\n");
  }
}

TEST_F(Lookup, AWrongCommandLineGivesStatusTwo) {
  for (const char* args : {"", "--json", "--frobnicate report.pdf"}) {
    SCOPED_TRACE(args);
    std::string err;
    EXPECT_EQ(Run(args, &err).status, 2);
    EXPECT_NE(err.find("morvane-catalogue: "), std::string::npos);
  }
}

}  // namespace
