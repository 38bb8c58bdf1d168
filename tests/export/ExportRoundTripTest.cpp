// Exports the edge-case catalogue in every format and reads the files back with
// standard parsers: what they read must be exactly the records exported.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ExportFormat.h"
#include "WebSiteURL.h"

namespace {

namespace fs = std::filesystem;

using Row = std::vector<std::string>;

// Lies in the shared directory, which may be absent; SetUp then skips the tests.
const fs::path kEdgeScript = fs::path(MORVANE_SHARED_DIR) / "fixtures" / "catalogue" / "edge.sql";

// Reads the table in rowid order, so rows compare by position. It serves both the catalogue and
// the table rebuilt from the exported SQL. If the statement cannot be prepared, the failure is
// recorded, the loop never starts and the result is empty.
std::vector<Row> SelectAll(sqlite3* db) {
  std::vector<Row> rows;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT * FROM FILE_EXTENSIONS ORDER BY rowid", -1, &statement,
                               nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    Row row;
    for (int column = 0; column < kRecordColumnCount; column++) {
      const unsigned char* text = sqlite3_column_text(statement, column);
      // A NULL gives a null pointer and a length of 0, hence an empty text. The length is asked
      // for after the text, so it belongs to the UTF-8 form, and passing it keeps any NUL byte
      // inside the value.
      row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "",
                       sqlite3_column_bytes(statement, column));
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  return rows;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every record of the edge-case script, NULLs read as empty texts, then a few
// records the script lacks.
std::vector<Row> EdgeRecords() {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  char* error = nullptr;
  // Runs all statements of the script. SQLite allocates the error message, so it is freed below;
  // freeing a null pointer does nothing.
  EXPECT_EQ(sqlite3_exec(db, ReadFile(kEdgeScript).c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  std::vector<Row> rows = SelectAll(db);
  sqlite3_close(db);
  rows.push_back({"cr", "line\r\nend\r", "", "T", "C:\\dir\\", "", "https://x.example"});
  // Texts that look like the formats' own quoting and markup come back as typed.
  rows.push_back({"\"", "\"\"", "\"a\"", "a\"\"b", ",\"\t\"\n\"", "''", "'; --"});
  rows.push_back({"&amp;", "&#10;", "<![CDATA[x]]>", "</td></tr>", "-->", "&lt;b>", "\"><a>"});
  return rows;
}

// Each row must hold at least seven texts, since the columns are read by index without a check.
std::string Export(ExportFormat format, const std::vector<Row>& rows) {
  std::string out;
  AppendExportHeader(format, out);
  for (const Row& row : rows) {
    RecordTexts texts;
    for (int column = 0; column < kRecordColumnCount; column++)
      texts.field[column] = row[column];
    AppendExportRecord(format, texts, out);
  }
  AppendExportFooter(format, out);
  return out;
}

// SetUp loads the records and makes a folder for the test; the tests then export records_ to a
// file there and compare it with what an outside parser reads.
class ExportRoundTrip : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping returns from SetUp at once and the test body does not run; folder_ is still empty,
    // so TearDown removes nothing.
    if (!fs::exists(kEdgeScript))
      GTEST_SKIP() << "fixture not found at " << kEdgeScript;
    records_ = EdgeRecords();
    // 37 records from the script and the 3 added by EdgeRecords. A change to either has to change
    // this number.
    ASSERT_EQ(records_.size(), 40u);
    // Process id and test name keep tests that run at the same time out of each other's folders.
    folder_ = fs::path(testing::TempDir()) /
              ("morvane-export-" + std::to_string(getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (!folder_.empty())
      fs::remove_all(folder_);
  }

  // Exports whatever records_ holds at the time of the call, so a test may replace the records
  // first.
  fs::path ExportToFile(const ExportFormatInfo& info) {
    fs::path path = folder_ / info.fileName;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before another process opens it.
    std::ofstream(path, std::ios::binary) << Export(info.format, records_);
    return path;
  }

  // Returns the status from pclose, 0 when the command succeeded, or -1 if it could not be
  // started. Only standard output is collected; a command whose errors matter has to redirect them
  // itself.
  static int Run(const std::string& command, std::string* output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
      return -1;
    char buffer[8192];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      output->append(buffer, got);
    return pclose(pipe);
  }

  // The rows a standard parser reads from the file.
  static std::vector<Row> ReadBack(const std::string& kind, const fs::path& path) {
    std::string output;
    // The quotes let paths with spaces pass through the shell as one argument.
    std::string command = "python3 '" MORVANE_SOURCE_DIR "/tests/export/read_export.py' " + kind +
                          " '" + path.string() + "'";
    EXPECT_EQ(Run(command, &output), 0) << command << "\n" << output;
    std::vector<Row> rows;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
      Row row;
      std::istringstream words(line);
      std::string word;
      while (words >> word) {
        std::string bytes;
        // The script prints one line a record and one word a text: a leading character, then two
        // hex digits for each byte. Digits 6162 after the leading character are read at i = 1 and
        // i = 3 and give "ab". A word of one character is an empty text, which would otherwise
        // vanish when the line is split at spaces.
        for (size_t i = 1; i + 1 < word.size(); i += 2)
          bytes += static_cast<char>(std::stoi(word.substr(i, 2), nullptr, 16));
        row.push_back(bytes);
      }
      rows.push_back(row);
    }
    return rows;
  }

  static Row ColumnNames() { return Row(kRecordColumnNames.begin(), kRecordColumnNames.end()); }

  std::vector<Row> records_;
  fs::path folder_;
};

// The first row read must be the column names; it is removed so that the rest lines up with
// records_.
TEST_F(ExportRoundTrip, DelimitedFilesReadBackAsTheSevenTextsOfEveryRecord) {
  for (ExportFormat format : {ExportFormat::kCSV, ExportFormat::kTAB}) {
    const ExportFormatInfo& info = InfoOf(format);
    SCOPED_TRACE(info.label);
    std::vector<Row> rows = ReadBack(info.name, ExportToFile(info));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), ColumnNames());
    rows.erase(rows.begin());
    EXPECT_EQ(rows, records_);
  }
}

TEST_F(ExportRoundTrip, XMLIsWellFormedAndItsRowAttributesAreTheRecords) {
  const fs::path path = ExportToFile(InfoOf(ExportFormat::kXML));
  std::string output;
  // xmllint prints nothing for a well-formed file and reports errors on the error stream, which is
  // redirected so the failure message can show them.
  EXPECT_EQ(Run("xmllint --noout '" + path.string() + "' 2>&1", &output), 0) << output;

  std::vector<Row> rows = ReadBack("xml", path);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), ColumnNames());
  rows.erase(rows.begin());
  EXPECT_EQ(rows, records_);
}

