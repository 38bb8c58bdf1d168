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
//                     <- RowsReady(n)          its preview's records wait
//                     <- Counted(n, total)     its count, if it has one
//                     <- RowsReady(n)          a batch waits; said again only
//   TakeRows(n) -> the batches waiting         once they have been taken
//                     <- Ended(n, error, cancelled)   after the last batch
//
// A preview is a quick statement for the first records of the job's own (its
// first screenful, by a LIMIT), handed on first. The job's records that
// follow then begin after those; should the job's own statement give other
// first records (ties ordered otherwise, a file changed between the two), the
// records taken from the first that differs on are taken back (Rows::keep).
//
// Every job started is told Ended exactly once: on the worker's thread once
// it has let go of the connection, or, for a job ended before it began, on
// the thread that ended it. A job ended
// by a newer one, by Cancel or by the worker's end is cancelled: its error is
// none, whatever the engine said. A job whose catalogue changed and cannot be
// used any more ends with that error (RefreshCatalogue), nothing run.
#ifndef MORVANE_CATALOGUE_CATALOGUEWORKER_H
#define MORVANE_CATALOGUE_CATALOGUEWORKER_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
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
    std::string countBatch = {};    // if given: its first value is the total
    std::string rowsBatch = {};     // then, unless the count failed: its rows are the records
    std::string previewBatch = {};  // if given, before both: the first records of rowsBatch
    // If given, last, on the worker's thread with the catalogue open (it may
    // run batches of its own on db), unless the job was ended before.
    std::function<void()> after = {};
  };

  // What TakeRows hands on: first, when `keep` is set, only that many of the
  // records taken before stay; then the batches follow them.
  struct Rows {
    std::optional<size_t> keep;
    std::vector<RecordBatch> batches;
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
  // The records of the job waiting to be taken, in order; none when the job
  // has been ended by another.
  Rows TakeRows(uint32_t job);

 private:
  class RecordsSink;

  void Run();
  // Runs the job; its end, to be told once the connection is free: its error,
  // and whether a newer job ended it.
  std::pair<CatalogueError, bool> RunJob(uint32_t number, const Job& job);
  bool IsLatest(uint32_t number) const { return fLatest.load(std::memory_order_acquire) == number; }
  // Passes the batch on to the outbox if the job is the latest.
  void HandOver(uint32_t number, RecordBatch& batch);
  // Only the first `keep` records of the job handed over stay.
  void TakeBack(uint32_t number, size_t keep);
  // With fMutex held: a newer job number; the running job is interrupted.
  // Returns the waiting job it dropped, if any.
  std::optional<uint32_t> Supersede();

  Listener& fListener;
  std::atomic<uint32_t> fLatest{0};  // the job whose records may be handed on
  mutable std::mutex fMutex;         // guards what follows
  std::condition_variable fWake;
  uint32_t fNext = 0;  // the last number given
  std::optional<std::pair<uint32_t, Job>> fWaiting;
  sqlite* fRunsOn = nullptr;  // the running job's batches run on this connection
  bool fInterrupted = false;  // ...which was interrupted since
  bool fQuit = false;
  std::vector<RecordBatch> fOutbox;  // batches of job fLatest not yet taken
  std::optional<size_t> fKeep;       // ...and the records taken before that stay
  size_t fTaken = 0;                 // records of job fLatest taken
  bool fToldReady = false;           // RowsReady said for the outbox's batches
  std::thread fThread;               // last: starts once the rest is made
};

#endif
