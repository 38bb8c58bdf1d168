// morvane-catalogue as a user runs it: build, query and check.
#include "Check.h"
#include "Fixtures.h"
#include "FormatVerifier.h"
#include "Json.h"
#include "Settings.h"
#include "sqlite.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using fixtures::Row;

namespace {

struct Outcome {
  // Stays -1 when the tool was ended by a signal, which is distinct from the statuses 0, 1 and 2
  // the tests expect.
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened gives "", the same as an empty one.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Spit(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs the tool with args; its output goes through files in dir.
Outcome RunTool(const fixtures::TempDir& dir, const std::vector<std::string>& args) {
  const std::string tool = std::string(MORVANE_BIN_DIR) + "/morvane-catalogue";
  // Files spare the parent from draining two pipes at once. Both are removed again before
  // returning, so FilesIn afterwards shows what the tool itself left in the folder.
  const std::string out = dir.File(".stdout"), err = dir.File(".stderr");
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    // execv takes pointers to non-const char for historical reasons but does not change the
    // strings. They live in the child's copy of args until the program is replaced.
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    // Reached when execv fails. 127 is what a shell gives for a command it cannot find, and it
    // matches no status expected in these tests.
    _exit(127);
  }
  Outcome r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

std::vector<std::string> FilesIn(const fixtures::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::path(dir.File("")).parent_path()))
    names.push_back(e.path().filename().string());
  // directory_iterator promises no order, so the names are sorted to be compared with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// The last statement fails on purpose: END TRANSACTION means COMMIT, and the transaction is
// already closed. The listing counts as right when the rows and that error both arrive.
const char kList[] =
    "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION, "
    "DESCRIPTION; COMMIT; END TRANSACTION;";

}  // namespace

TEST(CatalogueTool, BuildsTheEdgeScriptIntoTheRowsAndEntriesTheRealLibraryHas) {
  SKIP_WITHOUT_FIXTURES();
  fixtures::TempDir dir;
  const std::string out = dir.File("edge.sdb");
  // The path of the new file lies in a fresh folder, so no --force is needed.
  Outcome built = RunTool(dir, {"build", fixtures::Catalogue("edge.sql"), out});
  ASSERT_EQ(built.status, 0) << built.err;
  std::vector<std::string> problems = sqlite2::CheckDatabase(out.c_str());
  EXPECT_TRUE(problems.empty()) << problems.front();

  // Read back through sqlite_exec: the start-up listing of the real library.
  json::Value golden = json::Parse(Slurp(fixtures::Catalogue("edge.golden.json")));
  std::vector<Row> expected;
  for (const json::Value& record : golden["records"].array) {
    Row row;
    // JSON null and "" have to stay apart, since the rows compared below tell NULL from an empty
    // text.
    for (const json::Value& v : record.array)
      row.push_back(v.IsNull() ? std::nullopt : std::optional<std::string>(v.string));
    expected.push_back(row);
  }
  sqlite* db = sqlite_open(out.c_str(), 0, nullptr);
  ASSERT_NE(db, nullptr);
  fixtures::Result list = fixtures::Exec(db, kList);
  sqlite_close(db);
  EXPECT_EQ(list.rows, expected);
  EXPECT_EQ(list.error, "cannot commit - no transaction is active");

  // Table records and index keys are byte for byte the real library's.
  Verified ours = VerifyFile(out);
  // The fixture is read by the same walker as the new file, so the two can be compared entry by
  // entry. Page numbers are left out of the comparison, as equal contents may be laid out
  // differently.
  Verified real = VerifyFile(fixtures::Catalogue("edge.sdb"));
  EXPECT_TRUE(ours.problems.empty()) << ours.problems.front();
  ASSERT_EQ(ours.trees.size(), 2u);
  ASSERT_EQ(real.trees.size(), 2u);
  for (size_t t = 0; t < 2; t++) {
    EXPECT_EQ(ours.trees[t].sql, real.trees[t].sql);
    // Equal sizes are asserted first because the loop below uses one subscript for both files.
    ASSERT_EQ(ours.trees[t].entries.size(), real.trees[t].entries.size());
    for (size_t i = 0; i < ours.trees[t].entries.size(); i++) {
      EXPECT_EQ(ours.trees[t].entries[i].key, real.trees[t].entries[i].key);
      EXPECT_EQ(ours.trees[t].entries[i].data, real.trees[t].entries[i].data);
    }
  }
}

TEST(CatalogueTool, AGeneratedScriptOfAHundredThousandRowsRoundTrips) {
  fixtures::TempDir dir;
  std::string script =
      "CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), DESCRIPTION VARCHAR(230), MIME_TYPE "
      "VARCHAR(254), DATA_TYPE VARCHAR(2), APPLICATION VARCHAR(100), DEVELOPER VARCHAR(100), "
      "WEBSITE VARCHAR(230));\nCREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION);\n";
  std::vector<Row> rows;
  for (int i = 0; i < 100000; i++) {
    // The extension repeats after 9973 rows, so each one occurs ten or eleven times and the index
    // must keep equal texts apart by row number. Row 9973 is "e0" again, like row 0.
    Row r{"e" + std::to_string(i % 9973),
          "Type " + std::to_string(i),
          "x/y",
          "B",
          "O'Neil",
          "",
          std::to_string(i)};
    rows.push_back(r);
    // The same row as SQL text. The quote in O'Neil is doubled, as SQL requires, and must come
    // back single; the last value is written without quotes.
    script +=
        "INSERT INTO FILE_EXTENSIONS (EXTENSION, DESCRIPTION, MIME_TYPE, DATA_TYPE, "
        "APPLICATION, DEVELOPER, WEBSITE) VALUES ('" +
        *r[0] + "', '" + *r[1] + "', 'x/y', 'B', 'O''Neil', '', " + *r[6] + ");\n";
  }
  Spit(dir.File("big.sql"), script);
  Outcome built = RunTool(dir, {"build", dir.File("big.sql"), dir.File("big.sdb")});
  ASSERT_EQ(built.status, 0) << built.err;
  std::vector<std::string> problems = sqlite2::CheckDatabase(dir.File("big.sdb").c_str());
  EXPECT_TRUE(problems.empty()) << problems.front();
  sqlite* db = sqlite_open(dir.File("big.sdb").c_str(), 0, nullptr);
  ASSERT_NE(db, nullptr);
  fixtures::Result all = fixtures::Exec(db, "SELECT * FROM FILE_EXTENSIONS");
  sqlite_close(db);
  EXPECT_EQ(all.rows, rows);  // the number 7 in the script is stored as the text "7"
}

TEST(CatalogueTool, AFailingScriptNamesItsLineAndWritesNothing) {
  struct Case {
    const char* what;
    std::string script;
    std::string message;
  } cases[] = {
      {"syntax error",
       "CREATE TABLE t (a TEXT);\nINSERT INTO t VALUES('x');\n\n"
       "INSERT INTO t VALUS('y');\n",
       "s.sql:4: near \"VALUS\": syntax error"},
      {"error inside a statement over several lines",
       "CREATE TABLE t (a TEXT);\nINSERT INTO t\n  VALUES('x',\n  'y' 'z');\n",
       "s.sql:4: near \"'z'\": syntax error"},
      {"run-time error after a comment",
       "-- a comment\n/* and\nanother */ INSERT INTO nowhere "
       "VALUES(1);\n",
       "s.sql:3: no such table: nowhere"},
      {"unfinished statement", "CREATE TABLE t (a TEXT);\nINSERT INTO t VALUES('x'", "s.sql:2: "},
      {"attaching another file", "ATTACH 'other.db' AS o;\n", "s.sql:1: "},
      {"writing another file", "CREATE TABLE t (a);\nVACUUM INTO 'copy.db';\n", "s.sql:2: "},
      {"a view", "CREATE TABLE t (a TEXT);\nCREATE VIEW v AS SELECT * FROM t;\n",
       "view v: views are not supported"},
      {"a trigger",
       "CREATE TABLE t (a TEXT);\nCREATE TRIGGER g AFTER INSERT ON t BEGIN "
       "SELECT 1; END;\n",
       "trigger g: triggers are not supported"},
      {"an integer primary key", "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT);\n",
       "table t: an INTEGER PRIMARY KEY column is not supported"},
      {"an index on a number column", "CREATE TABLE t (n INTEGER);\nCREATE INDEX i ON t (n);\n",
       "index i: column n is not a text column"},
      {"an index on an expression", "CREATE TABLE t (a TEXT);\nCREATE INDEX i ON t (lower(a));\n",
       "index i: indexes on expressions are not supported"},
      {"a text with a NUL byte",
       "CREATE TABLE t (a TEXT);\nINSERT INTO t VALUES('a' || char(0));\n",
       "table t, row 1: a text holds a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, so that a file left by one could not be blamed on the next.
    fixtures::TempDir dir;
    // The script is named by the path given, here a relative one.
    Spit(dir.File("s.sql"), c.script);
    const std::string cwd = fs::current_path();
    // The child started by RunTool inherits this folder, which lets the tool be given a bare
    // "s.sql" and repeat it in its messages.
    fs::current_path(fs::path(dir.File("s.sql")).parent_path());
    Outcome r = RunTool(dir, {"build", "s.sql", "out.sdb"});
    // Put back before the checks and before dir is removed, so that later cases do not run from a
    // deleted folder.
    fs::current_path(cwd);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Neither out.sdb nor a temporary file may remain after a failure.
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"s.sql"});
  }
}

