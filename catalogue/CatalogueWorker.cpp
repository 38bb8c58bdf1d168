#include "CatalogueWorker.h"

#include <pthread.h>

#include <chrono>

#include "Catalogue.h"

namespace {

using Clock = std::chrono::steady_clock;

// Records taken between two looks at the clock.
constexpr size_t kRecordsPerLook = 64;

}  // namespace

// Gathers the records of one job into a batch and hands it over as the pace
// says; says no (ending the batch) once the job is no longer the latest. The
// records of a preview handed on before are passed over while they are the
// same; from the first that differs on, they are taken back.
class CatalogueWorker::RecordsSink final : public RecordSink {
 public:
  RecordsSink(CatalogueWorker& worker, uint32_t job, const RecordBatch* shown = nullptr)
      : fWorker(worker), fJob(job), fShown(shown) {
    fBatch.Reserve(kBatchBytes + (64 << 10), kBatchBytes / 32);
  }

  bool TakeRecord(const RecordTexts& record) override {
    if (!fWorker.IsLatest(fJob))
      return false;
    if (fShown != nullptr) {
      if (fShown->Texts(fMatched).field == record.field) {
        if (++fMatched == fShown->Count())
          fShown = nullptr;
        return true;
      }
      StopPassing();
    }
    fBatch.Add(record);
    if (fBatch.TextBytes() >= kBatchBytes)
      HandOver();
    else if (!fHandedFirst ? fBatch.Count() >= kFirstBatchRecords
                           : fBatch.Count() % kRecordsPerLook == 0 &&
                                 Clock::now() - fLastHandOver >=
                                     std::chrono::milliseconds(kBatchMilliseconds))
      HandOver();
    return true;
  }

  // What is left, at the end of the job.
  void Flush() {
    if (fShown != nullptr)
      StopPassing();
    if (!fBatch.Empty())
      HandOver();
  }

 private:
  void StopPassing() {
    fWorker.TakeBack(fJob, fMatched);
    fShown = nullptr;
  }
  void HandOver() {
    fWorker.HandOver(fJob, fBatch);
    fHandedFirst = true;
    fLastHandOver = Clock::now();
  }

  CatalogueWorker& fWorker;
  const uint32_t fJob;
  const RecordBatch* fShown;  // the preview's records, while they are passed over
  size_t fMatched = 0;        // ...and how many of them were
  RecordBatch fBatch;         // filled here, copied out at its size: its room is kept
  bool fHandedFirst = false;
  Clock::time_point fLastHandOver = Clock::now();
};

CatalogueWorker::CatalogueWorker(Listener& listener)
    : fListener(listener), fThread([this] { Run(); }) {}

CatalogueWorker::~CatalogueWorker() {
  std::optional<uint32_t> dropped;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    dropped = Supersede();
    fQuit = true;
  }
  fWake.notify_all();
  if (dropped)
    fListener.Ended(*dropped, {}, true);
  fThread.join();
}

std::optional<uint32_t> CatalogueWorker::Supersede() {
  if (++fNext == 0)
    ++fNext;
  fLatest.store(fNext, std::memory_order_release);
  fOutbox.clear();
  fKeep.reset();
  fTaken = 0;
  fToldReady = false;
  if (fRunsOn != nullptr) {
    sqlite_interrupt(fRunsOn);
    fInterrupted = true;
  }
  std::optional<uint32_t> dropped;
  if (fWaiting)
    dropped = fWaiting->first;
  fWaiting.reset();
  return dropped;
}

uint32_t CatalogueWorker::Start(Job job) {
  std::optional<uint32_t> dropped;
  uint32_t number;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    dropped = Supersede();
    number = fNext;
    fWaiting.emplace(number, std::move(job));
  }
  fWake.notify_all();
  if (dropped)
    fListener.Ended(*dropped, {}, true);
  return number;
}

void CatalogueWorker::Cancel() {
  std::optional<uint32_t> dropped;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    dropped = Supersede();
  }
  if (dropped)
    fListener.Ended(*dropped, {}, true);
}

CatalogueWorker::Rows CatalogueWorker::TakeRows(uint32_t job) {
  std::lock_guard<std::mutex> lock(fMutex);
  if (!IsLatest(job))
    return {};
  fToldReady = false;
  Rows rows{fKeep, std::move(fOutbox)};
  fOutbox.clear();
  fKeep.reset();
  if (rows.keep)
    fTaken = *rows.keep;
  for (const RecordBatch& batch : rows.batches)
    fTaken += batch.Count();
  return rows;
}

