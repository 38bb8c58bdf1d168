// The catalogue's worker: every golden batch gives, through it, the records
// and the result that the runner gives when it runs the batch itself, in the
// same order; a job started while another runs ends it, and no record of the
// ended job is handed on after that; every job is told ended exactly once.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "CatalogueBatches.h"
#include "CatalogueOpener.h"
#include "CatalogueWorker.h"
#include "GoldenCases.h"
#include "TempDir.h"
#include "Writer.h"

namespace {

using Record = std::vector<std::string>;

Record Fields(const RecordTexts& texts) { return Record(texts.field.begin(), texts.field.end()); }

// What the worker tells, queued for the test's thread, which takes the rows
// itself as the window does.
class Events : public CatalogueWorker::Listener {
 public:
  struct Event {
    enum Kind { kCounted, kRowsReady, kEnded };
    Event(Kind k, uint32_t j, std::string t = {}, CatalogueError e = {}, bool c = false)
        : kind(k), job(j), total(std::move(t)), error(std::move(e)), cancelled(c) {}
    Kind kind;
    uint32_t job;
    std::string total;
    CatalogueError error;
    bool cancelled;
  };

  void Followed(uint32_t, const CatalogueRefresh&) override {}
  void Counted(uint32_t job, const std::string& total) override {
    Push({Event::kCounted, job, total});
  }
  void RowsReady(uint32_t job) override { Push({Event::kRowsReady, job}); }
  void Ended(uint32_t job, const CatalogueError& error, bool cancelled) override {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      ++fEnds[job];
    }
    Push({Event::kEnded, job, "", error, cancelled});
  }

  // How many times the job was told ended, so far.
  int Ends(uint32_t job) {
    std::lock_guard<std::mutex> lock(fMutex);
    return fEnds[job];
  }

  // The next event; fails the test after a minute without one.
  Event Next() {
    std::unique_lock<std::mutex> lock(fMutex);
    EXPECT_TRUE(
        fChanged.wait_for(lock, std::chrono::minutes(1), [this] { return !fQueue.empty(); }));
    if (fQueue.empty())
      return {Event::kEnded, 0};
    Event event = fQueue.front();
    fQueue.pop_front();
    return event;
  }

 private:
  void Push(Event event) {
    std::lock_guard<std::mutex> lock(fMutex);
    fQueue.push_back(std::move(event));
    fChanged.notify_all();
  }

  std::mutex fMutex;
  std::condition_variable fChanged;
  std::deque<Event> fQueue;
  std::map<uint32_t, int> fEnds;
};

// What a job gave, as the window would take it.
struct Outcome {
  std::string total;
  std::vector<Record> records;
  std::vector<size_t> batches;  // records in each
  std::vector<size_t> keeps;    // records kept of those taken before, when some were taken back
  CatalogueError error;
  bool cancelled = false;
};

// Takes the events up to the end of `job`; those of other jobs must be ends.
Outcome Follow(Events& events, CatalogueWorker& worker, uint32_t job) {
  Outcome outcome;
  auto take = [&] {
    const CatalogueWorker::Rows rows = worker.TakeRows(job);
    if (rows.keep) {
      EXPECT_LE(*rows.keep, outcome.records.size());
      outcome.records.resize(*rows.keep);
      outcome.keeps.push_back(*rows.keep);
    }
    for (const RecordBatch& batch : rows.batches) {
      outcome.batches.push_back(batch.Count());
      for (size_t k = 0; k < batch.Count(); ++k)
        outcome.records.push_back(Fields(batch.Texts(k)));
    }
  };
  for (;;) {
    Events::Event event = events.Next();
    if (event.job != job) {
      EXPECT_EQ(event.kind, Events::Event::kEnded) << "only the end of an ended job";
      EXPECT_TRUE(event.cancelled);
      continue;
    }
    if (event.kind == Events::Event::kCounted)
      outcome.total = event.total;
    take();
    if (event.kind == Events::Event::kEnded) {
      outcome.error = event.error;
      outcome.cancelled = event.cancelled;
      return outcome;
    }
  }
}

class CatalogueWorkerTest : public testing::Test {
 protected:
  void TearDown() override { CloseCatalogueFile(); }

