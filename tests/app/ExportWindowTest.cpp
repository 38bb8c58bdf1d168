// The main window's export, driven in-process on the memory display: the
// Export command's save panel, the run it answers with, the bar, the controls,
// the alert and the bytes and type of the file written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Alert.h"
#include "AppDefs.h"
#include "AppWindows.h"
#include "Application.h"
#include "Button.h"
#include "CatalogueOpener.h"
#include "ExportFormat.h"
#include "FilePanel.h"
#include "ListView.h"
#include "MainWindow.h"
#include "MemoryDisplay.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "Message.h"
#include "Node.h"
#include "RecordTexts.h"
#include "StatusBar.h"
#include "TempDir.h"
#include "TextControl.h"
#include "WindowTesting.h"
#include "kaduItem.h"

using namespace kit::testing;

namespace {

namespace fs = std::filesystem;

const fs::path kEdgeCatalogue =
    fs::path(MORVANE_SHARED_DIR) / "fixtures" / "catalogue" / "edge.sdb";
constexpr int32 kEdgeRecords = 37;

// The shown window with that title, once the loopers are idle; null if none
// comes.
BWindow* FindShownWindow(const char* title) {
  for (int attempt = 0; attempt < 300; attempt++) {
    WaitForIdle();
    for (int32 i = 0; BWindow* w = kit::WindowAt(i); i++)
      if (std::strcmp(w->Title(), title) == 0 && !w->IsHidden())
        return w;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return nullptr;
}

bool WindowTitled(const char* title) {
  WaitForIdle();
  for (int32 i = 0; BWindow* w = kit::WindowAt(i); i++)
    if (std::strcmp(w->Title(), title) == 0)
      return true;
  return false;
}

bool WindowGone(const char* title) {
  for (int attempt = 0; attempt < 300; attempt++) {
    if (!WindowTitled(title))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

BMessage SaveMessage(const std::string& folder, const char* name) {
  BMessage message(B_SAVE_REQUESTED);
  entry_ref directory(folder);
  message.AddRef("directory", &directory);
  message.AddString("name", name);
  return message;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether the folder's file system keeps user extended attributes.
bool HoldsAttributes(const std::string& folder) {
  std::string probe = folder + "/.attribute-probe";
  std::ofstream(probe) << "";
  bool held = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  std::filesystem::remove(probe);
  return held;
}

// The attribute's value; "" when it is absent or the file system keeps none.
std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? std::string() : std::string(value, static_cast<size_t>(size));
}

// One main window on the edge catalogue, shown on the memory display.
class ExportWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseMemoryDisplay();
    if (be_app == nullptr)
      new BApplication("application/x-vnd.morvane-export-window-test");
  }

  void SetUp() override {
    if (!fs::exists(kEdgeCatalogue))
      GTEST_SKIP() << "catalogue fixture not found: " << kEdgeCatalogue;
    fs::copy_file(kEdgeCatalogue, catalogue / "kadu.sdb");
    SetCatalogueDirectoryForTesting(catalogue.Path().c_str());
    window = new MainWindow;
    ASSERT_TRUE(ShowAndWait(window));
  }

  void TearDown() override {
    for (BFilePanel* panel : strayPanels)
      delete panel;
    if (window != nullptr && window->Lock()) {
      delete window->SavePanel;
      window->SavePanel = nullptr;
      window->Quit();
    }
    WaitForIdle();
    SetCatalogueDirectoryForTesting(nullptr);
  }

  void Post(uint32 what) {
    window->PostMessage(what);
    ASSERT_TRUE(WaitForIdle());
  }
  void Post(BMessage message) {
    window->PostMessage(&message);
    ASSERT_TRUE(WaitForIdle());
  }

  BFilePanel* HeldPanel() {
    EXPECT_TRUE(window->Lock());
    BFilePanel* panel = window->SavePanel;
    window->Unlock();
    return panel;
  }

  // Presses Export; the panel it opens, shown.
  BFilePanel* PressExport() {
    Post('Expt');
    BFilePanel* panel = HeldPanel();
    EXPECT_NE(panel, nullptr);
    if (panel != nullptr) {
      EXPECT_TRUE(panel->IsShowing());
    }
    return panel;
  }

  static std::string ProposedName(BFilePanel* panel) {
    BWindow* w = panel->Window();
    if (!w->Lock())
      return "(no panel)";
    auto* field = dynamic_cast<BTextControl*>(w->FindView("name"));
    std::string name = field != nullptr ? field->Text() : "(no name field)";
    w->Unlock();
    return name;
  }

  // Types a full path over the proposed name and presses Enter.
  static void Confirm(BFilePanel* panel, const std::string& path) {
    TypeText(panel->Window(), path.c_str());
    PressKey(panel->Window(), B_RETURN);
  }

  // The alert the run is waiting in; null if none came.
  static BAlert* ExportAlert() { return dynamic_cast<BAlert*>(FindShownWindow("Export")); }

  static void Dismiss(BAlert* alert) {
    PressKey(alert, B_RETURN);
    EXPECT_TRUE(WindowGone("Export"));
  }

  // The file the window must write for what it shows, in that format.
  std::string ExpectedBytes(ExportFormat format) {
    std::string bytes;
    AppendExportHeader(format, bytes);
    EXPECT_TRUE(window->Lock());
    for (int32 i = 0; i < window->SearchResults->CountItems(); i++) {
      const auto* item = dynamic_cast<const kaduItem*>(window->SearchResults->ItemAt(i));
      if (item != nullptr)
        AppendExportRecord(format, item->Texts(), bytes);
    }
    window->Unlock();
    AppendExportFooter(format, bytes);
    return bytes;
  }

  // The eight controls the run switches, each enabled or not. Read while the
  // window's thread waits in the alert too, when the window cannot be locked
  // but changes nothing.
  std::vector<bool> ControlsEnabled() const {
    return {window->FindParams->IsEnabled(),   window->QuickFindMenuField->IsEnabled(),
            window->FindText->IsEnabled(),     window->FindButton->IsEnabled(),
            window->ExportParams->IsEnabled(), window->ExportButton->IsEnabled(),
            window->AboutButton->IsEnabled(),  window->QuitButton->IsEnabled()};
  }

  TempDir catalogue;
  TempDir out;
  MainWindow* window = nullptr;
  std::vector<BFilePanel*> strayPanels;  // panels the window no longer holds
};

const std::vector<bool> kAllEnabled(8, true);
const std::vector<bool> kAllDisabled(8, false);

TEST_F(ExportWindow, ExportProposesTheMarkedFormatsFileName) {
  EXPECT_EQ(ProposedName(PressExport()), "kadu.html");  // as the window is built
  strayPanels.push_back(HeldPanel());
  struct Case {
    uint32 code;
    const char* name;
  };
  for (const Case& c :
       {Case{'CSVF', "kadu.csv"}, Case{'BCDS', "kadu.xml"}, Case{'TDVF', "kadu.tab"},
        Case{'SQLF', "kadu.sql"}, Case{'HTML', "kadu.html"}}) {
    Post(c.code);
    EXPECT_EQ(ProposedName(PressExport()), c.name);
    strayPanels.push_back(HeldPanel());
  }
  strayPanels.pop_back();  // the last is still held
}

TEST_F(ExportWindow, ConfirmedPanelWritesTheShownRecordsTypedMovingTheBarAndEndsIdle) {
  ASSERT_TRUE(window->Lock());
  BView* focus = window->CurrentFocus();
  window->Unlock();
  ASSERT_NE(focus, nullptr);
  BFilePanel* panel = PressExport();
  EXPECT_EQ(ProposedName(panel), "kadu.html");
  std::string path = out / "records.html";
  Confirm(panel, path);

  BAlert* alert = ExportAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_STREQ(alert->Text(), "Export is finished.");
  ASSERT_EQ(alert->CountButtons(), 1);
  EXPECT_STREQ(alert->ButtonAt(0)->Label(), "OK");
  EXPECT_EQ(alert->Type(), B_INFO_ALERT);
  // While the alert waits: the bar full, one step per record, and the
  // controls off.
  EXPECT_EQ(window->ExportStatus->MaxValue(), kEdgeRecords);
  EXPECT_EQ(window->ExportStatus->CurrentValue(), kEdgeRecords);
  EXPECT_EQ(ControlsEnabled(), kAllDisabled);
  Dismiss(alert);

  EXPECT_EQ(ReadBytes(path), ExpectedBytes(ExportFormat::kHTML));
  if (HoldsAttributes(out.Path())) {
    EXPECT_EQ(Attribute(path, "user.BEOS:TYPE"), std::string("MIME"
                                                             "text/html\0",
                                                             14));
    EXPECT_EQ(Attribute(path, "user.mime_type"), "text/html");
  }
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(window->ExportStatus->CurrentValue(), 0);
  EXPECT_EQ(window->SavePanel, nullptr);
  EXPECT_EQ(ControlsEnabled(), kAllEnabled);
  // Disabling took the keyboard away; it is back where it was.
  EXPECT_EQ(window->CurrentFocus(), focus);
  window->Unlock();
}

TEST_F(ExportWindow, TheFormatMarkedWhenThePanelAnswersIsTheOneWritten) {
  BFilePanel* panel = PressExport();
  EXPECT_EQ(ProposedName(panel), "kadu.html");
  Post('CSVF');
  std::string path = out / "chosen-late.html";
  Confirm(panel, path);
  BAlert* alert = ExportAlert();
  ASSERT_NE(alert, nullptr);
  Dismiss(alert);

  EXPECT_EQ(ReadBytes(path), ExpectedBytes(ExportFormat::kCSV));
  if (HoldsAttributes(out.Path())) {
    // The 9-byte value: the MIME type with its NUL.
    EXPECT_EQ(Attribute(path, "user.BEOS:TYPE"), std::string("MIMEtext/csv\0", 13));
    EXPECT_EQ(Attribute(path, "user.mime_type"), "text/csv");
  }
}

TEST_F(ExportWindow, EveryFormatIsWrittenWithItsType) {
  for (const ExportFormatInfo& info : kExportFormats) {
    SCOPED_TRACE(info.label);
    Post(info.code);
    std::string name = std::string("all.") + info.name;
    Post(SaveMessage(out.Path(), name.c_str()));
    BAlert* alert = ExportAlert();
    ASSERT_NE(alert, nullptr);
    Dismiss(alert);
    std::string path = out / name;
    EXPECT_EQ(ReadBytes(path), ExpectedBytes(info.format));
    if (HoldsAttributes(out.Path())) {
      EXPECT_EQ(Attribute(path, "user.BEOS:TYPE"),
                std::string("MIME") + std::string(info.mimeType, info.attributeLength));
    }
  }
}

TEST_F(ExportWindow, ConfirmingInEitherOfTwoPanelsDestroysTheHeldOne) {
  for (bool confirmInFirst : {true, false}) {
    SCOPED_TRACE(confirmInFirst ? "first panel" : "second panel");
    BFilePanel* first = PressExport();
    BFilePanel* second = PressExport();
    ASSERT_NE(first, second);
    EXPECT_EQ(HeldPanel(), second);
    BFilePanel* confirmed = confirmInFirst ? first : second;
    std::string path = out / (confirmInFirst ? "first.html" : "second.html");
    Confirm(confirmed, path);
    BAlert* alert = ExportAlert();
    ASSERT_NE(alert, nullptr);
    Dismiss(alert);
    EXPECT_EQ(HeldPanel(), nullptr);
    EXPECT_EQ(ReadBytes(path), ExpectedBytes(ExportFormat::kHTML));

    if (!confirmInFirst) {
      // The first panel is still open; confirming there exports again and
      // has nothing to destroy.
      EXPECT_TRUE(first->IsShowing());
      std::string again = out / "again.html";
      Confirm(first, again);
      alert = ExportAlert();
      ASSERT_NE(alert, nullptr);
      Dismiss(alert);
      EXPECT_EQ(ReadBytes(again), ExpectedBytes(ExportFormat::kHTML));
      EXPECT_EQ(HeldPanel(), nullptr);
      strayPanels.push_back(first);
    } else {
      strayPanels.push_back(first);  // hidden, and no longer held
    }
  }
}

TEST_F(ExportWindow, AnExistingFileIsEmptiedFirst) {
  Post('SQLF');
  std::string path = out / "old.sql";
  out.WriteFile("old.sql", std::string(200000, 'x'));
  Post(SaveMessage(out.Path(), "old.sql"));
  BAlert* alert = ExportAlert();
  ASSERT_NE(alert, nullptr);
  Dismiss(alert);
  EXPECT_EQ(out.ReadFile("old.sql"), ExpectedBytes(ExportFormat::kSQL));
}

// The run ends early, says why, and leaves the controls enabled, the bar and
// the held panel as they were; the open catalogue is never written over.
TEST_F(ExportWindow, AFileThatCannotBeCreatedIsToldAndChangesNothing) {
  BFilePanel* panel = PressExport();
  fs::create_directory(out / "a-folder");
  fs::create_directory(out / "read-only");
  fs::permissions(out / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
  struct Case {
    std::string folder;
    const char* name;
    const char* text;
  };
  std::vector<Case> cases = {
      {out.Path(), "a-folder", "Export failed: Is a directory."},
      {out.Path(), "missing/x.html", "Export failed: No such file or directory."},
      {catalogue.Path(), "kadu.sdb", "Export failed: it would replace the catalogue in use."},
  };
  if (geteuid() != 0)  // the superuser may write anywhere
    cases.push_back({out / "read-only", "kadu.html", "Export failed: Permission denied."});
  const std::string catalogueBytes = ReadBytes(catalogue / "kadu.sdb");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " " + c.name);
    ASSERT_TRUE(window->Lock());
    window->ExportStatus->SetTo(3);
    window->Unlock();
    Post(SaveMessage(c.folder, c.name));
    BAlert* alert = ExportAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_STREQ(alert->Text(), c.text);
    Dismiss(alert);
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(ControlsEnabled(), kAllEnabled);
    EXPECT_EQ(window->ExportStatus->CurrentValue(), 3);
    EXPECT_EQ(window->SavePanel, panel);
    window->Unlock();
  }
  EXPECT_FALSE(fs::exists(out / "missing"));
  EXPECT_EQ(ReadBytes(catalogue / "kadu.sdb"), catalogueBytes);
  EXPECT_TRUE(fs::is_empty(out / "read-only"));
}

TEST_F(ExportWindow, AnUnusableAnswerReturnsItsErrorAndChangesNothing) {
  BMessage noDirectory(B_SAVE_REQUESTED);
  noDirectory.AddString("name", "kadu.html");
  BMessage noName(B_SAVE_REQUESTED);
  entry_ref folder(out.Path());
  noName.AddRef("directory", &folder);
  BMessage goneFolder = SaveMessage(out / "no/such-folder", "kadu.html");
  for (BMessage* message : {&noDirectory, &noName, &goneFolder}) {
    ASSERT_TRUE(window->Lock());
    status_t status = window->Export(message);
    EXPECT_LT(status, 0);
    EXPECT_NE(status, -1);
    EXPECT_EQ(ControlsEnabled(), kAllEnabled);
    window->Unlock();
  }
  EXPECT_TRUE(fs::is_empty(out.Path()));
  EXPECT_FALSE(WindowTitled("Export"));
}

// A FIFO, a socket or a device as the target is refused at once, before
// anything is opened: the window never waits for another process to open it.
TEST_F(ExportWindow, ATargetThatIsNoFileIsRefusedAtOnce) {
  BFilePanel* panel = PressExport();
  ASSERT_EQ(mkfifo((out / "fifo.html").c_str(), 0600), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = out / "socket.html";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  for (const auto& [folder, name] : {std::pair{out.Path(), "fifo.html"},
                                     {out.Path(), "socket.html"},
                                     {std::string("/dev"), "null"}}) {
    SCOPED_TRACE(name);
    Post(SaveMessage(folder, name));
    BAlert* alert = ExportAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_STREQ(alert->Text(), "Export failed: Not a regular file.");
    EXPECT_EQ(window->ExportStatus->CurrentValue(), 0);
    Dismiss(alert);
    EXPECT_FALSE(WindowTitled("Export"));  // and no completion alert after it
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(ControlsEnabled(), kAllEnabled);
    EXPECT_EQ(window->SavePanel, panel);
    window->Unlock();
  }
  close(listener);
  EXPECT_TRUE(fs::is_fifo(out / "fifo.html"));
  EXPECT_TRUE(fs::is_socket(socketPath));
}

// Space for part of the export only. As the superuser, a small file system of
// its own (tmpfs); otherwise a file-size limit, past which writes fail with
// EFBIG. Either way the writes fail part way through the records.
class NoRoomFor {
 public:
  NoRoomFor(const std::string& folder, size_t bytes) : fFolder(folder) {
    fs::create_directories(folder);
    if (geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0) {
      fMounted = true;
      // An old file takes one page; leave two pages, less than the export.
      std::ofstream(folder + "/filler") << std::string(64 * 1024 - 3 * 4096, 'f');
      reason = "No space left on device";
    } else {
      getrlimit(RLIMIT_FSIZE, &fSaved);
      fHandler = signal(SIGXFSZ, SIG_IGN);
      rlimit limited = fSaved;
      limited.rlim_cur = bytes / 2;
      setrlimit(RLIMIT_FSIZE, &limited);
      reason = "File too large";
    }
  }
  ~NoRoomFor() { Lift(); }
  // Ends the shortage; the folder keeps what was written (but the filler).
  void Lift() {
    if (fMounted) {
      fs::remove(fFolder + "/filler");
      // The folder's files are copied out before the file system goes.
      for (const auto& e : fs::directory_iterator(fFolder))
        fKept.push_back(e.path().filename());
      for (const auto& name : fKept)
        fBytes.push_back(ReadBytes(fFolder + "/" + name.string()));
      umount2(fFolder.c_str(), MNT_DETACH);
      for (size_t k = 0; k < fKept.size(); ++k)
        std::ofstream(fFolder + "/" + fKept[k].string(), std::ios::binary) << fBytes[k];
      fMounted = false;
    } else if (fHandler != SIG_ERR) {
      setrlimit(RLIMIT_FSIZE, &fSaved);
      signal(SIGXFSZ, fHandler);
      fHandler = SIG_ERR;
    }
  }
  std::string reason;

 private:
  std::string fFolder;
  bool fMounted = false;
  rlimit fSaved{};
  sighandler_t fHandler = SIG_ERR;
  std::vector<fs::path> fKept;
  std::vector<std::string> fBytes;
};

// A file already there keeps every byte, and nothing else is left beside it.
TEST_F(ExportWindow, AWriteFailingPartWayKeepsTheOldFileAndSaysWhy) {
  const std::string folder = out / "small";
  const std::string expected = ExpectedBytes(ExportFormat::kHTML);
  ASSERT_GT(expected.size(), 3u * 4096);
  std::string reason;
  {
    NoRoomFor shortage(folder, expected.size());
    reason = shortage.reason;
    std::ofstream(folder + "/cut.html") << "the old export";
    Post(SaveMessage(folder, "cut.html"));
    BAlert* alert = ExportAlert();
    shortage.Lift();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(std::string(alert->Text()), "Export failed: " + reason + ".");
    float reached = window->ExportStatus->CurrentValue();
    EXPECT_GT(reached, 0);
    EXPECT_LT(reached, kEdgeRecords);
    Dismiss(alert);
  }
  EXPECT_FALSE(WindowTitled("Export"));
  EXPECT_EQ(ReadBytes(folder + "/cut.html"), "the old export");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"cut.html"}) << "no temporary file is left";
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(window->ExportStatus->CurrentValue(), 0);
  EXPECT_EQ(ControlsEnabled(), kAllEnabled);
  window->Unlock();
}

