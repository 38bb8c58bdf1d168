// The shipped catalogue script and the generator that writes it.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Command.h"
#include "TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = MORVANE_SOURCE_DIR;
const fs::path kScript = kSourceDir / "resources" / "catalogue.sql";
const fs::path kGenerator = kSourceDir / "tools" / "importer" / "make_catalogue.py";
const fs::path kFixtures = MORVANE_RESOURCES_FIXTURES;

const std::string kCreateTable =
    "CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), DESCRIPTION VARCHAR(230), "
    "MIME_TYPE VARCHAR(254), DATA_TYPE VARCHAR(2), APPLICATION VARCHAR(100), "
    "DEVELOPER VARCHAR(100), WEBSITE VARCHAR(230));";
const std::string kCreateIndex = "CREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION);";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Runs the generator with the given arguments, each quoted for the shell.
CommandResult RunGenerator(const std::vector<std::string>& arguments) {
  std::string command = std::string(MORVANE_PYTHON3) + " '" + kGenerator.string() + "'";
  for (const std::string& argument : arguments)
    command += " '" + argument + "'";
  return RunCommand(command);
}

bool HavePython() { return std::string(MORVANE_PYTHON3).size() > 0; }

// The script loaded into an in-memory SQLite 3 database.
class CatalogueScript : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kScript)) << kScript;
    fText = ReadFile(kScript);
    ASSERT_EQ(sqlite3_open(":memory:", &fDb), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(fDb, fText.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
  }
  void TearDown() override { sqlite3_close(fDb); }

  long long Number(const std::string& query) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(fDb, query.c_str(), -1, &statement, nullptr), SQLITE_OK) << query;
    long long value = -1;
    if (sqlite3_step(statement) == SQLITE_ROW)
      value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
  }

  std::vector<std::vector<std::string>> Rows(const std::string& query) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(fDb, query.c_str(), -1, &statement, nullptr), SQLITE_OK);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(statement); i++) {
        const unsigned char* text = sqlite3_column_text(statement, i);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "<NULL>");
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
  }

  std::string fText;
  sqlite3* fDb = nullptr;
};

TEST_F(CatalogueScript, HasTheSchemaLinesThenOneInsertPerLine) {
  const std::vector<std::string> lines = Lines(fText);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], kCreateTable);
  EXPECT_EQ(lines[1], kCreateIndex);
  ASSERT_EQ(fText.back(), '\n');
  EXPECT_EQ(fText.find('\r'), std::string::npos);

  // Seven string literals, quotes inside doubled, nothing else on the line.
  const std::string literal = "'(?:[^']|'')*'";
  const std::regex insert(
      "INSERT INTO FILE_EXTENSIONS \\(EXTENSION, DESCRIPTION, MIME_TYPE, DATA_TYPE, "
      "APPLICATION, DEVELOPER, WEBSITE\\) VALUES \\(" +
      literal + "(?:, " + literal + "){6}\\);");
  for (size_t i = 2; i < lines.size(); i++)
    EXPECT_TRUE(std::regex_match(lines[i], insert)) << "line " << i + 1 << ": " << lines[i];
  EXPECT_EQ(Number("SELECT COUNT(*) FROM FILE_EXTENSIONS"), (long long)lines.size() - 2);
}

TEST_F(CatalogueScript, MeetsTheCatalogueSizes) {
  EXPECT_GE(Number("SELECT COUNT(DISTINCT EXTENSION) FROM FILE_EXTENSIONS"), 3500);
  EXPECT_GE(Number("SELECT COUNT(*) FROM FILE_EXTENSIONS WHERE APPLICATION <> '' "
                   "AND DEVELOPER <> '' AND WEBSITE <> ''"),
            1000);
  EXPECT_GE(Number("SELECT COUNT(*) FROM FILE_EXTENSIONS WHERE MIME_TYPE = ''"), 20);
  // An extension has a record per format: one per MIME type, and one per
  // description among those without a type; never two alike.
  EXPECT_GT(Number("SELECT COUNT(*) FROM (SELECT EXTENSION FROM FILE_EXTENSIONS "
                   "GROUP BY EXTENSION HAVING COUNT(*) > 1)"),
            0);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM (SELECT 1 FROM FILE_EXTENSIONS WHERE MIME_TYPE <> '' "
                   "GROUP BY EXTENSION, MIME_TYPE HAVING COUNT(*) > 1)"),
            0);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM (SELECT 1 FROM FILE_EXTENSIONS WHERE MIME_TYPE = '' "
                   "GROUP BY EXTENSION, DESCRIPTION HAVING COUNT(*) > 1)"),
            0);
}

