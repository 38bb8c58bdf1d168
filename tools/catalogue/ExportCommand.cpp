// morvane-catalogue export: writes the records that a search or quick filter of
// the window would show, in one of the five export formats, to a file or to
// standard output. The batch and the bytes come from the window's own code
// (CatalogueBatches.h, ExportFormat.h); every write is checked.
#include "SubCommand.h"

#include "CatalogueBatches.h"
#include "ExportFormat.h"
#include "sqlite.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kUsage =
    "usage: morvane-catalogue export --format csv|tab|sql|xml|html "
    "[--field extension|description|mime|application|developer --text TEXT | --filter NAME] "
    "DB.sdb OUT";

constexpr size_t kFlushSize = 64 * 1024;

int UsageError(const std::string &text)
{
    PrintError(text);
    PrintError(kUsage);
    return kUsageError;
}

uint32 CodeOf(std::string_view text)
{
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

    void Show(long long done)
    {
        const Clock::time_point now = Clock::now();
        if (now - fStart < std::chrono::seconds(1))
            return;
        const auto every = fTerminal ? std::chrono::milliseconds(200)
                                     : std::chrono::milliseconds(2000);
        if (fShown && now - fLast < every)
            return;
        fLast = now;
        fShown = true;
        Print(done);
    }

    // Shows the final count if progress was shown at all, and ends the line.
    void Finish(long long done, bool completed)
    {
        if (fShown && completed)
            Print(done);
        if (fShown && fTerminal)
            std::fputc('\n', stderr);
    }

private:
    using Clock = std::chrono::steady_clock;

    void Print(long long done)
    {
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

// The export's bytes on their way to the file; keeps the first error.
class ExportOutput {
public:
    ExportOutput(int fd, std::string name) : fFD(fd), fName(std::move(name)) {}

    std::string &Buffer() { return fBuffer; }
    bool Failed() const { return fError != 0; }
    std::string ErrorText() const
    {
        return "cannot write " + fName + ": " + std::strerror(fError);
    }

    void FlushIfFull()
    {
        if (fBuffer.size() >= kFlushSize)
            Flush();
    }

    void Flush()
    {
        size_t done = 0;
        while (fError == 0 && done < fBuffer.size()) {
            const ssize_t wrote = write(fFD, fBuffer.data() + done, fBuffer.size() - done);
            if (wrote > 0)
                done += size_t(wrote);
            else if (wrote == 0)
                fError = EIO;
            else if (errno != EINTR)
                fError = errno;
        }
        fBuffer.clear();
    }

    void Close()
    {
        if (fFD != STDOUT_FILENO && close(fFD) != 0 && fError == 0)
            fError = errno;
    }

private:
    int fFD;
    std::string fName;
    std::string fBuffer;
    int fError = 0;
};

struct ExportRun {
    ExportFormat format;
    ExportOutput &output;
    ExportProgress &progress;
    long long written = 0;
};

int CountRow(void *context, int count, char **values, char **)
{
    if (count > 0 && values[0])
        *static_cast<long long *>(context) = std::atoll(values[0]);
    return 0;
}

int ExportRow(void *context, int count, char **values, char **)
{
    ExportRun &run = *static_cast<ExportRun *>(context);
    RecordTexts texts;  // an absent or NULL value stays the empty text
    for (int column = 0; column < kRecordColumnCount && column < count; column++) {
        if (values[column])
            texts.field[column] = values[column];
    }
    AppendExportRecord(run.format, texts, run.output.Buffer());
    run.output.FlushIfFull();
    if (run.output.Failed())
        return 1;  // ends the batch
    run.written++;
    if (run.written % 1024 == 0)
        run.progress.Show(run.written);
    return 0;
}

bool IsSameFile(const struct stat &st, const std::string &path)
{
    struct stat other;
    return stat(path.c_str(), &other) == 0 && other.st_dev == st.st_dev &&
           other.st_ino == st.st_ino;
}

}  // namespace

int RunExport(const std::vector<std::string> &args)
{
    const ExportFormatInfo *format = nullptr;
    const SearchFieldInfo *field = nullptr;
    const QuickFilterInfo *filter = nullptr;
    const std::string *text = nullptr;
    std::vector<std::string> rest;

    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        if (a != "--format" && a != "--field" && a != "--text" && a != "--filter") {
            if (a.size() > 1 && a[0] == '-')
                return UsageError("unknown option '" + a + "'");
            rest.push_back(a);
            continue;
        }
        if (i + 1 == args.size())
            return UsageError(a + " needs a value");
        const std::string &value = args[++i];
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

    const std::string &path = rest[0];
    const std::string &outPath = rest[1];
    const bool toStandardOutput = outPath == "-";

    // The library creates a missing file; an export must not.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        PrintError("cannot open " + path + ": " + std::strerror(errno));
        return 1;
    }
    if (!toStandardOutput && IsSameFile(st, outPath)) {
        PrintError("will not export " + path + " onto itself");
        return 1;
    }
    char *error = nullptr;
    sqlite *db = sqlite_open(path.c_str(), 0, &error);
    if (!db) {
        PrintError("cannot open " + path + ": " + (error ? error : "unknown error"));
        sqlite_freemem(error);
        return 1;
    }
    sqlite_freemem(error);
    error = nullptr;

    // The window's count statement tells whether this is a catalogue at all,
    // before the output is created.
    long long total = -1;
    sqlite_exec(db, kStartupCountBatch, CountRow, &total, &error);
    if (total < 0) {
        PrintError(path + " holds no catalogue: " + (error ? error : "no record count"));
        sqlite_freemem(error);
        sqlite_close(db);
        return 1;
    }
    sqlite_freemem(error);
    error = nullptr;

    std::string batch = filter ? std::string(filter->batch)
                      : field  ? FindBatch(field->field, *text)
                               : std::string(kListAllBatch);

    int fd = STDOUT_FILENO;
    bool regularFile = false;  // only a regular file is removed after a failure
    if (!toStandardOutput) {
        fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            PrintError("cannot create " + outPath + ": " + std::strerror(errno));
            sqlite_close(db);
            return 1;
        }
        struct stat out;
        regularFile = fstat(fd, &out) == 0 && S_ISREG(out.st_mode);
    }
    ExportOutput output(fd, toStandardOutput ? "standard output" : outPath);
    ExportProgress progress(batch == kListAllBatch ? total : -1);
    ExportRun run{format->format, output, progress};

    AppendExportHeader(format->format, output.Buffer());
    output.Flush();
    std::string engineError;
    if (!output.Failed()) {
        // Every batch ends with an error from its closing END TRANSACTION; the
        // rows delivered before it are the result, as in the window. Any other
        // error means the search failed, and what was written is not its result.
        sqlite_exec(db, batch.c_str(), ExportRow, &run, &error);
        if (!output.Failed() && BatchFailed(error))
            engineError = error;
        sqlite_freemem(error);
    }
    sqlite_close(db);
    if (!output.Failed() && engineError.empty()) {
        AppendExportFooter(format->format, output.Buffer());
        output.Flush();
    }
    output.Close();
    const bool failed = output.Failed() || !engineError.empty();
    progress.Finish(run.written, !failed);
    if (!failed)
        return 0;
    PrintError(!engineError.empty() ? engineError : output.ErrorText());
    if (regularFile)
        unlink(outPath.c_str());
    return 1;
}
