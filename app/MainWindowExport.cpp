// The main window's export run: the records of the result list written to the
// file named in the save panel, in the format marked in the Export menu.
#include <string>

#include "Alert.h"
#include "Button.h"
#include "CatalogueOpener.h"
#include "Entry.h"
#include "Errors.h"
#include "ExportFormat.h"
#include "ExportWriter.h"
#include "FilePanel.h"
#include "ListView.h"
#include "MainWindow.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "Message.h"
#include "Path.h"
#include "PopUpMenu.h"
#include "StatusBar.h"
#include "TextControl.h"
#include "kaduItem.h"

status_t MainWindow::Export(BMessage* message) {
  entry_ref directory;
  status_t status = message->FindRef("directory", &directory);
  if (status != B_OK)
    return status;
  const char* name = nullptr;
  status = message->FindString("name", &name);
  if (status != B_OK)
    return status;
  BEntry entry;
  status = entry.SetTo(&directory, false);
  if (status != B_OK)
    return status;
  // A bad path shows as the file failing to open.
  BPath path;
  entry.GetPath(&path);
  path.Append(name, false);

  ExportIsRun(true);
  int32 records = SearchResults->CountItems();
  ExportStatus->SetMaxValue(static_cast<float>(records));

  const ExportFormatInfo* format = MarkedExportFormat();
  if (format == nullptr) {
    ExportIsRun(false);
    return B_BAD_VALUE;
  }

  // The file cannot be created: said, the controls enabled again, the bar
  // left as it was. Writing over the open catalogue would destroy it.
  ExportWriter writer(format->format, [this](int64) { ExportStatus->Update(1); });
  const bool overCatalogue = IsOpenCatalogueFile(path.Path());
  const status_t opened = overCatalogue ? B_NOT_ALLOWED : writer.Open(path.Path());
  if (opened != B_OK) {
    ShowExportFailed(overCatalogue ? "it would replace the catalogue in use" : StatusText(opened));
    ExportIsRun(false);
    return -1;
  }
  for (int32 index = 0; index < records && writer.Status() == B_OK; index++) {
    // A panel left open across a search that found nothing answers while
    // the list holds only the row "No records to display": no record.
    if (const auto* item = dynamic_cast<const kaduItem*>(SearchResults->ItemAt(index)))
      writer.Add(item->Record().Texts());
  }
  const status_t writeStatus = writer.Finish();

  if (writeStatus == B_OK) {
    std::string text = "Export is finished.";
    if (const std::string note = ReplacedCharactersSentence(format->format, writer.Replaced());
        !note.empty())
      text += " " + note;
    (new BAlert("Export", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))
        ->Go();
  } else {
    ShowExportFailed(StatusText(writeStatus));
  }

  ExportStatus->Update(static_cast<float>(-SearchResults->CountItems()));
  delete SavePanel;
  SavePanel = nullptr;
  ExportIsRun(false);
  return B_OK;
}

const ExportFormatInfo* MainWindow::MarkedExportFormat() const {
  const BMenuItem* marked = ExportMenu->FindMarked();
  return marked != nullptr ? FindExportFormat(marked->Command()) : nullptr;
}

void MainWindow::ShowExportFailed(const char* reason) {
  const std::string text = std::string("Export failed: ") + reason + ".";
  (new BAlert("Export", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))
      ->Go();
}

void MainWindow::ExportIsRun(bool running) {
  if (running)
    fFocusBeforeExport = CurrentFocus();
  FindParams->SetEnabled(!running);
  QuickFindMenuField->SetEnabled(!running);
  FindText->SetEnabled(!running);
  FindButton->SetEnabled(!running);
  ExportParams->SetEnabled(!running);
  ExportButton->SetEnabled(!running);
  AboutButton->SetEnabled(!running);
  QuitButton->SetEnabled(!running);
  // Disabling took the keyboard from a control; the user finds it where it was.
  if (!running && fFocusBeforeExport) {
    fFocusBeforeExport->MakeFocus(true);
    fFocusBeforeExport = nullptr;
  }
}
