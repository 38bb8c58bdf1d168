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
}

// One record per format: no two records of one extension share a MIME type or
// a description, and an extension is written in one letter case unless two
// formats differ by it.
TEST_F(CatalogueScript, HoldsOneRecordPerFormat) {
  for (const auto& row : Rows("SELECT EXTENSION, MIME_TYPE FROM FILE_EXTENSIONS "
                              "WHERE MIME_TYPE <> '' GROUP BY EXTENSION, MIME_TYPE "
                              "HAVING COUNT(*) > 1"))
    ADD_FAILURE() << row[0] << " has two records of " << row[1];
  for (const auto& row : Rows("SELECT EXTENSION, DESCRIPTION FROM FILE_EXTENSIONS "
                              "GROUP BY EXTENSION, DESCRIPTION HAVING COUNT(*) > 1"))
    ADD_FAILURE() << row[0] << " has two records described \"" << row[1] << "\"";
  // The shared MIME database tells "*.C" (C++ source) from "*.c" (C source).
  const std::set<std::string> distinctByCase = {"c"};
  for (const auto& row : Rows("SELECT lower(EXTENSION), group_concat(DISTINCT EXTENSION) "
                              "FROM FILE_EXTENSIONS GROUP BY lower(EXTENSION) "
                              "HAVING COUNT(DISTINCT EXTENSION) > 1"))
    EXPECT_EQ(distinctByCase.count(row[0]), 1u) << "one extension in two letter cases: " << row[1];
}

// Types of text are T: text/*, +xml and +json ones, unless the curated file
// names the exception (the provenance file says where each data type is from).
TEST_F(CatalogueScript, MarksTextTypesAsTextUnlessCurated) {
  std::set<std::vector<std::string>> curated;
  for (const std::string& line :
       Lines(ReadFile(kSourceDir / "resources" / "catalogue.provenance.tsv"))) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
      fields.push_back(field);
    if (fields.size() >= 7 && fields[6] == "curated")
      curated.insert({fields[0], fields[1], fields[2]});
  }
  ASSERT_FALSE(curated.empty());
  for (const auto& row : Rows("SELECT EXTENSION, MIME_TYPE, DESCRIPTION FROM FILE_EXTENSIONS "
                              "WHERE (MIME_TYPE LIKE 'text/%' OR MIME_TYPE LIKE '%+xml' "
                              "OR MIME_TYPE LIKE '%+json') AND DATA_TYPE <> 'T'"))
    EXPECT_EQ(curated.count(row), 1u) << row[0] << " " << row[1] << " is text but not marked T";
}

