// The main window: the search controls, the result list, the export controls
// and the record-count line. Every member does the window's part of its work
// and leaves the rest to the window-free catalogue (catalogue/) and export
// writer (export/).
#ifndef MORVANE_APP_MAINWINDOW_H
#define MORVANE_APP_MAINWINDOW_H

#include "CatalogueError.h"
#include "Messenger.h"
#include "RecordTexts.h"
#include "RowSink.h"
#include "SupportDefs.h"
#include "Window.h"

class BBitmap;
class BBox;
class BButton;
class BFilePanel;
class BListView;
class BMenuField;
class BMenuItem;
class BMessage;
class BPopUpMenu;
class BScrollView;
class BStatusBar;
class BStringView;
class BTextControl;
class BView;
struct ExportFormatInfo;

// Sent by the result list when a record is invoked (double click, Enter).
inline constexpr uint32 kOpenWebSite = 'OWeb';
// Sent to the window when no application could open a web site ("url").
inline constexpr uint32 kWebSiteNotOpened = 'OWno';

// The window's keyboard shortcuts: Ctrl+F and Ctrl+L, Escape in the search
// text, and Ctrl+E, F1 and Ctrl+Q, which press the Export, About and Quit
// buttons (when they can be pressed).
inline constexpr uint32 kFocusSearchText = 'KFnd';
inline constexpr uint32 kClearSearchText = 'KClr';
inline constexpr uint32 kPressExport = 'KExp';
inline constexpr uint32 kPressAbout = 'KAbt';
inline constexpr uint32 kPressQuit = 'KQui';

class MainWindow : public BWindow {
 public:
  // Builds every view, opens the catalogue beside the executable and lists
  // it; the window stays hidden until the application shows it.
  MainWindow();
  ~MainWindow() override;

  void MessageReceived(BMessage* message) override;
  bool QuitRequested() override;
  // The keyboard shortcuts above (MainWindowCommands.cpp).
  void AddShortcuts();

  // The catalogue and its statement runner (MainWindowCatalogue.cpp).
  // OpenCatalogue is the constructor's last step: it opens kadu.sdb beside the
  // executable and runs ListAtStartup; a catalogue that is missing or cannot
  // be used is said, and ends the process with status 1.
  void OpenCatalogue();
  void ListAtStartup();
  // Runs a batch, its rows going to the count line while count is 1 and to
  // the result list otherwise.
  int sqlfunc(const char* batch);
  // The library's row callback: context is the RowSink that takes the row
  // (ResultSink() for the result list).
  static int callback(void* context, int columns, char** values, char** names);
  // Appends each row to the result list as a record.
  RowSink& ResultSink() { return fResultSink; }
  void DisplayCount(const char* total);
  // The catalogue at path cannot be used: an alert that names it and the
  // reason (standard error when there is no display), then exit status 1.
  [[noreturn]] void CatalogueUnusable(const char* path, const CatalogueError& error);
  // A batch failed: the list shows only "No records to display", and an
  // alert says "<what>: <the engine's text>.".
  void ShowStatementFailed(const char* what, const CatalogueError& error);
  // Before a search: a catalogue changed on disk is opened and counted again;
  // one that cannot be used any more is said as ShowStatementFailed says, and
  // the search is not to run (false).
  bool FollowCatalogue();

  // The result list (MainWindowCatalogue.cpp). The texts are copied.
  void AddToSearchResults(const RecordTexts& record);
  void AddToSearchResults(char* extension, char* description, char* mimeType, char* dataType,
                          char* application, char* developer, char* webSite);
  void CleanSearchResults();

  // Field search and quick filters (MainWindowSearches.cpp).
  void Find();
  void ShowAudioFiles();
  void ShowFontFiles();
  void ShowMessageFiles();
  void ShowTextFiles();
  void ShowImageFiles();
  void ShowAppFiles();
  void ShowVideoFiles();
  void ShowUnknownFiles();
  void ShowDuplicates();
  void ShowTxtFiles();
  void ShowBinFiles();

  // The export run and the switching of the controls around it
  // (MainWindowExport.cpp).
  status_t Export(BMessage* message);
  void ExportIsRun(bool running);
  // The format marked in the Export menu: the save panel proposes its file
  // name, and the export writes it.
  const ExportFormatInfo* MarkedExportFormat() const;
  // The alert "Export failed: <reason>.".
  void ShowExportFailed(const char* reason);

