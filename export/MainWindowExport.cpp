// The main window's export run: the records of the result list written to the
// file named in the save panel, in the format marked in the Export menu.
#include <array>
#include <string>

#include "Alert.h"
#include "Button.h"
#include "Entry.h"
#include "Errors.h"
#include "ExportFormat.h"
#include "File.h"
#include "FilePanel.h"
#include "ListView.h"
#include "MainWindow.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "Message.h"
#include "Path.h"
#include "RecordTexts.h"
#include "StatusBar.h"
#include "StorageDefs.h"
#include "TextControl.h"
#include "TypeConstants.h"
#include "kaduItem.h"

namespace {

// Write only, created if missing, emptied if present.
constexpr uint32 kExportOpenMode = B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE;
static_assert(kExportOpenMode == 0x0601);

// One write of the whole text: B_OK, or why it failed.
status_t WriteAll(BFile& file, const std::string& text) {
  ssize_t written = file.Write(text.data(), text.size());
  if (written < 0)
    return static_cast<status_t>(written);
  return static_cast<size_t>(written) == text.size() ? B_OK : B_IO_ERROR;
}

}  // namespace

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

  BFile file;
  file.SetTo(path.Path(), kExportOpenMode);
  if (file.InitCheck() != B_OK) {
    ExportIsRun(false);
    return -1;
  }

  // The items in the order of the format table.
  const std::array<BMenuItem*, kExportFormats.size()> formatItems = {
      ExportXMLItem, ExportCSVItem, ExportTABItem, ExportSQLItem, ExportHTMLItem};
  status_t writeStatus = B_OK;
  for (size_t i = 0; i < formatItems.size(); i++) {
    if (formatItems[i] == nullptr || !formatItems[i]->IsMarked())
      continue;
    const ExportFormatInfo& info = kExportFormats[i];
    std::string text;
    AppendExportHeader(info.format, text);
    writeStatus = WriteAll(file, text);
    for (int32 index = 0; index < records && writeStatus == B_OK; index++) {
      // A panel left open across a search that found nothing answers while
      // the list holds only the row "No records to display": no record.
      const auto* item = dynamic_cast<const kaduItem*>(SearchResults->ItemAt(index));
      if (item != nullptr) {
        text.clear();
        AppendExportRecord(info.format, TextsOfRecord(*item), text);
        writeStatus = WriteAll(file, text);
      }
      if (writeStatus == B_OK)
        ExportStatus->Update(1);
    }
    if (writeStatus == B_OK) {
      text.clear();
      AppendExportFooter(info.format, text);
      if (!text.empty())
        writeStatus = WriteAll(file, text);
    }
    // The data is complete without the type, so a volume without attributes
    // is no failure; a file left incomplete is not typed.
    if (writeStatus == B_OK)
      file.WriteAttr("BEOS:TYPE", B_MIME_TYPE, 0, info.mimeType, info.attributeLength);
  }
  file.Unset();

  if (writeStatus == B_OK) {
    (new BAlert("Export", "Export is finished.", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                B_INFO_ALERT))
        ->Go();
  } else {
    std::string text = std::string("Export failed: ") + StatusText(writeStatus) + ".";
    (new BAlert("Export", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))
        ->Go();
  }

  ExportStatus->Update(static_cast<float>(-SearchResults->CountItems()));
  delete SavePanel;
  SavePanel = nullptr;
  ExportIsRun(false);
  return B_OK;
}

void MainWindow::ExportIsRun(bool running) {
  FindParams->SetEnabled(!running);
  QuickFindMenuField->SetEnabled(!running);
  FindText->SetEnabled(!running);
  FindButton->SetEnabled(!running);
  ExportParams->SetEnabled(!running);
  ExportButton->SetEnabled(!running);
  AboutButton->SetEnabled(!running);
  QuitButton->SetEnabled(!running);
}
