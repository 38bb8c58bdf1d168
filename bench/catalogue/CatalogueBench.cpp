// The program's start-up batches and a LIKE search on large.sdb and on a
// generated 100,000-row catalogue, through our sqlite_exec and through SQLite 3
// on the same rows in a version-3 file; the Extension search with its forgiving
// rules (exact matches first, file names) against the plain LIKE search on the
// generated catalogue; and the time to open a 10-row and a 1,000,000-row
// catalogue and read its first row. Prints ratios (ours divided by SQLite 3's,
// the forgiving search's divided by the plain one's, or the big catalogue's
// divided by the small one's), all measured in this run.
#include "CatalogueBatches.h"
#include "Writer.h"
#include "sqlite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Row = std::vector<std::optional<std::string>>;

// Both writers create the table and index from these two texts, so the version-2 and version-3
// files declare the same schema. The seven columns must stay in step with the 7 in WriteV2 and
// WriteV3 and with the seven question marks of the INSERT.
const char kCreateTable[] =
    "CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), DESCRIPTION VARCHAR(230), MIME_TYPE "
    "VARCHAR(254), DATA_TYPE VARCHAR(2), APPLICATION VARCHAR(100), DEVELOPER VARCHAR(100), "
    "WEBSITE VARCHAR(230))";
const char kCreateIndex[] = "CREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION)";

// SQLite 3 reads END TRANSACTION as another COMMIT. The transaction is already closed by then, so
// sqlite3_exec ends with an error although the rows have been delivered; Theirs frees the message
// and does not treat it as a failure.
const char kCount[] =
    "BEGIN TRANSACTION; SELECT COUNT(*) FROM FILE_EXTENSIONS; COMMIT; END TRANSACTION;";
const char kList[] =
    "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION, "
    "DESCRIPTION; COMMIT; END TRANSACTION;";
// On the 100,000 generated rows this finds 16,667: every sixth description, from number 0 to
// number 99996, holds "image".
const char kLike[] =
    "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE DESCRIPTION LIKE "
    "'%image%' ORDER BY EXTENSION, DESCRIPTION; COMMIT; END TRANSACTION;";
// LIMIT 1 ends the query at the first row, so what is left to time is opening the file and
// reaching one row.
const char kFirstRow[] = "SELECT * FROM FILE_EXTENSIONS LIMIT 1";
// The Extension search for "x123" as a plain LIKE, the yardstick of the
// forgiving searches.
const char kPlainExtension[] =
    "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE EXTENSION LIKE '%x123%' ORDER BY "
    "EXTENSION, DESCRIPTION; COMMIT; END TRANSACTION;";

// A field search's batch for a pattern: the column LIKE it, ordered as the window does.
std::string LikeBatch(const char* column, const std::string& pattern) {
  // The pattern goes between the quotes unchanged, so it must not contain a single quote. The
  // callers below pass only percent signs and underscores.
  return std::string("BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE ") + column +
         " LIKE '" + pattern + "' ORDER BY EXTENSION, DESCRIPTION; COMMIT; END TRANSACTION;";
}

// The slowest search texts of the window's 254 bytes found on the generated rows
// (runs of "%_" make the engine try many places in every value), and the
// 40,961 percent signs a user could paste before the text was limited.
std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; i++)
    out += text;
  return out;
}

// 1 + 40 + 215 = 256 characters: 254 bytes of search text and the two percent signs around it. The
// twenty "%_" pairs demand at least twenty characters in a value, and the run of 215 then matches
// whatever is left.
const std::string kWorstMIME =
    LikeBatch("MIME_TYPE", "%" + Repeated("%_", 20) + Repeated("%", 215));
const std::string kWorstDescription = LikeBatch("DESCRIPTION", std::string(256, '%'));
// 40,961 pasted signs plus the two around them. Like the two texts above, it lives as long as the
// program, because the registered benchmarks keep only its c_str() pointer.
const std::string kUnlimited = LikeBatch("DESCRIPTION", std::string(40963, '%'));

// Like the program's row handler: copies every value it is given.
int CopyRow(void* context, int count, char** values, char**) {
  auto& sink = *static_cast<std::vector<std::string>*>(context);
  // A NULL becomes an empty string, because a std::string cannot be built from a null pointer.
  for (int i = 0; i < count; i++)
    sink.emplace_back(values[i] ? values[i] : "");
  return 0;
}

