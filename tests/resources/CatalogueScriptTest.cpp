// The shipped catalogue script and the generator that writes it.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = MORVANE_SOURCE_DIR;
const fs::path kScript = kSourceDir / "resources" / "catalogue.sql";
const fs::path kGenerator = kSourceDir / "tools" / "importer" / "make_catalogue.py";
const fs::path kFixtures = MORVANE_RESOURCES_FIXTURES;
const fs::path kMimeDatabase = "/usr/share/mime/packages/freedesktop.org.xml";

const std::string kCreateTable =
    "CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), DESCRIPTION VARCHAR(230), "
    "MIME_TYPE VARCHAR(254), DATA_TYPE VARCHAR(2), APPLICATION VARCHAR(100), "
    "DEVELOPER VARCHAR(100), WEBSITE VARCHAR(230));";
const std::string kCreateIndex = "CREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION);";

std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A scratch folder removed when the test ends.
struct ScratchDir {
    fs::path path;
    ScratchDir()
    {
        std::string pattern = (fs::temp_directory_path() / "morvane-catalogue-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~ScratchDir() { fs::remove_all(path); }
};

struct RunResult {
    int status = -1;
    std::string output;  // standard output and error together
};

// Runs the generator without a shell, with the given arguments.
RunResult RunGenerator(const std::vector<std::string> &arguments, const fs::path &scratch)
{
    std::vector<std::string> words = {MORVANE_PYTHON3, kGenerator.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const fs::path log = scratch / "generator.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    RunResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.output = ReadFile(log);
    return result;
}

bool HavePython() { return std::string(MORVANE_PYTHON3).size() > 0; }

// The script loaded into an in-memory SQLite 3 database.
class CatalogueScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kScript)) << kScript;
        fText = ReadFile(kScript);
        ASSERT_EQ(sqlite3_open(":memory:", &fDb), SQLITE_OK);
        char *error = nullptr;
        ASSERT_EQ(sqlite3_exec(fDb, fText.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
    }
    void TearDown() override { sqlite3_close(fDb); }

    long long Number(const std::string &query)
    {
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(fDb, query.c_str(), -1, &statement, nullptr), SQLITE_OK)
            << query;
        long long value = -1;
        if (sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }

    std::vector<std::vector<std::string>> Rows(const std::string &query)
    {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(fDb, query.c_str(), -1, &statement, nullptr), SQLITE_OK);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); i++) {
                const unsigned char *text = sqlite3_column_text(statement, i);
                row.emplace_back(text ? reinterpret_cast<const char *>(text) : "<NULL>");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        return rows;
    }

    std::string fText;
    sqlite3 *fDb = nullptr;
};

TEST_F(CatalogueScript, HasTheSchemaLinesThenOneInsertPerLine)
{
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
        "APPLICATION, DEVELOPER, WEBSITE\\) VALUES \\(" + literal + "(?:, " + literal +
        "){6}\\);");
    for (size_t i = 2; i < lines.size(); i++)
        EXPECT_TRUE(std::regex_match(lines[i], insert)) << "line " << i + 1 << ": " << lines[i];
    EXPECT_EQ(Number("SELECT COUNT(*) FROM FILE_EXTENSIONS"), (long long)lines.size() - 2);
}

TEST_F(CatalogueScript, MeetsTheCatalogueSizes)
{
    EXPECT_GE(Number("SELECT COUNT(DISTINCT EXTENSION) FROM FILE_EXTENSIONS"), 1000);
    EXPECT_GE(Number("SELECT COUNT(*) FROM FILE_EXTENSIONS WHERE APPLICATION <> '' "
                     "AND DEVELOPER <> '' AND WEBSITE <> ''"), 150);
    EXPECT_GE(Number("SELECT COUNT(*) FROM FILE_EXTENSIONS WHERE MIME_TYPE = ''"), 20);
    // The duplicated extensions are those the sources have: one record per
    // extension and MIME type, never two alike.
    EXPECT_GT(Number("SELECT COUNT(*) FROM (SELECT EXTENSION FROM FILE_EXTENSIONS "
                     "GROUP BY EXTENSION HAVING COUNT(*) > 1)"), 0);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM (SELECT 1 FROM FILE_EXTENSIONS "
                     "GROUP BY EXTENSION, MIME_TYPE HAVING COUNT(*) > 1)"), 0);
}

