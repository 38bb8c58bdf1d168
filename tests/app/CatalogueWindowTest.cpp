// The main window's catalogue in-process, on the in-memory display: the
// start-up listing on each kind of catalogue file, every golden search and
// quick filter driven through the window's own messages, and the ends of the
// process when no catalogue can be opened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Alert.h"
#include "AppWindows.h"
#include "Application.h"
#include "Button.h"
#include "Catalogue.h"
#include "CatalogueOpener.h"
#include "Fixtures.h"
#include "Json.h"
#include "ListView.h"
#include "MainWindow.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "Message.h"
#include "StringItem.h"
#include "StringView.h"
#include "TextControl.h"
#include "WhatIsWindow.h"
#include "WindowTesting.h"
#include "Writer.h"
#include "kaduItem.h"

namespace {

namespace fs = std::filesystem;

using Row = std::vector<std::string>;  // a record's seven texts; NULL reads as ""

const char* const kColumns[] = {"EXTENSION",   "DESCRIPTION", "MIME_TYPE", "DATA_TYPE",
                                "APPLICATION", "DEVELOPER",   "WEBSITE"};

constexpr const char* kPlaceholder = "No records to display";

void EnsureApplication() {
  kit::testing::UseMemoryDisplay();
  if (be_app == nullptr)
    new BApplication("application/x-vnd.morvane-catalogue-tests");
}

// What the result list shows.
struct Results {
  std::vector<Row> records;
  int32 rows = 0;            // every row, records and others
  bool placeholder = false;  // the only row is the placeholder
  bool exportButton = false;
  bool exportParams = false;
  std::string countLine;
};

// Answers the next alert titled "Morvane", from a thread of its own, as a user
// pressing Enter does; keeps its text. Joined at the end of the scope.
class AlertAnswerer {
 public:
  // echo: also writes "alert: TEXT" on standard error before answering.
  explicit AlertAnswerer(bool echo = false) : fEcho(echo), fThread([this] { Run(); }) {}
  ~AlertAnswerer() { Join(); }
  // The alert's text once answered; "" when none came.
  const std::string& Text() {
    Join();
    return fText;
  }