  // A catalogue of `rows` records over 100 extensions, opened.
  void OpenGenerated(int rows) {
    sqlite2::Writer writer;
    std::string error;
    ASSERT_TRUE(writer.AddTable("FILE_EXTENSIONS",
                                "CREATE TABLE FILE_EXTENSIONS (EXTENSION, DESCRIPTION, "
                                "MIME_TYPE, DATA_TYPE, APPLICATION, DEVELOPER, WEBSITE)",
                                7, &error) &&
                writer.AddIndex("IDX_EXTENSION", "FILE_EXTENSIONS",
                                "CREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION)", {0},
                                &error))
        << error;
    for (int k = 0; k < rows; ++k) {
      const std::string extension = "e" + std::to_string(k % 100);
      const std::string description = "Format number " + std::to_string(k);
      const sqlite2::Writer::Value values[] = {extension, description, "type/x",         "B",
                                               "Viewer",  "Example",   "www.example.org"};
      ASSERT_TRUE(writer.AddRow("FILE_EXTENSIONS", values, &error)) << error;
    }
    ASSERT_TRUE(writer.WriteFile(fDir / "kadu.sdb", &error)) << error;
    ASSERT_FALSE(OpenCheckedCatalogueFile((fDir / "kadu.sdb").c_str()).Failed());
  }

  TempDir fDir;
};

// The batch run by the runner itself, on this thread.
Outcome RunDirectly(const std::string& batch) {
  Outcome outcome;
  RecordsTo collect([&outcome](const RecordTexts& record) {
    outcome.records.push_back(Fields(record));
    return true;
  });
  outcome.error = RunBatch(batch.c_str(), &collect);
  return outcome;
}

TEST_F(CatalogueWorkerTest, EveryGoldenBatchGivesTheRunnersRecordsInTheSameOrder) {
  if (!std::filesystem::is_directory(kGoldenFixtures))
    GTEST_SKIP() << "fixtures not found at " << kGoldenFixtures;
  int batches = 0;
  for (const char* name : {"edge", "edge-swapped", "large", "empty-table", "other-table"}) {
    SCOPED_TRACE(name);
    const std::string catalogue = (kGoldenFixtures / (std::string(name) + ".sdb")).string();
    ASSERT_FALSE(OpenCheckedCatalogueFile(catalogue.c_str(), CatalogueShape::kDatabase).Failed());
    Events events;
    auto worker = std::make_unique<CatalogueWorker>(events);
    for (const GoldenCase& c :
         ReadGoldenCases(kGoldenFixtures / (std::string(name) + ".golden.json"))) {
      SCOPED_TRACE(c.batch);
      const Outcome direct = RunDirectly(c.batch);
      const Outcome worked = Follow(events, *worker, worker->Start({"", c.batch}));
      EXPECT_EQ(worked.records, direct.records);
      EXPECT_EQ(worked.error.Code(), direct.error.Code());
      EXPECT_EQ(worked.error.Text(), direct.error.Text());
      EXPECT_EQ(worked.error.IsClosing(), direct.error.IsClosing());
      EXPECT_FALSE(worked.cancelled);
      ++batches;
    }
    worker.reset();
    CloseCatalogueFile();
  }
  EXPECT_GT(batches, 40);
}

TEST_F(CatalogueWorkerTest, TheStartUpJobCountsThenListsInBatchesTheFirstAScreenful) {
  OpenGenerated(20000);
  Events events;
  CatalogueWorker worker(events);
  const Outcome listed = Follow(events, worker, worker.Start({kStartupCountBatch, kListAllBatch}));
  const Outcome direct = RunDirectly(kListAllBatch);
  EXPECT_EQ(listed.total, "20000");
  EXPECT_EQ(listed.records, direct.records);
  EXPECT_TRUE(listed.error.IsClosing());
  ASSERT_GE(listed.batches.size(), 2u);
  EXPECT_EQ(listed.batches.front(), CatalogueWorker::kFirstBatchRecords);

  // A count that fails ends the job: the listing would fail the same way.
  const Outcome failed =
      Follow(events, worker, worker.Start({"SELECT COUNT(*) FROM NOWHERE;", kListAllBatch}));
  EXPECT_TRUE(failed.error.Failed());
  EXPECT_EQ(failed.error.Text(), "no such table: NOWHERE");
  EXPECT_TRUE(failed.records.empty());
}

