// The main window: the search controls, the result list, the export controls
// and the record-count line. Every member does the window's part of its work
// and leaves the rest to the window-free catalogue (catalogue/) and export
// writer (export/).
#ifndef MORVANE_APP_MAINWINDOW_H
#define MORVANE_APP_MAINWINDOW_H

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CatalogueError.h"
#include "Messenger.h"
#include "RecordBatch.h"
#include "RecordTexts.h"
#include "RowSink.h"
#include "SupportDefs.h"
#include "Window.h"
#include "kaduItem.h"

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
class BStringItem;
class BStringView;
class BTextControl;
class BView;
class CatalogueWorker;
struct FileFacts;
struct ExportFormatInfo;

// Sent by the result list when a record is invoked (double click, Enter).
inline constexpr uint32 kOpenWebSite = 'OWeb';
// Sent to the window when no application could open a web site ("url").
inline constexpr uint32 kWebSiteNotOpened = 'OWno';
// Sent by the catalogue's worker, each with the job's number ("job", int32):
// a catalogue changed on disk followed ("change", "path", "total" and its
// error), the total counted ("total"), records waiting, the job's end (its
// error and "cancelled"). An error comes as "code", "text" and "closing".
inline constexpr uint32 kCatalogueFollowed = 'CFol';
inline constexpr uint32 kCatalogueCounted = 'CCnt';
inline constexpr uint32 kCatalogueRecords = 'CRec';
inline constexpr uint32 kCatalogueEnded = 'CEnd';
// Sent by the export's thread: records written so far ("written", int64), at
// most every 50 ms, and its end ("status", int32, and "written").
inline constexpr uint32 kExportProgress = 'EPrg';
inline constexpr uint32 kExportEnded = 'EEnd';
// Sent by the worker when the look-up of a file has ended ("facts", a
// pointer to what it found, which the window holds).
inline constexpr uint32 kFileLookedUp = 'FLkd';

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
  // Builds every view, opens the catalogue beside the executable and starts
  // the listing on the catalogue's worker; the window stays hidden until the
  // application shows it, and fills as the records come.
  MainWindow();
  ~MainWindow() override;

  void MessageReceived(BMessage* message) override;
  // While an export runs, the window waits for its end (answering all the
  // while) and quits then.
  bool QuitRequested() override;
  // The keyboard shortcuts above (MainWindowCommands.cpp).
  void AddShortcuts();

  // The catalogue and its worker (MainWindowCatalogue.cpp). OpenCatalogue is
  // the constructor's last step: it opens kadu.sdb beside the executable,
  // hands it to the worker, which owns it from then on, and runs
  // ListAtStartup; a catalogue that is missing or cannot be used is said, and
  // ends the process with status 1. The window never runs a statement.
  void OpenCatalogue();
  // The count, then every record, on the worker; the export controls wait,
  // disabled, for the listing's end.
  void ListAtStartup();
  // Hands a batch to the worker, ending the one it runs; the records it
  // yields are appended to the result list as they come. Returns 0.
  int sqlfunc(const char* batch);
  // The library's row callback, for a RowSink carried in its context.
  static int callback(void* context, int columns, char** values, char** names);
  // The count line's total; the line also says how many records the list
  // shows of it (see CountLineText).
  void DisplayCount(const char* total);
  // "Total records in database: 4038 · Showing 26 of 4,038 records", with
  // "…" at the end while the records still come; the total's part alone
  // before a search, or without a total.
  static std::string CountLineText(const std::string& totalLine, std::optional<int64> total,
                                   std::optional<int64> shown, bool coming);
  // The catalogue at path cannot be used: an alert that names it and the
  // reason (standard error when there is no display), then exit status 1.
  [[noreturn]] void CatalogueUnusable(const char* path, const CatalogueError& error);
  // A batch failed: the list shows only "No records to display", and an
  // alert says "<what>: <the engine's text>.".
  void ShowStatementFailed(const char* what, const CatalogueError& error);
  // Whether a search (the start-up listing too) still runs.
  bool IsSearching() const { return fSearching; }
  // A row that says the list waits for records, until they come.
  void ShowWaitingRow(const char* text);

  // The result list (MainWindowCatalogue.cpp): its records are kept batch by
  // batch in the window's store, and its rows point at them.
  void AddToSearchResults(RecordBatch&& records);
  // One record; the texts are copied.
  void AddToSearchResults(const RecordTexts& record);
  void AddToSearchResults(char* extension, char* description, char* mimeType, char* dataType,
                          char* application, char* developer, char* webSite);
  void CleanSearchResults();

  // Field search and quick filters (MainWindowSearches.cpp).
  void Find();
  // The same, with a task for the worker after it (see CatalogueWorker::Job).
  void Find(std::function<void()> after);
  // Clears the results and hands the batch to the catalogue's worker, ending
  // the search it runs; the list says it searches until the records come.
  void Search(const std::string& batch, std::function<void()> after = {});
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
  // (MainWindowExport.cpp). Export starts the run on a thread of its own
  // over the records of the finished search (one that still runs is waited
  // for) and returns; the run's messages end it.
  status_t Export(BMessage* message);
  void ExportIsRun(bool running);
  bool IsExporting() const { return fExport != nullptr; }
  // Returns once the export under way, if any, has written its file.
  void WaitForExport();
  // The format marked in the Export menu: the save panel proposes its file
  // name, and the export writes it.
  const ExportFormatInfo* MarkedExportFormat() const;
  // The alert "Export failed: <reason>.".
  void ShowExportFailed(const char* reason);

  // One record, and files opened or dropped on the window
  // (MainWindowRecords.cpp). CopyRecord puts the record the message's
  // "index" names on the clipboard as a line of the TAB export (while a
  // search runs, nothing: only a finished search's records are copied);
  // OpenWebSite opens its web site, if it has one, and WebSiteNotOpened tells
  // when no application could; LookUpFile runs the Extension search for the
  // name of the message's first ref and, on the catalogue's worker after it,
  // the look-up of that file, whose end (FileLookedUp) opens the dialog "What
  // is NAME?" for it, in place of one already open.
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
  class WorkerListener;
  struct ExportRun;
  // The records of one batch the worker delivered, and the list's rows for them.
  struct ResultBlock {
    std::shared_ptr<const RecordBatch> records;
    std::vector<kaduItem> rows;
  };

  // The worker's messages (MainWindowCatalogue.cpp).
  void CatalogueFollowed(BMessage* message);
  void CatalogueCounted(BMessage* message);
  void CatalogueRecords(BMessage* message);
  void CatalogueEnded(BMessage* message);
  // Starts the job, its records to the list.
  void StartJob(const std::string& countBatch, const std::string& rowsBatch,
                std::function<void()> after = {});
  // The look-up's end (MainWindowRecords.cpp).
  void FileLookedUp(BMessage* message);
  // Appends the records of the running job that wait.
  void TakeRecords();
  // Only the first `count` records of the store stay in the list.
  void KeepSearchResults(int64 count);
  void ShowCountLine();
  // The row the list shows while it waits for a job's first records, if any.
  void RemoveWaitingRow();
  // Every row of the list that is not a record of the store.
  std::vector<BListItem*> RowsNotInStore() const;
  // The export's messages (MainWindowExport.cpp).
  void ExportProgressed(BMessage* message);
  void ExportEnded(BMessage* message);

  std::unique_ptr<WorkerListener> fListener;  // outlives the worker
  std::unique_ptr<CatalogueWorker> fWorker;
  uint32 fJob = 0;                              // the job whose records the list shows
  bool fSearching = false;                      // ...which still runs
  bool fListingAtStartup = false;               // ...and is the start-up listing
  bool fFailureTold = false;                    // ...whose failure an alert told
  BStringItem* fWaitingRow = nullptr;           // in the list until the job's first records
  std::string fCountLine = "Total records: 0";  // the total's part of the count line
  std::optional<int64> fTotal;                  // counted
  bool fShowsCount = false;                     // the count line says what the list shows

  std::vector<ResultBlock> fResults;  // the store of the list's records
  int64 fRecordCount = 0;             // in fResults

  std::unique_ptr<ExportRun> fExport;        // the export under way
  std::unique_ptr<BMessage> fExportWaiting;  // the save panel's answer, for a search's end
  bool fQuitAfterExport = false;
  // The view that had the keyboard when the export run disabled the
  // controls; it gets it back when they are enabled again.
  BView* fFocusBeforeExport = nullptr;

  BMessenger fWhatIs;  // the dialog "What is NAME?" last opened
  // The file being looked up on the worker; its facts come with its end.
  std::shared_ptr<FileFacts> fLookingUp;
};

#endif
