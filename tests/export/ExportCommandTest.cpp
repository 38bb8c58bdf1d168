// morvane-catalogue export, run as a program on the shared catalogue fixtures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ExportFormat.h"

namespace {

namespace fs = std::filesystem;

using Row = std::vector<std::string>;

const fs::path kFixtures = fs::path(MORVANE_SHARED_DIR) / "fixtures" / "catalogue";
const std::string kTool = MORVANE_BIN_DIR "/morvane-catalogue";

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

class ExportCommand : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kFixtures))
      GTEST_SKIP() << "fixtures not found at " << kFixtures;
    folder_ = fs::path(testing::TempDir()) /
              ("morvane-export-command-" + std::to_string(getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (!folder_.empty())
      fs::remove_all(folder_);
  }

  // Runs a shell command line; its standard error is kept apart.
  Result Shell(const std::string& command) {
    Result result;
    const fs::path err = folder_ / "stderr";
    FILE* pipe = popen(("(" + command + ") 2>" + Quoted(err.string())).c_str(), "r");
    if (pipe == nullptr)
      return result;
    char buffer[8192];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      result.out.append(buffer, got);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = ReadFile(err);
    return result;
  }

  Result Export(const std::vector<std::string>& args) {
    std::string command = Quoted(kTool) + " export";
    for (const std::string& a : args)
      command += " " + Quoted(a);
    return Shell(command);
  }

  std::vector<Row> Golden(const std::string& file, const std::vector<std::string>& select = {}) {
    std::string command = "python3 " +
                          Quoted(MORVANE_SOURCE_DIR "/tests/export/golden_records.py") + " " +
                          Quoted((kFixtures / file).string());
    for (const std::string& s : select)
      command += " " + Quoted(s);
    Result result = Shell(command);
    EXPECT_EQ(result.status, 0) << command << "\n" << result.err;
    std::vector<Row> rows;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
      Row row;
      std::istringstream words(line);
      std::string word;
      while (words >> word) {
        std::string bytes;
        for (size_t i = 1; i + 1 < word.size(); i += 2)
          bytes += static_cast<char>(std::stoi(word.substr(i, 2), nullptr, 16));
        row.push_back(bytes);
      }
      rows.push_back(row);
    }
    return rows;
  }

  static std::string RecordBytes(ExportFormat format, const Row& row) {
    RecordTexts texts;
    for (int column = 0; column < kRecordColumnCount; column++)
      texts.field[column] = row[column];
    std::string out;
    AppendExportRecord(format, texts, out);
    return out;
  }

  static std::string FileBytes(ExportFormat format, const std::vector<Row>& rows) {
    std::string out;
    AppendExportHeader(format, out);
    for (const Row& row : rows)
      out += RecordBytes(format, row);
    AppendExportFooter(format, out);
    return out;
  }

  // The ROW lines of an XML export, sorted: every record is one line, since line
  // breaks inside texts are written as references.
  static std::vector<std::string> SortedRows(const std::string& xml) {
    std::vector<std::string> rows;
    std::istringstream lines(xml);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.starts_with(" <ROW "))
        rows.push_back(line + "\n");
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  fs::path folder_;
};