// The page is read in the encoding it declares; a record with an address links
// to it as the window opens it, one without has no link.
TEST_F(ExportRoundTrip, HTMLCellsAreTheRecordsTextsAndLinksGoWhereTheWindowGoes) {
  std::vector<Row> rows = ReadBack("html", ExportToFile(InfoOf(ExportFormat::kHTML)));
  ASSERT_FALSE(rows.empty());
  // The page has headings of its own, unlike the other formats, which use the column names.
  EXPECT_EQ(rows.front(), (Row{"Extension", "Description", "MIME", "Data Type", "Application",
                               "Developer", "WebSite"}));
  rows.erase(rows.begin());
  std::vector<Row> expected;
  // Takes a copy, so adding the link leaves records_ as it was. A row with a link has an eighth
  // entry, its target; a row without has seven.
  for (Row record : records_) {
    if (const std::string url = WebSiteURL(record[kWebSiteColumn]); !url.empty())
      record.push_back(url);
    expected.push_back(record);
  }
  EXPECT_EQ(rows, expected);
}

// Texts with what XML cannot carry still give files that a strict parser
// reads, with U+FFFD in each such place.
TEST_F(ExportRoundTrip, HostileTextsStillGiveWellFormedXMLAndHTML) {
  const std::string r = "\xEF\xBF\xBD";
  // Replaces the catalogue before anything is exported. The bytes c2 9b are a valid character that
  // XML allows, so they come back unchanged, while the cut sequence e2 82 gives two replacements.
  records_ = {{"esc", "clear\x1b[2J", "text/x-bel\a", "T", "Dev\xff", "\xc2\x9b", "www.x.example"},
              {"nul", std::string("a\0b", 3), "\xef\xbf\xbe", "B", "cut \xe2\x82", "", ""}};
  const std::vector<Row> read = {
      {"esc", "clear" + r + "[2J", "text/x-bel" + r, "T", "Dev" + r, "\xc2\x9b", "www.x.example"},
      {"nul", "a" + r + "b", r, "B", "cut " + r + r, "", ""}};

  const fs::path xml = ExportToFile(InfoOf(ExportFormat::kXML));
  std::string output;
  EXPECT_EQ(Run("xmllint --noout '" + xml.string() + "' 2>&1", &output), 0) << output;
  std::vector<Row> rows = ReadBack("xml", xml);
  ASSERT_FALSE(rows.empty());
  rows.erase(rows.begin());
  EXPECT_EQ(rows, read);

  rows = ReadBack("html", ExportToFile(InfoOf(ExportFormat::kHTML)));
  ASSERT_FALSE(rows.empty());
  rows.erase(rows.begin());
  std::vector<Row> linked = read;
  linked[0].push_back("https://www.x.example");
  EXPECT_EQ(rows, linked);
}

TEST_F(ExportRoundTrip, SQLScriptRecreatesTheTableWithExactlyTheExportedRows) {
  // Run in an empty database, so the script has to create the table itself before its inserts can
  // work.
  const std::string script = Export(ExportFormat::kSQL, records_);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  EXPECT_EQ(SelectAll(db), records_);

  std::string found;
  // Captures nothing, so it converts to the plain function pointer SQLite expects; the target
  // string comes in through the first argument. Returning 0 lets the query go on.
  auto collect = [](void* out, int, char** values, char**) {
    *static_cast<std::string*>(out) += std::string(values[0]) + ";";
    return 0;
  };
  // Needed because SelectAll reads NULL as an empty text and numbers as their digits, so the
  // comparison above cannot tell them apart. With DISTINCT, one result made of seven times "text"
  // means that every value in every row is a text.
  sqlite3_exec(db,
               "SELECT DISTINCT typeof(EXTENSION) || typeof(DESCRIPTION) || typeof(MIME_TYPE) || "
               "typeof(DATA_TYPE) || typeof(APPLICATION) || typeof(DEVELOPER) || typeof(WEBSITE) "
               "FROM FILE_EXTENSIONS",
               collect, &found, nullptr);
  EXPECT_EQ(found, "texttexttexttexttexttexttext;") << "no NULLs, no numbers";
  found.clear();
  // Exactly one index may exist; a second would add another name to the collected string.
  sqlite3_exec(db, "SELECT name FROM sqlite_master WHERE type = 'index'", collect, &found, nullptr);
  EXPECT_EQ(found, "IDX_EXTENSION;");
  sqlite3_close(db);
}

}  // namespace