TEST_F(CatalogueWorkerTest, APreviewShowsTheFirstRecordsAtOnceAndThoseThatDifferAreTakenBack) {
  OpenGenerated(5000);
  Events events;
  CatalogueWorker worker(events);
  const Outcome whole = RunDirectly(kListAllBatch);
  const std::string preview = PreviewBatchOf(kListAllBatch);
  ASSERT_FALSE(preview.empty());
  EXPECT_TRUE(PreviewBatchOf(FindBatch(SearchField::kExtension, "e1")).empty());

  // The same first records: handed on first, then passed over.
  Outcome listed = Follow(events, worker, worker.Start({"", kListAllBatch, preview}));
  EXPECT_EQ(listed.records, whole.records);
  EXPECT_EQ(listed.batches.front(), size_t(kPreviewRecords));
  EXPECT_TRUE(listed.keeps.empty());

  // Others, from the first or from the third on ("Format number 1000" is
  // e0's third record): taken back.
  for (const char* other :
       {"SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION DESC LIMIT 20",
        "SELECT * FROM FILE_EXTENSIONS WHERE DESCRIPTION <> 'Format number 1000' "
        "ORDER BY EXTENSION, DESCRIPTION LIMIT 20"}) {
    SCOPED_TRACE(other);
    listed = Follow(events, worker, worker.Start({"", kListAllBatch, other}));
    EXPECT_EQ(listed.records, whole.records);
  }
  // More than the job gives: the first 50 are e0's 50 records, the job's.
  const std::string some =
      "SELECT * FROM FILE_EXTENSIONS WHERE EXTENSION = 'e0' ORDER BY EXTENSION, DESCRIPTION";
  listed = Follow(events, worker, worker.Start({"", some, preview}));
  EXPECT_EQ(listed.records, RunDirectly(some).records);
  EXPECT_EQ(listed.records.size(), 50u);
}

TEST_F(CatalogueWorkerTest, ANewJobEndsTheOneRunningAndNoneOfItsRecordsComeAfter) {
  OpenGenerated(50000);
  Events events;
  CatalogueWorker worker(events);
  const std::string search =
      "SELECT * FROM FILE_EXTENSIONS WHERE EXTENSION LIKE '%7%' ORDER BY EXTENSION, DESCRIPTION";
  const Outcome whole = RunDirectly(search);

  // Ended once its first batch is ready.
  const uint32_t listing = worker.Start({"", kListAllBatch});
  Events::Event first = events.Next();
  ASSERT_EQ(first.kind, Events::Event::kRowsReady);
  EXPECT_FALSE(worker.TakeRows(listing).batches.empty());
  const uint32_t searching = worker.Start({"", search});
  EXPECT_TRUE(worker.TakeRows(listing).batches.empty()) << "no record of the ended job";
  for (Events::Event event = events.Next(); event.job == listing; event = events.Next()) {
    EXPECT_TRUE(worker.TakeRows(listing).batches.empty());
    if (event.kind == Events::Event::kEnded) {
      EXPECT_TRUE(event.cancelled);
      EXPECT_FALSE(event.error.Failed());
      break;
    }
  }
  Outcome found = Follow(events, worker, searching);
  EXPECT_EQ(found.records, whole.records);
  EXPECT_FALSE(found.cancelled);

  // Ended while the engine walks rows without finding any, while it sorts,
  // and before they ran: each told once, cancelled; the last runs whole.
  std::vector<uint32_t> ended;
  for (const char* batch :
       {"SELECT * FROM FILE_EXTENSIONS WHERE DESCRIPTION LIKE '%no such text%'",
        "SELECT * FROM FILE_EXTENSIONS ORDER BY WEBSITE, DESCRIPTION DESC", kListAllBatch})
    ended.push_back(worker.Start({"", batch}));
  found = Follow(events, worker, worker.Start({"", search}));
  EXPECT_EQ(found.records, whole.records);
  EXPECT_FALSE(found.cancelled);
  const uint32_t cancelled = worker.Start({"", kListAllBatch});
  worker.Cancel();
  EXPECT_TRUE(worker.TakeRows(cancelled).batches.empty());
  ended.push_back(cancelled);
  const Outcome none = Follow(events, worker, cancelled);
  EXPECT_TRUE(none.cancelled);
  EXPECT_TRUE(none.records.empty());
  for (uint32_t job : ended)
    EXPECT_EQ(events.Ends(job), 1) << "job " << job;

  // The connection is as good as before.
  EXPECT_EQ(RunDirectly(search).records, whole.records);
}

}  // namespace
