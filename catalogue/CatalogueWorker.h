// The one thread that reads the catalogue. From its construction on it owns
// db (opened before, by the thread that makes it) and runs one job at a time:
// the start-up listing, a search or a quick filter. It hands the records on in
// batches as they come, in their final order. A new job ends the one running:
// the engine is interrupted, not waited for, and no record of the job it ended
// is handed on after that.
//
//   the caller's thread                  the worker's thread
//   Start(job) -> its number n           interrupts the job running, runs n:
//                     <- Followed(n, refresh)  a catalogue changed on disk
//                                              opened and counted again
//                     <- Counted(n, total)     its count, if it has one
//                     <- RowsReady(n)          a batch waits; said again only
//   TakeRows(n) -> the batches waiting         once they have been taken
//                     <- Ended(n, error, cancelled)   after the last batch
//
// Every job started is told Ended exactly once: on the worker's thread, or,
// for a job ended before it began, on the thread that ended it. A job ended
// by a newer one, by Cancel or by the worker's end is cancelled: its error is
// none, whatever the engine said. A job whose catalogue changed and cannot be
// used any more ends with that error (RefreshCatalogue), nothing run.
#ifndef MORVANE_CATALOGUE_CATALOGUEWORKER_H
#define MORVANE_CATALOGUE_CATALOGUEWORKER_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CatalogueError.h"
#include "CatalogueOpener.h"
#include "RecordBatch.h"
#include "RowSink.h"

class CatalogueWorker {
 public:
  struct Job {
    std::string countBatch;  // run first, if given: its first value is the total
    std::string rowsBatch;   // then, unless the count failed: its rows are the records
  };

  // Told on the worker's thread (see above). A listener does not call the
  // worker back, except TakeRows.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void Followed(uint32_t job, const CatalogueRefresh& refresh) = 0;
    virtual void Counted(uint32_t job, const std::string& total) = 0;
    virtual void RowsReady(uint32_t job) = 0;
    virtual void Ended(uint32_t job, const CatalogueError& error, bool cancelled) = 0;
  };

  // A batch is handed on once it holds kFirstBatchRecords records (the first
  // screenful, at once), then every kBatchMilliseconds, or sooner once it
  // holds kBatchBytes of texts, and at the job's end.
  static constexpr size_t kFirstBatchRecords = 128;
  static constexpr int kBatchMilliseconds = 50;
  static constexpr size_t kBatchBytes = 4 << 20;

  // The listener must outlive the worker.
  explicit CatalogueWorker(Listener& listener);
  // Ends the job running (told as cancelled) and the thread. db stays open.
  ~CatalogueWorker();
  CatalogueWorker(const CatalogueWorker&) = delete;
  CatalogueWorker& operator=(const CatalogueWorker&) = delete;

  // Ends the job running or waiting and starts this one; returns its number,
  // never 0.
  uint32_t Start(Job job);
  // Ends the job running or waiting.
  void Cancel();
  // The batches of records of the job waiting to be taken, in order; none
  // when the job has been ended by another.
  std::vector<RecordBatch> TakeRows(uint32_t job);

 private:
  class RecordsSink;

  void Run();
  void RunJob(uint32_t number, const Job& job);
  bool IsLatest(uint32_t number) const { return fLatest.load(std::memory_order_acquire) == number; }
  // Passes the batch on to the outbox if the job is the latest.
  void HandOver(uint32_t number, RecordBatch& batch);
  // With fMutex held: a newer job number; the running job is interrupted.
  // Returns the waiting job it dropped, if any.
  std::optional<uint32_t> Supersede();

  Listener& fListener;
  std::atomic<uint32_t> fLatest{0};  // the job whose records may be handed on
  mutable std::mutex fMutex;         // guards what follows
  std::condition_variable fWake;
  uint32_t fNext = 0;  // the last number given
  std::optional<std::pair<uint32_t, Job>> fWaiting;
  bool fRunning = false;      // a job runs on the thread
  sqlite* fRunsOn = nullptr;  // ...and its batches on this connection
  bool fInterrupted = false;  // ...which was interrupted since
  bool fQuit = false;
  std::vector<RecordBatch> fOutbox;  // batches of job fLatest not yet taken
  bool fToldReady = false;           // RowsReady said for the outbox's batches
  std::thread fThread;               // last: starts once the rest is made
};

#endif