TEST_F(CatalogueScript, HoldsWellFormedValues)
{
    EXPECT_EQ(Number("SELECT COUNT(*) FROM FILE_EXTENSIONS WHERE EXTENSION IS NULL "
                     "OR DESCRIPTION IS NULL OR MIME_TYPE IS NULL OR DATA_TYPE IS NULL "
                     "OR APPLICATION IS NULL OR DEVELOPER IS NULL OR WEBSITE IS NULL"), 0);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM FILE_EXTENSIONS WHERE EXTENSION = '' "
                     "OR DESCRIPTION = ''"), 0);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM FILE_EXTENSIONS WHERE DATA_TYPE NOT IN ('T', 'B')"), 0);
    for (const auto &row : Rows("SELECT EXTENSION, MIME_TYPE FROM FILE_EXTENSIONS "
                                "WHERE MIME_TYPE LIKE 'text/%' AND DATA_TYPE <> 'T'"))
        ADD_FAILURE() << row[0] << " " << row[1] << " is text but not marked T";

    const std::regex host("[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+");
    for (const auto &row : Rows("SELECT EXTENSION, WEBSITE FROM FILE_EXTENSIONS WHERE WEBSITE <> ''"))
        EXPECT_TRUE(std::regex_match(row[1], host)) << row[0] << ": " << row[1];
    EXPECT_EQ(Number("SELECT COUNT(*) FROM FILE_EXTENSIONS WHERE APPLICATION = '' "
                     "AND (DEVELOPER <> '' OR WEBSITE <> '')"), 0);
}

TEST_F(CatalogueScript, IsOrderedByExtensionThenMimeType)
{
    const auto rows = Rows("SELECT EXTENSION, MIME_TYPE FROM FILE_EXTENSIONS ORDER BY rowid");
    for (size_t i = 1; i < rows.size(); i++)
        ASSERT_LT(rows[i - 1], rows[i]) << "record " << i + 1;
}

TEST(CatalogueGenerator, ReproducesTheShippedScript)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 not found";
    if (!fs::exists(kMimeDatabase))
        GTEST_SKIP() << kMimeDatabase << " is absent (package shared-mime-info)";
    ScratchDir scratch;
    const fs::path output = scratch.path / "catalogue.sql";
    const fs::path digest = scratch.path / "source.sha256";
    RunResult run = RunGenerator({"--mime-xml", kMimeDatabase.string(), "--output",
                                  output.string(), "--digest", digest.string()},
                                 scratch.path);
    ASSERT_EQ(run.status, 0) << run.output;
    const fs::path shipped = kSourceDir / "resources" / "catalogue" / "source.sha256";
    if (ReadFile(digest) != ReadFile(shipped))
        GTEST_SKIP() << "the installed " << kMimeDatabase
                     << " is not the one the shipped script was made from";
    EXPECT_TRUE(ReadFile(output) == ReadFile(kScript))
        << "resources/catalogue.sql is stale: re-run " << kGenerator.filename();
}