// Held at its first draw part way through the records, the window shows on
// the screen the records the run has written so far (the run goes on on its
// own thread, so the file may be whole by then); let go, it ends with the
// whole file.
TEST_F(ExportWindow, TheBarAdvancesOnTheScreenWhileTheRecordsAreWritten) {
  MemoryDisplay* display = UseMemoryDisplay();
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, released = false;
  const display_window_id main = display->FindWindow(window->Title());
  ASSERT_NE(main, 0u);
  display->SetPresentHook([&](display_window_id presented) {
    // On the window's thread, inside the run.
    if (presented != main)
      return;
    const float value = window->ExportStatus->CurrentValue();
    if (value <= 0 || value >= kEdgeRecords)
      return;
    std::unique_lock<std::mutex> lock(mutex);
    if (held)
      return;
    held = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
  });
  BMessage save = SaveMessage(out.Path(), "held.html");
  window->PostMessage(&save);
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return held; }));
  }
  const float shown = window->ExportStatus->CurrentValue();
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, kEdgeRecords);
  // The bar's inside is filled as far as the records written, no further.
  BRect inside = window->ExportStatus->ConvertToWindow(window->ExportStatus->BarFrame());
  inside.InsetBy(2, 2);
  const int32 filled = static_cast<int32>(std::round((inside.Width() + 1) * shown / kEdgeRecords));
  ASSERT_GE(filled, 1);
  const int32 middle = static_cast<int32>((inside.top + inside.bottom) / 2);
  const rgb_color bar = window->ExportStatus->BarColor();
  auto isBar = [&](int32 x) {
    const rgb_color c = PixelAt(window, x, middle);
    return c.red == bar.red && c.green == bar.green && c.blue == bar.blue;
  };
  EXPECT_TRUE(isBar(static_cast<int32>(inside.left)));
  EXPECT_TRUE(isBar(static_cast<int32>(inside.left) + filled - 1));
  EXPECT_FALSE(isBar(static_cast<int32>(inside.left) + filled));
  EXPECT_FALSE(isBar(static_cast<int32>(inside.right)));
  {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
  BAlert* alert = ExportAlert();
  display->SetPresentHook({});
  ASSERT_NE(alert, nullptr);
  Dismiss(alert);
  EXPECT_EQ(ReadBytes(out / "held.html"), ExpectedBytes(ExportFormat::kHTML));
}

