// morvane-catalogue export: writes the records that a search or quick filter of
// the window would show, in one of the five export formats, to a file or to
// standard output. The batch and the writer are the ones the window uses
// (CatalogueBatches.h, ExportWriter.h); every write is checked.
#include "SubCommand.h"

#include "Catalogue.h"
#include "CatalogueBatches.h"
#include "CatalogueOpener.h"
#include "Errors.h"
#include "ExportFormat.h"
#include "ExportWriter.h"

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr size_t kBlockSize = 64 * 1024;

constexpr const char* kUsage =
    "usage: morvane-catalogue export --format csv|tab|sql|xml|html "
    "[--field extension|description|mime|application|developer --text TEXT | --filter NAME] "
    "DB.sdb OUT";

int UsageError(const std::string& text) {
  PrintError(text);
  PrintError(kUsage);
  return kUsageError;
}

uint32 CodeOf(std::string_view text) {
  if (text.size() != 4)
    return 0;
  uint32 code = 0;
  for (unsigned char c : text)
    code = code << 8 | c;
  return code;
}

// Records written, on standard error once the export has taken more than a
// second: one line updated in place on a terminal, otherwise a line now and then.
class ExportProgress {
 public:
  explicit ExportProgress(long long total) : fTotal(total) {}

  void Show(long long done) {
    const Clock::time_point now = Clock::now();
    if (now - fStart < std::chrono::seconds(1))
      return;
    const auto every = fTerminal ? std::chrono::milliseconds(200) : std::chrono::milliseconds(2000);
    if (fShown && now - fLast < every)
      return;
    fLast = now;
    fShown = true;
    Print(done);
  }

  // Shows the final count if progress was shown at all, and ends the line.
  void Finish(long long done, bool completed) {
    if (fShown && completed)
      Print(done);
    if (fShown && fTerminal)
      std::fputc('\n', stderr);
  }

 private:
  using Clock = std::chrono::steady_clock;

  void Print(long long done) {
    std::string text = "exported " + std::to_string(done);
    if (fTotal >= 0)
      text += " of " + std::to_string(fTotal);
    text += " records";
    if (fTerminal)
      std::fprintf(stderr, "\rmorvane-catalogue: %s", text.c_str());
    else
      std::fprintf(stderr, "morvane-catalogue: %s\n", text.c_str());
    std::fflush(stderr);
  }

  long long fTotal;  // -1 when the batch selects only some records
  Clock::time_point fStart = Clock::now();
  Clock::time_point fLast{};
  bool fTerminal = isatty(STDERR_FILENO) == 1;
  bool fShown = false;
};

}  // namespace

int RunExport(const std::vector<std::string>& args) {
  const ExportFormatInfo* format = nullptr;
  const SearchFieldInfo* field = nullptr;
  const QuickFilterInfo* filter = nullptr;
  const std::string* text = nullptr;
  std::vector<std::string> rest;

  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    if (a != "--format" && a != "--field" && a != "--text" && a != "--filter") {
      if (a.size() > 1 && a[0] == '-')
        return UsageError("unknown option '" + a + "'");
      rest.push_back(a);
      continue;
    }
    if (i + 1 == args.size())
      return UsageError(a + " needs a value");
    const std::string& value = args[++i];
    if (a == "--format") {
      format = FindExportFormat(std::string_view(value));
      if (!format)
        return UsageError("unknown format '" + value + "'");
    } else if (a == "--field") {
      field = FindSearchField(std::string_view(value));
      if (!field)
        field = FindSearchField(CodeOf(value));
      if (!field)
        return UsageError("unknown field '" + value + "'");
    } else if (a == "--filter") {
      filter = FindQuickFilter(std::string_view(value));
      if (!filter)
        filter = FindQuickFilter(CodeOf(value));
      if (!filter)
        return UsageError("unknown filter '" + value + "'");
    } else {
      text = &value;
    }
  }
  if (!format)
    return UsageError("--format is required");
  if (rest.size() != 2)
    return UsageError("DB.sdb and OUT are required");
  if (filter && (field || text))
    return UsageError("--filter cannot go with --field or --text");
  if (!field != !text)
    return UsageError("--field and --text go together");

  const std::string& path = rest[0];
  const std::string& outPath = rest[1];
  const bool toStandardOutput = outPath == "-";

  const CatalogueError opened = OpenCheckedCatalogueFile(path.c_str());
  if (opened.Failed()) {
    PrintError("cannot open " + path + ": " + opened.Text());
    return ExitStatus(opened);
  }
  if (!toStandardOutput && IsOpenCatalogueFile(outPath.c_str())) {
    PrintError("will not export " + path + " onto itself");
    CloseCatalogueFile();
    return 1;
  }

  // The window's count statement gives the total, and tells whether the
  // catalogue can be read at all, before the output is created.
  long long total = -1;
  RowsTo countRow([&total](int count, char** values) {
    if (const char* value = RowValue(count, values, 0))
      total = std::atoll(value);
    return true;
  });
  const CatalogueError counted = RunBatch(kStartupCountBatch, &countRow);
  if (counted.Failed() || total < 0) {
    PrintError(path + " holds no catalogue: " +
               (counted.Failed() ? counted.Text() : std::string("no record count")));
    CloseCatalogueFile();
    return counted.Failed() ? ExitStatus(counted) : 1;
  }

  std::string batch = filter  ? std::string(filter->batch)
                      : field ? FindBatch(field->field, *text)
                              : std::string(kListAllBatch);

  ExportProgress progress(batch == kListAllBatch ? total : -1);
  ExportWriter writer(
      format->format,
      [&progress](int64 written) {
        if (written % 1024 == 0)
          progress.Show(written);
      },
      kBlockSize);
  if (toStandardOutput) {
    writer.OpenStandardOutput();
  } else if (const status_t opened = writer.Open(outPath.c_str()); opened != B_OK) {
    PrintError("cannot create " + outPath + ": " + StatusText(opened));
    CloseCatalogueFile();
    return 1;
  }
  // Every batch ends with an error from its closing END TRANSACTION; the
  // rows delivered before it are the result, as in the window. Any other
  // error means the search failed: what was written is not its result.
  // A failed write ends the batch.
  RecordsTo exportRow([&writer](const RecordTexts& record) { return writer.Add(record) == B_OK; });
  CatalogueError batchError;
  if (writer.Status() == B_OK)
    batchError = RunBatch(batch.c_str(), &exportRow);
  CloseCatalogueFile();
  if (writer.Status() == B_OK && batchError.Failed()) {
    writer.Abandon();
    progress.Finish(writer.Written(), false);
    PrintError(batchError.Text());
    return ExitStatus(batchError);
  }
  const status_t finished = writer.Finish();
  progress.Finish(writer.Written(), finished == B_OK);
  if (finished != B_OK) {
    PrintError("cannot write " + (toStandardOutput ? std::string("standard output") : outPath) +
               ": " + StatusText(finished));
    return 1;
  }
  if (const std::string note = ReplacedCharactersSentence(format->format, writer.Replaced());
      !note.empty())
    PrintError(note);
  return 0;
}
