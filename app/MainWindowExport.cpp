// The main window's export run: the records of the result list written to the
// file named in the save panel, in the format marked in the Export menu, on a
// thread of its own while the window goes on answering.
#include <pthread.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "Alert.h"
#include "Application.h"
#include "Button.h"
#include "CatalogueOpener.h"
#include "Entry.h"
#include "Errors.h"
#include "ExportFormat.h"
#include "ExportWriter.h"
#include "FilePanel.h"
#include "ListView.h"
#include "LooperRegistry.h"
#include "MainWindow.h"
#include "MainWindowWork.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "Message.h"
#include "Messenger.h"
#include "Path.h"
#include "PopUpMenu.h"
#include "StatusBar.h"
#include "TextControl.h"

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(50);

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
  // Only a finished search's records are written: a save panel that answers
  // while one runs waits for its end.
  if (fSearching) {
    fExportWaiting = std::make_unique<BMessage>(*message);
    return B_OK;
  }
  // One export at a time: a second panel's answer meanwhile is not taken.
  if (fExport != nullptr)
    return B_BUSY;
  // A bad path shows as the file failing to open.
  BPath path;
  entry.GetPath(&path);
  path.Append(name, false);

  ExportIsRun(true);
  auto run = std::make_unique<ExportRun>();
  for (const ResultBlock& block : fResults)
    run->records.push_back(block.records);
  run->count = fRecordCount;
  ExportStatus->SetMaxValue(static_cast<float>(run->count));

  const ExportFormatInfo* format = MarkedExportFormat();
  if (format == nullptr) {
    ExportIsRun(false);
    return B_BAD_VALUE;
  }

  // The progress, from the export's thread, at most every 50 ms.
  const BMessenger window(this);
  auto last = std::make_shared<std::chrono::steady_clock::time_point>();
  run->format = format->format;
  run->writer = std::make_unique<ExportWriter>(format->format, [window, last](int64 written) {
    const auto now = std::chrono::steady_clock::now();
    if (now - *last < kProgressInterval)
      return;
    *last = now;
    BMessage progress(kExportProgress);
    progress.AddInt64("written", written);
    window.SendMessage(&progress);
  });

  // The file cannot be created: said, the controls enabled again, the bar
  // left as it was. Writing over the open catalogue would destroy it.
  const bool overCatalogue = IsOpenCatalogueFile(path.Path());
  const status_t opened = overCatalogue ? B_NOT_ALLOWED : run->writer->Open(path.Path());
  if (opened != B_OK) {
    ShowExportFailed(overCatalogue ? "it would replace the catalogue in use" : StatusText(opened));
    ExportIsRun(false);
    return -1;
  }

  kit::BeginWork();  // until the end is told
  ExportRun* started = run.get();
  run->thread = std::thread([started, window] {
    pthread_setname_np(pthread_self(), "export");
    for (const std::shared_ptr<const RecordBatch>& batch : started->records) {
      for (size_t index = 0; index < batch->Count() && started->writer->Status() == B_OK; ++index)
        started->writer->Add(batch->Texts(index));
    }
    BMessage ended(kExportEnded);
    ended.AddInt32("status", started->writer->Finish());
    ended.AddInt64("written", started->writer->Written());
    window.SendMessage(&ended);
    kit::EndWork();
  });
  fExport = std::move(run);
  return B_OK;
}

void MainWindow::ExportProgressed(BMessage* message) {
  int64 written = 0;
  if (fExport == nullptr || message->FindInt64("written", &written) != B_OK)
    return;
  ExportStatus->Update(static_cast<float>(written - fExport->shown));
  fExport->shown = written;
}

void MainWindow::ExportEnded(BMessage* message) {
  if (fExport == nullptr)
    return;
  int32 status = B_ERROR;
  int64 written = 0;
  message->FindInt32("status", &status);
  message->FindInt64("written", &written);
  std::unique_ptr<ExportRun> run = std::move(fExport);
  run->thread.join();
  // Every record, or as far as a failure let it come.
  ExportStatus->Update(static_cast<float>(written - run->shown));

  if (status == B_OK) {
    std::string text = "Export is finished.";
    if (const std::string note = ReplacedCharactersSentence(run->format, run->writer->Replaced());
        !note.empty())
      text += " " + note;
    (new BAlert("Export", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))
        ->Go();
  } else {
    ShowExportFailed(StatusText(status));
  }

  ExportStatus->Update(static_cast<float>(-written));
  delete SavePanel;
  SavePanel = nullptr;
  ExportIsRun(false);
  // A search started meanwhile (a file dropped on the window) decides the
  // export controls at its end.
  if (fSearching) {
    ExportButton->SetEnabled(false);
    ExportParams->SetEnabled(false);
  }
  if (fQuitAfterExport)
    be_app->PostMessage(B_QUIT_REQUESTED);
}

void MainWindow::WaitForExport() {
  if (fExport != nullptr && fExport->thread.joinable())
    fExport->thread.join();
  fExport.reset();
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
