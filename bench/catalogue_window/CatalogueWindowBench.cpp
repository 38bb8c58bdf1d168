// Searches through the main window on a generated 100,000-record catalogue:
// each posts the window's own messages and waits until every looper is idle,
// so the time covers clearing the list, running the batch, making a record of
// every row and drawing the list. The reference is the same batch run straight
// through sqlite_exec on the same catalogue, copying the seven texts of each
// row; the ratios (window / reference) are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Application.h"
#include "CatalogueBatches.h"
#include "CatalogueOpener.h"
#include "ListView.h"
#include "MainWindow.h"
#include "Message.h"
#include "TextControl.h"
#include "WindowTesting.h"
#include "Writer.h"
#include "sqlite.h"

namespace fs = std::filesystem;

namespace {

// The extension number (i * 7919) % 99991 is computed in int. The largest product, 99,999 * 7919 =
// 791,892,081, fits, but with more than 271,182 records it would overflow.
constexpr int kRecords = 100000;

const char kCreateTable[] =
    "CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), DESCRIPTION VARCHAR(230), MIME_TYPE "
    "VARCHAR(254), DATA_TYPE VARCHAR(2), APPLICATION VARCHAR(100), DEVELOPER VARCHAR(100), "
    "WEBSITE VARCHAR(230))";
const char kCreateIndex[] = "CREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION)";

bool WriteCatalogue(const std::string& path) {
  static const char* kinds[] = {"image", "audio", "video", "text", "archive", "font"};
  sqlite2::Writer writer;
  std::string error;
  bool ok =
      writer.AddTable("FILE_EXTENSIONS", kCreateTable, 7, &error) &&
      writer.AddIndex("IDX_EXTENSION", "FILE_EXTENSIONS", std::string(kCreateIndex), {0}, &error);
  for (int i = 0; ok && i < kRecords; ++i) {
    const char* kind = kinds[i % 6];
    std::string description = "Generated ";
    description.append(kind).append(" format number ").append(std::to_string(i));
    std::string mimeType = kind;
    mimeType.append("/x-generated-").append(std::to_string(i));
    // 7919 and 99991 share no factor, so the first 99,991 extensions are all different and the
    // last nine repeat: record 99991 is "x0" again, like record 0.
    std::string texts[7] = {"x" + std::to_string((i * 7919) % 99991),
                            description,
                            mimeType,
                            i % 6 == 3 ? "T" : "B",
                            i % 4 ? "Viewer" : "",
                            i % 3 ? "Example Software" : "",
                            "www.example.org/formats"};
    std::vector<sqlite2::Writer::Value> values(texts, texts + 7);
    ok = writer.AddRow("FILE_EXTENSIONS", values, &error);
  }
  ok = ok && writer.WriteFile(path, &error);
  if (!ok)
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
  return ok;
}

MainWindow* gWindow = nullptr;
std::string gCatalogue;

void Post(uint32 code) {
  BMessage message(code);
  gWindow->PostMessage(&message);
}

// The field is chosen and the text set once, before the timed loop, so each iteration repeats only
// the search. The first wait lets the window handle the field message before the text changes.
void ThroughWindow(benchmark::State& state, uint32 field, std::string text) {
  Post(field);
  kit::testing::WaitForIdle(60000);
  // The views belong to the window's thread, so this thread holds the lock while it touches them,
  // here and when it counts the rows.
  gWindow->Lock();
  gWindow->FindText->SetText(text.c_str());
  gWindow->Unlock();
  int32 rows = 0;
  for (auto _ : state) {
    // Posting only queues the message; without the wait the iteration could end before the search
    // was done.
    Post('Find');
    kit::testing::WaitForIdle(60000);
    gWindow->Lock();
    rows = gWindow->SearchResults->CountItems();
    gWindow->Unlock();
  }
  state.counters["rows"] = rows;
}

int CopyRow(void* context, int columns, char** values, char**) {
  auto& sink = *static_cast<std::vector<std::string>*>(context);
  for (int i = 0; i < columns; ++i)
    sink.emplace_back(values[i] != nullptr ? values[i] : "");
  return 0;
}

void Straight(benchmark::State& state, SearchField field, std::string text) {
  // Opened once, outside the timed loop, so the reference covers the batch and not the opening.
  sqlite* catalogue = sqlite_open(gCatalogue.c_str(), 0, nullptr);
  const std::string batch = FindBatch(field, text);
  std::vector<std::string> sink;
  for (auto _ : state) {
    // Cleared at the start and not at the end, so that the last iteration's texts are still there
    // to count: 700,000 texts / 7 columns give 100,000 rows.
    sink.clear();
    char* error = nullptr;
    sqlite_exec(catalogue, batch.c_str(), CopyRow, &sink, &error);
    sqlite_freemem(error);
    benchmark::DoNotOptimize(sink.data());
  }
  state.counters["rows"] = double(sink.size() / 7);
  sqlite_close(catalogue);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // function_name is the name as registered. run_name.str() would also carry the "/real_time"
      // that UseRealTime adds, and the lookups in main would find nothing. Aggregates are skipped;
      // with repetitions the last run's time stays.
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  std::string folder = (fs::temp_directory_path() / "bench-catalogue-window-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr)
    return 1;
  gCatalogue = folder + "/kadu.sdb";
  if (!WriteCatalogue(gCatalogue))
    return 1;

  kit::testing::UseMemoryDisplay();
  // The application object has to exist before the first window is made.
  new BApplication("application/x-vnd.morvane-catalogue-window-bench");
  // The directory is set only while the window is constructed, and is reset right after.
  SetCatalogueDirectoryForTesting(folder.c_str());
  gWindow = new MainWindow();
  SetCatalogueDirectoryForTesting(nullptr);
  kit::testing::ShowAndWait(gWindow);

  // The code selects the field in the window and the SearchField selects it for FindBatch. Both
  // must name the same field, or the ratio would compare different searches.
  struct Search {
    const char* name;
    uint32 code;
    SearchField field;
    const char* text;
  };
  const Search searches[] = {
      {"list-all", 'FExt', SearchField::kExtension, "*"},
      {"description-like-image", 'FDes', SearchField::kDescription, "image"},
      {"extension-like-none", 'FExt', SearchField::kExtension, "no such extension"},
  };
  for (const Search& s : searches) {
    // The window does its work on threads of its own, which the CPU time of the benchmark's thread
    // would miss. UseRealTime makes both sides count elapsed time.
    benchmark::RegisterBenchmark((std::string("window/") + s.name).c_str(), ThroughWindow, s.code,
                                 std::string(s.text))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("exec/") + s.name).c_str(), Straight, s.field,
                                 std::string(s.text))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios, search through the window / the same batch straight (%d records):\n",
              kRecords);
  for (const Search& s : searches) {
    auto window = reporter.times.find(std::string("window/") + s.name);
    auto exec = reporter.times.find(std::string("exec/") + s.name);
    if (window != reporter.times.end() && exec != reporter.times.end() && exec->second > 0)
      std::printf("  %-26s %6.2fx\n", s.name, window->second / exec->second);
  }
  benchmark::Shutdown();

  // Quit must be called with the window locked and destroys it, so gWindow is not used again. The
  // wait comes before the folder is removed.
  if (gWindow->Lock())
    gWindow->Quit();
  kit::testing::WaitForIdle();
  fs::remove_all(folder);
  // _Exit skips static destructors, exit handlers and the flushing of stdio, so the printed ratios
  // have to be flushed first.
  std::fflush(stdout);
  std::_Exit(0);
}
