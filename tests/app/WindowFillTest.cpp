// The window is filled in the background, on the in-memory display: what each
// presented frame shows while the catalogue's worker runs the start-up
// listing and the searches, against the same batches run straight through the
// library; the export waiting for a search; the count line's texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "Button.h"
#include "CatalogueBatches.h"
#include "CatalogueOpener.h"
#include "ExportFormat.h"
#include "ListView.h"
#include "MainWindow.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "Message.h"
#include "StringView.h"
#include "TempDir.h"
#include "TextControl.h"
#include "WindowTesting.h"
#include "Writer.h"
#include "kaduItem.h"
#include "sqlite.h"

namespace {

using Record = std::vector<std::string>;

constexpr int kRecords = 30000;

// A catalogue of kRecords records with the extensions e0, e1, ...: "e1%"
// finds those whose extension holds "e1".
void WriteCatalogue(const std::string& path) {
  sqlite2::Writer writer;
  std::string error;
  ASSERT_TRUE(writer.AddTable("FILE_EXTENSIONS",
                              "CREATE TABLE FILE_EXTENSIONS (EXTENSION, DESCRIPTION, MIME_TYPE, "
                              "DATA_TYPE, APPLICATION, DEVELOPER, WEBSITE)",
                              7, &error) &&
              writer.AddIndex("IDX_EXTENSION", "FILE_EXTENSIONS",
                              "CREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION)", {0},
                              &error))
      << error;
  for (int k = 0; k < kRecords; ++k) {
    const std::string extension = "e" + std::to_string(k);
    const std::string description = "Format number " + std::to_string(kRecords - k);
    const sqlite2::Writer::Value values[] = {extension,         description, "type/x",
                                             k % 2 ? "B" : "T", "Viewer",    "Example",
                                             "www.example.org"};
    ASSERT_TRUE(writer.AddRow("FILE_EXTENSIONS", values, &error)) << error;
  }
  ASSERT_TRUE(writer.WriteFile(path, &error)) << error;
}

// The records a batch gives, run straight through the library on a
// connection of its own.
std::vector<Record> RunDirectly(const std::string& catalogue, const std::string& batch) {
  std::vector<Record> records;
  sqlite* connection = sqlite_open(catalogue.c_str(), 0, nullptr);
  EXPECT_NE(connection, nullptr);
  sqlite_exec(
      connection, batch.c_str(),
      [](void* context, int columns, char** values, char**) {
        Record record;
        for (int k = 0; k < 7; ++k)
          record.push_back(k < columns && values[k] != nullptr ? values[k] : "");
        static_cast<std::vector<Record>*>(context)->push_back(std::move(record));
        return 0;
      },
      &records, nullptr);
  sqlite_close(connection);
  return records;
}

// The records the list shows; call it with the window locked.
std::vector<Record> Shown(const MainWindow* window) {
  std::vector<Record> records;
  for (int32 index = 0; index < window->SearchResults->CountItems(); ++index) {
    if (const auto* row = dynamic_cast<const kaduItem*>(window->SearchResults->ItemAt(index)))
      records.push_back({row->Extension(), row->Description(), row->MIMEType(), row->DataType(),
                         row->Application(), row->Company(), row->WebSite()});
  }
  return records;
}

bool IsPrefix(const std::vector<Record>& part, const std::vector<Record>& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// A main window over a fresh generated catalogue, and what each of its frames
// showed: `seen` is called with the window locked at every present.
class FilledWindow {
 public:
  explicit FilledWindow(const std::function<void(MainWindow*)>& seen) {
    fDisplay = kit::testing::UseMemoryDisplay();
    if (be_app == nullptr)
      new BApplication("application/x-vnd.morvane-fill-tests");
    WriteCatalogue(Catalogue());
    fDisplay->SetPresentHook([this, seen](display_window_id presented) {
      std::lock_guard<std::mutex> lock(fMutex);
      if (fWindow != nullptr && presented == fWindow->DisplayWindow())
        seen(fWindow);
    });
    SetCatalogueDirectoryForTesting(fDir.Path().c_str());
    MainWindow* window = new MainWindow();
    SetCatalogueDirectoryForTesting(nullptr);
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fWindow = window;
    }
    EXPECT_TRUE(kit::testing::ShowAndWait(window));
  }
  ~FilledWindow() {
    fDisplay->SetPresentHook({});
    if (fWindow->Lock())
      fWindow->Quit();
    kit::testing::WaitForIdle();
  }
  std::string Catalogue() const { return fDir / "kadu.sdb"; }
  std::string Folder() const { return fDir.Path(); }
  MainWindow* operator->() const { return fWindow; }
  MainWindow* get() const { return fWindow; }

 private:
  TempDir fDir;
  MemoryDisplay* fDisplay = nullptr;
  std::mutex fMutex;  // fWindow, against the present hook on the window's thread
  MainWindow* fWindow = nullptr;
};

TEST(WindowFill, EveryFrameOfTheStartUpFillShowsAPrefixOfTheListingThenTheWholeOfIt) {
  std::vector<Record> expected;
  std::vector<size_t> sizes;  // records shown, frame by frame
  bool startupSeen = false;
  bool exportWhileFilling = false;
  std::string countWhileFilling;
  const std::function<void(MainWindow*)> seen = [&](MainWindow* window) {
    const std::vector<Record> shown = Shown(window);
    if (!expected.empty()) {
      EXPECT_TRUE(IsPrefix(shown, expected)) << shown.size() << " records";
    }
    sizes.push_back(shown.size());
    if (window->IsSearching()) {
      startupSeen = true;
      exportWhileFilling |= window->ExportButton->IsEnabled() || window->ExportParams->IsEnabled();
      countWhileFilling = window->RecCountStringView->Text();
    }
  };
  // The expected listing is known before the window exists.
  TempDir probe;
  WriteCatalogue(probe / "kadu.sdb");
  expected = RunDirectly(probe / "kadu.sdb", kListAllBatch);
  ASSERT_EQ(expected.size(), size_t(kRecords));

  FilledWindow window(seen);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(Shown(window.get()), expected);
  EXPECT_TRUE(window->ExportButton->IsEnabled());
  EXPECT_STREQ(window->RecCountStringView->Text(),
               "Total records in database: 30000 \xC2\xB7 Showing 30,000 of 30,000 records");
  window->Unlock();
  EXPECT_FALSE(exportWhileFilling) << "Export waits for the listing's end";
  if (countWhileFilling.find("Showing") != std::string::npos) {
    EXPECT_EQ(countWhileFilling.substr(countWhileFilling.size() - 3), "\xE2\x80\xA6");
  }
  EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end())) << "the list only grows";
  if (!startupSeen)
    std::printf("no frame was drawn while the listing ran\n");
}