TEST_F(CatalogueScript, HoldsWellFormedValues) {
  EXPECT_EQ(Number("SELECT COUNT(*) FROM FILE_EXTENSIONS WHERE EXTENSION IS NULL "
                   "OR DESCRIPTION IS NULL OR MIME_TYPE IS NULL OR DATA_TYPE IS NULL "
                   "OR APPLICATION IS NULL OR DEVELOPER IS NULL OR WEBSITE IS NULL"),
            0);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM FILE_EXTENSIONS WHERE EXTENSION = '' "
                   "OR DESCRIPTION = ''"),
            0);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM FILE_EXTENSIONS WHERE DATA_TYPE NOT IN ('T', 'B')"), 0);
  // Descriptions are in sentence case; the few that start in lower case
  // start with a name written so ("iCalendar", "vCard").
  EXPECT_LE(Number("SELECT COUNT(*) FROM FILE_EXTENSIONS "
                   "WHERE unicode(DESCRIPTION) BETWEEN unicode('a') AND unicode('z')"),
            20);
  for (const auto& row : Rows("SELECT EXTENSION, MIME_TYPE FROM FILE_EXTENSIONS "
                              "WHERE MIME_TYPE LIKE 'text/%' AND DATA_TYPE <> 'T'"))
    ADD_FAILURE() << row[0] << " " << row[1] << " is text but not marked T";

  const std::regex host("[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+");
  for (const auto& row : Rows("SELECT EXTENSION, WEBSITE FROM FILE_EXTENSIONS WHERE WEBSITE <> ''"))
    EXPECT_TRUE(std::regex_match(row[1], host)) << row[0] << ": " << row[1];
  EXPECT_EQ(Number("SELECT COUNT(*) FROM FILE_EXTENSIONS WHERE APPLICATION = '' "
                   "AND (DEVELOPER <> '' OR WEBSITE <> '')"),
            0);
}

TEST_F(CatalogueScript, IsOrderedByExtensionMimeTypeAndDescription) {
  const auto rows =
      Rows("SELECT EXTENSION, MIME_TYPE, DESCRIPTION FROM FILE_EXTENSIONS ORDER BY rowid");
  for (size_t i = 1; i < rows.size(); i++)
    ASSERT_LT(rows[i - 1], rows[i]) << "record " << i + 1;
}

TEST(CatalogueGenerator, ReproducesTheShippedScriptFromThePinnedSources) {
  if (!HavePython())
    GTEST_SKIP() << "python3 not found";
  TempDir scratch;
  const fs::path output = scratch / "catalogue.sql";
  CommandResult run = RunGenerator({"--output", output.string()});
  // Status 3: a source is not installed, or is not the pinned one.
  if (run.status == 3)
    GTEST_SKIP() << "the pinned sources are not installed: " << run.output;
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(ReadFile(output) == ReadFile(kScript))
      << "resources/catalogue.sql is stale: re-run " << kGenerator.filename();
  EXPECT_TRUE(ReadFile(scratch / "catalogue.provenance.tsv") ==
              ReadFile(kSourceDir / "resources" / "catalogue.provenance.tsv"))
      << "resources/catalogue.provenance.tsv is stale: re-run " << kGenerator.filename();
}

// The generator's arguments for the test sources, with the given curated
// file, writing its pins into the scratch folder.
std::vector<std::string> FixtureArguments(const fs::path& curated, const TempDir& scratch) {
  return {"--mime-xml",       (kFixtures / "mime.xml").string(),
          "--mime-types",     (kFixtures / "mime.types").string(),
          "--sources",        (kFixtures / "npm").string(),
          "--curated",        curated.string(),
          "--pins",           scratch / "sources.tsv",
          "--repin",          "--output",
          scratch / "out.sql"};
}