TEST_F(ExportCommand, DefaultExportIsTheStartupListingInEveryFormat) {
  const std::vector<Row> listing = Golden("edge.golden.json");
  ASSERT_EQ(listing.size(), 37u);
  const std::string db = (kFixtures / "edge.sdb").string();
  for (const ExportFormatInfo& info : kExportFormats) {
    SCOPED_TRACE(info.name);
    const fs::path out = folder_ / info.fileName;
    Result result = Export({"--format", info.name, db, out.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(out), FileBytes(info.format, listing));
  }
  Result toStandardOutput = Export({"--format", "csv", db, "-"});
  EXPECT_EQ(toStandardOutput.status, 0);
  EXPECT_EQ(toStandardOutput.out, FileBytes(ExportFormat::kCSV, listing));
}

// Compared as sets of rows: where a batch leaves ties, the engine orders them. The
// quoted text finds nothing and harms nothing.
TEST_F(ExportCommand, SearchesAndFiltersExportTheRowsTheWindowWouldShow) {
  struct {
    std::vector<std::string> options;
    std::vector<std::string> golden;
  } cases[] = {
      {{"--filter", "MSND"}, {"quick", "MSND"}},
      {{"--filter", "data-text"}, {"quick", "STXT"}},
      {{"--filter", "mime-undefined"}, {"quick", "MUNK"}},
      {{"--field", "developer", "--text", "acme"}, {"find", "FCmp", "acme"}},
      {{"--field", "description", "--text", "it's"}, {"find", "FDes", "it's"}},
      {{"--field", "FExt", "--text", "a_c"}, {"find", "FExt", "a_c"}},
      {{"--field", "extension", "--text", "'; DROP TABLE FILE_EXTENSIONS; --"},
       {"find", "FExt", "'; DROP TABLE FILE_EXTENSIONS; --"}},
      {{"--field", "application", "--text", "*"}, {"find", "FApp", "*"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[1]);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--format", "xml", (kFixtures / "edge.sdb").string(), "-"});
    Result result = Export(args);
    ASSERT_EQ(result.status, 0) << result.err;

    EXPECT_EQ(SortedRows(result.out),
              SortedRows(FileBytes(ExportFormat::kXML, Golden("edge.golden.json", c.golden))));
  }
}

TEST_F(ExportCommand, AFailedWriteIsReportedWithTheSystemsReason) {
  // Over a file, under a file-size limit of 64 KiB: the old file stays whole
  // and no temporary file is left.
  const fs::path old = folder_ / "kadu.html";
  std::ofstream(old) << "the old export";
  Result limited =
      Shell("trap '' XFSZ; ulimit -f 128; " + Quoted(kTool) + " export --format html " +
            Quoted((kFixtures / "large.sdb").string()) + " " + Quoted(old.string()));
  EXPECT_EQ(limited.status, 1);
  EXPECT_NE(limited.err.find(std::strerror(EFBIG)), std::string::npos) << limited.err;
  EXPECT_EQ(ReadFile(old), "the old export");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2)
      << "only the old file and the captured standard error";
}

// A FIFO, a socket or a device is refused before anything is opened: an open
// or a write there could wait for ever.
TEST_F(ExportCommand, ATargetThatIsNoFileIsRefusedAtOnce) {
  const fs::path fifo = folder_ / "fifo.csv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path socketPath = folder_ / "socket.csv";
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  for (const fs::path& target : {fifo, socketPath, fs::path("/dev/null")}) {
    SCOPED_TRACE(target);
    Result result = Shell("timeout 20 " + Quoted(kTool) + " export --format csv " +
                          Quoted((kFixtures / "edge.sdb").string()) + " " + Quoted(target));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot create " + target.string() + ": Not a regular file"),
              std::string::npos)
        << result.err;
  }
  close(listener);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_socket(socketPath));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 3)
      << "the FIFO, the socket and the captured standard error only";
}

// The size of the export's temporary file, as the exporting process holds it
// open; -1 while it holds none.
off_t TemporarySize(pid_t pid, const fs::path& folder) {
  std::error_code error;
  const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : fs::directory_iterator(descriptors, error)) {
    const std::string file = fs::read_symlink(entry.path(), error).string();
    struct stat st;
    if (file.starts_with(folder.string() + "/") && stat(entry.path().c_str(), &st) == 0)
      return st.st_size;
  }
  return -1;
}

// Runs an export of large into target and kills it once its file holds
// `reached` bytes (-1: at once). False when the export ended first: a machine
// that did not run this process for the export's whole length lets that
// happen, and such a run shows nothing.
bool KillExportAt(off_t reached, const std::string& large, const fs::path& target,
                  const fs::path& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(kTool.c_str(), kTool.c_str(), "export", "--format", "html", large.c_str(), target.c_str(),
          nullptr);
    _exit(127);
  }
  // The export runs in short steps, stopped between them, until its file
  // holds that much.
  int status = 0;
  for (;;) {
    kill(pid, SIGSTOP);
    if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status))
      return false;  // it ended
    if (TemporarySize(pid, folder) >= reached) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return true;
    }
    kill(pid, SIGCONT);
    usleep(300);
  }
}