TEST(WindowFill, ASearchStartedWhileAnotherRunsShowsOnlyItsOwnRecords) {
  // "Data Type = Text" finds the even records, "Data Type = Binary" the odd.
  std::mutex mutex;
  bool mixed = false, textShown = false;
  const std::function<void(MainWindow*)> seen = [&](MainWindow* window) {
    bool text = false, binary = false;
    for (const Record& record : Shown(window)) {
      text |= record[3] == "T";
      binary |= record[3] == "B";
    }
    std::lock_guard<std::mutex> lock(mutex);
    mixed |= text && binary;
    textShown |= text && !binary;
  };
  FilledWindow window(seen);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  const std::vector<Record> binary =
      RunDirectly(window.Catalogue(), FindQuickFilter('SBIN')->batch);
  ASSERT_EQ(binary.size(), size_t(kRecords / 2));

  // Both at once: the second ends the first before any of its records can
  // be shown. Then the second when the first is under way.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    {
      std::lock_guard<std::mutex> lock(mutex);
      mixed = textShown = false;
    }
    ASSERT_TRUE(window->Lock());
    window->PostMessage('STXT');
    if (round == 1) {
      window->Unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      ASSERT_TRUE(window->Lock());
    }
    window->PostMessage('SBIN');
    window->Unlock();
    ASSERT_TRUE(kit::testing::WaitForIdle());
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(Shown(window.get()), binary);
    window->Unlock();
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_FALSE(mixed) << "records of both searches in one frame";
    if (round == 0) {
      EXPECT_FALSE(textShown) << "a record of the ended search was shown";
    }
  }
}

TEST(WindowFill, ExportWaitsGreyedForTheSearchAndWritesAllOfItsRecords) {
  bool exportable = false;
  const std::function<void(MainWindow*)> seen = [&](MainWindow* window) {
    if (window->IsSearching())
      exportable |= window->ExportButton->IsEnabled() || window->ExportParams->IsEnabled();
  };
  FilledWindow window(seen);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  // A save panel answers while the search runs: the export waits for the
  // search's end, then writes its every record.
  ASSERT_TRUE(window->Lock());
  window->ExportCSVItem->SetMarked(true);
  window->FindText->SetText("*");
  window->PostMessage('Find');
  BMessage save(B_SAVE_REQUESTED);
  entry_ref folder(window.Folder());
  save.AddRef("directory", &folder);
  save.AddString("name", "all.csv");
  window->PostMessage(&save);
  window->Unlock();
  // The completion alert, answered by Enter.
  for (int attempt = 0; attempt < 500; ++attempt) {
    kit::testing::WaitForIdle(2000);
    BWindow* alert = nullptr;
    for (int32 i = 0; BWindow* w = be_app->WindowAt(i); ++i)
      if (std::string(w->Title()) == "Export")
        alert = w;
    if (alert != nullptr) {
      kit::testing::PressKey(alert, B_RETURN);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(kit::testing::WaitForIdle());
  EXPECT_FALSE(exportable) << "Export waits, greyed, while the search runs";
  std::ifstream file(window.Folder() + "/all.csv");
  size_t lines = 0;
  for (std::string line; std::getline(file, line);)
    ++lines;
  EXPECT_EQ(lines, size_t(kRecords) + 1) << "the header and every record";
}

TEST(WindowFill, TheCountLineSaysHowManyOfTheTotalAreShown) {
  const std::string total = "Total records in database: 4038";
  struct {
    std::optional<int64> total, shown;
    bool coming;
    std::string line;
  } cases[] = {
      {4038, std::nullopt, false, total},
      {std::nullopt, 26, false, total},
      {4038, 26, false, total + " \xC2\xB7 Showing 26 of 4,038 records"},
      {4038, 0, true, total + " \xC2\xB7 Showing 0 of 4,038 records\xE2\x80\xA6"},
      {1000000, 999999, false, total + " \xC2\xB7 Showing 999,999 of 1,000,000 records"},
      {1, 1, false, total + " \xC2\xB7 Showing 1 of 1 record"},
      {0, 0, false, total + " \xC2\xB7 Showing 0 of 0 records"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MainWindow::CountLineText(total, c.total, c.shown, c.coming), c.line);
}

}  // namespace
