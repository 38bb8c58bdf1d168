// The main window's catalogue: opening it, the start-up listing, the
// statement runner, the row handler and the result list.
#include <cstdio>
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
#include "MainWindow.h"
#include "MenuField.h"
#include "StringItem.h"
#include "StringView.h"
#include "kaduItem.h"

void MainWindow::OpenCatalogue() {
  std::string path;
  CatalogueError error = ProgramCatalogueFile(&path);
  if (error.Failed())
    CatalogueUnusable(kCatalogueFileName, error);
  error = OpenCheckedCatalogueFile(path.c_str());
  if (error.Failed())
    CatalogueUnusable(path.c_str(), error);
  ListAtStartup();
}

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
  count = 1;
  sqlfunc(kStartupCountBatch);
  count = 0;
  // After a failed count, the list would fail the same way.
  if (!fStatementFailed)
    sqlfunc(kListAllBatch);
}

int MainWindow::sqlfunc(const char* batch) {
  RowSink& sink = count == 1 ? static_cast<RowSink&>(fCountSink) : fResultSink;
  const CatalogueError error = RunBatch(batch, &sink);
  if (error.Failed())
    ShowStatementFailed("The catalogue could not be read", error);
  return 0;
}

void MainWindow::ShowStatementFailed(const char* what, const CatalogueError& error) {
  fStatementFailed = true;
  CleanSearchResults();
  SearchResults->AddItem(new BStringItem("No records to display"));
  const std::string text = std::string(what) + ": " + error.Text() + ".";
  (new BAlert("Morvane", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT))
      ->Go();
}

bool MainWindow::FollowCatalogue() {
  const CatalogueRefresh refresh = RefreshCatalogue();
  if (refresh.change == CatalogueChange::kNone)
    return true;
  if (!refresh.error.Failed()) {
    DisplayCount(refresh.total.c_str());
    return true;
  }
  DisplayCount("0");
  const char* became = refresh.change == CatalogueChange::kEmptied   ? " was emptied"
                       : refresh.change == CatalogueChange::kRemoved ? " was removed"
                       : refresh.change == CatalogueChange::kReplaced
                           ? " was replaced by a file that cannot be used"
                           : " was changed and cannot be used";
  ShowStatementFailed(("The catalogue " + refresh.path + became).c_str(), refresh.error);
  return false;
}

int MainWindow::callback(void* context, int columns, char** values, char** names) {
  return RowSink::Callback(context, columns, values, names);
}

void MainWindow::DisplayCount(const char* total) {
  std::string text = "Total records in database: ";
  if (total != nullptr)
    text += total;
  RecCountStringView->SetText(text.c_str());
}

void MainWindow::AddToSearchResults(const RecordTexts& record) {
  SearchResults->AddItem(new kaduItem(record));
}

void MainWindow::AddToSearchResults(char* extension, char* description, char* mimeType,
                                    char* dataType, char* application, char* developer,
                                    char* webSite) {
  const char* const values[kRecordColumnCount] = {extension,   description, mimeType, dataType,
                                                  application, developer,   webSite};
  AddToSearchResults(RecordOfRow(kRecordColumnCount, values));
}

void MainWindow::CleanSearchResults() {
  std::vector<BListItem*> rows;
  rows.reserve(static_cast<size_t>(SearchResults->CountItems()));
  for (int32 index = 0; index < SearchResults->CountItems(); ++index)
    rows.push_back(SearchResults->ItemAt(index));
  SearchResults->MakeEmpty();
  for (BListItem* row : rows)
    delete row;
  ExportParams->SetEnabled(false);
  ExportButton->SetEnabled(false);
}