// Killed at start, with its file just open, and twice part way: the old file
// stays whole and nothing is left beside it.
TEST_F(ExportCommand, AKilledExportLeavesNothingBehind) {
  const fs::path target = folder_ / "kadu.html";
  const std::string large = (kFixtures / "large.sdb").string();
  for (off_t reached : {off_t(-1), off_t(0), off_t(64 * 1024), off_t(1024 * 1024)}) {
    SCOPED_TRACE(reached);
    bool killed = false;
    for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
      std::ofstream(target) << "the old export";
      killed = KillExportAt(reached, large, target, folder_);
    }
    ASSERT_TRUE(killed) << "the export ended before its file held that much, five times";
    EXPECT_EQ(ReadFile(target), "the old export");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
        << "only the old file";
  }
}

// Up to the longest name a file may have; the export's temporary file needs
// no longer one.
TEST_F(ExportCommand, EveryLegalNameIsATarget) {
  const std::string expected = FileBytes(ExportFormat::kCSV, Golden("edge.golden.json"));
  for (size_t length : {246u, 255u}) {
    SCOPED_TRACE(length);
    const fs::path target = folder_ / (std::string(length - 4, 'n') + ".csv");
    for (const char* time : {"made", "replaced"}) {
      SCOPED_TRACE(time);
      Result result = Export({"--format", "csv", (kFixtures / "edge.sdb").string(), target});
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(ReadFile(target), expected);
    }
    fs::remove(target);
  }
}

