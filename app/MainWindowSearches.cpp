// The main window's field search and quick filters: each replaces the result
// list with the rows of one batch.
#include <string>

#include "Button.h"
#include "Catalogue.h"
#include "CatalogueBatches.h"
#include "ListView.h"
#include "MainWindow.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "PopUpMenu.h"
#include "StringItem.h"
#include "TextControl.h"

namespace {

// Follows a catalogue changed on disk, clears the results, runs the batch in
// list mode and then enables the export controls if rows came, or shows the
// placeholder row if none did; an engine error is said in an alert, the
// placeholder alone in the list.
void RunSearch(MainWindow* window, const std::string& batch) {
  if (!window->FollowCatalogue())
    return;
  window->CleanSearchResults();
  const CatalogueError error = RunBatch(batch.c_str(), &window->ResultSink());
  if (error.Failed()) {
    // Rows delivered before the failure are not the result.
    window->ShowStatementFailed("The search failed", error);
  } else if (window->SearchResults->CountItems() > 0) {
    window->ExportButton->SetEnabled(true);
    window->ExportParams->SetEnabled(true);
  } else {
    window->SearchResults->AddItem(new BStringItem("No records to display"));
  }
}

// The quick filter of that code, from its row of the table.
void RunQuickFilter(MainWindow* window, uint32 code) {
  RunSearch(window, FindQuickFilter(code)->batch);
}

}  // namespace

void MainWindow::Find() {
  // The field of the marked item of "Where to find:"; the menu always marks one.
  const BMenuItem* marked = FindMenu->FindMarked();
  const SearchFieldInfo* field = marked != nullptr ? FindSearchField(marked->Command()) : nullptr;
  RunSearch(this,
            FindBatch(field != nullptr ? field->field : SearchField::kExtension, FindText->Text()));
}

void MainWindow::ShowAppFiles() { RunQuickFilter(this, 'MAPP'); }
void MainWindow::ShowFontFiles() { RunQuickFilter(this, 'MFON'); }
void MainWindow::ShowAudioFiles() { RunQuickFilter(this, 'MSND'); }
void MainWindow::ShowImageFiles() { RunQuickFilter(this, 'MIMG'); }
void MainWindow::ShowMessageFiles() { RunQuickFilter(this, 'MMSG'); }
void MainWindow::ShowTextFiles() { RunQuickFilter(this, 'MTXT'); }
void MainWindow::ShowVideoFiles() { RunQuickFilter(this, 'MVID'); }
void MainWindow::ShowUnknownFiles() { RunQuickFilter(this, 'MUNK'); }
void MainWindow::ShowDuplicates() { RunQuickFilter(this, 'Dupl'); }
void MainWindow::ShowTxtFiles() { RunQuickFilter(this, 'STXT'); }
void MainWindow::ShowBinFiles() { RunQuickFilter(this, 'SBIN'); }
