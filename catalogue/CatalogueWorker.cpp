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
// says; says no (ending the batch) once the job is no longer the latest.
class CatalogueWorker::RecordsSink final : public RecordSink {
 public:
  RecordsSink(CatalogueWorker& worker, uint32_t job) : fWorker(worker), fJob(job) {
    fBatch.Reserve(kBatchBytes + (64 << 10), kBatchBytes / 32);
  }

  bool TakeRecord(const RecordTexts& record) override {
    if (!fWorker.IsLatest(fJob))
      return false;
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
    if (!fBatch.Empty())
      HandOver();
  }

 private:
  void HandOver() {
    fWorker.HandOver(fJob, fBatch);
    fHandedFirst = true;
    fLastHandOver = Clock::now();
  }

  CatalogueWorker& fWorker;
  const uint32_t fJob;
  RecordBatch fBatch;  // filled here, copied out at its size: its room is kept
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

std::vector<RecordBatch> CatalogueWorker::TakeRows(uint32_t job) {
  std::lock_guard<std::mutex> lock(fMutex);
  if (!IsLatest(job))
    return {};
  fToldReady = false;
  return std::move(fOutbox);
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
    fRunning = true;
    lock.unlock();
    RunJob(number, job);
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
    fRunning = false;
  }
}

void CatalogueWorker::RunJob(uint32_t number, const Job& job) {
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
    RecordsSink records(*this, number);
    error = RunBatch(job.rowsBatch.c_str(), &records);
    records.Flush();
  }
  const bool cancelled = !IsLatest(number);
  fListener.Ended(number, cancelled ? CatalogueError() : error, cancelled);
}