TEST(CatalogueGenerator, RanksTheSourcesFieldByField) {
  if (!HavePython())
    GTEST_SKIP() << "python3 not found";
  TempDir scratch;
  CommandResult run =
      RunGenerator(FixtureArguments(kFixtures / "curated" / "curated.tsv", scratch));
  ASSERT_EQ(run.status, 0) << run.output;

  const std::string insert =
      "INSERT INTO FILE_EXTENSIONS (EXTENSION, DESCRIPTION, MIME_TYPE, DATA_TYPE, "
      "APPLICATION, DEVELOPER, WEBSITE) VALUES (";
  // shared-mime-info: only "*.ext" globs count; "*.TAR.GZ" folds into
  // "*.tar.gz" of the same type while the case-sensitive "*.C" and "*.c"
  // stay apart; the English comment, in sentence case, is the description; a
  // subclass of text/plain, even through an alias and a second level, is
  // text, and its verdict beats text-extensions (key).
  // Other types: an IANA entry beats Apache's and application/octet-stream
  // (ian), which alone gives no record (bin); media-types beats Apache's
  // (rnk); a tie goes to the first type (tie); an alias is resolved and
  // described by shared-mime-info (obt); the data type follows the type
  // (tie, rnk, mto) or the extension lists (ian).
  // Linguist: extensions no other source has (not c), plain ones only (not
  // foo.in), the language whose first extension it is (foo) or else the
  // lowest id (baz); curated rows without a type are formats of their own
  // (drv) and facts land only on their own record (asc).
  const std::vector<std::string> expected = {
      kCreateTable,
      kCreateIndex,
      insert + "'C', 'C++ source code', 'text/x-c++src', 'T', '', '', '');",
      insert +
          "'asc', 'PGP keys', 'application/pgp-keys', 'B', 'GnuPG', 'The GnuPG Project', "
          "'www.gnupg.org');",
      insert + "'asc', 'Plain text document', 'text/plain', 'T', '', '', '');",
      insert + "'bar', 'Bar''s Data document', '', 'T', '', '', '');",
      insert + "'baz', 'Qux document', '', 'T', '', '', '');",
      insert + "'c', 'C source code', 'text/x-csrc', 'T', '', '', '');",
      insert + "'drv', 'Windows device driver', '', 'B', '', '', '');",
      insert +
          "'drv', 'Derived text, with a \"quote\" and Tom''s mark', "
          "'application/x-derived', 'T', '', '', '');",
      insert + "'foo', 'Foo Lang source code', '', 'T', '', '', '');",
      insert + "'ian', 'Iana-ranked file', 'application/x-iana-one', 'B', '', '', '');",
      insert + "'ini', 'Initialisation settings file', '', 'T', '', '', '');",
      insert + "'key', 'PGP keys', 'application/pgp-keys', 'B', '', '', '');",
      insert + "'mto', 'Media-types only text', 'text/x-media-only', 'T', '', '', '');",
      insert + "'obt', 'Base text', 'application/x-base-text', 'T', '', '', '');",
      insert + "'rnk', 'Rank-one image', 'image/x-rank-one', 'B', '', '', '');",
      insert +
          "'tar.gz', 'Tar archive (gzip-compressed)', 'application/x-compressed-tar', "
          "'B', '', '', '');",
      insert + "'tie', 'Tie-break audio', 'audio/x-tie-a', 'B', '', '', '');",
      insert + "'tmp', 'Temporary file', '', 'B', '', '', '');",
      insert + "'txt', 'Plain text document', 'text/plain', 'T', '', '', '');",
  };
  EXPECT_EQ(Lines(ReadFile(scratch / "out.sql")), expected);

  // The provenance names the source of each field, record by record.
  std::set<std::string> provenance;
  for (const std::string& line : Lines(ReadFile(scratch / "out.provenance.tsv")))
    provenance.insert(line);
  for (const char* line :
       {"asc\tapplication/pgp-keys\tPGP keys\tshared-mime-info\tshared-mime-info\t"
        "shared-mime-info\tshared-mime-info\tcurated\tcurated\tcurated",
        "ian\tapplication/x-iana-one\tIana-ranked file\tmime-db\tcurated\tmime-db\t"
        "binary-extensions\t\t\t",
        "obt\tapplication/x-base-text\tBase text\tmedia-types\tshared-mime-info\t"
        "media-types\tshared-mime-info\t\t\t",
        "foo\t\tFoo Lang source code\tlinguist-languages\tlinguist-languages\t\t"
        "linguist-languages\t\t\t"})
    EXPECT_EQ(provenance.count(line), 1u) << line;
}