TEST(CatalogueTool, AnExistingFileIsReplacedOnlyWithForce) {
  fixtures::TempDir dir;
  Spit(dir.File("s.sql"), "CREATE TABLE t (a TEXT);\nINSERT INTO t VALUES('new');\n");
  Spit(dir.File("out.sdb"), "precious");
  // Without --force the run must fail and leave the old bytes alone, which the "precious" text
  // shows.
  Outcome refused = RunTool(dir, {"build", dir.File("s.sql"), dir.File("out.sdb")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("use --force"), std::string::npos) << refused.err;
  EXPECT_EQ(Slurp(dir.File("out.sdb")), "precious");

  // The option is accepted after the two paths as well.
  Outcome forced = RunTool(dir, {"build", dir.File("s.sql"), dir.File("out.sdb"), "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  Outcome q = RunTool(dir, {"query", dir.File("out.sdb"), "SELECT a FROM t"});
  EXPECT_EQ(q.out, "new\n");
  // The replacement must leave no temporary file beside the result.
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"out.sdb", "s.sql"}));
  // Masking keeps the one bit of interest, so the check holds whatever the other permissions are.
  EXPECT_EQ(fs::status(dir.File("out.sdb")).permissions() & fs::perms::others_read,
            fs::perms::others_read);
}

