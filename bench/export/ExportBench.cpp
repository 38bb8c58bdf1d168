// Prints how long each export format takes to write 100,000 records to a file,
// one write per record as the export command does, and the ratio to the sqlite3
// shell writing the same rows with -csv from a version-3 database, measured in the
// same run; then the same for morvane-catalogue export reading the rows from a
// version-2 file. Usage: bench-export [records] [shell]
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ExportFormat.h"
#include "Writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Row = std::array<std::string, kRecordColumnCount>;

constexpr int kRuns = 5;

// Cycles through six samples that exercise escaping: both kinds of quotes, HTML markup, multi-byte
// UTF-8 and empty fields. The index makes every extension different: i = 7 takes sample 7 % 6 = 1
// and becomes "qt7".
std::vector<Row> MakeRows(int count) {
  const Row samples[] = {
      {"txt", "Plain text", "text/plain", "T", "Text Editor", "Acme", "www.acme.example"},
      {"qt", "it's quoted", "text/x-quote", "T", "Quote \"Editor\"", "O'Brien & Sons",
       "www.example.com/?a=1&b=<2>"},
      {"html", "HTML page <b>bold</b> & more", "text/html", "T", "Browser", "W3 \"Consortium\"",
       "www.w3.example"},
      {"é", "Été — accented UTF-8 «ü»", "text/x-accent", "T", "Éditeur", "Société Générale",
       "www.exemple.fr"},
      {"avi", "Audio Video Interleave, a container for audio and video streams", "video/x-msvideo",
       "B", "Media Player", "Acme Corp", "www.acmecorp.example"},
      {"bak", "Backup file", "", "B", "", "", ""},
  };
  std::vector<Row> rows;
  rows.reserve(count);
  for (int i = 0; i < count; i++) {
    Row row = samples[i % std::size(samples)];
    row[kExtensionColumn] += std::to_string(i);
    rows.push_back(row);
  }
  return rows;
}