TEST(CatalogueGenerator, TurnsGlobsAndCuratedFactsIntoRecords)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 not found";
    ScratchDir scratch;
    const fs::path output = scratch.path / "out.sql";
    RunResult run = RunGenerator({"--mime-xml", (kFixtures / "mime.xml").string(), "--curated",
                                  (kFixtures / "curated").string(), "--output", output.string()},
                                 scratch.path);
    ASSERT_EQ(run.status, 0) << run.output;

    const std::string insert =
        "INSERT INTO FILE_EXTENSIONS (EXTENSION, DESCRIPTION, MIME_TYPE, DATA_TYPE, "
        "APPLICATION, DEVELOPER, WEBSITE) VALUES (";
    // Only "*.ext" globs count; "*.TAR.GZ" folds into "*.tar.gz" of the same
    // type while the case-sensitive "*.C" and "*.c" stay apart; the English
    // comment is the description; a subclass of text/plain, even through an
    // alias and a second level, is text; a curated fact lands only on its own
    // extension and MIME type.
    const std::vector<std::string> expected = {
        kCreateTable,
        kCreateIndex,
        insert + "'C', 'C++ source code', 'text/x-c++src', 'T', '', '', '');",
        insert + "'asc', 'PGP keys', 'application/pgp-keys', 'B', 'GnuPG', 'The GnuPG Project', "
                 "'www.gnupg.org');",
        insert + "'asc', 'plain text document', 'text/plain', 'T', '', '', '');",
        insert + "'c', 'C source code', 'text/x-csrc', 'T', '', '', '');",
        insert + "'drv', 'derived text, with a \"quote\" and Tom''s mark', "
                 "'application/x-derived', 'T', '', '', '');",
        insert + "'ini', 'Initialisation settings file', '', 'T', '', '', '');",
        insert + "'key', 'PGP keys', 'application/pgp-keys', 'B', '', '', '');",
        insert + "'tar.gz', 'Tar archive (gzip-compressed)', 'application/x-compressed-tar', "
                 "'B', '', '', '');",
        insert + "'tmp', 'Temporary file', '', 'B', '', '', '');",
        insert + "'txt', 'plain text document', 'text/plain', 'T', '', '', '');",
    };
    EXPECT_EQ(Lines(ReadFile(output)), expected);
}

TEST(CatalogueGenerator, RejectsCuratedDataThatDoesNotFitTheSource)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 not found";
    const std::string appsHeader = "EXTENSION\tMIME_TYPE\tAPPLICATION\tDEVELOPER\tWEBSITE\n";
    const std::string unregHeader =
        "EXTENSION\tDESCRIPTION\tDATA_TYPE\tAPPLICATION\tDEVELOPER\tWEBSITE\n";
    struct Case {
        const char *name;
        std::string applications;
        std::string unregistered;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"fact for a MIME type the extension lacks",
         appsHeader + "key\ttext/plain\tGnuPG\tThe GnuPG Project\twww.gnupg.org\n", unregHeader,
         "has no glob *.key for text/plain"},
        {"fact listed twice",
         appsHeader + "key\tapplication/pgp-keys\tA\tB\twww.b.org\n"
                      "key\tapplication/pgp-keys\tA\tB\twww.b.org\n",
         unregHeader, "listed twice"},
        {"fact without developer", appsHeader + "key\tapplication/pgp-keys\tGnuPG\t\twww.gnupg.org\n",
         unregHeader, "all needed"},
        {"web site with a scheme",
         appsHeader + "key\tapplication/pgp-keys\tGnuPG\tThe GnuPG Project\thttps://gnupg.org\n",
         unregHeader, "host name without scheme"},
        {"unregistered extension that has a glob in another letter case", appsHeader,
         unregHeader + "TXT\tText\tT\t\t\t\n", "*.TXT is registered"},
        {"unknown data type", appsHeader, unregHeader + "tmp\tTemporary file\tX\t\t\t\n",
         "data type must be T or B"},
        {"missing column", appsHeader, unregHeader + "tmp\tTemporary file\tB\n", "3 fields"},
        {"wrong header", "EXTENSION\tAPPLICATION\n", unregHeader, "header must be"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const fs::path curated = scratch.path / "curated";
        fs::create_directory(curated);
        WriteFile(curated / "applications.tsv", c.applications);
        WriteFile(curated / "unregistered.tsv", c.unregistered);
        const fs::path output = scratch.path / "out.sql";
        RunResult run = RunGenerator({"--mime-xml", (kFixtures / "mime.xml").string(), "--curated",
                                      curated.string(), "--output", output.string()},
                                     scratch.path);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(output));
    }
}

}  // namespace