struct Catalogue {
  std::string v2;  // version-2 file
  std::string v3;  // the same rows in a version-3 file
};

std::string gFolder;
// Prepare adds an entry only when both files are ready. Ours and Theirs look names up with
// operator[], which would add an entry with empty paths for an unknown name, so benchmarks may be
// registered only for prepared catalogues.
std::map<std::string, Catalogue> gCatalogues;

std::vector<Row> ReadRows(const std::string& v2) {
  std::vector<Row> rows;
  sqlite* db = sqlite_open(v2.c_str(), 0, nullptr);
  if (!db)
    return rows;
  auto collect = [](void* c, int n, char** values, char**) {
    Row r;
    // NULL is kept apart from the empty string here, unlike in CopyRow, so that both writers can
    // store it as NULL again.
    for (int i = 0; i < n; i++)
      r.push_back(values[i] ? std::optional<std::string>(values[i]) : std::nullopt);
    static_cast<std::vector<Row>*>(c)->push_back(std::move(r));
    return 0;
  };
  sqlite_exec(db, "SELECT * FROM FILE_EXTENSIONS", collect, &rows, nullptr);
  sqlite_close(db);
  return rows;
}

// Every row must have seven entries. The first failing step clears ok, which skips all later
// steps, so error still belongs to that step when it is printed.
bool WriteV2(const std::string& path, const std::vector<Row>& rows) {
  sqlite2::Writer w;
  std::string error;
  bool ok = w.AddTable("FILE_EXTENSIONS", kCreateTable, 7, &error) &&
            w.AddIndex("IDX_EXTENSION", "FILE_EXTENSIONS", std::string(kCreateIndex), {0}, &error);
  std::vector<sqlite2::Writer::Value> values(7);
  for (size_t r = 0; ok && r < rows.size(); r++) {
    for (size_t i = 0; i < 7; i++)
      values[i] = rows[r][i] ? sqlite2::Writer::Value(*rows[r][i]) : std::nullopt;
    ok = w.AddRow("FILE_EXTENSIONS", values, &error);
  }
  ok = ok && w.WriteFile(path, &error);
  if (!ok)
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
  return ok;
}

bool WriteV3(const std::string& path, const std::vector<Row>& rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
    return false;
  sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
  sqlite3_exec(db, kCreateIndex, nullptr, nullptr, nullptr);
  // One transaction holds all the inserts. Without it SQLite would commit after every row, which
  // would be very slow for a million rows.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO FILE_EXTENSIONS VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &insert,
                     nullptr);
  for (const Row& r : rows) {
    for (int i = 0; i < 7; i++) {
      // Parameters count from 1 and the row from 0, hence i + 1. SQLITE_STATIC tells SQLite not to
      // copy the bytes, which is allowed because rows stays unchanged until the statement is
      // finalized.
      if (r[i])
        sqlite3_bind_text(insert, i + 1, r[i]->data(), int(r[i]->size()), SQLITE_STATIC);
      else
        sqlite3_bind_null(insert, i + 1);
    }
    sqlite3_step(insert);
    // A stepped statement must be reset before the next row's values can be bound.
    sqlite3_reset(insert);
  }
  // The statement has to go before sqlite3_close, which answers SQLITE_BUSY while one is still
  // open; the function would then return false.
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  return sqlite3_close(db) == SQLITE_OK;
}

// Row 3, for example, is "x23757", "Generated text format number 3", "text/x-generated-3", "T",
// "Viewer", "" and the website: 3 % 6 picks "text" and the type "T", 3 % 4 is not zero, and 3 % 3
// is. Absent values are empty strings, not NULL.
std::vector<Row> Generated(int count) {
  static const char* kinds[] = {"image", "audio", "video", "text", "archive", "font"};
  std::vector<Row> rows;
  rows.reserve(size_t(count));
  for (int i = 0; i < count; i++) {
    const char* kind = kinds[i % 6];
    rows.push_back(Row{"x" + std::to_string((i * 7919) % 99991),
                       std::string("Generated ") + kind + " format number " + std::to_string(i),
                       std::string(kind) + "/x-generated-" + std::to_string(i),
                       i % 6 == 3 ? "T" : "B", i % 4 ? std::optional<std::string>("Viewer") : "",
                       i % 3 ? "Example Software" : "", "www.example.org/formats"});
  }
  return rows;
}

