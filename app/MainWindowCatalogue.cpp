// The main window's catalogue: opening it, the start-up listing, the
// statement runner, the row handler and the result list.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "Alert.h"
#include "Application.h"
#include "Button.h"
#include "Catalogue.h"
#include "CatalogueBatches.h"
#include "DisplayBackend.h"
#include "Entry.h"
#include "ListView.h"
#include "MainWindow.h"
#include "MenuField.h"
#include "Path.h"
#include "Roster.h"
#include "StringItem.h"
#include "StringView.h"
#include "kaduItem.h"

void MainWindow::OpenCatalogue() {
  BPath path;
  bool formed = false;
  if (const char* directory = CatalogueDirectoryForTesting()) {
    formed = path.SetTo(directory) == B_OK && path.Append(kCatalogueFileName) == B_OK;
  } else {
    // The executable's entry as the system reports it, not followed if a link:
    // the catalogue lies beside the executable file itself.
    app_info info;
    if (be_app != nullptr && be_app->GetAppInfo(&info) == B_OK) {
      BEntry entry;
      if (entry.SetTo(&info.ref, false) == B_OK) {
        BEntry parent;
        if (entry.GetParent(&parent) == B_OK && path.SetTo(&parent) == B_OK)
          formed = path.Append(kCatalogueFileName) == B_OK;
      }
    }
  }
  if (!formed)
    CatalogueUnusable(kCatalogueFileName, "the program's folder cannot be found");
  const std::string problem = OpenCheckedCatalogueFile(path.Path());
  if (!problem.empty())
    CatalogueUnusable(path.Path(), problem);
  ListAtStartup();
}

void MainWindow::CatalogueUnusable(const char* path, const std::string& reason) {
  const std::string text =
      std::string("The catalogue ") + path + " cannot be used: " + reason + ".";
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
  if (db == nullptr)
    exit(1);
  const std::string error = RunBatch(batch, callback);
  if (BatchFailed(error.c_str()))
    ShowStatementFailed("The catalogue could not be read: " + error + ".");
  return 0;
}

void MainWindow::ShowStatementFailed(const std::string& text) {
  fStatementFailed = true;
  CleanSearchResults();
  SearchResults->AddItem(new BStringItem("No records to display"));
  (new BAlert("Morvane", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT))
      ->Go();
}

bool MainWindow::FollowCatalogue() {
  const CatalogueRefresh refresh = RefreshCatalogue();
  if (refresh.change == CatalogueChange::kNone)
    return true;
  if (refresh.problem.empty()) {
    DisplayCount(refresh.total.c_str());
    return true;
  }
  DisplayCount("0");
  const std::string catalogue = "The catalogue " + refresh.path;
  switch (refresh.change) {
    case CatalogueChange::kEmptied:
      ShowStatementFailed(catalogue + " was emptied: it holds no records any more.");
      break;
    case CatalogueChange::kRemoved:
      ShowStatementFailed(catalogue + " was removed: there is no catalogue to search.");
      break;
    case CatalogueChange::kReplaced:
      ShowStatementFailed(catalogue +
                          " was replaced by a file that cannot be used: " + refresh.problem + ".");
      break;
    default:
      ShowStatementFailed(catalogue + " was changed and cannot be used: " + refresh.problem + ".");
      break;
  }
  return false;
}

int MainWindow::callback(void*, int columns, char** values, char**) {
  auto* window = dynamic_cast<MainWindow*>(be_app != nullptr ? be_app->WindowAt(0) : nullptr);
  if (window == nullptr)
    return 0;
  // A row of another catalogue's shape may bring fewer values: the missing
  // ones read as absent.
  auto value = [columns, values](int index) { return RowValue(columns, values, index); };
  if (count == 1) {
    window->DisplayCount(value(0));
  } else {
    window->AddToSearchResults(value(0), value(1), value(2), value(3), value(4), value(5),
                               value(6));
  }
  return 0;
}

void MainWindow::DisplayCount(const char* total) {
  std::string text = "Total records in database: ";
  if (total != nullptr)
    text += total;
  RecCountStringView->SetText(text.c_str());
}

void MainWindow::AddToSearchResults(char* extension, char* description, char* mimeType,
                                    char* dataType, char* application, char* developer,
                                    char* webSite) {
  SearchResults->AddItem(
      new kaduItem(extension, description, mimeType, dataType, application, developer, webSite));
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