TEST(CatalogueTool, QueryPrintsRowsPlainAndAsJson) {
  fixtures::TempDir dir;
  // The tab, line feed and backslash are turned into real characters by C++ before SQL sees them.
  // char(1) and the cast add a control byte and a byte that is not valid UTF-8, which a plain
  // literal could not show clearly.
  Spit(dir.File("s.sql"),
       "CREATE TABLE t (a TEXT, b TEXT, c TEXT);\n"
       "INSERT INTO t VALUES('x', NULL, '');\n"
       "INSERT INTO t VALUES('a|b', 'tab\tline\nquote\" back\\', 'é' || char(1) || "
       "cast(x'ff' AS TEXT));\n");
  ASSERT_EQ(RunTool(dir, {"build", dir.File("s.sql"), dir.File("q.sdb")}).status, 0);

  Outcome plain = RunTool(dir, {"query", dir.File("q.sdb"),
                                "BEGIN TRANSACTION; SELECT * FROM t; COMMIT; END TRANSACTION;"});
  // The status is 0 although the last statement fails: the rows were printed and the message goes
  // to standard error. Contrast the missing table below, which gives 1 and no output.
  EXPECT_EQ(plain.status, 0);
  // Plain output prints NULL and "" alike, as nothing between bars, so the first row is x||.
  // Control bytes, stray bytes and backslashes are escaped, but a bar inside a value is not, so
  // a|b looks like two fields. The JSON form below has neither ambiguity.
  EXPECT_EQ(plain.out, "x||\na|b|tab\\tline\\nquote\" back\\\\|é\\x01\\xff\n");
  EXPECT_EQ(plain.err, "cannot commit - no transaction is active\n");

  Outcome js = RunTool(dir, {"query", "--json", dir.File("q.sdb"), "SELECT * FROM t"});
  EXPECT_EQ(js.status, 0);
  // Here NULL is null and the empty text is "". JSON has to be valid Unicode, so the lone byte FF
  // becomes the replacement character, EF BF BD in UTF-8, and its value is lost.
  EXPECT_EQ(js.out,
            "[\"x\",null,\"\"]\n"
            "[\"a|b\",\"tab\\tline\\nquote\\\" back\\\\\",\"é\\u0001\xef\xbf\xbd\"]\n");
  EXPECT_EQ(js.err, "");

  Outcome failed = RunTool(dir, {"query", dir.File("q.sdb"), "SELECT * FROM missing"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find("no such table"), std::string::npos) << failed.err;
}

TEST(CatalogueTool, FilesThatCannotBeOpenedGiveStatusOne) {
  fixtures::TempDir dir;
  // Long enough that the file is turned down for its content and not for being empty.
  Spit(dir.File("text.sdb"), "just some text, long enough to be more than nothing at all\n");
  Outcome missing = RunTool(dir, {"query", dir.File("missing.sdb"), "SELECT 1"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(fs::exists(dir.File("missing.sdb"))) << "a query must not create the file";
  Outcome text = RunTool(dir, {"query", dir.File("text.sdb"), "SELECT 1"});
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.err.find("file is encrypted or is not a database"), std::string::npos) << text.err;
  EXPECT_EQ(RunTool(dir, {"check", dir.File("missing.sdb")}).status, 1);
  Outcome bad = RunTool(dir, {"check", dir.File("text.sdb")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out, "ok\n");
  // The SQL argument is missing, so this is a wrong command line with status 2, whereas the same
  // file with a query gives 1 for a failure while running.
  EXPECT_EQ(RunTool(dir, {"query", dir.File("text.sdb")}).status, 2);
  EXPECT_EQ(RunTool(dir, {"frobnicate"}).status, 2);
  Outcome help = RunTool(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("build SCRIPT.sql OUT.sdb [--force]"), std::string::npos);
}

TEST(CatalogueTool, HelpAndVersionAnswerAndWrongCommandLinesGiveTheUsageAndStatusTwo) {
  fixtures::TempDir dir;
  const std::string version = std::string("morvane-catalogue ") + MORVANE_VERSION + "\n";
  const std::string checkHelp = "usage: morvane-catalogue check DB.sdb\n";
  // For status 0, out is a prefix and standard error must be empty. For status 2, standard output
  // must be empty and err must come directly before the usage text, so the case without arguments
  // expects the usage alone.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // what standard output starts with
    std::string err;  // what standard error holds before the usage; none for ""
  };
  const Case cases[] = {
      {{"--version"}, 0, version, ""},
      {{"help"}, 0, "morvane-catalogue: builds", ""},
      {{"help", "check"}, 0, checkHelp, ""},
      {{"--help", "check"}, 0, checkHelp, ""},
      {{"check", "--help"}, 0, checkHelp, ""},
      {{"help", "frobnicate"}, 2, "", "morvane-catalogue: unknown command 'frobnicate'\n"},
      {{"help", "check", "extra"}, 2, "", "morvane-catalogue: unexpected argument 'extra'\n"},
      {{"--version", "extra"}, 2, "", "morvane-catalogue: unexpected argument 'extra'\n"},
      {{}, 2, "", ""},
  };
  for (const Case& c : cases) {
    // The case without arguments has no args[0] to name it by.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " ...");
    Outcome r = RunTool(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    // rfind with position 0 tests for a prefix without searching further. An empty c.out matches
    // anything, which is why the failing cases compare r.out with "" below.
    EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind(c.err + "usage:\n", 0), 0u) << r.err;
    }
  }
}