// Without v2 both files are written to gFolder, for example rows10.sdb and rows10.db. With v2 that
// file is used where it lies and only the version-3 copy is written, so rows must be the content
// of v2 for the comparison to hold.
bool Prepare(const std::string& name, const std::vector<Row>& rows, const std::string& v2 = "") {
  Catalogue c;
  c.v2 = v2.empty() ? gFolder + "/" + name + ".sdb" : v2;
  c.v3 = gFolder + "/" + name + ".db";
  if ((v2.empty() && !WriteV2(c.v2, rows)) || !WriteV3(c.v3, rows))
    return false;
  gCatalogues[name] = c;
  return true;
}

// Opening and closing are inside the timed loop, so every iteration starts with a fresh
// connection. The batches run on it in the order given.
void Ours(benchmark::State& state, const std::string& catalogue, std::vector<const char*> batches) {
  const std::string& path = gCatalogues[catalogue].v2;
  std::vector<std::string> sink;
  for (auto _ : state) {
    sqlite* db = sqlite_open(path.c_str(), 0, nullptr);
    if (!db) {
      state.SkipWithError("cannot open");
      return;
    }
    for (const char* batch : batches) {
      char* error = nullptr;
      sqlite_exec(db, batch, CopyRow, &sink, &error);
      sqlite_freemem(error);
    }
    sqlite_close(db);
    // Tells the compiler that the copied texts are used, so it cannot drop the copying. clear()
    // then empties the vector but keeps its capacity, so later iterations do not pay for growing
    // it again.
    benchmark::DoNotOptimize(sink.data());
    sink.clear();
  }
}

// The same loop and the same CopyRow as in Ours, so both sides pay alike for copying and differ in
// the engine and the file format.
void Theirs(benchmark::State& state, const std::string& catalogue,
            std::vector<const char*> batches) {
  const std::string& path = gCatalogues[catalogue].v3;
  std::vector<std::string> sink;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      state.SkipWithError("cannot open");
      return;
    }
    for (const char* batch : batches) {
      char* error = nullptr;
      sqlite3_exec(db, batch, CopyRow, &sink, &error);
      sqlite3_free(error);
    }
    sqlite3_close(db);
    benchmark::DoNotOptimize(sink.data());
    sink.clear();
  }
}

// Keeps each benchmark's time per iteration, to print ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // The median of repetitions when there are some, else the one run.
    for (const Run& r : runs) {
      // run_name leaves out the aggregate's suffix, so repetitions and their median share one key.
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        // The adjusted time is in the benchmark's own unit, so a ratio has meaning only between
        // benchmarks registered with the same one: milliseconds for the searches, microseconds for
        // opening.
        times[name] = r.GetAdjustedRealTime();
        fromMedian[name] = true;
      } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !fromMedian[name]) {
        times[name] = r.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> times;
  std::map<std::string, bool> fromMedian;
};