TEST(CatalogueGenerator, RefusesSourcesThatAreAbsentOrNotPinned) {
  if (!HavePython())
    GTEST_SKIP() << "python3 not found";
  TempDir scratch;
  std::vector<std::string> arguments =
      FixtureArguments(kFixtures / "curated" / "curated.tsv", scratch);
  ASSERT_EQ(RunGenerator(arguments).status, 0);
  const fs::path output = scratch / "out.sql";
  fs::remove(output);

  // Without --repin the inputs must be the pinned ones.
  arguments.erase(std::find(arguments.begin(), arguments.end(), "--repin"));
  std::string pins = ReadFile(scratch / "sources.tsv");
  const size_t digest = pins.find("mime-db\t0.0.1\t") + std::string("mime-db\t0.0.1\t").size();
  pins[digest] = pins[digest] == '0' ? '1' : '0';
  WriteFile(scratch / "sources.tsv", pins);
  CommandResult run = RunGenerator(arguments);
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.output.find("mime-db 0.0.1 is not the pinned"), std::string::npos) << run.output;

  *(std::find(arguments.begin(), arguments.end(), "--mime-types") + 1) = scratch / "absent.types";
  run = RunGenerator(arguments);
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.output.find("absent.types is absent (apt-get install media-types)"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(output));
}

TEST(CatalogueGenerator, RejectsCuratedFactsThatAreWrongOrMissing) {
  if (!HavePython())
    GTEST_SKIP() << "python3 not found";
  const std::string header =
      "EXTENSION\tMIME_TYPE\tDESCRIPTION\tDATA_TYPE\tAPPLICATION\t"
      "DEVELOPER\tWEBSITE\n";
  // Facts the generator needs for the test sources: without them it stops.
  const std::string needed =
      "ian\tapplication/x-iana-one\tIana-ranked file\t\t\t\t\n"
      "mto\ttext/x-media-only\tMedia-types only text\t\t\t\t\n"
      "rnk\timage/x-rank-one\tRank-one image\t\t\t\t\n"
      "tie\taudio/x-tie-a\tTie-break audio\t\t\t\t\n";
  struct Case {
    const char* name;
    std::string rows;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a type written as its alias", "obt\tapplication/x-old-base\t\t\t\t\t\n",
       "write application/x-old-base as application/x-base-text"},
      {"a record listed twice",
       "key\tapplication/pgp-keys\t\t\tGnuPG\tThe GnuPG Project\twww.gnupg.org\n"
       "key\tapplication/pgp-keys\t\t\tGnuPG\tThe GnuPG Project\twww.gnupg.org\n",
       "listed twice"},
      {"credits without a developer", "key\tapplication/pgp-keys\t\t\tGnuPG\t\twww.gnupg.org\n",
       "all needed"},
      {"a web site with a scheme",
       "key\tapplication/pgp-keys\t\t\tGnuPG\tThe GnuPG Project\thttps://gnupg.org\n",
       "host name without scheme"},
      {"a description in lower case", "tmp\t\ttemporary file\tB\t\t\t\n",
       "must start in upper case"},
      {"an unknown data type", "tmp\t\tTemporary file\tX\t\t\t\n", "data type must be T or B"},
      {"an extension with its dot", ".tmp\t\tTemporary file\tB\t\t\t\n", "not a plain extension"},
      {"a new record without a description", "zzz\tapplication/x-zzz\t\tB\t\t\t\n",
       "needs a description"},
      {"a missing column", "tmp\t\tTemporary file\tB\n", "4 fields, expected 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir scratch;
    WriteFile(scratch / "curated.tsv", header + needed + c.rows);
    CommandResult run = RunGenerator(FixtureArguments(scratch / "curated.tsv", scratch));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(scratch / "out.sql"));
  }

  TempDir scratch;
  WriteFile(scratch / "curated.tsv", header + needed.substr(0, needed.find("tie\t")));
  CommandResult run = RunGenerator(FixtureArguments(scratch / "curated.tsv", scratch));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("1 records lack facts no source gives; curate them:\n"
                            "tie audio/x-tie-a: no description"),
            std::string::npos)
      << run.output;
  WriteFile(scratch / "curated.tsv", "EXTENSION\tDESCRIPTION\n");
  run = RunGenerator(FixtureArguments(scratch / "curated.tsv", scratch));
  EXPECT_NE(run.output.find("header must be"), std::string::npos) << run.output;
}

}  // namespace
