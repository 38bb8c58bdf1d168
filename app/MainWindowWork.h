// What the main window keeps of the work done off its thread: the listener
// that passes what the catalogue's worker tells on as messages, and the
// export running on a thread of its own.
#ifndef MORVANE_APP_MAINWINDOWWORK_H
#define MORVANE_APP_MAINWINDOWWORK_H

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CatalogueWorker.h"
#include "ExportWriter.h"
#include "LooperRegistry.h"
#include "MainWindow.h"
#include "Message.h"
#include "Messenger.h"

// Passes what the worker tells on to the window as messages. Each job counts
// as work for the kit from its start to its end (so a test that waits for
// the program to be idle waits for it).
class MainWindow::WorkerListener final : public CatalogueWorker::Listener {
 public:
  explicit WorkerListener(const MainWindow* window) : fWindow(window) {}

  void Followed(uint32_t job, const CatalogueRefresh& refresh) override {
    BMessage message(kCatalogueFollowed);
    message.AddInt32("job", static_cast<int32>(job));
    message.AddInt32("change", static_cast<int32>(refresh.change));
    message.AddString("path", refresh.path.c_str());
    message.AddString("total", refresh.total.c_str());
    AddError(&message, refresh.error);
    fWindow.SendMessage(&message);
  }
  void Counted(uint32_t job, const std::string& total) override {
    BMessage message(kCatalogueCounted);
    message.AddInt32("job", static_cast<int32>(job));
    message.AddString("total", total.c_str());
    fWindow.SendMessage(&message);
  }
  void RowsReady(uint32_t job) override {
    BMessage message(kCatalogueRecords);
    message.AddInt32("job", static_cast<int32>(job));
    fWindow.SendMessage(&message);
  }
  void Ended(uint32_t job, const CatalogueError& error, bool cancelled) override {
    BMessage message(kCatalogueEnded);
    message.AddInt32("job", static_cast<int32>(job));
    AddError(&message, error);
    message.AddBool("cancelled", cancelled);
    fWindow.SendMessage(&message);
    kit::EndWork();
  }

 private:
  static void AddError(BMessage* message, const CatalogueError& error) {
    message->AddInt32("code", error.Code());
    message->AddString("text", error.Text().c_str());
    message->AddBool("closing", error.IsClosing());
  }

  BMessenger fWindow;
};

// An export on its own thread, over the records of the list as the run
// began. The thread reads only those records, which nothing changes, and
// reaches the window by messages alone.
struct MainWindow::ExportRun {
  ExportFormat format = ExportFormat::kHTML;
  std::unique_ptr<ExportWriter> writer;
  std::vector<std::shared_ptr<const RecordBatch>> records;
  int64 count = 0;  // records in `records`
  int64 shown = 0;  // written, as the bar shows it
  std::thread thread;
};

#endif