  // One record, and files opened or dropped on the window
  // (MainWindowRecords.cpp). CopyRecord puts the record the message's
  // "index" names on the clipboard as a line of the TAB export; OpenWebSite
  // opens its web site, if it has one, and WebSiteNotOpened tells when no
  // application could; LookUpFile runs the Extension search for the name of
  // the message's first ref and opens the dialog "What is NAME?" for that
  // file, in place of one already open.
  void CopyRecord(BMessage* message);
  void OpenWebSite(BMessage* message);
  void WebSiteNotOpened(BMessage* message);
  void LookUpFile(BMessage* message);

  // A bitmap archived in the executable's resources, or null; the caller owns it.
  BBitmap* GetBitmapResource(unsigned long type, const char* name);

  // The window's place, size and maximised state, kept between runs in the
  // user's settings (MainWindowPlace.cpp). RestorePlace takes those of the
  // last run when they still fit the screen; SavePlace keeps the present ones.
  void RestorePlace();
  void SavePlace();

  // The views and menus, in construction order. Views belong to the window's
  // view tree, menus to their fields, items to their menus.
  BView* MainView = nullptr;
  BBox* QueryBox = nullptr;
  BTextControl* FindText = nullptr;
  BButton* FindButton = nullptr;
  BPopUpMenu* FindMenu = nullptr;
  BMenuItem* FindExtensionItem = nullptr;
  BMenuItem* FindDescriptionItem = nullptr;
  BMenuItem* FindMIMEItem = nullptr;
  BMenuItem* FindApplicationItem = nullptr;
  BMenuItem* FindDeveloperItem = nullptr;
  BMenuField* FindParams = nullptr;
  BPopUpMenu* QuickFindMenu = nullptr;
  BMenuItem* QuickAudioItem = nullptr;
  BMenuItem* QuickTextItem = nullptr;
  BMenuItem* QuickImageItem = nullptr;
  BMenuItem* QuickApplicationItem = nullptr;
  BMenuItem* QuickFontItem = nullptr;
  BMenuItem* QuickMessageItem = nullptr;
  BMenuItem* QuickVideoItem = nullptr;
  BMenuItem* QuickUnknownItem = nullptr;
  BMenuItem* QuickDuplicatesItem = nullptr;
  BMenuItem* QuickTxtItem = nullptr;
  BMenuItem* QuickBinItem = nullptr;
  BMenuField* QuickFindMenuField = nullptr;
  BStringView* ExtensionStringView = nullptr;
  BStringView* DescriptionStringView = nullptr;
  BStringView* DataTypeStringView = nullptr;
  BListView* SearchResults = nullptr;
  BScrollView* SearchResultsScroll = nullptr;
  BButton* QuitButton = nullptr;
  BButton* AboutButton = nullptr;
  BBox* ExportBox = nullptr;
  BPopUpMenu* ExportMenu = nullptr;
  BMenuItem* ExportXMLItem = nullptr;
  BMenuItem* ExportCSVItem = nullptr;
  BMenuItem* ExportTABItem = nullptr;
  BMenuItem* ExportHTMLItem = nullptr;
  BMenuItem* ExportSQLItem = nullptr;
  BMenuField* ExportParams = nullptr;
  BButton* ExportButton = nullptr;
  BStatusBar* ExportStatus = nullptr;
  BFilePanel* SavePanel = nullptr;  // the save panel of the export under way, if any
  BStringView* RecCountStringView = nullptr;

 private:
  bool fStatementFailed = false;  // set by ShowStatementFailed
  BMessenger fWhatIs;             // the dialog "What is NAME?" last opened
  // The view that had the keyboard when the export run disabled the
  // controls; it gets it back when they are enabled again.
  BView* fFocusBeforeExport = nullptr;
  RecordsTo fResultSink{[this](const RecordTexts& record) {
    AddToSearchResults(record);
    return true;
  }};
  RowsTo fCountSink{[this](int columns, char** values) {
    DisplayCount(RowValue(columns, values, 0));
    return true;
  }};
};

#endif