void PrintRatio(const RatioReporter& r, const std::string& what, const std::string& over,
                const std::string& under) {
  // A name is missing when its benchmark was not registered or was excluded by a command-line
  // filter; its ratio is then left out. 30 ms over 20 ms prints as 1.50x.
  auto a = r.times.find(over), b = r.times.find(under);
  if (a == r.times.end() || b == r.times.end() || b->second <= 0)
    return;
  std::printf("%-44s %6.2fx  (%s / %s)\n", what.c_str(), a->second / b->second, over.c_str(),
              under.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp replaces the six X in place, so it needs a writable string, and gFolder can be set
  // only afterwards.
  std::string pattern = (fs::temp_directory_path() / "bench-catalogue-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    return 1;
  gFolder = pattern;

  std::vector<std::string> sets;
  const std::string large = std::string(MORVANE_SHARED_DIR) + "/fixtures/catalogue/large.sdb";
  if (fs::exists(large)) {
    if (Prepare("large", ReadRows(large), large))
      sets.push_back("large");
  } else {
    std::fprintf(stderr, "%s not found: benchmarking the generated catalogue only\n",
                 large.c_str());
  }
  if (Prepare("generated100k", Generated(100000)))
    sets.push_back("generated100k");
  // The million-row catalogue is built only if the small one succeeded, since the ratio between
  // them needs both.
  const bool open = Prepare("rows10", Generated(10)) && Prepare("rows1M", Generated(1000000));

  for (const std::string& s : sets) {
    benchmark::RegisterBenchmark(("startup/ours/" + s).c_str(), Ours, s,
                                 std::vector<const char*>{kCount, kList})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("startup/sqlite3/" + s).c_str(), Theirs, s,
                                 std::vector<const char*>{kCount, kList})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("like/ours/" + s).c_str(), Ours, s,
                                 std::vector<const char*>{kLike})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("like/sqlite3/" + s).c_str(), Theirs, s,
                                 std::vector<const char*>{kLike})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("like-worst-mime/ours/" + s).c_str(), Ours, s,
                                 std::vector<const char*>{kWorstMIME.c_str()})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("like-worst-description/ours/" + s).c_str(), Ours, s,
                                 std::vector<const char*>{kWorstDescription.c_str()})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("like-unlimited/ours/" + s).c_str(), Ours, s,
                                 std::vector<const char*>{kUnlimited.c_str()})
        ->Unit(benchmark::kMillisecond);
  }
  // Built before the benchmarks run; they keep pointers to the texts.
  static const std::string forgivingText = FindBatch(SearchField::kExtension, "x123");
  static const std::string forgivingName =
      FindBatch(SearchField::kExtension, "backup.2026.tar.x123");
  // Each extension in this catalogue is "x" and a number, so the plain search has a known answer:
  // '%x123%' finds 111 rows, those with 123, 1230 to 1239 and 12300 to 12399.
  if (std::find(sets.begin(), sets.end(), "generated100k") != sets.end()) {
    const std::string s = "generated100k";
    benchmark::RegisterBenchmark("extension/plain/x123", Ours, s,
                                 std::vector<const char*>{kPlainExtension})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("extension/forgiving/x123", Ours, s,
                                 std::vector<const char*>{forgivingText.c_str()})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("extension/forgiving/backup.2026.tar.x123", Ours, s,
                                 std::vector<const char*>{forgivingName.c_str()})
        ->Unit(benchmark::kMillisecond);
  }
  if (open) {
    for (const char* s : {"rows10", "rows1M"}) {
      benchmark::RegisterBenchmark((std::string("open/ours/") + s).c_str(), Ours, s,
                                   std::vector<const char*>{kFirstRow})
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark((std::string("open/sqlite3/") + s).c_str(), Theirs, s,
                                   std::vector<const char*>{kFirstRow})
          ->Unit(benchmark::kMicrosecond);
    }
  }

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios (target: ours within 1.5x SQLite 3; open time flat):\n");
  for (const std::string& s : sets) {
    PrintRatio(reporter, "start-up batches, ours / SQLite 3, " + s, "startup/ours/" + s,
               "startup/sqlite3/" + s);
    PrintRatio(reporter, "LIKE search, ours / SQLite 3, " + s, "like/ours/" + s,
               "like/sqlite3/" + s);
    // These have no SQLite 3 counterpart, so they are set against our own start-up batches on the
    // same catalogue.
    for (const char* worst : {"like-worst-mime", "like-worst-description", "like-unlimited"})
      PrintRatio(reporter, std::string(worst) + " / start-up, " + s,
                 std::string(worst) + "/ours/" + s, "startup/ours/" + s);
  }
  PrintRatio(reporter, "Extension x123, forgiving / plain LIKE", "extension/forgiving/x123",
             "extension/plain/x123");
  PrintRatio(reporter, "Extension backup.2026.tar.x123, forgiving / plain x123",
             "extension/forgiving/backup.2026.tar.x123", "extension/plain/x123");
  // A result near 1 means that the cost does not grow with the table, although the big one holds
  // 100,000 times as many rows.
  PrintRatio(reporter, "open + first row, ours, 1M / 10 rows", "open/ours/rows1M",
             "open/ours/rows10");
  PrintRatio(reporter, "open + first row, SQLite 3, 1M / 10 rows", "open/sqlite3/rows1M",
             "open/sqlite3/rows10");
  PrintRatio(reporter, "open + first row, ours / SQLite 3, 1M rows", "open/ours/rows1M",
             "open/sqlite3/rows1M");
  benchmark::Shutdown();
  fs::remove_all(gFolder);
  return 0;
}
