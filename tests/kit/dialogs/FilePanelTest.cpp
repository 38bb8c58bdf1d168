/*
 * Drives a save panel as a user would and checks what it shows and what it sends to its target.
 * The fixture fills a temporary folder, starts a receiver looper on its own thread and builds the
 * panel on both; a test then shows the panel, types, clicks or presses keys, waits for the loopers
 * to be idle, and looks at the panel's state or the messages received. View state is read with the
 * window locked, and the lock is released before input is sent, since the window's thread needs it
 * to respond. The tests for name resolving and filtering call the panel window's static functions
 * without showing anything.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <mutex>

#include "AppDefs.h"
#include "DialogTestSupport.h"
#include "FilePanel.h"
#include "FilePanelWindow.h"
#include "FolderListView.h"
#include "Looper.h"
#include "StringView.h"
#include "TempDir.h"
#include "TextControl.h"

using namespace kit::testing;
using kit::FilePanelWindow;
using kit::FolderListView;

namespace {

// The panel's target: keeps a copy of every message it gets.
class Receiver : public BLooper {
 public:
  Receiver() : BLooper("receiver") {}
  // Runs on the receiver's thread while the test thread may be reading, hence the mutex. The
  // looper deletes the message after this returns, so a copy is kept.
  void MessageReceived(BMessage* message) override {
    std::lock_guard<std::mutex> l(fLock);
    fMessages.push_back(*message);
  }
  // Returns a copy, so callers can examine it without holding the mutex.
  std::vector<BMessage> Messages() {
    std::lock_guard<std::mutex> l(fLock);
    return fMessages;
  }

 private:
  std::mutex fLock;
  std::vector<BMessage> fMessages;
};

// A save panel on a temporary folder with a few entries, targeting a
// receiver.
class SavePanel : public ::testing::Test {
 protected:
  // The entries are chosen to show the listing rules: two folders, two files, a dot file that must
  // not appear, and a nested folder that must show only once "beta" is opened.
  void SetUp() override {
    UseMemoryDisplay();
    std::filesystem::create_directory(dir / "beta");
    std::filesystem::create_directory(dir / "Alpha");
    std::filesystem::create_directory(dir / "beta/inner");
    dir.WriteFile("zeta.txt", "z");
    dir.WriteFile("Gamma.txt", "g");
    dir.WriteFile(".hidden", "h");
    // On the heap because Quit() deletes a looper; TearDown() does that.
    receiver = new Receiver;
    receiver->Run();
    BMessenger to(receiver);
    entry_ref start(dir.Path());
    panel = std::make_unique<BFilePanel>(B_SAVE_PANEL, &to, &start, B_FILE_NODE, false);
  }
  void TearDown() override {
    // The panel goes first, since it targets the receiver.
    panel.reset();
    if (receiver->Lock())
      receiver->Quit();
  }

  // Has to run before the other helpers, as it sets the window and list they use. The window and
  // views belong to the panel and are only borrowed here.
  void ShowWithName(const char* name) {
    panel->SetSaveText(name);
    panel->Show();
    ASSERT_TRUE(WaitForIdle());
    window = panel->Window();
    ASSERT_TRUE(window->Lock());
    nameField = dynamic_cast<BTextControl*>(window->FindView("name"));
    list = dynamic_cast<FolderListView*>(window->FindView("entries"));
    window->Unlock();
    ASSERT_NE(nameField, nullptr);
    ASSERT_NE(list, nullptr);
  }
  void ClickView(const char* name) {
    ASSERT_TRUE(window->Lock());
    BPoint centre = CentreOf(window->FindView(name));
    window->Unlock();
    Click(window, centre);
    ASSERT_TRUE(WaitForIdle());
  }
  // Folders get a trailing slash, so one comparison covers order, names and kinds. If the window
  // cannot be locked the result is empty.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    if (!window->Lock())
      return rows;
    for (int32 i = 0; i < list->CountEntries(); i++)
      rows.push_back(list->EntryAt(i)->name + (list->EntryAt(i)->folder ? "/" : ""));
    window->Unlock();
    return rows;
  }
  std::string ShownFolder() {
    entry_ref ref;
    panel->GetPanelDirectory(&ref);
    return ref.path;
  }
  // Demands exactly one message, so a save sent twice fails as well as one not sent.
  void ExpectOneSave(const std::string& folder, const std::string& name) {
    std::vector<BMessage> got = receiver->Messages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].what, static_cast<uint32>(B_SAVE_REQUESTED));
    entry_ref directory;
    // Points into the message's own data, so it is valid only as long as the copies in got.
    const char* leaf = nullptr;
    EXPECT_EQ(got[0].FindRef("directory", &directory), B_OK);
    EXPECT_EQ(got[0].FindString("name", &leaf), B_OK);
    EXPECT_EQ(directory.path, folder);
    EXPECT_STREQ(leaf, name.c_str());
  }

  TempDir dir;
  Receiver* receiver = nullptr;
  std::unique_ptr<BFilePanel> panel;
  BWindow* window = nullptr;
  BTextControl* nameField = nullptr;
  FolderListView* list = nullptr;
};

TEST_F(SavePanel, ShowsFoldersFirstSortedWithTheProposedNameSelectedAndFocused) {
  ShowWithName("kadu.html");
  EXPECT_TRUE(panel->IsShowing());
  // Row numbers in later tests follow from this order: 1 is "beta" and 2 is "Gamma.txt".
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha/", "beta/", "Gamma.txt", "zeta.txt"}));
  ASSERT_TRUE(window->Lock());
  EXPECT_TRUE(nameField->IsFocus());
  EXPECT_STREQ(nameField->Text(), "kadu.html");
  int32 start = -1, end = -1;
  nameField->GetSelection(&start, &end);
  EXPECT_EQ(start, 0);
  // "kadu.html" has nine characters, so the selection covers the extension too.
  EXPECT_EQ(end, 9);
  auto* path = dynamic_cast<BStringView*>(window->FindView("path"));
  ASSERT_NE(path, nullptr);
  // Only the last ten characters of the folder are looked for, so the label may differ before
  // them. The temporary path must be at least ten characters long.
  EXPECT_NE(std::string(path->Text()).find(dir.Path().substr(dir.Path().size() - 10)),
            std::string::npos);
  window->Unlock();
}

TEST_F(SavePanel, TypingAPathWithSlashesAndEnterSendsThatFolderAndTheLeaf) {
  // A folder other than the one shown, so the folder in the message can only come from the typed
  // path.
  TempDir other;
  ShowWithName("kadu.html");
  std::string typed = other.Path() + "/name.txt";
  TypeText(window, typed.c_str());  // replaces the selected name
  PressKey(window, B_RETURN);
  ASSERT_TRUE(WaitForIdle());
  ExpectOneSave(other.Path(), "name.txt");
  EXPECT_FALSE(panel->IsShowing());
}

TEST_F(SavePanel, SaveButtonSendsTheFolderShownAndThePlainName) {
  ShowWithName("kadu.csv");
  ClickView("save");
  ExpectOneSave(dir.Path(), "kadu.csv");
  EXPECT_FALSE(panel->IsShowing());
}

TEST_F(SavePanel, CancelAndEscapeHideThePanelAndSendNothing) {
  ShowWithName("kadu.html");
  ClickView("cancel");
  EXPECT_FALSE(panel->IsShowing());
  // A hidden panel can be shown again with the same window, which is why the window pointer still
  // serves for Escape.
  panel->Show();
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(panel->IsShowing());
  PressKey(window, B_ESCAPE);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_FALSE(panel->IsShowing());
  // A close request must not send anything either; the last check covers all three ways out.
  RequestClose(window);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(receiver->Messages().empty());
}

TEST_F(SavePanel, SavingOverAnExistingFileAsksFirst) {
  ShowWithName("zeta.txt");
  PressKey(window, B_RETURN);
  // Polls by title, because the question is a window of its own with its own thread.
  BWindow* ask = FindWindow("Replace");
  ASSERT_NE(ask, nullptr);
  ASSERT_TRUE(ask->Lock());
  auto* alert = dynamic_cast<BAlert*>(ask);
  ASSERT_NE(alert, nullptr);
  EXPECT_NE(std::string(alert->Text()).find("\"zeta.txt\""), std::string::npos) << alert->Text();
  // Index 1 is the last of the two buttons and so the one Enter presses; Escape presses the first.
  EXPECT_STREQ(alert->ButtonAt(1)->Label(), "Replace");
  ask->Unlock();
  // Cancel: nothing is sent and the panel stays.
  PressKey(ask, B_ESCAPE);
  ASSERT_TRUE(WindowGone("Replace"));
  EXPECT_TRUE(receiver->Messages().empty());
  EXPECT_TRUE(panel->IsShowing());
  // Replace: sent.
  PressKey(window, B_RETURN);
  // Looked up again because the first alert no longer exists.
  ask = FindWindow("Replace");
  ASSERT_NE(ask, nullptr);
  PressKey(ask, B_RETURN);
  ASSERT_TRUE(WindowGone("Replace"));
  // One message in total also proves that the cancelled attempt sent nothing.
  ExpectOneSave(dir.Path(), "zeta.txt");
}

TEST_F(SavePanel, FoldersOpenByDoubleClickEnterAndTypedNamesAndTheParentButtonGoesBack) {
  ShowWithName("kadu.html");
  // Double-click on "beta".
  ASSERT_TRUE(window->Lock());
  // Row 1 is "beta". The row's frame is in the list's coordinates, so it is converted to the
  // window's, and the offset moves the point from the corner into the row.
  BPoint beta = list->ConvertToWindow(list->RowFrame(1)).LeftTop() + BPoint(30, 5);
  window->Unlock();
  DoubleClick(window, beta);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(ShownFolder(), dir / "beta");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"inner/"}));
  // The parent button, then the keyboard: Tab to the list, Down, Enter.
  ClickView("parent");
  EXPECT_EQ(ShownFolder(), dir.Path());
  ASSERT_TRUE(window->Lock());
  list->MakeFocus(true);
  // With nothing selected, Down goes to the first row, "Alpha"; a selection left over from the
  // double-click could lead elsewhere.
  list->Select(-1);
  window->Unlock();
  PressKey(window, B_DOWN_ARROW);
  PressKey(window, B_RETURN);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(ShownFolder(), dir / "Alpha");
  // A typed folder name with Enter opens it too, and sends nothing.
  ASSERT_TRUE(window->Lock());
  nameField->MakeFocus(true);
  window->Unlock();
  // Resolved against the folder now shown: from "Alpha", ".." leads back to the temporary folder
  // and then down to "beta/inner". The final slash leaves no leaf, so the folder is opened and
  // nothing is saved.
  TypeText(window, "../beta/inner/");
  PressKey(window, B_RETURN);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(ShownFolder(), dir / "beta/inner");
  EXPECT_TRUE(receiver->Messages().empty());
  EXPECT_TRUE(panel->IsShowing());
}

TEST_F(SavePanel, SelectingAFileProposesItsName) {
  ShowWithName("kadu.html");
  ASSERT_TRUE(window->Lock());
  // Row 2 is "Gamma.txt", the first file after the two folders.
  BPoint gamma = list->ConvertToWindow(list->RowFrame(2)).LeftTop() + BPoint(30, 5);
  window->Unlock();
  Click(window, gamma);
  ASSERT_TRUE(WaitForIdle());
  ASSERT_TRUE(window->Lock());
  EXPECT_STREQ(nameField->Text(), "Gamma.txt");
  window->Unlock();
}

TEST_F(SavePanel, AMissingFolderIsReportedAndNothingSent) {
  ShowWithName("kadu.html");
  TypeText(window, (dir / "nowhere/name.txt").c_str());
  PressKey(window, B_RETURN);
  // The panel is titled "Save" as well; the alert is the other one.
  ASSERT_TRUE(WaitForIdle());
  // FindWindow() could return the panel itself, as both windows have the same title, so the whole
  // list is walked and the panel skipped. The walk ends when WindowWithTitle() clears more at the
  // end of the list.
  BWindow* report = nullptr;
  bool more = true;
  for (int32 i = 0; more; i++)
    if (BWindow* w = WindowWithTitle(i, "Save", true, &more); w && w != window)
      report = w;
  ASSERT_NE(report, nullptr);
  ASSERT_TRUE(report->Lock());
  auto* alert = dynamic_cast<BAlert*>(report);
  ASSERT_NE(alert, nullptr);
  EXPECT_NE(std::string(alert->Text()).find("does not exist"), std::string::npos);
  report->Unlock();
  PressKey(report, B_RETURN);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(receiver->Messages().empty());
  // The panel stays up after the report, so the name can be corrected.
  EXPECT_TRUE(panel->IsShowing());
}

TEST(FilePanel, UnreadableFolderShowsAnEmptyListAndTheHomeFolderIsTheDefault) {
  UseMemoryDisplay();
  TempDir home;
  std::filesystem::create_directory(home / "docs");
  // Copied into a string because setenv() may invalidate the pointer getenv() returned.
  std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.Path().c_str(), 1);
  // Without a start folder the panel takes HOME, so the variable is changed before this line and
  // put back once the folder has been read.
  BFilePanel atHome(B_SAVE_PANEL);
  entry_ref ref;
  atHome.GetPanelDirectory(&ref);
  EXPECT_EQ(ref.path, home.Path());
  setenv("HOME", saved.c_str(), 1);

  entry_ref missing(home / "missing");
  BFilePanel unreadable(B_SAVE_PANEL, nullptr, &missing);
  unreadable.Show();
  ASSERT_TRUE(WaitForIdle());
  BWindow* w = unreadable.Window();
  ASSERT_TRUE(w->Lock());
  auto* list = dynamic_cast<FolderListView*>(w->FindView("entries"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->CountEntries(), 0);
  w->Unlock();
  std::vector<kit::FolderEntry> entries;
  // ReadFolder() reports the failure to its caller, while the panel above just shows no entries.
  EXPECT_FALSE(FilePanelWindow::ReadFolder(home / "missing", nullptr, &entries));
}

TEST(FilePanel, ResolveNameTakesTheFolderFromSlashesTildeAndDots) {
  // Resolving works on the text alone, so these folders need not exist. In "//tmp//./x/name.txt"
  // empty parts and "." drop out, giving "/tmp/x" and "name.txt". In "/../../name" a ".." at the
  // root stays at the root. "~" means home only when alone or before a slash, so "~user" is a
  // plain leaf. A path ending in a slash or ".." names a folder and has an empty leaf.
  struct Case {
    const char* typed;
    bool ok;
    const char* folder;
    const char* leaf;
  } cases[] = {
      {"name.txt", true, "/cur/dir", "name.txt"},
      {"/tmp/x/name.txt", true, "/tmp/x", "name.txt"},
      {"~/name.txt", true, "/home/u", "name.txt"},
      {"~", true, "/home/u", ""},
      {"sub/name.txt", true, "/cur/dir/sub", "name.txt"},
      {"../name.txt", true, "/cur", "name.txt"},
      {"//tmp//./x/name.txt", true, "/tmp/x", "name.txt"},
      {"/tmp/x/", true, "/tmp/x", ""},
      {"..", true, "/cur", ""},
      {"/../../name", true, "/", "name"},
      {"/", true, "/", ""},
      {"~user", true, "/cur/dir", "~user"},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string folder, leaf;
    EXPECT_EQ(FilePanelWindow::ResolveName("/cur/dir", c.typed, "/home/u", &folder, &leaf), c.ok)
        << c.typed;
    // For a refused name the two outputs are not examined.
    if (!c.ok)
      continue;
    EXPECT_EQ(folder, c.folder) << c.typed;
    EXPECT_EQ(leaf, c.leaf) << c.typed;
  }
}

TEST(FilePanel, AFilterDecidesWhichEntriesAreListed) {
  TempDir dir;
  dir.WriteFile("keep.txt", "");
  dir.WriteFile("drop.log", "");
  struct TextOnly : BRefFilter {
    bool Filter(const entry_ref* ref, BNode*, struct stat*, const char*) override {
      // The size test comes first because subtracting 4 from a shorter size would wrap around and
      // make substr() throw. For "keep.txt", of eight characters, the part from 4 on is ".txt".
      return ref->Name().size() > 4 && ref->Name().substr(ref->Name().size() - 4) == ".txt";
    }
  } filter;
  std::vector<kit::FolderEntry> entries;
  ASSERT_TRUE(FilePanelWindow::ReadFolder(dir.Path(), &filter, &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "keep.txt");
}

}  // namespace

namespace {

// Saves the panel as a PNG file for a person to look at, in
// MORVANE_SCREENSHOT_DIR when it is set.
TEST_F(SavePanel, Screenshot) {
  const char* shots = std::getenv("MORVANE_SCREENSHOT_DIR");
  if (!shots)
    GTEST_SKIP() << "MORVANE_SCREENSHOT_DIR is not set";
  // Starting at 100 keeps every number at three digits, so the names sort in numeric order.
  for (int i = 0; i < 20; i++)
    dir.WriteFile("report-" + std::to_string(100 + i) + ".csv", "");
  ShowWithName("kadu.html");
  ASSERT_TRUE(window->Lock());
  list->Select(1);
  window->Unlock();
  // Lets the new selection be drawn before the pixels are saved.
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(SavePng(window, (std::string(shots) + "/save-panel.png").c_str()), B_OK);
}

}  // namespace