// A Description search for a kind of thing finds the everyday formats of that
// kind: the descriptions use the words people search with.
TEST_F(CatalogueScript, DescribesFormatsInTheWordsPeopleSearchWith) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> kinds = {
      {"spreadsheet", {"xlsx", "xls", "xlsm", "ods", "csv", "numbers"}},
      {"image", {"png", "jpg", "jpeg", "gif", "webp", "svg", "bmp", "tiff", "heic", "ico"}},
      {"archive", {"zip", "tar", "7z", "rar", "gz", "tar.gz", "xz", "bz2", "zst"}},
      {"font", {"ttf", "otf", "woff", "woff2", "ttc", "otc"}},
      {"video", {"mp4", "mkv", "webm", "avi", "mov", "mpeg", "wmv", "3gp"}},
      {"audio", {"mp3", "flac", "ogg", "wav", "m4a", "opus", "aac", "mid"}},
      {"e-book", {"epub", "mobi", "azw3", "fb2", "cbz"}},
      {"disk image", {"iso", "img", "dmg", "qcow2", "vmdk", "vdi", "vhd"}},
      {"3D model", {"stl", "obj", "fbx", "gltf", "glb", "3mf", "blend", "ply"}},
      {"source code", {"c", "h", "cpp", "py", "java", "rs", "go", "js", "ts", "cs"}},
      {"subtitles", {"srt", "ass", "ssa", "vtt", "sub"}},
      {"certificate", {"crt", "pem", "cer", "der", "p12"}},
      {"database", {"sqlite", "db", "mdb", "accdb", "dbf", "sdb"}},
      {"package", {"deb", "rpm", "apk", "flatpak", "snap", "whl", "appimage"}},
      {"presentation", {"pptx", "ppt", "odp", "key", "ppsx"}},
  };
  for (const auto& [word, extensions] : kinds) {
    std::string literal = "'%" + word + "%'";
    std::set<std::string> found;
    for (const auto& row :
         Rows("SELECT lower(EXTENSION) FROM FILE_EXTENSIONS WHERE DESCRIPTION LIKE " + literal))
      found.insert(row[0]);
    for (const std::string& extension : extensions)
      EXPECT_EQ(found.count(extension), 1u) << "\"" << word << "\" does not find " << extension;
  }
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
std::vector<std::string> FixtureArguments(const fs::path& curated, const TempDir& scratch,
                                          const fs::path& merged = kFixtures / "curated" /
                                                                   "merged.tsv") {
  return {"--mime-xml",       (kFixtures / "mime.xml").string(),
          "--mime-types",     (kFixtures / "mime.types").string(),
          "--sources",        (kFixtures / "npm").string(),
          "--language-specs", (kFixtures / "language-specs").string(),
          "--curated",        curated.string(),
          "--merged",         merged.string(),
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
  // text. One format under two types is one record (twn, merged.tsv).
  // Other types: an IANA entry beats Apache's and application/octet-stream
  // (ian), which alone gives no record (bin); media-types beats Apache's and
  // file-type (rnk); a tie goes to the first type (tie); an alias is resolved
  // and described by shared-mime-info (obt); two spellings of an extension
  // are one, in lower case (spl); file-type types what no other source does
  // (ftx), never with a type parameter (zzz); the data type follows the type
  // (tie, rnk, mto) or the extension lists (ian).
  // Where a list (text-extensions) or GtkSourceView says text and the rule
  // binary, the curated file settles it (key).
  // Linguist: extensions no other source has (not c), plain ones only (not
  // foo.in), the language whose first extension it is (foo) or else the
  // lowest id (baz); GtkSourceView then, in one letter case (gzm), never a
  // hidden language (hdn); curated rows without a type are formats of their
  // own (drv) and facts land only on their own record (asc).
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
      insert + "'ftx', 'Thing data', 'application/x-ft-thing', 'B', '', '', '');",
      insert + "'gzm', 'Gizmo source code', '', 'T', '', '', '');",
      insert + "'ian', 'Iana-ranked file', 'application/x-iana-one', 'B', '', '', '');",
      insert + "'ini', 'Initialisation settings file', '', 'T', '', '', '');",
      insert + "'key', 'PGP keys', 'application/pgp-keys', 'B', '', '', '');",
      insert + "'mto', 'Media-types only text', 'text/x-media-only', 'T', '', '', '');",
      insert + "'obt', 'Base text', 'application/x-base-text', 'T', '', '', '');",
      insert + "'rnk', 'Rank-one image', 'image/x-rank-one', 'B', '', '', '');",
      insert + "'spl', 'Spelled data', 'application/x-spelled', 'B', '', '', '');",
      insert +
          "'tar.gz', 'Tar archive (gzip-compressed)', 'application/x-compressed-tar', "
          "'B', '', '', '');",
      insert + "'tie', 'Tie-break audio', 'audio/x-tie-a', 'B', '', '', '');",
      insert + "'tmp', 'Temporary file', '', 'B', '', '', '');",
      insert + "'twn', 'Twin text', 'text/x-twin', 'T', '', '', '');",
      insert + "'txt', 'Plain text document', 'text/plain', 'T', '', '', '');",
  };
  EXPECT_EQ(Lines(ReadFile(scratch / "out.sql")), expected);

  // The provenance names the source of each field, record by record.
  std::set<std::string> provenance;
  for (const std::string& line : Lines(ReadFile(scratch / "out.provenance.tsv")))
    provenance.insert(line);
  // and the records folded into it.
  for (const char* line :
       {"asc\tapplication/pgp-keys\tPGP keys\tshared-mime-info\tshared-mime-info\t"
        "shared-mime-info\tshared-mime-info\tcurated\tcurated\tcurated\t",
        "ian\tapplication/x-iana-one\tIana-ranked file\tmime-db\tcurated\tmime-db\t"
        "binary-extensions\t\t\t\t",
        "obt\tapplication/x-base-text\tBase text\tmedia-types\tshared-mime-info\t"
        "media-types\tshared-mime-info\t\t\t\t",
        "bar\t\tBar's Data document\tlinguist-languages\tlinguist-languages\t\t"
        "linguist-languages\t\t\t\t",
        "gzm\t\tGizmo source code\tgtksourceview\tgtksourceview\t\tgtksourceview\t\t\t\t",
        "ftx\tapplication/x-ft-thing\tThing data\tfile-type\tcurated\tfile-type\tcurated\t\t\t"
        "\t",
        "spl\tapplication/x-spelled\tSpelled data\tmime-db\tcurated\tmime-db\tcurated\t\t\t\t"
        "SPL (media-types)",
        "twn\ttext/x-twin\tTwin text\tshared-mime-info\tshared-mime-info\tshared-mime-info\t"
        "shared-mime-info\t\t\t\ttwn text/x-twin-old (shared-mime-info)"})
    EXPECT_EQ(provenance.count(line), 1u) << line;

  // --report tells how the curated file settles each disagreement of the
  // rule and a source, and what was folded together.
  std::vector<std::string> arguments =
      FixtureArguments(kFixtures / "curated" / "curated.tsv", scratch);
  arguments.push_back("--report");
  run = RunGenerator(arguments);
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* line : {"key: text-extensions says T, the rule application/pgp-keys B; curated "
                           "application/pgp-keys B\n",
                           "key: gtksourceview says T, the rule application/pgp-keys B; curated "
                           "application/pgp-keys B\n",
                           "twn text/x-twin: took in twn text/x-twin-old (shared-mime-info)\n"})
    EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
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
      "ftx\tapplication/x-ft-thing\tThing data\tB\t\t\t\n"
      "ian\tapplication/x-iana-one\tIana-ranked file\t\t\t\t\n"
      "key\tapplication/pgp-keys\t\tB\t\t\t\n"
      "mto\ttext/x-media-only\tMedia-types only text\t\t\t\t\n"
      "rnk\timage/x-rank-one\tRank-one image\t\t\t\t\n"
      "spl\tapplication/x-spelled\tSpelled data\tB\t\t\t\n"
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
      {"an extension in another letter case", "TXT\ttext/plain\t\t\t\t\t\n", "write TXT as txt"},
      {"a second record of the same format", "asc\t\tPGP keys\tT\t\t\t\n",
       "1 descriptions name two records of one extension; merge them or tell them apart:\n"
       "asc: 'PGP keys'"},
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
  // Where the rule and a source disagree, the curated file must say which holds.
  std::string unsettled = needed;
  unsettled.erase(unsettled.find("key\t"), unsettled.find("mto\t") - unsettled.find("key\t"));
  WriteFile(scratch / "curated.tsv", header + unsettled);
  run = RunGenerator(FixtureArguments(scratch / "curated.tsv", scratch));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("2 disagreements of the rule and a source; curate the data type of "
                            "a record of each extension:\n"
                            "key: text-extensions says T, the rule application/pgp-keys B\n"
                            "key: gtksourceview says T, the rule application/pgp-keys B"),
            std::string::npos)
      << run.output;
  // A merge must name two records of the sources.
  WriteFile(scratch / "curated.tsv", header + needed);
  WriteFile(scratch / "merged.tsv", "EXTENSION\tMIME_TYPE\tINTO\ntwn\ttext/x-none\ttext/x-twin\n");
  run = RunGenerator(FixtureArguments(scratch / "curated.tsv", scratch, scratch / "merged.tsv"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("merged.tsv:2: twn needs a record of text/x-none and one of "
                            "text/x-twin"),
            std::string::npos)
      << run.output;
  WriteFile(scratch / "curated.tsv", "EXTENSION\tDESCRIPTION\n");
  run = RunGenerator(FixtureArguments(scratch / "curated.tsv", scratch));
  EXPECT_NE(run.output.find("header must be"), std::string::npos) << run.output;
}

}  // namespace
