// What the main window does with one record and with files opened or
// dropped: copy the record, open its web site, look up a file.
#include <memory>
#include <string>
#include <utility>

#include "Alert.h"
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
#include "Messenger.h"
#include "PopUpMenu.h"
#include "TextControl.h"
#include "WebSiteURL.h"
#include "WhatIsWindow.h"
#include "kaduItem.h"

namespace {

// The record at the message's "index", or null for the placeholder row.
const kaduItem* RecordOf(const MainWindow* window, const BMessage* message) {
  int32 index = -1;
  message->FindInt32("index", &index);
  return dynamic_cast<const kaduItem*>(window->SearchResults->ItemAt(index));
}

}  // namespace

void MainWindow::CopyRecord(BMessage* message) {
  const kaduItem* record = RecordOf(this, message);
  if (record == nullptr || fSearching)
    return;
  std::string line;
  AppendDelimitedRecord('\t', record->Texts(), line);
  line.pop_back();  // the line feed that ends the file's line
  DisplayBackend::Default()->SetClipboardText(line);
}

void MainWindow::OpenWebSite(BMessage* message) {
  const kaduItem* record = RecordOf(this, message);
  if (record == nullptr)
    return;
  const std::string url = WebSiteURL(record->WebSite());
  if (url.empty())
    return;
  // The answer comes later, from another thread: the window hears of a
  // failure as a message, if it is still there.
  DisplayBackend::Default()->OpenURL(url, [target = BMessenger(this), url](bool opened) {
    if (opened)
      return;
    BMessage failed(kWebSiteNotOpened);
    failed.AddString("url", url.c_str());
    target.SendMessage(&failed);
  });
}

void MainWindow::WebSiteNotOpened(BMessage* message) {
  const char* url = nullptr;
  if (message->FindString("url", &url) != B_OK)
    return;
  const std::string text = std::string("No application could open the address ") + url + ".";
  (new BAlert("Morvane", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
      ->Go();
}

void MainWindow::LookUpFile(BMessage* message) {
  entry_ref ref;
  if (message->FindRef("refs", &ref) != B_OK || ref.Name().empty())
    return;
  FindExtensionItem->SetMarked(true);
  FindMenu->SetLabelFromMarked(true);
  FindText->SetText(ref.Name().c_str());
  // The look-up reads the file and searches the catalogue: on the worker,
  // after the search, like every statement.
  auto facts = std::make_shared<FileFacts>();
  fLookingUp = facts;
  Find([facts, path = ref.path, window = BMessenger(this)] {
    *facts = FileLookup().Look(path);
    BMessage done(kFileLookedUp);
    done.AddPointer("facts", facts.get());
    window.SendMessage(&done);
  });
}

void MainWindow::FileLookedUp(BMessage* message) {
  void* facts = nullptr;
  // Only the look-up last started: an earlier one's facts are gone with it.
  if (message->FindPointer("facts", &facts) != B_OK || fLookingUp == nullptr ||
      facts != fLookingUp.get())
    return;
  std::shared_ptr<FileFacts> found = std::move(fLookingUp);
  fWhatIs.SendMessage(B_QUIT_REQUESTED);
  auto* dialog = new WhatIsWindow(std::move(*found));
  fWhatIs = BMessenger(dialog);
  dialog->Show();
}