void CatalogueWorker::TakeBack(uint32_t number, size_t keep) {
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (!IsLatest(number))
      return;
    if (keep < fTaken) {
      fOutbox.clear();
      fKeep = keep;
    } else {
      // Only the outbox's records from the cut on go.
      size_t at = fTaken;
      for (auto batch = fOutbox.begin(); batch != fOutbox.end(); ++batch) {
        if (at + batch->Count() > keep) {
          batch->Truncate(keep - at);
          fOutbox.erase(batch->Empty() ? batch : batch + 1, fOutbox.end());
          break;
        }
        at += batch->Count();
      }
    }
    tell = !fToldReady;
    fToldReady = true;
  }
  if (tell)
    fListener.RowsReady(number);
}

void CatalogueWorker::HandOver(uint32_t number, RecordBatch& batch) {
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (IsLatest(number)) {
      fOutbox.push_back(batch);  // a copy of its size: the room stays here
      tell = !fToldReady;
      fToldReady = true;
    }
  }
  batch.Clear();
  if (tell)
    fListener.RowsReady(number);
}

void CatalogueWorker::Run() {
  pthread_setname_np(pthread_self(), "catalogue");
  std::unique_lock<std::mutex> lock(fMutex);
  for (;;) {
    fWake.wait(lock, [this] { return fQuit || fWaiting; });
    if (fQuit)
      return;
    const auto [number, job] = std::move(*fWaiting);
    fWaiting.reset();
    lock.unlock();
    const auto [error, cancelled] = RunJob(number, job);
    lock.lock();
    // An interrupt the job ended before noticing would end the next batch
    // at its start: a statement of no work takes it.
    while (fInterrupted) {
      fInterrupted = false;
      lock.unlock();
      RunBatch("SELECT 1;", nullptr);
      lock.lock();
    }
    fRunsOn = nullptr;
    // Told only now: whoever waits for the end may use the connection.
    lock.unlock();
    fListener.Ended(number, error, cancelled);
    lock.lock();
  }
}

std::pair<CatalogueError, bool> CatalogueWorker::RunJob(uint32_t number, const Job& job) {
  // The catalogue may have changed on disk since the last job: opened again
  // here, before the job's batches may be interrupted, since that replaces db.
  const CatalogueRefresh refresh = RefreshCatalogue();
  if (refresh.change != CatalogueChange::kNone && IsLatest(number))
    fListener.Followed(number, refresh);
  CatalogueError error = refresh.error;
  if (!error.Failed()) {
    std::lock_guard<std::mutex> lock(fMutex);
    fRunsOn = db;
  }
  // The preview's records are handed on at once, and kept to be passed over.
  std::optional<RecordBatch> preview;
  if (!job.previewBatch.empty() && !error.Failed() && IsLatest(number)) {
    RecordBatch gathered;
    RecordsTo first([&](const RecordTexts& record) {
      gathered.Add(record);
      return IsLatest(number);
    });
    if (!RunBatch(job.previewBatch.c_str(), &first).Failed() && !gathered.Empty()) {
      preview = gathered;
      HandOver(number, gathered);
    }
  }
  if (!job.countBatch.empty() && !error.Failed() && IsLatest(number)) {
    std::optional<std::string> total;
    RowsTo counter([&](int columns, char** values) {
      if (!total) {
        const char* value = RowValue(columns, values, 0);
        total = value != nullptr ? value : "";
      }
      return IsLatest(number);
    });
    count = 1;
    error = RunBatch(job.countBatch.c_str(), &counter);
    count = 0;
    if (total && IsLatest(number))
      fListener.Counted(number, *total);
  }
  if (!job.rowsBatch.empty() && !error.Failed() && IsLatest(number)) {
    RecordsSink records(*this, number, preview ? &*preview : nullptr);
    error = RunBatch(job.rowsBatch.c_str(), &records);
    records.Flush();
  }
  if (job.after && IsLatest(number))
    job.after();
  const bool cancelled = !IsLatest(number);
  return {cancelled ? CatalogueError() : error, cancelled};
}
