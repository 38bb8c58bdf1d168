// The main window's commands: one code per control or menu item, each run to
// its end on the window's thread.
#include "AppDefs.h"
#include "Application.h"
#include "Catalogue.h"
#include "ExportFormat.h"
#include "FilePanel.h"
#include "ListView.h"
#include "MainWindow.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Message.h"
#include "Messenger.h"
#include "PopUpMenu.h"
#include "TextControl.h"

MainWindow::~MainWindow() {
  // The window's loop has stopped: no search can run on the closed catalogue.
  CloseCatalogueFile();
  // The result list owns its rows; the kit's list leaves them to their owner.
  while (!SearchResults->IsEmpty())
    delete SearchResults->RemoveItem(SearchResults->CountItems() - 1);
}

void MainWindow::MessageReceived(BMessage* message) {
  switch (message->what) {
    // The search field: mark it, show it, and start over from "*".
    case 'FExt':
    case 'FDes':
    case 'MIME':
    case 'FApp':
    case 'FCmp': {
      BMenuItem* item = message->what == 'FExt'   ? FindExtensionItem
                        : message->what == 'FDes' ? FindDescriptionItem
                        : message->what == 'MIME' ? FindMIMEItem
                        : message->what == 'FApp' ? FindApplicationItem
                                                  : FindDeveloperItem;
      item->SetMarked(true);
      FindMenu->SetLabelFromMarked(true);
      FindText->SetText("*");
      FindText->MakeFocus(true);
      break;
    }

    case 'Find':
      Find();
      break;

    // The quick filters: each runs its batch and nothing else.
    case 'MAPP':
      ShowAppFiles();
      break;
    case 'MFON':
      ShowFontFiles();
      break;
    case 'MSND':
      ShowAudioFiles();
      break;
    case 'MIMG':
      ShowImageFiles();
      break;
    case 'MMSG':
      ShowMessageFiles();
      break;
    case 'MTXT':
      ShowTextFiles();
      break;
    case 'MVID':
      ShowVideoFiles();
      break;
    case 'MUNK':
      ShowUnknownFiles();
      break;
    case 'Dupl':
      ShowDuplicates();
      break;
    case 'STXT':
      ShowTxtFiles();
      break;
    case 'SBIN':
      ShowBinFiles();
      break;

    // The export format: only the mark changes; the export reads it.
    case 'BCDS':
    case 'CSVF':
    case 'TDVF':
    case 'SQLF':
    case 'HTML': {
      BMenuItem* item = message->what == 'BCDS'   ? ExportXMLItem
                        : message->what == 'CSVF' ? ExportCSVItem
                        : message->what == 'TDVF' ? ExportTABItem
                        : message->what == 'SQLF' ? ExportSQLItem
                                                  : ExportHTMLItem;
      item->SetMarked(true);
      ExportMenu->SetLabelFromMarked(true);
      break;
    }

    case 'Expt': {
      // A panel held before is left to itself. The panel keeps its own copy
      // of the messenger.
      BMessenger target(this);
      SavePanel = new BFilePanel(B_SAVE_PANEL, &target, nullptr, B_FILE_NODE, false, nullptr,
                                 nullptr, false, true);
      for (const ExportFormatInfo& format : kExportFormats) {
        BMenuItem* item = ExportMenu->FindItem(format.code);
        if (item != nullptr && item->IsMarked())
          SavePanel->SetSaveText(format.fileName);
      }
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
    case B_SIMPLE_DATA:
    case B_REFS_RECEIVED:
      LookUpFile(message);
      break;

    default:
      BWindow::MessageReceived(message);
      break;
  }
}

bool MainWindow::QuitRequested() {
  be_app->PostMessage(B_QUIT_REQUESTED);
  return false;
}
