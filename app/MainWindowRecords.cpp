// What the main window does with one record and with files opened or
// dropped: copy the record, open its web site, look up a file.
#include <string>
#include <utility>

#include "AppDefs.h"
#include "DelimitedFormats.h"
#include "DisplayBackend.h"
#include "EntryRef.h"
#include "FileLookup.h"
#include "ListView.h"
#include "MainWindow.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Message.h"
#include "PopUpMenu.h"
#include "TextControl.h"
#include "WhatIsWindow.h"
#include "kaduItem.h"

namespace {

// The record at the message's "index", or null for the placeholder row.
const kaduItem* RecordOf(const MainWindow* window, const BMessage* message) {
  int32 index = -1;
  message->FindInt32("index", &index);
  return dynamic_cast<const kaduItem*>(window->SearchResults->ItemAt(index));
}

// The address as a web page's URL: "https://" in front unless it has a scheme
// already; empty when it is no address (empty, or with spaces or control bytes).
std::string WebSiteURL(std::string address) {
  if (address.empty())
    return "";
  for (unsigned char c : address) {
    if (c <= ' ' || c == 0x7f)
      return "";
  }
  if (address.starts_with("https://") || address.starts_with("http://"))
    return address;
  return "https://" + address;
}

}  // namespace

void MainWindow::CopyRecord(BMessage* message) {
  const kaduItem* record = RecordOf(this, message);
  if (record == nullptr)
    return;
  std::string line;
  AppendDelimitedRecord('\t', record->Record().Texts(), line);
  line.pop_back();  // the line feed that ends the file's line
  DisplayBackend::Default()->SetClipboardText(line);
}

void MainWindow::OpenWebSite(BMessage* message) {
  const kaduItem* record = RecordOf(this, message);
  if (record == nullptr)
    return;
  std::string url = WebSiteURL(record->WebSite());
  if (!url.empty())
    DisplayBackend::Default()->OpenURL(url);
}

void MainWindow::LookUpFile(BMessage* message) {
  entry_ref ref;
  if (message->FindRef("refs", &ref) != B_OK || ref.Name().empty())
    return;
  FindExtensionItem->SetMarked(true);
  FindMenu->SetLabelFromMarked(true);
  FindText->SetText(ref.Name().c_str());
  Find();

  FileFacts facts = FileLookup().Look(ref.path);
  fWhatIs.SendMessage(B_QUIT_REQUESTED);
  auto* dialog = new WhatIsWindow(std::move(facts));
  fWhatIs = BMessenger(dialog);
  dialog->Show();
}