// Texts with what XML cannot carry: the alert's second sentence counts the
// characters written as U+FFFD.
TEST_F(ExportWindow, TheAlertCountsTheCharactersTheFormatCannotCarry) {
  ASSERT_TRUE(window->Lock());
  window->CleanSearchResults();
  char esc[] = "clear\x1b[2J", bad[] = "Dev\xff", plain[] = "x", empty[] = "";
  window->AddToSearchResults(plain, esc, plain, plain, bad, empty, empty);
  window->AddToSearchResults(plain, esc, empty, empty, empty, empty, empty);
  window->Unlock();
  for (const auto& [code, text] :
       {std::pair{uint32('BCDS'),
                  "Export is finished. 3 characters that XML cannot carry were written as U+FFFD."},
        {uint32('HTML'),
         "Export is finished. 3 characters that HTML cannot carry were written as U+FFFD."},
        {uint32('CSVF'), "Export is finished."}}) {
    SCOPED_TRACE(text);
    Post(code);
    Post(SaveMessage(out.Path(), "hostile"));
    BAlert* alert = ExportAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_STREQ(alert->Text(), text);
    Dismiss(alert);
  }
}

// A panel left open while a search finds nothing answers with the list
// holding only its "No records to display" row, which is no record.
TEST_F(ExportWindow, APanelAnsweringAfterASearchFoundNothingWritesNoRecords) {
  BFilePanel* panel = PressExport();
  ASSERT_TRUE(window->Lock());
  window->FindText->SetText("no extension is called this");
  window->Unlock();
  Post('Find');
  ASSERT_TRUE(window->Lock());
  ASSERT_EQ(window->SearchResults->CountItems(), 1);
  ASSERT_EQ(dynamic_cast<kaduItem*>(window->SearchResults->ItemAt(0)), nullptr);
  window->Unlock();

  std::string path = out / "nothing.html";
  Confirm(panel, path);
  BAlert* alert = ExportAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_STREQ(alert->Text(), "Export is finished.");
  Dismiss(alert);
  std::string empty;
  AppendExportHeader(ExportFormat::kHTML, empty);
  AppendExportFooter(ExportFormat::kHTML, empty);
  EXPECT_EQ(ReadBytes(path), empty);
}

}  // namespace
