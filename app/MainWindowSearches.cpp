// The main window's field search and quick filters: each replaces the result
// list with the records of one batch, which the catalogue's worker runs.
#include <string>

#include "CatalogueBatches.h"
#include "MainWindow.h"
#include "MenuItem.h"
#include "PopUpMenu.h"
#include "TextControl.h"

namespace {

// The quick filter of that code, from its row of the table.
void RunQuickFilter(MainWindow* window, uint32 code) {
  window->Search(FindQuickFilter(code)->batch);
}

}  // namespace

// The worker first follows a catalogue changed on disk; at the search's end
// the export controls are enabled if records came, or the placeholder row is
// shown if none did (see CatalogueEnded).
void MainWindow::Search(const std::string& batch, std::function<void()> after) {
  CleanSearchResults();
  ShowWaitingRow("Searching…");
  StartJob("", batch, std::move(after));
}

void MainWindow::Find() { Find({}); }

void MainWindow::Find(std::function<void()> after) {
  // The field of the marked item of "Where to find:"; the menu always marks one.
  const BMenuItem* marked = FindMenu->FindMarked();
  const SearchFieldInfo* field = marked != nullptr ? FindSearchField(marked->Command()) : nullptr;
  Search(FindBatch(field != nullptr ? field->field : SearchField::kExtension, FindText->Text()),
         std::move(after));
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
