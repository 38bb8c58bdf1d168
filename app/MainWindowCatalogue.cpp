// The main window's catalogue: opening it, the window's side of its worker
// (the jobs it starts, the records and ends it is told of), the count line
// and the result list with the store of its records.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "Alert.h"
#include "Button.h"
#include "Catalogue.h"
#include "CatalogueBatches.h"
#include "CatalogueOpener.h"
#include "DisplayBackend.h"
#include "ListView.h"
#include "LooperRegistry.h"
#include "MainWindow.h"
#include "MainWindowWork.h"
#include "MenuField.h"
#include "Message.h"
#include "StringItem.h"
#include "StringView.h"
#include "kaduItem.h"

namespace {

// The job a message of the worker is about; 0 (no job) when it says none.
uint32 JobOf(const BMessage* message) {
  // A message without the field leaves the 0 set here, so such a message is about no job.
  int32 job = 0;
  message->FindInt32("job", &job);
  return static_cast<uint32>(job);
}

// The job's error, as the end's message carries it.
CatalogueError ErrorOf(const BMessage* message) {
  // Each default stands when its field is absent: a message with no code reads as SQLITE_OK.
  int32 code = SQLITE_OK;
  const char* text = "";
  bool closing = false;
  message->FindInt32("code", &code);
  message->FindString("text", &text);
  message->FindBool("closing", &closing);
  return {code, text, closing};
}

// 4038 as "4,038".
std::string Grouped(int64 number) {
  std::string digits = std::to_string(number);
  // Works from the right, so an inserted comma never shifts a position still to come: 1234567 gets
  // one at 4, then one at 1, and becomes 1,234,567. Three digits or fewer skip the loop.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

}  // namespace

// CatalogueUnusable ends the process, so each step here can count on the one before it having
// succeeded. The listener is made before the worker, which takes a reference to it.
void MainWindow::OpenCatalogue() {
  std::string path;
  CatalogueError error = ProgramCatalogueFile(&path);
  if (error.Failed())
    CatalogueUnusable(kCatalogueFileName, error);
  error = OpenCheckedCatalogueFile(path.c_str());
  if (error.Failed())
    CatalogueUnusable(path.c_str(), error);
  fListener = std::make_unique<WorkerListener>(this);
  fWorker = std::make_unique<CatalogueWorker>(*fListener);
  ListAtStartup();
}

// Does not return. The reason goes to stderr when there is no display to show an alert on. Output
// is flushed by hand because _exit does not flush stdio.
void MainWindow::CatalogueUnusable(const char* path, const CatalogueError& error) {
  const std::string text =
      std::string("The catalogue ") + path + " cannot be used: " + error.Text() + ".";
  if (DisplayBackend::NoDisplay()) {
    std::fprintf(stderr, "morvane: %s\n", text.c_str());
  } else {
    (new BAlert("Morvane", text.c_str(), "Quit", nullptr, nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT))
        ->Go();
  }
  // The display's and the alert's threads still run: the process ends without
  // running the static destructors under them.
  std::fflush(nullptr);
  _exit(1);
}

void MainWindow::ListAtStartup() {
  ExportButton->SetEnabled(false);
  ExportParams->SetEnabled(false);
  ShowWaitingRow("Listing the records…");
  StartJob(kStartupCountBatch, kListAllBatch);
  // Set after StartJob, which clears it for every job it starts.
  fListingAtStartup = true;
}

void MainWindow::ShowWaitingRow(const char* text) {
  RemoveWaitingRow();
  fWaitingRow = new BStringItem(text);
  fWaitingRow->SetEnabled(false);
  SearchResults->AddItem(fWaitingRow);
}

// The 0 says only that the job was started. A failure of the batch arrives later, through
// CatalogueEnded.
int MainWindow::sqlfunc(const char* batch) {
  StartJob("", batch);
  return 0;
}

// Replacing fJob is what retires an earlier job: its messages still in the queue no longer match
// and are dropped by the handlers. The rows already listed stay until TakeRecords is given a
// number to keep.
void MainWindow::StartJob(const std::string& countBatch, const std::string& rowsBatch,
                          std::function<void()> after) {
  kit::BeginWork();  // until the job's end is told
  fJob = fWorker->Start({countBatch, rowsBatch, PreviewBatchOf(rowsBatch), std::move(after)});
  fSearching = true;
  fListingAtStartup = false;
  fFailureTold = false;
  fShowsCount = true;
  ShowCountLine();
}

void MainWindow::CatalogueFollowed(BMessage* message) {
  int32 change = 0;
  const char* path = "";
  const char* total = "";
  message->FindInt32("change", &change);
  message->FindString("path", &path);
  message->FindString("total", &total);
  const CatalogueError error = ErrorOf(message);
  // News of an earlier job, or news that comes after the search's end, changes nothing.
  if (JobOf(message) != fJob || !fSearching)
    return;
  if (!error.Failed()) {
    DisplayCount(total);
    return;
  }
  DisplayCount("0");
  const auto became = static_cast<CatalogueChange>(change);
  const char* what = became == CatalogueChange::kEmptied   ? " was emptied"
                     : became == CatalogueChange::kRemoved ? " was removed"
                     : became == CatalogueChange::kReplaced
                         ? " was replaced by a file that cannot be used"
                         : " was changed and cannot be used";
  // The job is still to end, and fSearching stays true until then. This flag keeps CatalogueEnded
  // from showing a second alert for the same failure.
  fFailureTold = true;
  ShowStatementFailed(("The catalogue " + std::string(path) + what).c_str(), error);
}

void MainWindow::CatalogueCounted(BMessage* message) {
  const char* total = nullptr;
  if (JobOf(message) == fJob && message->FindString("total", &total) == B_OK)
    DisplayCount(total);
}

// The message carries no rows; it only says that there are some to fetch from the worker.
void MainWindow::CatalogueRecords(BMessage* message) {
  if (JobOf(message) == fJob)
    TakeRecords();
}

void MainWindow::TakeRecords() {
  CatalogueWorker::Rows rows = fWorker->TakeRows(fJob);
  // Trimming comes before adding, since KeepSearchResults cuts from the end and would otherwise
  // take the new rows.
  if (rows.keep)
    KeepSearchResults(static_cast<int64>(*rows.keep));
  for (RecordBatch& batch : rows.batches)
    AddToSearchResults(std::move(batch));
  ShowCountLine();
}

// Cuts the store and the list together, from the end, block by block. With blocks of 100 and 50
// rows and a count of 80, the first round drops 50 and removes the block, the second drops 20 of
// the 100. A count at or above fRecordCount changes nothing.
void MainWindow::KeepSearchResults(int64 count) {
  while (fRecordCount > count && !fResults.empty()) {
    ResultBlock& last = fResults.back();
    const size_t drop = static_cast<size_t>(
        std::min<int64>(fRecordCount - count, static_cast<int64>(last.rows.size())));
    // The store's rows are the last of the list.
    for (size_t k = 0; k < drop; ++k) {
      // The list holds a pointer to the row, so it lets go before the row is destroyed.
      SearchResults->RemoveItem(SearchResults->CountItems() - 1);
      last.rows.pop_back();
    }
    fRecordCount -= static_cast<int64>(drop);
    // An emptied block has to go: left in place, it would make the next round drop 0 rows and the
    // loop would not end.
    if (last.rows.empty())
      fResults.pop_back();
  }
}

void MainWindow::CatalogueEnded(BMessage* message) {
  // The end of a job that another one ended: its records were never shown.
  bool cancelled = false;
  message->FindBool("cancelled", &cancelled);
  if (JobOf(message) != fJob || !fSearching || cancelled)
    return;
  // Rows not fetched yet are taken first, as the choice below depends on fRecordCount.
  TakeRecords();
  // Cleared before the count line is drawn, which then loses its ellipsis, and before the waiting
  // export is started, which Export would otherwise put off again.
  fSearching = false;
  RemoveWaitingRow();
  const CatalogueError error = ErrorOf(message);
  const bool startup = fListingAtStartup;
  fListingAtStartup = false;
  if (error.Failed() && fFailureTold) {
    // The catalogue that changed on disk and cannot be used was told.
  } else if (error.Failed()) {
    // Rows delivered before the failure are not the result.
    ShowStatementFailed(startup ? "The catalogue could not be read" : "The search failed", error);
  } else if (startup || fRecordCount > 0) {
    // The start-up listing leaves the controls enabled, even for no record.
    if (fExport == nullptr) {
      // During an export the controls stay disabled; ExportEnded enables them.
      ExportButton->SetEnabled(true);
      ExportParams->SetEnabled(true);
    }
  } else {
    SearchResults->AddItem(new BStringItem("No records to display"));
  }
  ShowCountLine();
  // A save panel answered while the search ran: the export waited for it.
  if (std::unique_ptr<BMessage> waiting = std::move(fExportWaiting))
    Export(waiting.get());
}

void MainWindow::ShowStatementFailed(const char* what, const CatalogueError& error) {
  CleanSearchResults();
  SearchResults->AddItem(new BStringItem("No records to display"));
  ShowCountLine();
  const std::string text = std::string(what) + ": " + error.Text() + ".";
  (new BAlert("Morvane", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT))
      ->Go();
}

int MainWindow::callback(void* context, int columns, char** values, char** names) {
  return RowSink::Callback(context, columns, values, names);
}

void MainWindow::DisplayCount(const char* total) {
  fCountLine = "Total records in database: ";
  if (total != nullptr)
    fCountLine += total;
  // Only digits make a total the line can say more of.
  fTotal.reset();
  // The empty text needs its own test: its span and its length are both 0 and would match.
  if (total != nullptr && *total != '\0' && std::strspn(total, "0123456789") == std::strlen(total))
    fTotal = std::strtoll(total, nullptr, 10);
  ShowCountLine();
}

// Without both numbers the total line stands alone. For a total of 4038, 120 shown and more
// coming, the line ends in "Showing 120 of 4,038 records…". The singular follows the total, not
// the number shown.
std::string MainWindow::CountLineText(const std::string& totalLine, std::optional<int64> total,
                                      std::optional<int64> shown, bool coming) {
  if (!shown || !total)
    return totalLine;
  std::string text = totalLine + " \xC2\xB7 Showing " + Grouped(*shown) + " of " + Grouped(*total);
  text += *total == 1 ? " record" : " records";
  if (coming)
    text += "\xE2\x80\xA6";
  return text;
}

void MainWindow::ShowCountLine() {
  const std::string text =
      CountLineText(fCountLine, fTotal,
                    fShowsCount ? std::optional<int64>(fRecordCount) : std::nullopt, fSearching);
  if (text != RecCountStringView->Text())
    RecCountStringView->SetText(text.c_str());
}

void MainWindow::AddToSearchResults(RecordBatch&& records) {
  // An empty batch leaves the waiting row in place.
  if (records.Empty())
    return;
  RemoveWaitingRow();
  ResultBlock block{std::make_shared<const RecordBatch>(std::move(records)), {}};
  const RecordBatch& batch = *block.records;
  // All rows are made before the list gets the first one: it keeps their addresses, and a growing
  // vector would move them.
  block.rows.reserve(batch.Count());
  for (size_t index = 0; index < batch.Count(); ++index)
    block.rows.push_back(kaduItem::Of(batch.Packed(index)));
  // Moving the block keeps the rows where they are.
  for (kaduItem& row : block.rows)
    SearchResults->AddItem(&row);
  fRecordCount += static_cast<int64>(batch.Count());
  fResults.push_back(std::move(block));
}

void MainWindow::AddToSearchResults(const RecordTexts& record) {
  RecordBatch batch;
  batch.Add(record);
  AddToSearchResults(std::move(batch));
}

void MainWindow::AddToSearchResults(char* extension, char* description, char* mimeType,
                                    char* dataType, char* application, char* developer,
                                    char* webSite) {
  const char* const values[kRecordColumnCount] = {extension,   description, mimeType, dataType,
                                                  application, developer,   webSite};
  AddToSearchResults(RecordOfRow(kRecordColumnCount, values));
}

// Finds the rows that must be deleted one by one: text rows, and records that own their texts. The
// store's rows are elements of its blocks and must not be deleted singly. Call it while the list
// and fRecordCount still agree with the store.
std::vector<BListItem*> MainWindow::RowsNotInStore() const {
  std::vector<BListItem*> rows;
  // Most often the list holds the store's rows and nothing else.
  if (SearchResults->CountItems() == fRecordCount)
    return rows;
  for (int32 index = 0; index < SearchResults->CountItems(); ++index) {
    BListItem* row = SearchResults->ItemAt(index);
    const auto* record = dynamic_cast<const kaduItem*>(row);
    if (record == nullptr || record->OwnsTexts())
      rows.push_back(row);
  }
  return rows;
}

void MainWindow::RemoveWaitingRow() {
  if (fWaitingRow == nullptr)
    return;
  SearchResults->RemoveItem(fWaitingRow);
  delete fWaitingRow;
  fWaitingRow = nullptr;
}

// The order matters: the other rows are collected while the list still has them, and the list is
// emptied before any row is destroyed, so it never holds a dead pointer.
void MainWindow::CleanSearchResults() {
  const std::vector<BListItem*> rows = RowsNotInStore();
  SearchResults->MakeEmpty();
  for (BListItem* row : rows)
    delete row;
  // The waiting row, if there was one, was deleted with the others; a pointer left behind would
  // make RemoveWaitingRow delete it again.
  fWaitingRow = nullptr;
  fResults.clear();
  fRecordCount = 0;
  ExportParams->SetEnabled(false);
  ExportButton->SetEnabled(false);
}
