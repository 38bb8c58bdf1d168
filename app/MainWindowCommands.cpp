// The main window's commands: one code per control or menu item, each run to
// its end on the window's thread.
#include "AppDefs.h"
#include "Application.h"
#include "Button.h"
#include "CatalogueOpener.h"
#include "CatalogueWorker.h"
#include "ExportFormat.h"
#include "FilePanel.h"
#include "ListView.h"
#include "MainWindow.h"
#include "MainWindowMenus.h"
#include "MainWindowWork.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Message.h"
#include "Messenger.h"
#include "PopUpMenu.h"
#include "TextControl.h"

MainWindow::~MainWindow() {
  SavePlace();
  // An export under way ends first: its file is written whole.
  WaitForExport();
  // The worker's job is ended, and its thread with it: the catalogue is
  // closed with no batch on it.
  fWorker.reset();
  CloseCatalogueFile();
  // The result list owns its rows, the store those of its records; the kit's
  // list leaves them to their owner.
  for (BListItem* row : RowsNotInStore())
    delete row;
  SearchResults->MakeEmpty();
}

namespace {

// A shortcut presses a button as a click does: not while it is disabled.
void Press(BButton* button) {
  if (button->IsEnabled() && !button->IsHidden())
    button->Invoke();
}

}  // namespace

void MainWindow::AddShortcuts() {
  AddShortcut('f', B_COMMAND_KEY, new BMessage(kFocusSearchText));
  AddShortcut('l', B_COMMAND_KEY, new BMessage(kFocusSearchText));
  AddShortcut(B_ESCAPE, 0, new BMessage(kClearSearchText));
  AddShortcut('e', B_COMMAND_KEY, new BMessage(kPressExport));
  AddShortcut(B_F1_KEY, 0, new BMessage(kPressAbout));
  AddShortcut('q', B_COMMAND_KEY, new BMessage(kPressQuit));
}

void MainWindow::MessageReceived(BMessage* message) {
  // The search field: mark it, show it, and start over from "*".
  if (const MenuItemRow* field = FindMenuItemRow(kSearchFieldRows, message->what)) {
    (this->*field->item)->SetMarked(true);
    FindMenu->SetLabelFromMarked(true);
    FindText->SetText("*");
    FindText->MakeFocus(true);
    return;
  }
  // A quick filter runs its batch and nothing else.
  if (const MenuItemRow* filter = FindMenuItemRow(kQuickFilterRows, message->what)) {
    (this->*filter->handler)();
    return;
  }
  // The export format: only the mark changes; the export reads it.
  if (const MenuItemRow* format = FindMenuItemRow(kExportFormatRows, message->what)) {
    (this->*format->item)->SetMarked(true);
    ExportMenu->SetLabelFromMarked(true);
    return;
  }

  switch (message->what) {
    case 'Find':
      Find();
      break;

    // The shortcuts: the search text, focused with its text selected, or
    // cleared; the buttons pressed.
    case kFocusSearchText:
      if (FindText->IsEnabled()) {
        FindText->MakeFocus(true);
        FindText->SelectAll();
      }
      break;
    case kClearSearchText:
      if (FindText->IsFocus())
        FindText->SetText("");
      break;
    case kPressExport:
      Press(ExportButton);
      break;
    case kPressAbout:
      Press(AboutButton);
      break;
    case kPressQuit:
      Press(QuitButton);
      break;

    case 'Expt': {
      // A panel held before is left to itself. The panel keeps its own copy
      // of the messenger.
      BMessenger target(this);
      SavePanel = new BFilePanel(B_SAVE_PANEL, &target, nullptr, B_FILE_NODE, false, nullptr,
                                 nullptr, false, true);
      if (const ExportFormatInfo* format = MarkedExportFormat())
        SavePanel->SetSaveText(format->fileName);
      SavePanel->Show();
      break;
    }

    case B_SAVE_REQUESTED:
      Export(message);
      break;

    case B_ABOUT_REQUESTED:
      be_app->PostMessage(message);
      break;

    // A record, and files dropped from a file manager or opened with Morvane.
    case B_COPY:
      CopyRecord(message);
      break;
    case kOpenWebSite:
      OpenWebSite(message);
      break;
    case kWebSiteNotOpened:
      WebSiteNotOpened(message);
      break;
    case B_SIMPLE_DATA:
    case B_REFS_RECEIVED:
      LookUpFile(message);
      break;

    // The catalogue's worker, and the export's thread.
    case kFileLookedUp:
      FileLookedUp(message);
      break;
    case kCatalogueFollowed:
      CatalogueFollowed(message);
      break;
    case kCatalogueCounted:
      CatalogueCounted(message);
      break;
    case kCatalogueRecords:
      CatalogueRecords(message);
      break;
    case kCatalogueEnded:
      CatalogueEnded(message);
      break;
    case kExportProgress:
      ExportProgressed(message);
      break;
    case kExportEnded:
      ExportEnded(message);
      break;

    default:
      BWindow::MessageReceived(message);
      break;
  }
}

bool MainWindow::QuitRequested() {
  if (fExport != nullptr)
    fQuitAfterExport = true;
  else
    be_app->PostMessage(B_QUIT_REQUESTED);
  return false;
}