// Texts with what XML cannot carry: the file is well-formed and the count of
// the characters replaced is told; the formats that copy bytes tell nothing.
TEST_F(ExportCommand, CharactersTheFormatCannotCarryAreCounted) {
  const fs::path script = folder_ / "hostile.sql";
  std::ofstream(script) << "CREATE TABLE FILE_EXTENSIONS (EXTENSION, DESCRIPTION, MIME_TYPE, "
                           "DATA_TYPE, APPLICATION, DEVELOPER, WEBSITE);\n"
                           "INSERT INTO FILE_EXTENSIONS VALUES ('esc', 'clear' || char(27) || "
                           "'[2J', 'a/b' || char(7), 'T', 'Dev' || CAST(X'ff' AS TEXT), '', '');\n";
  const fs::path db = folder_ / "hostile.sdb";
  ASSERT_EQ(Shell(Quoted(kTool) + " build " + Quoted(script) + " " + Quoted(db)).status, 0);
  for (const char* format : {"xml", "html", "csv"}) {
    SCOPED_TRACE(format);
    const fs::path out = folder_ / (std::string("out.") + format);
    Result result = Export({"--format", format, db.string(), out.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    if (std::string(format) == "csv") {
      EXPECT_EQ(result.err, "");
      continue;
    }
    EXPECT_EQ(result.err, std::string("morvane-catalogue: 3 characters that ") +
                              (format == std::string("xml") ? "XML" : "HTML") +
                              " cannot carry were written as U+FFFD.\n");
    EXPECT_EQ(
        Shell("xmllint --noout " + std::string(format == std::string("xml") ? "" : "--html ") +
              Quoted(out) + " 2>&1")
            .out,
        "");
  }
}

// A record whose offsets no longer fit its texts (one moved four bytes into
// its column's text) is never exported, shifted or otherwise.
TEST_F(ExportCommand, ADamagedRecordFailsTheExportAndLeavesNoFile) {
  std::string bytes = ReadFile(kFixtures / "edge.sdb");
  const size_t record = 5 * 1024 + 8 + 12 + 4;  // page 6, its first cell, past the key
  bytes.at(record + 2) = char(bytes.at(record + 2) + 4);
  const fs::path damaged = folder_ / "damaged.sdb";
  std::ofstream(damaged, std::ios::binary) << bytes;
  for (const char* format : {"csv", "xml"}) {
    SCOPED_TRACE(format);
    const fs::path out = folder_ / (std::string("out.") + format);
    Result result = Export({"--format", format, damaged.string(), out.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("database disk image is malformed"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(ExportCommand, BadInputIsRefusedAndCreatesNothing) {
  const std::string out = (folder_ / "out.csv").string();
  const fs::path missing = folder_ / "missing.sdb";
  const std::string edge = (kFixtures / "edge.sdb").string();
  struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"--format", "csv", missing.string(), out}, 1, "No such file"},
      {{"--format", "csv", (kFixtures / "not-a-database.sdb").string(), out}, 1, "cannot open"},
      {{"--format", "csv", (kFixtures / "version3.db").string(), out}, 1, "cannot open"},
      {{"--format", "csv", (kFixtures / "other-table.sdb").string(), out}, 1, "FILE_EXTENSIONS"},
      {{"--format", "json", edge, out}, 2, "unknown format"},
      {{edge, out}, 2, "--format"},
      {{"--format", "csv", edge}, 2, "OUT"},
      {{"--format", "csv", "--field", "developer", edge, out}, 2, "--text"},
      {{"--format", "csv", "--field", "size", "--text", "x", edge, out}, 2, "unknown field"},
      {{"--format", "csv", "--filter", "MSND", "--field", "mime", "--text", "x", edge, out},
       2,
       "--filter"},
      {{"--format", "csv", "--filter", "audio", edge, out}, 2, "unknown filter"},
      {{"--format", "csv", "--verbose", edge, out}, 2, "unknown option"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Result result = Export(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(missing));
  }

  // A search the engine rejects after the output was begun: an old file of
  // that name stays as it was.
  std::ofstream(out) << "old";
  Result rejected = Export(
      {"--format", "csv", "--field", "description", "--text", std::string(50000, 'x'), edge, out});
  EXPECT_EQ(rejected.status, 1);
  EXPECT_NE(rejected.err.find("LIKE or GLOB pattern too complex"), std::string::npos)
      << rejected.err.substr(0, 200);
  EXPECT_EQ(ReadFile(out), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2)
      << "only the old file and the captured standard error";

  // Exporting over the catalogue itself would destroy what is being read.
  const fs::path copy = folder_ / "kadu.sdb";
  fs::copy_file(kFixtures / "edge.sdb", copy);
  Result result = Export({"--format", "sql", copy.string(), copy.string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(ReadFile(copy), ReadFile(kFixtures / "edge.sdb"));
}

TEST_F(ExportCommand, SQLExportBuildsACatalogueWithExactlyTheExportedRows) {
  const fs::path script = folder_ / "kadu.sql";
  const fs::path rebuilt = folder_ / "rebuilt.sdb";
  ASSERT_EQ(Export({"--format", "sql", (kFixtures / "edge.sdb").string(), script.string()}).status,
            0);
  Result build =
      Shell(Quoted(kTool) + " build " + Quoted(script.string()) + " " + Quoted(rebuilt.string()));
  ASSERT_EQ(build.status, 0) << build.err;

  // NULLs became empty texts, which may change the order of the listing; the
  // rows are the same.
  Result again = Export({"--format", "xml", rebuilt.string(), "-"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(SortedRows(again.out),
            SortedRows(FileBytes(ExportFormat::kXML, Golden("edge.golden.json"))));
  EXPECT_EQ(SortedRows(again.out).size(), 37u);
}

TEST_F(ExportCommand, ALongExportShowsProgressOnStandardError) {
  // The reader starts late, so the export is held up well past a second.
  Result result = Shell(Quoted(kTool) + " export --format html " +
                        Quoted((kFixtures / "large.sdb").string()) + " - | (sleep 2; wc -c)");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.err.find("exported 5143 of 5143 records"), std::string::npos) << result.err;

  Result quick = Export({"--format", "html", (kFixtures / "edge.sdb").string(), "-"});
  EXPECT_EQ(quick.err, "");
}

}  // namespace