 private:
  // Windows are looked at once the loopers are idle, as the other window tests
  // do; only what an alert is made with is read. Enter, and again now and then
  // until the alert is gone, should a key come before the alert takes keys.
  void Run() {
    bool answered = false;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      kit::testing::WaitForIdle(2000);
      BAlert* shown = nullptr;
      for (int32 i = 0; BWindow* w = kit::WindowAt(i); ++i) {
        auto* alert = dynamic_cast<BAlert*>(w);
        if (alert != nullptr && std::string(alert->Title()) == "Morvane")
          shown = alert;
      }
      if (shown == nullptr && answered)
        return;
      if (shown != nullptr) {
        if (!answered) {
          fText = shown->Text();
          if (fEcho) {
            std::fprintf(stderr, "alert: %s\n", fText.c_str());
            std::fflush(stderr);
          }
        }
        if (!answered || attempt % 50 == 0)
          kit::testing::PressKey(shown, B_RETURN);
        answered = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void Join() {
    if (fThread.joinable())
      fThread.join();
  }

  bool fEcho = false;
  std::string fText;
  std::thread fThread;
};

// A main window over a copy of one fixture (or none), quit at the end of the scope.
class CatalogueWindow {
 public:
  // fixture: a file of the fixture folder copied as kadu.sdb, or null for none;
  // prepare, if given, may change the copy first.
  explicit CatalogueWindow(const char* fixture,
                           const std::function<void(const std::string&)>& prepare = {}) {
    EnsureApplication();
    if (fixture != nullptr)
      fs::copy_file(fixtures::Catalogue(fixture), Catalogue());
    if (prepare)
      prepare(Catalogue());
    SetCatalogueDirectoryForTesting(fDir.File("").c_str());
    fWindow = new MainWindow();
    SetCatalogueDirectoryForTesting(nullptr);
    EXPECT_TRUE(kit::testing::ShowAndWait(fWindow));
  }
  ~CatalogueWindow() {
    if (fWindow->Lock())
      fWindow->Quit();
    kit::testing::WaitForIdle();
  }

  std::string Catalogue() const { return fDir.File("kadu.sdb"); }
  MainWindow* get() const { return fWindow; }

  void Send(uint32 code) {
    BMessage message(code);
    fWindow->PostMessage(&message);
    ASSERT_TRUE(kit::testing::WaitForIdle());
  }
  void Search(uint32 field, const std::string& text) {
    Send(field);
    ASSERT_TRUE(fWindow->Lock());
    fWindow->FindText->SetText(text.c_str());
    fWindow->Unlock();
    Send('Find');
  }

  Results Read() {
    Results results;
    EXPECT_TRUE(fWindow->Lock());
    BListView* list = fWindow->SearchResults;
    results.rows = list->CountItems();
    for (int32 index = 0; index < list->CountItems(); ++index) {
      if (auto* item = dynamic_cast<kaduItem*>(list->ItemAt(index))) {
        results.records.push_back({item->Extension(), item->Description(), item->MIMEType(),
                                   item->DataType(), item->Application(), item->Company(),
                                   item->WebSite()});
      } else if (auto* text = dynamic_cast<BStringItem*>(list->ItemAt(index))) {
        results.placeholder = list->CountItems() == 1 && std::string(text->Text()) == kPlaceholder;
      }
    }
    results.exportButton = fWindow->ExportButton->IsEnabled();
    results.exportParams = fWindow->ExportParams->IsEnabled();
    results.countLine = fWindow->RecCountStringView->Text();
    fWindow->Unlock();
    return results;
  }

 private:
  fixtures::TempDir fDir;
  MainWindow* fWindow = nullptr;
};

json::Value Golden(const std::string& name) {
  std::vector<uint8_t> bytes = fixtures::ReadFile(fixtures::Catalogue(name + ".golden.json"));
  return json::Parse(std::string(bytes.begin(), bytes.end()));
}

Row ToRow(const json::Value& value) {
  Row row;
  for (const json::Value& field : value.array)
    row.push_back(field.IsNull() ? std::string() : field.string);
  return row;
}

std::string Show(const Row& row) {
  std::string out;
  for (const std::string& field : row)
    out += (out.empty() ? "[" : ", ") + ("\"" + field + "\"");
  return out + "]";
}

Row Project(const Row& row, const std::vector<size_t>& columns) {
  Row out;
  for (size_t column : columns)
    out.push_back(row.at(column));
  return out;
}

// The rows against the golden ones, by the fixture's order rule.
void ExpectRecords(std::vector<Row> actual, std::vector<Row> expected, const json::Value& order,
                   const std::vector<Row>& allRecords) {
  if (order.kind == json::Value::Kind::kString && order.string == "groups") {
    std::set<std::string> want, got;
    for (const Row& row : expected)
      want.insert(row.at(0));
    for (const Row& row : actual) {
      got.insert(row.at(0));
      EXPECT_NE(std::find(allRecords.begin(), allRecords.end(), row), allRecords.end())
          << "not a record: " << Show(row);
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(actual.size(), want.size());
    return;
  }
  if (order.kind == json::Value::Kind::kObject) {
    std::vector<size_t> keys;
    for (const json::Value& column : order["sorted_by"].array)
      keys.push_back(size_t(std::find(std::begin(kColumns), std::end(kColumns), column.string) -
                            std::begin(kColumns)));
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index)
      EXPECT_EQ(Project(actual[index], keys), Project(expected[index], keys))
          << "row " << index << ": " << Show(actual[index]);
  }
  // Whatever the order, the same records.
  std::sort(actual.begin(), actual.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(actual, expected);
}

// An Extension search for a text (not a pattern, not "*") shows the records whose
// extension equals it (as LIKE compares, ASCII letters in either case) first.
void PutExactMatchesFirst(const std::string& text, std::vector<Row>& rows) {
  auto same = [&text](const Row& row) {
    const std::string& extension = row.at(0);
    return extension.size() == text.size() &&
           std::equal(text.begin(), text.end(), extension.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) ==
                        std::tolower(static_cast<unsigned char>(b)) &&
                    (static_cast<unsigned char>(a) < 0x80 || a == b);
           });
  };
  if (text != "*" && text.find_first_of("%_") == std::string::npos)
    std::stable_partition(rows.begin(), rows.end(), same);
}

// The count line once a search has shown `shown` of the catalogue's `total`
// records (fewer than a million).
std::string CountLine(size_t total, size_t shown) {
  auto grouped = [](size_t number) {
    return number < 1000 ? std::to_string(number)
                         : std::to_string(number / 1000) + "," +
                               std::to_string(number % 1000 + 1000).substr(1);
  };
  return "Total records in database: " + std::to_string(total) + " \xC2\xB7 Showing " +
         grouped(shown) + " of " + grouped(total) + (total == 1 ? " record" : " records");
}

uint32 Code(const std::string& text) {
  uint32 code = 0;
  for (char c : text)
    code = code << 8 | static_cast<uint8>(c);
  return code;
}

TEST(CatalogueWindow, StartUpListsEveryRecordInOrderAndCountsThem) {
  SKIP_WITHOUT_FIXTURES();
  json::Value golden = Golden("edge");
  std::vector<Row> records;
  for (const json::Value& record : golden["records"].array)
    records.push_back(ToRow(record));

  CatalogueWindow window("edge.sdb");
  Results results = window.Read();
  EXPECT_EQ(results.countLine, CountLine(37, 37));
  // Delivered in the start-up order: extension, then description.
  EXPECT_EQ(results.records, records);
  EXPECT_EQ(results.rows, 37);
  // The start-up listing leaves the export controls as the window made them.
  EXPECT_TRUE(results.exportButton);
  EXPECT_TRUE(results.exportParams);
}

TEST(CatalogueWindow, EveryGoldenSearchShowsTheLibrarysRowsOrThePlaceholder) {
  SKIP_WITHOUT_FIXTURES();
  for (const char* name : {"edge", "edge-swapped", "empty-table"}) {
    SCOPED_TRACE(name);
    json::Value golden = Golden(name);
    std::vector<Row> records;
    for (const json::Value& record : golden["records"].array)
      records.push_back(ToRow(record));

    CatalogueWindow window((std::string(name) + ".sdb").c_str());
    int searches = 0;
    // In the fixture's order, so that searches finding rows follow ones that
    // found none and the other way round.
    for (const json::Value& c : golden["cases"].array) {
      const std::string kind = c["kind"].string;
      if (kind == "quick") {
        window.Send(Code(c["label"].string));
      } else if (kind == "find") {
        window.Search(Code(c["label"]["field"].string), c["label"]["text"].string);
      } else {
        continue;
      }
      ++searches;
      SCOPED_TRACE(c["batch"].string);
      std::vector<Row> expected;
      for (const json::Value& index : c["records"].array)
        expected.push_back(records.at(size_t(index.number)));
      if (kind == "find" && c["label"]["field"].string == "FExt")
        PutExactMatchesFirst(c["label"]["text"].string, expected);

      Results results = window.Read();
      if (expected.empty()) {
        EXPECT_TRUE(results.placeholder);
        EXPECT_EQ(results.rows, 1);
        EXPECT_FALSE(results.exportButton);
        EXPECT_FALSE(results.exportParams);
      } else {
        EXPECT_EQ(results.rows, int32(results.records.size())) << "a row that is not a record";
        ExpectRecords(results.records, expected, c["order"], records);
        EXPECT_TRUE(results.exportButton);
        EXPECT_TRUE(results.exportParams);
      }
      // The count line keeps the whole catalogue's size and says how many
      // records the search found of it.
      EXPECT_EQ(results.countLine, CountLine(records.size(), expected.size()));
    }
    EXPECT_GT(searches, 11) << "the quick filters and field searches were run";
  }
}

TEST(CatalogueWindow, AnEmptyCatalogueCountsNoneAndShowsNothing) {
  SKIP_WITHOUT_FIXTURES();
  CatalogueWindow window("empty-table.sdb");
  Results results = window.Read();
  EXPECT_EQ(results.countLine, CountLine(0, 0));
  EXPECT_EQ(results.rows, 0) << "no placeholder at start-up";
  EXPECT_TRUE(results.exportButton);
  EXPECT_TRUE(results.exportParams);

  window.Search('FExt', "*");
  results = window.Read();
  EXPECT_TRUE(results.placeholder);
  EXPECT_FALSE(results.exportButton);
  EXPECT_FALSE(results.exportParams);
}

// Overwrites one page of a catalogue with 0xff bytes.
void DamagePage(const std::string& path, int page) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(std::streamoff(page) * 1024);
  file << std::string(1024, '\xff');
}

// A damaged page that the open does not read: the count fails at start-up and
// every search after it; each time an alert gives the engine's text, and the
// list shows only the placeholder.
TEST(CatalogueWindow, AFailingStatementIsToldAndLeavesThePlaceholderAlone) {
  SKIP_WITHOUT_FIXTURES();
  const std::string malformed = "database disk image is malformed";
  std::unique_ptr<CatalogueWindow> window;
  {
    AlertAnswerer answer;
    window = std::make_unique<CatalogueWindow>(
        "large.sdb", [](const std::string& path) { DamagePage(path, 100); });
    EXPECT_EQ(answer.Text(), "The catalogue could not be read: " + malformed + ".");
  }
  Results results = window->Read();
  EXPECT_EQ(results.countLine, "Total records: 0") << "the last good value";
  EXPECT_TRUE(results.placeholder);
  EXPECT_FALSE(results.exportButton);
  EXPECT_FALSE(results.exportParams);

  for (uint32 filter : {uint32('STXT'), uint32('Dupl')}) {
    AlertAnswerer answer;
    window->Send(filter);
    EXPECT_EQ(answer.Text(), "The search failed: " + malformed + ".");
    results = window->Read();
    EXPECT_TRUE(results.placeholder);
    EXPECT_FALSE(results.exportButton);
    EXPECT_EQ(results.countLine, "Total records: 0");
  }
}

TEST(CatalogueWindow, ClearingRemovesEveryRowAndDisablesTheExportControls) {
  SKIP_WITHOUT_FIXTURES();
  CatalogueWindow window("edge.sdb");
  MainWindow* w = window.get();
  // After records, after the placeholder, and on an empty list.
  window.Search('FExt', "no such extension");
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(w->Lock());
    w->CleanSearchResults();
    w->Unlock();
    Results results = window.Read();
    EXPECT_EQ(results.rows, 0);
    EXPECT_FALSE(results.exportButton);
    EXPECT_FALSE(results.exportParams);
  }
  // Appending leaves the controls as they are.
  ASSERT_TRUE(w->Lock());
  char ext[] = "x";
  w->AddToSearchResults(ext, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  w->Unlock();
  Results results = window.Read();
  EXPECT_EQ(results.records, (std::vector<Row>{{"x", "", "", "", "", "", ""}}));
  EXPECT_FALSE(results.exportButton);
  EXPECT_FALSE(results.exportParams);
}

TEST(CatalogueWindow, ARowOfFewerColumnsReadsTheMissingValuesAsEmpty) {
  SKIP_WITHOUT_FIXTURES();
  CatalogueWindow window("edge.sdb");
  MainWindow* w = window.get();
  ASSERT_TRUE(w->Lock());
  w->CleanSearchResults();
  // Through the library, on the worker: a query of another shape.
  w->sqlfunc("SELECT 'one', 'two';");
  w->Unlock();
  ASSERT_TRUE(kit::testing::WaitForIdle());
  // And straight to the handler with a sink into the list, with values held
  // in a block of exactly that size, so a read past them shows under the
  // address sanitizer.
  ASSERT_TRUE(w->Lock());
  RecordsTo list([w](const RecordTexts& record) {
    w->AddToSearchResults(record);
    return true;
  });
  std::vector<char*> values(1);
  char only[] = "alone";
  values[0] = only;
  values.shrink_to_fit();
  EXPECT_EQ(MainWindow::callback(&list, 1, values.data(), nullptr), 0);
  w->Unlock();
  Results results = window.Read();
  EXPECT_EQ(results.records, (std::vector<Row>{{"one", "two", "", "", "", "", ""},
                                               {"alone", "", "", "", "", "", ""}}));
}

TEST(CatalogueWindow, RowsStillListedAreDestroyedWithTheWindow) {
  SKIP_WITHOUT_FIXTURES();
  struct Row : BStringItem {
    explicit Row(bool* destroyed) : BStringItem("row"), fDestroyed(destroyed) {}
    ~Row() override { *fDestroyed = true; }
    bool* fDestroyed;
  };
  bool destroyed[2] = {false, false};
  {
    CatalogueWindow window("edge.sdb");
    ASSERT_TRUE(window.get()->Lock());
    window.get()->SearchResults->AddItem(new Row(&destroyed[0]));
    window.get()->SearchResults->AddItem(new Row(&destroyed[1]), 0);
    window.get()->Unlock();
  }
  EXPECT_TRUE(destroyed[0]);
  EXPECT_TRUE(destroyed[1]);
}

TEST(CatalogueWindow, ADroppedFileIsLookedUpByItsNameUnderExtension) {
  SKIP_WITHOUT_FIXTURES();
  CatalogueWindow window("edge.sdb");
  window.Send('FDes');
  kit::testing::DropFiles(window.get(), {"/home/u/Holiday photo.JPG", "/tmp/notes.txt"},
                          BPoint(300, 150));
  ASSERT_TRUE(kit::testing::WaitForIdle());
  Results results = window.Read();
  ASSERT_EQ(results.records.size(), 2u);
  EXPECT_EQ(results.records[0][1], "JPEG image (upper case)");
  EXPECT_EQ(results.records[1][1], "JPEG image");
  ASSERT_TRUE(window.get()->Lock());
  EXPECT_STREQ(window.get()->FindText->Text(), "Holiday photo.JPG");
  EXPECT_TRUE(window.get()->FindExtensionItem->IsMarked());
  window.get()->Unlock();
  // The dialog about the file came too.
  WhatIsWindow* dialog = nullptr;
  for (int32 i = 0; BWindow* w = kit::WindowAt(i); ++i) {
    if (auto* found = dynamic_cast<WhatIsWindow*>(w))
      dialog = found;
  }
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(dialog->Title(), "What is Holiday photo.JPG?");
  dialog->PostMessage(B_QUIT_REQUESTED);
  ASSERT_TRUE(kit::testing::WaitForIdle());

  // Typed, the extension's own records come before those that only contain it.
  window.Search('FExt', "c");
  results = window.Read();
  ASSERT_EQ(results.records.size(), 6u);
  EXPECT_EQ(results.records[0][0], "c");
  EXPECT_EQ(results.records[1][0], "aXc");
}

TEST(CatalogueWindow, CtrlCCopiesTheSelectedRecordAndInvokingItOpensItsWebSite) {
  SKIP_WITHOUT_FIXTURES();
  MemoryDisplay* display = kit::testing::UseMemoryDisplay();
  CatalogueWindow window("edge.sdb");
  window.Search('FExt', "jpg");  // JPG without a web site, then jpg with one
  const size_t opened = display->OpenedURLs().size();
  constexpr uint32 kCtrl = B_CONTROL_KEY | B_COMMAND_KEY;

  ASSERT_TRUE(window.get()->Lock());
  BListView* list = window.get()->SearchResults;
  BPoint first = list->ConvertToWindow(list->ItemFrame(0).LeftTop()) + BPoint(20, 5);
  BPoint second = list->ConvertToWindow(list->ItemFrame(1).LeftTop()) + BPoint(20, 5);
  window.get()->Unlock();
  kit::testing::DoubleClick(window.get(), first);
  kit::testing::PressKey(window.get(), B_RETURN);
  kit::testing::PressKey(window.get(), 'c', kCtrl);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  EXPECT_EQ(display->ClipboardText(),
            "\"JPG\"\t\"JPEG image (upper case)\"\t\"image/jpeg\"\t\"B\"\t\"Viewer\"\t"
            "\"Globex\"\t\"\"");
  EXPECT_EQ(display->OpenedURLs().size(), opened) << "no web site, nothing opened";

  kit::testing::DoubleClick(window.get(), second);
  kit::testing::PressKey(window.get(), B_RETURN);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  std::vector<std::string> urls = display->OpenedURLs();
  ASSERT_EQ(urls.size(), opened + 2);
  EXPECT_EQ(urls.back(), "https://www.globex.example");

  // In the search text, Ctrl+C copies the text's selection as before.
  ASSERT_TRUE(window.get()->Lock());
  window.get()->FindText->MakeFocus(true);
  window.get()->Unlock();
  kit::testing::PressKey(window.get(), 'a', kCtrl);
  kit::testing::PressKey(window.get(), 'c', kCtrl);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  EXPECT_EQ(display->ClipboardText(), "jpg");
}

// With no application for web pages, opening a record's web site is answered
// by an alert, and the window goes on.
TEST(CatalogueWindow, AWebSiteNoApplicationCanOpenIsToldInAnAlert) {
  SKIP_WITHOUT_FIXTURES();
  MemoryDisplay* display = kit::testing::UseMemoryDisplay();
  CatalogueWindow window("edge.sdb");
  window.Search('FExt', "jpg");  // JPG without a web site, then jpg with one
  ASSERT_TRUE(window.get()->Lock());
  BListView* list = window.get()->SearchResults;
  BPoint second = list->ConvertToWindow(list->ItemFrame(1).LeftTop()) + BPoint(20, 5);
  window.get()->Unlock();
  display->SetURLsOpen(false);
  {
    AlertAnswerer answerer;
    kit::testing::DoubleClick(window.get(), second);
    EXPECT_EQ(answerer.Text(), "No application could open the address https://www.globex.example.");
  }
  display->SetURLsOpen(true);
  window.Search('FExt', "bmp");
  EXPECT_EQ(window.Read().records.size(), 2u);
}

// The catalogue changes on disk while the window is open: the next search
// reads the file as it is now, and the count line follows it; a file that
// cannot be used any more is named in an alert that says what became of it.
TEST(CatalogueWindow, TheCountFollowsTheCatalogueWhenItChangesOnDisk) {
  SKIP_WITHOUT_FIXTURES();
  CatalogueWindow window("edge.sdb");
  const std::string path = window.Catalogue();
  auto rewrite = [&](const std::string& fixture) {  // in place: the same file
    const std::vector<uint8_t> bytes = fixtures::ReadFile(fixtures::Catalogue(fixture));
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(ftruncate(fileno(file), 0), 0);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  };
  auto replace = [&](const std::string& fixture) {  // another file renamed over it
    fs::copy_file(fixtures::Catalogue(fixture), path + ".new");
    fs::rename(path + ".new", path);
  };
  auto listed = [&](size_t records) {
    window.Search('FExt', "*");
    Results results = window.Read();
    EXPECT_EQ(results.records.size(), records);
    EXPECT_EQ(results.countLine, CountLine(records, records));
  };
  auto refused = [&](const std::string& text) {
    {
      AlertAnswerer answer;
      window.Search('FExt', "*");
      EXPECT_EQ(answer.Text(), "The catalogue " + path + text);
    }
    Results results = window.Read();
    EXPECT_TRUE(results.placeholder);
    EXPECT_FALSE(results.exportButton);
    EXPECT_EQ(results.countLine, CountLine(0, 0));
  };

  rewrite("large.sdb");
  listed(5143);
  replace("edge.sdb");
  listed(37);
  replace("not-a-database.sdb");
  refused(" was replaced by a file that cannot be used: file is encrypted or is not a database.");
  replace("other-table.sdb");
  refused(" was replaced by a file that cannot be used: it has no table FILE_EXTENSIONS.");
  replace("large.sdb");
  listed(5143);
  ASSERT_EQ(truncate(path.c_str(), 0), 0);
  refused(" was emptied: it has no table FILE_EXTENSIONS.");
  fs::remove(path);
  refused(" was removed: No such file or directory.");
  refused(" was removed: No such file or directory.");
  fs::copy_file(fixtures::Catalogue("edge.sdb"), path);
  listed(37);
}

// A catalogue that cannot be used is named in an alert with the reason; the
// process ends with status 1 once the alert is answered, before the window
// shows. The child writes the alert's text on its standard error.
TEST(CatalogueWindowDeathTest, AnUnusableCatalogueIsNamedInAnAlertThenTheProcessEnds) {
  SKIP_WITHOUT_FIXTURES();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using Prepare = std::function<void(const std::string&)>;
  auto copy = [](const char* fixture) -> Prepare {
    return
        [fixture](const std::string& path) { fs::copy_file(fixtures::Catalogue(fixture), path); };
  };
  struct Case {
    const char* what;
    Prepare prepare;
    std::string reason;
  } cases[] = {
      {"missing", [](const std::string&) {}, "No such file or directory"},
      {"a folder", [](const std::string& path) { fs::create_directory(path); }, "Is a directory"},
      {"empty", copy("zero-bytes.sdb"), "it has no table FILE_EXTENSIONS"},
      {"another table", copy("other-table.sdb"), "it has no table FILE_EXTENSIONS"},
      {"text", copy("not-a-database.sdb"), "file is encrypted or is not a database"},
      {"version 3", copy("version3.db"), "file is encrypted or is not a database"},
      {"cut short",
       [](const std::string& path) {
         fs::copy_file(fixtures::Catalogue("large.sdb"), path);
         fs::resize_file(path, 100 * 1024);
       },
       "database disk image is malformed"},
      {"two columns",
       [](const std::string& path) {
         sqlite2::Writer writer;
         std::string error;
         writer.AddTable("FILE_EXTENSIONS",
                         "CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), "
                         "DESCRIPTION VARCHAR(230))",
                         2, &error);
         writer.WriteFile(path, &error);
       },
       "its table FILE_EXTENSIONS does not have the columns EXTENSION, DESCRIPTION, MIME_TYPE, "
       "DATA_TYPE, APPLICATION, DEVELOPER, WEBSITE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          EnsureApplication();
          fixtures::TempDir dir;
          const std::string path = dir.File("kadu.sdb");
          c.prepare(path);
          SetCatalogueDirectoryForTesting(dir.File("").c_str());
          // Detached: the process ends while it still waits for the alert to go.
          std::thread([] { AlertAnswerer answer(true); }).detach();
          new MainWindow();
          std::_Exit(0);
        },
        testing::ExitedWithCode(1),
        testing::ContainsRegex(
            "alert: The catalogue /[^ ]*/kadu\\.sdb cannot be used: " + c.reason + "\\."));
  }
}

}  // namespace