// Fills the database by running the SQL export as one script, so the export code also does the
// quoting of values such as "it's quoted".
bool WriteVersion3Database(const fs::path& path, const std::vector<Row>& rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
    return false;
  std::string script;
  AppendExportHeader(ExportFormat::kSQL, script);
  // One transaction spans the whole script; without it each INSERT would be committed on its own.
  script = "BEGIN;" + script;
  for (const Row& row : rows) {
    RecordTexts texts;
    for (int column = 0; column < kRecordColumnCount; column++)
      texts.field[column] = row[column];
    AppendExportRecord(ExportFormat::kSQL, texts, script);
  }
  script += "COMMIT;";
  bool ok = sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// Seconds for one export to a file: header, one write per record, footer.
double TimeExport(ExportFormat format, const std::vector<RecordTexts>& records,
                  const fs::path& path) {
  const Clock::time_point start = Clock::now();
  // O_TRUNC empties the file left by the run before, so every run starts from nothing. Opening and
  // closing count in the time.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::string buffer;
  bool ok = true;
  auto flush = [&] {
    // A short write counts as a failure. Once ok is false, the && skips all further writes.
    ok = ok && write(fd, buffer.data(), buffer.size()) == static_cast<ssize_t>(buffer.size());
    buffer.clear();
  };
  AppendExportHeader(format, buffer);
  flush();
  for (const RecordTexts& record : records) {
    AppendExportRecord(format, record, buffer);
    flush();
  }
  AppendExportFooter(format, buffer);
  flush();
  // close stands first in the expression so that it runs even after a failed write.
  ok = close(fd) == 0 && ok;
  if (!ok) {
    std::perror(path.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds to build the whole file in memory, without writing it.
double TimeFormatting(ExportFormat format, const std::vector<RecordTexts>& records) {
  const Clock::time_point start = Clock::now();
  std::string buffer;
  size_t total = 0;
  AppendExportHeader(format, buffer);
  for (const RecordTexts& record : records) {
    // Adds the buffer's size before clearing it, so the header is counted in the first pass and
    // each record in the next; the last record and the footer are added after the loop. With a
    // header of 50 bytes, two records of 30 and a footer of 10, total goes 50, 80, 120.
    total += buffer.size();
    buffer.clear();
    AppendExportRecord(format, record, buffer);
  }
  AppendExportFooter(format, buffer);
  total += buffer.size();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Makes the result depend on the formatted bytes, so the formatting is not unused work.
  return total > 0 ? seconds : -1;
}

bool WriteVersion2Database(const fs::path& path, const std::vector<Row>& rows) {
  std::string sql;
  AppendExportHeader(ExportFormat::kSQL, sql);
  // The header must be two statements, each ended by a semicolon and a newline, which the two cuts
  // remove. With "A;\nB;\n" the first newline is at 2 and the size is 6, so createTable is
  // substr(0, 1), "A", and createIndex is substr(3, 1), "B".
  const std::string createTable = sql.substr(0, sql.find('\n') - 1);
  const std::string createIndex = sql.substr(sql.find('\n') + 1, sql.size() - sql.find('\n') - 3);
  sqlite2::Writer writer;
  std::string error;
  bool ok = writer.AddTable("FILE_EXTENSIONS", createTable, kRecordColumnCount, &error) &&
            writer.AddIndex("IDX_EXTENSION", "FILE_EXTENSIONS", createIndex, {0}, &error);
  for (size_t i = 0; ok && i < rows.size(); i++) {
    sqlite2::Writer::Value values[kRecordColumnCount];
    for (int column = 0; column < kRecordColumnCount; column++)
      values[column] = rows[i][column];
    ok = writer.AddRow("FILE_EXTENSIONS", values, &error);
  }
  ok = ok && writer.WriteFile(path.string(), &error);
  if (!ok)
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
  return ok;
}

// The time includes starting the shell and the command. A non-zero status ends the program, so a
// failed command is not reported as a fast one.
double TimeCommand(const std::string& command) {
  const Clock::time_point start = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double TimeShell(const std::string& shell, const fs::path& db, const fs::path& out) {
  return TimeCommand(shell + " -csv '" + db.string() + "' 'SELECT * FROM FILE_EXTENSIONS;' > '" +
                     out.string() + "'");
}

template <typename F>
double Best(F run) {
  // The first run is outside the loop, which starts at 1, so run is called kRuns times in all. The
  // minimum is kept because other load on the machine tends to add time.
  double best = run();
  for (int i = 1; i < kRuns; i++)
    best = std::min(best, run());
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::string shell = argc > 2 ? argv[2] : "sqlite3";
  // The process id keeps two benchmarks that run at the same time out of each other's files.
  const fs::path folder =
      fs::temp_directory_path() / ("morvane-bench-export-" + std::to_string(getpid()));
  fs::create_directories(folder);

  const std::vector<Row> rows = MakeRows(count);
  // Converted once here, so that the conversion is not part of the measured times.
  std::vector<RecordTexts> records(rows.size());
  for (size_t i = 0; i < rows.size(); i++) {
    for (int column = 0; column < kRecordColumnCount; column++)
      records[i].field[column] = rows[i][column];
  }
  const fs::path db = folder / "catalogue.db";
  if (!WriteVersion3Database(db, rows)) {
    std::fprintf(stderr, "cannot write %s\n", db.c_str());
    return 1;
  }

  // Measured first, because every ratio below divides by it.
  const double reference = Best([&] { return TimeShell(shell, db, folder / "shell.csv"); });
  std::printf("%d records, best of %d runs\n", count, kRuns);
  std::printf("%-10s %10.1f ms  (reference)\n", "sqlite3 -csv", reference * 1e3);
  std::printf("%-12s %10s %10s %10s %12s\n", "format", "file ms", "ratio", "memory ms", "bytes");
  for (const ExportFormatInfo& info : kExportFormats) {
    const fs::path out = folder / info.fileName;
    const double toFile = Best([&] { return TimeExport(info.format, records, out); });
    const double inMemory = Best([&] { return TimeFormatting(info.format, records); });
    // The last run's file is still there, so its size is that of one export. The cast gives %ju
    // the type it expects.
    std::printf("%-12s %10.1f %9.2fx %10.1f %12ju\n", info.name, toFile * 1e3, toFile / reference,
                inMemory * 1e3, static_cast<uintmax_t>(fs::file_size(out)));
  }

  const fs::path sdb = folder / "kadu.sdb";
  const std::string tool = MORVANE_BIN_DIR "/morvane-catalogue";
  if (!WriteVersion2Database(sdb, rows))
    return 1;
  std::printf("\nmorvane-catalogue export from a version-2 file (start-up listing)\n");
  std::printf("%-12s %10s %10s\n", "format", "ms", "ratio");
  for (const ExportFormatInfo& info : kExportFormats) {
    const std::string command = "'" + tool + "' export --format " + info.name + " '" +
                                sdb.string() + "' '" + (folder / info.fileName).string() + "'";
    // Like the reference, this time includes starting a process and reading a database file, which
    // the direct exports above do not.
    const double seconds = Best([&] { return TimeCommand(command); });
    std::printf("%-12s %10.1f %9.2fx\n", info.name, seconds * 1e3, seconds / reference);
  }
  fs::remove_all(folder);
  return 0;
}
