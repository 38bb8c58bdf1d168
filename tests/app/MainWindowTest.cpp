// The main window on the in-memory display: its views and menus as built, the
// state it is first shown in, its centring, and its own commands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppDefs.h"
#include "Application.h"
#include "Bitmap.h"
#include "Box.h"
#include "Button.h"
#include "CatalogueOpener.h"
#include "FilePanel.h"
#include "Font.h"
#include "ListView.h"
#include "MainWindow.h"
#include "MemoryDisplay.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "Message.h"
#include "PictureView.h"
#include "PopUpMenu.h"
#include "ScrollView.h"
#include "StatusBar.h"
#include "StringView.h"
#include "TextControl.h"
#include "ToolTip.h"
#include "WindowTesting.h"
#include "kaduItem.h"

namespace {

// The tests copy from this folder and open the copy, so the shared fixtures themselves are not
// what a window works on.
const std::string kFixtures = std::string(MORVANE_SHARED_DIR) + "/fixtures/catalogue";

// A folder holding `fixture` as kadu.sdb, for the window to open.
std::string CatalogueFolder(const char* fixture) {
  // One folder per process: CTest runs the tests side by side.
  std::string folder =
      std::string(APP_PNG_DIR) + "/catalogue-" + std::to_string(getpid()) + "-" + fixture;
  // Both calls accept what an earlier test in this process left: an existing folder is no error,
  // and an older kadu.sdb is replaced by a fresh copy of the fixture.
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(kFixtures + "/" + fixture, folder + "/kadu.sdb",
                             std::filesystem::copy_options::overwrite_existing);
  return folder;
}

// Where the main window keeps its place between runs.
std::string PlaceFile() { return std::string(getenv("XDG_CONFIG_HOME")) + "/morvane/window.ini"; }

// A main window for one test on the fixture edge.sdb, with an application
// object of its own so that the window is window 0; quit at the end of the
// scope, which closes the catalogue.
class TestWindow {
 public:
  // Unless asked to keep it, the window starts without the place a window of
  // an earlier test kept.
  explicit TestWindow(const char* fixture = "edge.sdb", bool keepPlace = false) {
    // The order matters. MainWindow takes no arguments, so the display, the kept place and the
    // catalogue directory must be settled before it is built, and the application object must
    // exist before any window does.
    kit::testing::UseMemoryDisplay();
    if (!keepPlace)
      std::filesystem::remove(PlaceFile());
    fFolder = CatalogueFolder(fixture);
    SetCatalogueDirectoryForTesting(fFolder.c_str());
    fApp = new BApplication("application/x-vnd.morvane-app-test");
    fWindow = new MainWindow();
  }
  // This undoes the constructor from the window outwards. Quit is called under the lock and the
  // wait lets the window's thread finish before the application goes. The directory setting and
  // the folder go last, because the catalogue in that folder is in use until the window has
  // closed.
  ~TestWindow() {
    if (fWindow->Lock())
      fWindow->Quit();
    kit::testing::WaitForIdle();
    delete fApp;
    SetCatalogueDirectoryForTesting(nullptr);
    std::filesystem::remove_all(fFolder);
  }
  // Neither accessor takes the lock. Views are read and changed inside Locked, while get() serves
  // the testing helpers that want the window itself.
  MainWindow* operator->() const { return fWindow; }
  MainWindow* get() const { return fWindow; }
  // A failed ASSERT inside f returns from f alone, so Unlock still runs and the test goes on after
  // the call. In the same way, a failed Lock skips f but does not end the test.
  template <typename F>
  void Locked(F f) {
    ASSERT_TRUE(fWindow->Lock());
    f();
    fWindow->Unlock();
  }
  // Shows the window first: its thread runs from then on.
  void Send(uint32 code) {
    // The window is shown at the first Send and stays shown for the later ones. A test that needs
    // the hidden window must look at it before sending anything.
    if (fWindow->IsHidden()) {
      ASSERT_TRUE(kit::testing::ShowAndWait(fWindow));
    }
    // PostMessage just queues the message, and the window's thread handles it later. The wait
    // makes its effects visible to the next check. Call this without holding the window's lock,
    // since that thread needs the lock to handle the message.
    BMessage message(code);
    fWindow->PostMessage(&message);
    ASSERT_TRUE(kit::testing::WaitForIdle());
  }

 private:
  // The directory setting is given a pointer into this string, so it must stay unchanged until the
  // destructor has reset that setting.
  std::string fFolder;
  BApplication* fApp = nullptr;
  // There is no delete for it: Quit destroys the window, and with it every view a test has taken a
  // pointer to.
  MainWindow* fWindow = nullptr;
};

// GTEST_SKIP returns from the function it stands in, so this belongs directly in the test body and
// ahead of TestWindow, whose constructor would throw when the file to copy is missing. The
// semicolon comes from the place of use.
#define REQUIRE_FIXTURES()                               \
  if (!std::filesystem::exists(kFixtures + "/edge.sdb")) \
  GTEST_SKIP() << "the catalogue fixtures are not in " << kFixtures

// The tests measure labels with this same font instead of using fixed widths, so the expected
// dividers hold whatever plain font the machine provides.
BFont ControlFont() {
  BFont font(be_plain_font);
  font.SetFace(B_REGULAR_FACE);
  font.SetSize(10);
  return font;
}

// One expected view of the table below, looked up by name. The parent is compared through NameOf,
// which is why views inside a box have "Query" or "Export" here.
struct ViewRow {
  const char* name;
  const char* parent;  // null for the window's own child
  // Where selfSizing is set, the bottom is written as 0 and is not compared; the test then asks
  // for a height above 10.
  BRect frame;
  bool selfSizing;  // the bottom is the control's own
  uint32 resizing;
  uint32 flags;
};

// Each letter is an edge the view keeps its distance to. Two opposite edges make it stretch: LRT
// grows in width and stays at the top, RB moves with the bottom right corner at an unchanged size,
// and ALL grows both ways.
constexpr uint32 LT = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 LRT = B_FOLLOW_LEFT | B_FOLLOW_RIGHT | B_FOLLOW_TOP;
constexpr uint32 RT = B_FOLLOW_RIGHT | B_FOLLOW_TOP;
constexpr uint32 RB = B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM;
constexpr uint32 LRB = B_FOLLOW_LEFT | B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM;
constexpr uint32 ALL = B_FOLLOW_ALL_SIDES;
// N stands for a Tab stop. The nine rows of the table that have it are the nine stops that
// EveryTabStopShowsTheFocusMark walks through, so a change to one list needs the same change in
// the other.
constexpr uint32 D = B_WILL_DRAW;
constexpr uint32 DF = B_WILL_DRAW | B_FRAME_EVENTS;
constexpr uint32 DN = B_WILL_DRAW | B_NAVIGABLE;
constexpr uint32 DNF = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE;

// At the designed size. The background is no Tab stop; the quick-find chooser
// ends inside its box; the headings sit over the wider extension column.
const ViewRow kViews[] = {
    {"MainWindow::MainView", nullptr, BRect(0, 0, 600, 350), false, ALL, DF},
    {"FindParams", "Query", BRect(48, 12, 520, 0), true, LT, DN},
    {"QuickFindMenuField", "Query", BRect(450, 12, 578, 0), true, RT, DN},
    {"FindText", "Query", BRect(48, 38, 500, 0), true, LRT, DN},
    {"FindButton", "Query", BRect(506, 35, 578, 0), true, RT, DN},
    {"ExtensionStringView", "MainWindow::MainView", BRect(11, 77, 101, 88), false, LT, D},
    {"DescriptionStringView", "MainWindow::MainView", BRect(101, 77, 500, 88), false, LRT, D},
    {"DataTypeStringView", "MainWindow::MainView", BRect(495, 77, 630, 88), false, RT, D},
    {"SearchResults", "SearchResultsScroll", BRect(8, 92, 577, 248), false, ALL, DNF},
    {"ExportParams", "Export", BRect(48, 12, 500, 0), true, LT, DN},
    {"ExportButton", "Export", BRect(506, 11, 578, 0), true, RT, DN},
    {"AboutButton", "MainWindow::MainView", BRect(435, 320, 507, 0), true, RB, DN},
    {"QuitButton", "MainWindow::MainView", BRect(513, 320, 585, 0), true, RB, DN},
    {"RecCountStringView", "MainWindow::MainView", BRect(11, 320, 430, 339), false, LRB, D},
};

// A box is known by its label, every other view by its name.
std::string NameOf(BView* view) {
  if (BBox* box = dynamic_cast<BBox*>(view))
    return box->Label();
  return view->Name();
}

// A separator is kept as "-", so a comparison also fixes where the groups of a menu divide.
std::vector<std::string> Labels(BMenu* menu) {
  std::vector<std::string> labels;
  for (int32 i = 0; i < menu->CountItems(); i++) {
    BMenuItem* item = menu->ItemAt(i);
    labels.push_back(item->IsSeparator() ? "-" : item->Label());
  }
  return labels;
}

// Separators are left out here, so positions do not match those of Labels: the search field menu
// gives six labels but five codes.
std::vector<uint32> Codes(BMenu* menu) {
  std::vector<uint32> codes;
  for (int32 i = 0; i < menu->CountItems(); i++)
    if (!menu->ItemAt(i)->IsSeparator())
      codes.push_back(menu->ItemAt(i)->Command());
  return codes;
}

}  // namespace

TEST(MainWindowLayout, EveryViewSitsAtItsFrameUnderItsParent) {
  REQUIRE_FIXTURES();
  TestWindow window;
  window.Locked([&] {
    EXPECT_STREQ(window->Title(), "Morvane");
    // A BRect includes its last row and column, so this window is 601 by 351 pixels although
    // Width() and Height() give 600 and 350.
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 600, 350));
    EXPECT_EQ(window->Type(), B_TITLED_WINDOW);
    EXPECT_EQ(window->Flags(), 0u) << "resizable and zoomable";
    float minWidth, maxWidth, minHeight, maxHeight;
    window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
    EXPECT_EQ(minWidth, 600);
    EXPECT_EQ(minHeight, 350);
    for (const ViewRow& row : kViews) {
      SCOPED_TRACE(row.name);
      // FindView searches the whole tree and would find a view under the wrong parent too, so the
      // parent is checked on its own below.
      BView* view = window->FindView(row.name);
      ASSERT_NE(view, nullptr);
      if (row.parent == nullptr) {
        EXPECT_EQ(view->Parent(), nullptr);
      } else {
        ASSERT_NE(view->Parent(), nullptr);
        EXPECT_EQ(NameOf(view->Parent()), row.parent);
      }
      // Frame is in the parent's coordinates. The list needs the extra shift because its row in
      // the table is measured from the background and not from the scroll view.
      BRect frame = view->Frame();
      // The list is placed inside its scroll view; its frame is given in the background's.
      if (view == window->SearchResults)
        frame.OffsetBy(view->Parent()->Frame().LeftTop());
      EXPECT_EQ(frame.left, row.frame.left);
      EXPECT_EQ(frame.top, row.frame.top);
      EXPECT_EQ(frame.right, row.frame.right);
      if (row.selfSizing)
        EXPECT_GT(frame.Height(), 10) << "a control takes its natural height";
      else
        EXPECT_EQ(frame.bottom, row.frame.bottom);
      EXPECT_EQ(view->ResizingMode(), row.resizing);
      EXPECT_EQ(view->Flags(), row.flags);
    }
    EXPECT_EQ(window->QueryBox->Frame(), BRect(7, 4, 593, 71));
    // The query box keeps to the top and the export box to the bottom, both stretching in width.
    // The height the window gains is thereby left to the scroll view between them, which follows
    // all four sides.
    EXPECT_EQ(window->QueryBox->ResizingMode(),
              uint32(B_FOLLOW_LEFT | B_FOLLOW_RIGHT | B_FOLLOW_TOP));
    EXPECT_EQ(window->ExportBox->Frame(), BRect(7, 255, 593, 315));
    EXPECT_EQ(window->ExportBox->ResizingMode(),
              uint32(B_FOLLOW_LEFT | B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM));
    for (BBox* box : {window->QueryBox, window->ExportBox}) {
      EXPECT_EQ(box->Border(), B_FANCY_BORDER);
      EXPECT_EQ(box->Flags(), uint32(B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS));
    }
    EXPECT_EQ(window->SearchResultsScroll->ResizingMode(), uint32(B_FOLLOW_ALL_SIDES));
    EXPECT_NE(window->SearchResultsScroll->ScrollBar(B_VERTICAL), nullptr);
    EXPECT_EQ(window->SearchResultsScroll->ScrollBar(B_HORIZONTAL), nullptr);
    EXPECT_EQ(window->ExportStatus->Parent(), window->ExportBox);
    EXPECT_EQ(window->ExportStatus->BarHeight(), 13);
    rgb_color bar = window->ExportStatus->BarColor();
    EXPECT_EQ(bar, make_color(255, 203, 0, 0));

    // The children of each box, in the order added: the picture first.
    ASSERT_EQ(window->QueryBox->CountChildren(), 5);
    BView* findPicture = window->QueryBox->ChildAt(0);
    EXPECT_STREQ(findPicture->Name(), "pictureview");
    EXPECT_EQ(findPicture->Frame(), BRect(9, 22, 40, 53));
    EXPECT_EQ(findPicture->DrawingMode(), B_OP_OVER);
    ASSERT_EQ(window->ExportBox->CountChildren(), 4);
    BView* exportPicture = window->ExportBox->ChildAt(0);
    EXPECT_EQ(exportPicture->Frame(), BRect(8, 18, 39, 49));
    EXPECT_EQ(exportPicture->DrawingMode(), B_OP_OVER);
    std::vector<std::string> order;
    // This order is also the one Tab follows: the controls of the query box, the list, those of
    // the export box, then the two buttons.
    for (int32 i = 0; i < window->MainView->CountChildren(); i++)
      order.push_back(NameOf(window->MainView->ChildAt(i)));
    EXPECT_EQ(order,
              (std::vector<std::string>{"Query", "ExtensionStringView", "DescriptionStringView",
                                        "DataTypeStringView", "SearchResultsScroll", "Export",
                                        "AboutButton", "QuitButton", "RecCountStringView"}));
  });
}

TEST(MainWindowLayout, LabelsTextsAndDividersFollowTheControlFont) {
  REQUIRE_FIXTURES();
  TestWindow window;
  BFont font = ControlFont();
  window.Locked([&] {
    EXPECT_STREQ(window->FindParams->Label(), "Where to find:");
    EXPECT_STREQ(window->QuickFindMenuField->Label(), "Quick find:");
    EXPECT_STREQ(window->FindText->Label(), "What to find:");
    EXPECT_STREQ(window->FindButton->Label(), "Find");
    EXPECT_STREQ(window->ExportParams->Label(), "Export results as:");
    EXPECT_STREQ(window->ExportButton->Label(), "Export");
    EXPECT_STREQ(window->AboutButton->Label(), "About");
    EXPECT_STREQ(window->QuitButton->Label(), "Quit");
    EXPECT_STREQ(window->ExtensionStringView->Text(), "Extension");
    EXPECT_STREQ(window->DescriptionStringView->Text(),
                 "Description | Application | Developer | WebSite");
    EXPECT_STREQ(window->DataTypeStringView->Text(), "MIME | Data Type");
    EXPECT_STREQ(window->ExportStatus->Label(), "");
    EXPECT_STREQ(window->ExportStatus->TrailingLabel(), "");

    // Both dividers of the search row come from "Where to find:".
    float where = font.StringWidth("Where to find:");
    EXPECT_FLOAT_EQ(window->FindParams->Divider(), where + 5);
    EXPECT_NEAR(window->FindText->Divider(), where + 3, 0.5) << "the text control rounds it";
    // The two labels must differ in width for the check above to mean anything. Were they equal, a
    // divider taken from "What to find:" would pass as well.
    EXPECT_NE(font.StringWidth("What to find:"), where);
    EXPECT_FLOAT_EQ(window->QuickFindMenuField->Divider(), 55);
    EXPECT_FLOAT_EQ(window->ExportParams->Divider(), font.StringWidth("Export results as:") + 5);
    for (BMenuField* field : {window->FindParams, window->QuickFindMenuField, window->ExportParams})
      EXPECT_FALSE(field->IsFixedSize());

    // The element type is written out because the pointers are of different classes, from which
    // the compiler could not deduce a common one.
    for (BView* view : std::initializer_list<BView*>{
             window->MainView, window->FindParams, window->QuickFindMenuField, window->FindText,
             window->FindButton, window->ExtensionStringView, window->DescriptionStringView,
             window->DataTypeStringView, window->ExportParams, window->ExportButton,
             window->AboutButton, window->QuitButton, window->RecCountStringView}) {
      SCOPED_TRACE(view->Name());
      BFont got;
      view->GetFont(&got);
      EXPECT_EQ(got, font);
    }
    BFont listFont;
    window->SearchResults->GetFont(&listFont);
    // Copying the control font and changing its size alone means that family and face must agree
    // as well.
    BFont expectedList = font;
    expectedList.SetSize(11);
    EXPECT_EQ(listFont, expectedList);
    EXPECT_EQ(window->MainView->ViewColor(), make_color(216, 216, 216, 255));

    // The text and the button carry the same command, so Enter in the text starts the same search
    // as a press of Find.
    EXPECT_EQ(window->FindText->Message()->what, uint32('Find'));
    EXPECT_EQ(window->FindButton->Message()->what, uint32('Find'));
    EXPECT_EQ(window->ExportButton->Message()->what, uint32('Expt'));
    EXPECT_EQ(window->AboutButton->Message()->what, uint32(B_ABOUT_REQUESTED));
    EXPECT_EQ(window->QuitButton->Message()->what, uint32(B_QUIT_REQUESTED));
    EXPECT_EQ(window->SearchResults->ListType(), B_SINGLE_SELECTION_LIST);
    // Without a selection message, moving through the rows sends nothing to the window; a record
    // has to be invoked, as by a double click or Enter.
    EXPECT_EQ(window->SearchResults->SelectionMessage(), nullptr);
    // Invoking a record opens its web site.
    ASSERT_NE(window->SearchResults->InvocationMessage(), nullptr);
    EXPECT_EQ(window->SearchResults->InvocationMessage()->what, kOpenWebSite);
  });
}

TEST(MainWindowLayout, TheThreeMenusHoldTheirItemsInOrder) {
  REQUIRE_FIXTURES();
  TestWindow window;
  window.Locked([&] {
    BMenu* find = window->FindParams->Menu();
    // The field and FindMenu are one menu object, so a mark set through either is seen through
    // both.
    EXPECT_EQ(find, window->FindMenu);
    EXPECT_STREQ(find->Name(), "WhereToFind");
    // Radio mode keeps one item marked at a time, and label-from-marked makes the field show that
    // item. Together they let the mark serve as the current choice.
    EXPECT_TRUE(find->IsRadioMode());
    EXPECT_TRUE(find->IsLabelFromMarked());
    EXPECT_EQ(Labels(find), (std::vector<std::string>{"Extension", "Description", "MIME", "-",
                                                      "Application", "Developer"}));
    EXPECT_EQ(Codes(find), (std::vector<uint32>{'FExt', 'FDes', 'MIME', 'FApp', 'FCmp'}));
    EXPECT_EQ(find->FindMarked(), window->FindExtensionItem);

    BMenu* quick = window->QuickFindMenuField->Menu();
    EXPECT_STREQ(quick->Name(), "Choose");
    // This menu is a list of commands and not a choice that stays. With no mark to take a label
    // from, its field goes on showing the menu's own name, "Choose".
    EXPECT_FALSE(quick->IsRadioMode());
    EXPECT_FALSE(quick->IsLabelFromMarked());
    EXPECT_EQ(Labels(quick), (std::vector<std::string>{
                                 "MIME = application/*", "MIME = font/* or application/x-font*",
                                 "MIME = audio/*", "MIME = image/*", "MIME = message/*",
                                 "MIME = text/*", "MIME = video/*", "MIME = not defined", "-",
                                 "Duplicates", "-", "Data Type = Text", "Data Type = Binary"}));
    EXPECT_EQ(Codes(quick), (std::vector<uint32>{'MAPP', 'MFON', 'MSND', 'MIMG', 'MMSG', 'MTXT',
                                                 'MVID', 'MUNK', 'Dupl', 'STXT', 'SBIN'}));
    EXPECT_EQ(quick->FindMarked(), nullptr);
    EXPECT_EQ(window->QuickAudioItem->Command(), uint32('MSND'));
    EXPECT_EQ(window->QuickBinItem->Command(), uint32('SBIN'));

    // This menu is named "Choose" as well, but the name does not show: HTML File is marked from
    // the start, and the field takes its label from the mark.
    BMenu* format = window->ExportParams->Menu();
    EXPECT_STREQ(format->Name(), "Choose");
    EXPECT_TRUE(format->IsRadioMode());
    EXPECT_TRUE(format->IsLabelFromMarked());
    EXPECT_EQ(Labels(format),
              (std::vector<std::string>{"XML File (ClientDataSet Format)", "CSV File", "TAB File",
                                        "SQL File", "HTML File"}));
    EXPECT_EQ(Codes(format), (std::vector<uint32>{'BCDS', 'CSVF', 'TDVF', 'SQLF', 'HTML'}));
    EXPECT_EQ(format->FindMarked(), window->ExportHTMLItem);
    EXPECT_EQ(window->ExportSQLItem->Command(), uint32('SQLF'));

    // A shortcut of 0 means none. The keys tried in TheShortcutsDesktopUsersTryFirst therefore do
    // not come from these items.
    for (BMenu* menu : {find, quick, format})
      for (int32 i = 0; i < menu->CountItems(); i++)
        EXPECT_EQ(menu->ItemAt(i)->Shortcut(), 0);
  });
}

TEST(MainWindowState, FirstShownWithTheDefaultsAndTheTextFocused) {
  REQUIRE_FIXTURES();
  TestWindow window;
  ASSERT_TRUE(kit::testing::ShowAndWait(window.get()));
  window.Locked([&] {
    EXPECT_STREQ(window->FindParams->MenuItem()->Label(), "Extension");
    EXPECT_STREQ(window->QuickFindMenuField->MenuItem()->Label(), "Choose");
    EXPECT_STREQ(window->ExportParams->MenuItem()->Label(), "HTML File");
    EXPECT_STREQ(window->FindText->Text(), "*");
    EXPECT_EQ(window->CurrentFocus(), window->FindText);
    // edge.sdb holds 37 records.
    EXPECT_STREQ(window->RecCountStringView->Text(),
                 "Total records in database: 37 \xC2\xB7 Showing 37 of 37 records");
    // The starting text "*" matches every record, so the list is as long as the total.
    EXPECT_EQ(window->SearchResults->CountItems(), 37);
    EXPECT_EQ(window->ExportStatus->CurrentValue(), 0);
    EXPECT_STREQ(window->ExportStatus->Text(), "");
    EXPECT_EQ(window->SavePanel, nullptr);
    // -1 is the list's answer when no row is selected.
    EXPECT_EQ(window->SearchResults->CurrentSelection(), -1);
    for (BMenuField* field : {window->FindParams, window->QuickFindMenuField, window->ExportParams})
      EXPECT_TRUE(field->IsEnabled());
    for (BControl* control : std::initializer_list<BControl*>{
             window->FindText, window->FindButton, window->ExportButton, window->AboutButton,
             window->QuitButton})
      EXPECT_TRUE(control->IsEnabled());
  });
  // Typing goes into the text without a click, over the selected "*".
  kit::testing::TypeText(window.get(), "x");
  ASSERT_TRUE(kit::testing::WaitForIdle());
  // Had the star not been selected, the new letter would stand beside it and the text would be two
  // characters long.
  window.Locked([&] { EXPECT_STREQ(window->FindText->Text(), "x"); });

  std::string path = std::string(APP_PNG_DIR) + "/main-window.png";
  // The picture is for a person to look at; the test checks that it could be written, not what it
  // shows.
  ASSERT_EQ(kit::testing::SavePng(window.get(), path.c_str()), B_OK);
  std::printf("main window picture: %s\n", path.c_str());
}

// The origin is half of the screen's width less the window's, and likewise for the height: (1023 -
// 600) / 2 is 211.5 and becomes 211. The narrow screen tells truncation from rounding down, since
// (511 - 600) / 2 is -44.5 and becomes -44, where rounding down would give -45.
TEST(MainWindowState, CentredOnTheMainScreenTruncatingTowardZero) {
  REQUIRE_FIXTURES();
  MemoryDisplay* display = kit::testing::UseMemoryDisplay();
  ASSERT_NE(display, nullptr);
  struct Case {
    BRect screen;
    BPoint origin;
  };
  const Case cases[] = {
      {BRect(0, 0, 1023, 767), BPoint(211, 208)},
      {BRect(0, 0, 799, 599), BPoint(99, 124)},
      {BRect(0, 0, 511, 383), BPoint(-44, 16)},
  };
  for (const Case& c : cases) {
    // The screen is set before the window is built, because the window is centred during
    // construction and is not shown here. TestWindow asks for the memory display again, and the
    // test relies on that leaving this frame in place.
    display->SetScreenFrame(c.screen);
    TestWindow window;
    window.Locked([&] { EXPECT_EQ(window->Frame().LeftTop(), c.origin); });
  }
  // The display outlives this test, and later tests count on a screen of 1024 by 768 pixels.
  display->SetScreenFrame(BRect(0, 0, 1023, 767));
}

TEST(MainWindowCommands, ChoosingASearchFieldMarksItAndStartsTheTextOver) {
  REQUIRE_FIXTURES();
  TestWindow window;
  ASSERT_TRUE(kit::testing::ShowAndWait(window.get()));
  struct Case {
    uint32 code;
    const char* label;
  };
  // Developer comes twice in a row: choosing the field that is already marked must reset the text
  // just the same. The last case goes back to the field marked at the start.
  const Case cases[] = {{'FDes', "Description"}, {'MIME', "MIME"},      {'FApp', "Application"},
                        {'FCmp', "Developer"},   {'FCmp', "Developer"}, {'FExt', "Extension"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The text and the focus are first moved away from their expected state, so that finding "*"
    // and the focus afterwards shows the command's work and not a leftover.
    window.Locked([&] {
      window->FindText->SetText("word");
      window->ExportButton->MakeFocus(true);
    });
    window.Send(c.code);
    window.Locked([&] {
      EXPECT_STREQ(window->FindMenu->FindMarked()->Label(), c.label);
      EXPECT_STREQ(window->FindParams->MenuItem()->Label(), c.label);
      EXPECT_STREQ(window->FindText->Text(), "*");
      EXPECT_EQ(window->CurrentFocus(), window->FindText);
    });
  }
}

TEST(MainWindowCommands, ChoosingAFormatOnlyMovesTheMark) {
  REQUIRE_FIXTURES();
  TestWindow window;
  struct Case {
    uint32 code;
    const char* label;
  };
  // Each case differs from the format marked before it, beginning with CSV after the HTML File set
  // at the start, so the mark has to move every time.
  const Case cases[] = {{'CSVF', "CSV File"},
                        {'BCDS', "XML File (ClientDataSet Format)"},
                        {'TDVF', "TAB File"},
                        {'SQLF', "SQL File"},
                        {'HTML', "HTML File"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    window.Send(c.code);
    window.Locked([&] {
      // IsMarked adds 0 or 1 for each item. A total of 1 shows that the former mark was removed,
      // which FindMarked alone would not tell.
      int marked = 0;
      for (int32 i = 0; i < window->ExportMenu->CountItems(); i++)
        marked += window->ExportMenu->ItemAt(i)->IsMarked();
      EXPECT_EQ(marked, 1);
      EXPECT_STREQ(window->ExportMenu->FindMarked()->Label(), c.label);
      EXPECT_STREQ(window->ExportParams->MenuItem()->Label(), c.label);
      // Choosing a format must not begin an export, and SavePanel stays null until the Export
      // command makes one.
      EXPECT_EQ(window->SavePanel, nullptr);
    });
  }
}

TEST(MainWindowCommands, ExportProposesTheMarkedFormatsNameInANewPanel) {
  REQUIRE_FIXTURES();
  TestWindow window;
  struct Case {
    uint32 format;  // 0: as built
    const char* name;
  };
  // The first case sends no format and so tests the mark as built. After that the mark carries
  // over, and the name follows whichever format was sent last.
  const Case cases[] = {{0, "kadu.html"},
                        {'CSVF', "kadu.csv"},
                        {'SQLF', "kadu.sql"},
                        {'BCDS', "kadu.xml"},
                        {'TDVF', "kadu.tab"}};
  BFilePanel* previous = nullptr;
  std::vector<BFilePanel*> panels;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.format != 0)
      window.Send(c.format);
    window.Send('Expt');
    BFilePanel* panel = nullptr;
    // SavePanel is set in the window's thread, so the pointer is copied out under the lock and
    // used after the lock is released.
    window.Locked([&] { panel = window->SavePanel; });
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel, previous) << "each Export makes a panel of its own";
    previous = panel;
    // The panels stay alive until the end so that the comparison of pointers is sound: after a
    // delete, a new panel could get the old address and look like the same one.
    panels.push_back(panel);
    EXPECT_EQ(panel->PanelMode(), B_SAVE_PANEL);
    EXPECT_TRUE(panel->IsShowing());
    // The panel's answers must go to the main window. The argument would return the looper, which
    // is not needed here.
    EXPECT_EQ(panel->Messenger().Target(nullptr), window.get());
    BWindow* panelWindow = panel->Window();
    // The panel's window has a lock of its own, which must be held to read its views; the main
    // window's lock would not do.
    ASSERT_TRUE(panelWindow->Lock());
    auto* name = dynamic_cast<BTextControl*>(panelWindow->FindView("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->Text(), c.name);
    panelWindow->Unlock();
  }
  // The test deletes the panels itself, and does so before TestWindow leaves its scope and closes
  // the window they report to.
  for (BFilePanel* panel : panels)
    delete panel;
}

// Forwarded by the base window's handling, which is all a code outside the
// table may reach.
class Recorder : public BHandler {
 public:
  // This runs in the window's thread, so the codes are read under the window's lock. The message
  // is not passed on, which ends the chain here.
  void MessageReceived(BMessage* message) override { codes.push_back(message->what); }
  std::vector<uint32> codes;
};

TEST(MainWindowCommands, ACodeOutsideTheTableReachesOnlyTheBaseWindow) {
  REQUIRE_FIXTURES();
  TestWindow window;
  Recorder recorder;
  window.Locked([&] {
    // A message the window does not handle goes on to its next handler, so the recorder sees just
    // what falls through.
    window->SetNextHandler(&recorder);
    window->FindText->SetText("word");
  });
  window.Send('ZZZZ');
  // These two are the counter-check: the window handles both, so neither may turn up in the
  // recorder beside 'ZZZZ'.
  window.Send('FDes');
  window.Send('CSVF');
  window.Locked([&] {
    EXPECT_EQ(recorder.codes, std::vector<uint32>{'ZZZZ'});
    // The recorder is declared after the window and is destroyed before it. Without this line the
    // closing window would hold a pointer to an object that is gone.
    window->SetNextHandler(nullptr);
  });
}

TEST(MainWindowPictures, BitmapsComeByTypeAndNameAndBadOnesLeaveAnEmptySquare) {
  REQUIRE_FIXTURES();
  TestWindow window;
  window.Locked([&] {
    // The caller owns the bitmap that GetBitmapResource returns, hence the unique_ptr. The calls
    // below expect null and have nothing to free.
    std::unique_ptr<BBitmap> find(window->GetBitmapResource('BBMP', "BMP:FIND"));
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->Bounds(), BRect(0, 0, 31, 31));
    EXPECT_EQ(find->ColorSpace(), B_CMAP8);
    // The same name was found a moment ago under 'BBMP', so a null here can come only from the
    // type.
    EXPECT_EQ(window->GetBitmapResource('ICON', "BMP:FIND"), nullptr) << "type and name together";
    EXPECT_EQ(window->GetBitmapResource('BBMP', "BMP:NONE"), nullptr);
    EXPECT_EQ(window->GetBitmapResource('BBMP', "BMP:EXPORT"), nullptr) << "not a message";
    // The picture view is there even though its bitmap could not be made. It keeps a null bitmap,
    // and the window is built as usual.
    auto* exportPicture = dynamic_cast<PictureView*>(window->ExportBox->ChildAt(0));
    ASSERT_NE(exportPicture, nullptr);
    EXPECT_EQ(exportPicture->Bitmap(), nullptr);
  });
  // Pixels can be read once the window has been drawn, so it is shown before the colours are
  // compared.
  ASSERT_TRUE(kit::testing::ShowAndWait(window.get()));
  // The find picture at (9, 22) in the box at (7, 4): its transparent upper
  // half shows the grey, its lower half is drawn; the export square is grey.
  const rgb_color grey = make_color(216, 216, 216, 255);
  // The picture starts at x 7 + 9 = 16 and y 4 + 22 = 26. Offset 5 of its 32 rows lies in the
  // upper half, and offset 25 on the next line in the lower.
  EXPECT_EQ(kit::testing::PixelAt(window.get(), 16 + 5, 26 + 5), grey);
  EXPECT_EQ(kit::testing::PixelAt(window.get(), 16 + 5, 26 + 25), make_color(0, 0, 0, 255));
  // The export box starts at (7, 255) and its square at (8, 18) within it; 16 more each way gives
  // the middle, (31, 289).
  EXPECT_EQ(kit::testing::PixelAt(window.get(), 7 + 8 + 16, 255 + 18 + 16), grey);
}

namespace {

// A view's frame in the window's coordinates.
BRect InWindow(BView* view) { return view->ConvertToWindow(view->Bounds()); }

}  // namespace

TEST(MainWindowPlace, TheListTakesWhatTheWindowGainsAndTheControlsKeepToTheirEdges) {
  REQUIRE_FIXTURES();
  TestWindow window;
  ASSERT_TRUE(kit::testing::ShowAndWait(window.get()));
  std::vector<BView*> views;
  std::vector<BRect> before;
  // The frames are taken in window coordinates. A button inside the export box keeps its frame
  // within the box when the box moves, and that movement would otherwise go unnoticed.
  window.Locked([&] {
    views = {window->SearchResults,      window->FindText,           window->FindButton,
             window->QuickFindMenuField, window->FindParams,         window->ExportStatus,
             window->ExportButton,       window->ExportParams,       window->AboutButton,
             window->QuitButton,         window->RecCountStringView, window->DataTypeStringView};
    for (BView* view : views)
      before.push_back(InWindow(view));
  });
  kit::testing::UserResize(window.get(), 1199, 799);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  // The gains are 1199 - 600 = 599 in width and 799 - 350 = 449 in height.
  const float dw = 599, dh = 449;
  // The export box keeps to the bottom, its children with it.
  enum Follow { kStretch, kStretchBoth, kStretchBottom, kRight, kLeft, kRightBottom, kLeftBottom };
  // The entries match the views above by position, so the two lists must be kept in the same order
  // and at the same length.
  const Follow follows[] = {kStretchBoth, kStretch,       kRight,         kRight,
                            kLeft,        kStretchBottom, kRightBottom,   kLeftBottom,
                            kRightBottom, kRightBottom,   kStretchBottom, kRight};
  window.Locked([&] {
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 1199, 799));
    for (size_t i = 0; i < views.size(); i++) {
      SCOPED_TRACE(views[i]->Name());
      BRect was = before[i], now = InWindow(views[i]);
      BRect want = was;
      switch (follows[i]) {
        case kStretchBoth:
          // The list gains height here and falls through to gain width as well.
          want.bottom += dh;
          [[fallthrough]];
        case kStretch:
          want.right += dw;
          break;
        // Such a view grows to the right and moves down whole. RecCountStringView goes from (11,
        // 320, 430, 339) to (11, 769, 1029, 788), with its height unchanged.
        case kStretchBottom:
          want.right += dw;
          want.OffsetBy(0, dh);
          break;
        // The size stays and the view moves sideways: DataTypeStringView goes from 495 to 1094 on
        // the left and from 630 to 1229 on the right.
        case kRight:
          want.OffsetBy(dw, 0);
          break;
        case kLeft:
          break;
        case kRightBottom:
          want.OffsetBy(dw, dh);
          break;
        case kLeftBottom:
          want.OffsetBy(0, dh);
          break;
      }
      EXPECT_EQ(now, want);
    }
    // The buttons below the list stay apart, and below it.
    EXPECT_FALSE(InWindow(window->AboutButton).Intersects(InWindow(window->QuitButton)));
    // From top to bottom the order must remain list, export box, buttons, with none touching the
    // next.
    EXPECT_GT(InWindow(window->ExportBox).top, InWindow(window->SearchResultsScroll).bottom);
    EXPECT_GT(InWindow(window->AboutButton).top, InWindow(window->ExportBox).bottom);
    // The list shows rows for all its new height.
    EXPECT_GE(window->SearchResults->Bounds().Height(), 156 + dh);
  });
  // Every text is drawn apart from every other.
  std::vector<DrawnText> texts = kit::testing::DrawnTexts(window.get());
  // Without a fair number of texts the comparison below would pass on an empty window.
  ASSERT_GT(texts.size(), 30u);
  // Starting at i + 1 takes each pair once and does not compare a text with itself.
  for (size_t i = 0; i < texts.size(); i++)
    for (size_t j = i + 1; j < texts.size(); j++)
      EXPECT_FALSE(texts[i].box.Intersects(texts[j].box))
          << texts[i].text << " / " << texts[j].text;
  kit::testing::SavePng(window.get(),
                        (std::string(APP_PNG_DIR) + "/main-window-1200x800.png").c_str());
}

TEST(MainWindowPlace, TheDesignedSizeIsTheSmallest) {
  REQUIRE_FIXTURES();
  TestWindow window;
  ASSERT_TRUE(kit::testing::ShowAndWait(window.get()));
  // UserResize acts as a person dragging the edge and ResizeTo as the program; the limits must
  // hold for both.
  kit::testing::UserResize(window.get(), 300, 200);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  window.Locked([&] {
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 600, 350));
    // Width and height are limited separately: 100 is raised to 600, while 700 is above the
    // smallest height and is kept.
    window->ResizeTo(100, 700);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 600, 700));
  });
}

// Each block is one run of the program. The window closes at the end of its block, and the next
// one, built with keepPlace, must find the place that was kept.
TEST(MainWindowPlace, SizePlaceAndMaximisedStateComeBackAtTheNextStart) {
  REQUIRE_FIXTURES();
  {
    TestWindow window;
    ASSERT_TRUE(kit::testing::ShowAndWait(window.get()));
    window.Locked([&] { window->MoveTo(30, 40); });
    kit::testing::UserResize(window.get(), 799, 499);
    ASSERT_TRUE(kit::testing::WaitForIdle());
  }
  {
    // With keepPlace false the constructor would remove the file and the window would be centred
    // again.
    TestWindow window("edge.sdb", true);
    // The frame is checked before the window is shown, so the place has to be taken during
    // construction. The corners are 30 + 799 = 829 and 40 + 499 = 539.
    window.Locked([&] {
      EXPECT_EQ(window->Frame(), BRect(30, 40, 829, 539));
      EXPECT_FALSE(window->IsMaximized());
    });
    ASSERT_TRUE(kit::testing::ShowAndWait(window.get()));
    kit::testing::UserMaximize(window.get(), true);
    ASSERT_TRUE(kit::testing::WaitForIdle());
    window.Locked([&] {
      EXPECT_TRUE(window->IsMaximized());
      EXPECT_EQ(window->Frame(), BRect(0, 0, 1023, 767)) << "the memory display's whole screen";
      // The frame from before maximising is kept beside the current one; it is what the window
      // goes back to.
      EXPECT_EQ(window->RestoredFrame(), BRect(30, 40, 829, 539));
    });
  }
  {
    TestWindow window("edge.sdb", true);
    ASSERT_TRUE(kit::testing::ShowAndWait(window.get()));
    window.Locked([&] {
      EXPECT_TRUE(window->IsMaximized());
      EXPECT_EQ(window->Frame(), BRect(0, 0, 1023, 767));
    });
    // This run began maximised, so the smaller frame can come only from what the last run kept.
    // Had just the full-screen frame been kept, there would be nothing to go back to.
    kit::testing::UserMaximize(window.get(), false);
    ASSERT_TRUE(kit::testing::WaitForIdle());
    window.Locked([&] {
      EXPECT_FALSE(window->IsMaximized());
      EXPECT_EQ(window->Frame(), BRect(30, 40, 829, 539));
    });
  }
  // A place that no longer fits the screen (a smaller one now) is not taken.
  {
    MemoryDisplay* display = kit::testing::UseMemoryDisplay();
    // The kept frame, 799 wide and 499 high, is larger than this screen in both directions, while
    // the smallest window of 600 by 350 still fits.
    display->SetScreenFrame(BRect(0, 0, 639, 479));
    {
      // The inner scope closes the window while the small screen is still in force; the usual
      // screen is restored after that.
      TestWindow window("edge.sdb", true);
      window.Locked([&] {
        BRect frame = window->Frame();
        EXPECT_LE(frame.Width(), 639);
        EXPECT_LE(frame.Height(), 479);
        EXPECT_GE(frame.left, 0);
        EXPECT_GE(frame.top, 0);
      });
    }
    display->SetScreenFrame(BRect(0, 0, 1023, 767));
  }
}

TEST(MainWindowCommands, TheShortcutsDesktopUsersTryFirst) {
  REQUIRE_FIXTURES();
  TestWindow window;
  ASSERT_TRUE(kit::testing::ShowAndWait(window.get()));
  // A failed ASSERT here leaves the lambda and not the test, so the checks after it still run. The
  // wait lets the window handle the key before they do.
  auto press = [&](uint32 key, uint32 modifiers = 0) {
    kit::testing::PressKey(window.get(), key, modifiers);
    ASSERT_TRUE(kit::testing::WaitForIdle());
  };
  constexpr uint32 kCtrl = B_CONTROL_KEY | B_COMMAND_KEY;  // as the display reports Control
  // 'F' is pressed with the same modifiers as 'f', so the shortcut must not depend on the letter's
  // case.
  for (uint32 key : {uint32('f'), uint32('l'), uint32('F')}) {
    SCOPED_TRACE(static_cast<char>(key));
    // The focus is put on the list first, so the key has to work from another view and bring the
    // focus back to the text.
    window.Locked([&] {
      window->FindText->SetText("pdf");
      window->SearchResults->MakeFocus(true);
    });
    press(key, kCtrl);
    window.Locked([&] {
      EXPECT_TRUE(window->FindText->IsFocus());
      // Both start at -1, so values that were never filled in cannot pass for a selection from 0
      // to 3, the length of "pdf".
      int32 start = -1, end = -1;
      window->FindText->GetSelection(&start, &end);
      EXPECT_EQ(start, 0);
      EXPECT_EQ(end, 3) << "the whole text selected";
    });
  }
  kit::testing::TypeText(window.get(), "csv");
  ASSERT_TRUE(kit::testing::WaitForIdle());
  // "pdf" was still selected by the last shortcut, so typing replaces it; otherwise both words
  // would be in the text.
  window.Locked([&] { EXPECT_STREQ(window->FindText->Text(), "csv"); });
  press(B_ESCAPE);
  window.Locked([&] {
    EXPECT_STREQ(window->FindText->Text(), "");
    // Escape elsewhere leaves the search text alone.
    window->FindText->SetText("doc");
    window->SearchResults->MakeFocus(true);
  });
  press(B_ESCAPE);
  window.Locked([&] { EXPECT_STREQ(window->FindText->Text(), "doc"); });

  // Ctrl+E presses Export, unless an export runs and it cannot be pressed.
  window.Locked([&] { window->ExportIsRun(true); });
  // No export is really running. ExportIsRun alone puts the window in that state, and the key must
  // then make no panel.
  press('e', kCtrl);
  window.Locked([&] {
    EXPECT_EQ(window->SavePanel, nullptr);
    window->ExportIsRun(false);
  });
  press('e', kCtrl);
  BFilePanel* panel = nullptr;
  window.Locked([&] { panel = window->SavePanel; });
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->IsShowing());
  // As in the export test, the panel is deleted by the test before the window closes.
  delete panel;
}

TEST(MainWindowCommands, ARestingPointerShowsACutTextWhole) {
  REQUIRE_FIXTURES();
  TestWindow window;
  ASSERT_TRUE(kit::testing::ShowAndWait(window.get()));
  window.Locked([&] { window->FindText->SetText("huge"); });
  // The search field is still Extension, as built, so this leaves the one record whose extension
  // is "huge", chosen for its long description.
  window.Send('Find');
  BPoint overDescription, overExtension;
  std::string description;
  window.Locked([&] {
    ASSERT_EQ(window->SearchResults->CountItems(), 1);
    BRect row = window->SearchResults->ConvertToWindow(window->SearchResults->ItemFrame(0));
    // With the list starting at 8, an offset of 150 falls past the Description heading's left edge
    // at 101, and the offset of 10 below falls in the extension column.
    overDescription = BPoint(row.left + 150, row.bottom - 19);
    overExtension = BPoint(row.left + 10, row.bottom - 19);
    // The text is copied while the lock is held, so the comparison further down needs neither the
    // lock nor the record.
    description = static_cast<kaduItem*>(window->SearchResults->ItemAt(0))->Description();
  });
  // A tip is a window of its own and not a view of the main window, so it is looked for among the
  // application's windows. WindowAt gives null past the last one, which ends the loop.
  auto toolTip = [&]() -> ToolTipWindow* {
    for (int32 i = 0; BWindow* w = be_app->WindowAt(i); i++)
      if (auto* tip = dynamic_cast<ToolTipWindow*>(w))
        return tip;
    return nullptr;
  };
  // The pointer has to rest for the tip's delay, so the sleep outlasts it by 300000 microseconds,
  // or 0.3 seconds. The second wait lets the tip be built and drawn before anything looks for it.
  auto restAt = [&](BPoint where) {
    kit::testing::MoveMouse(window.get(), where);
    ASSERT_TRUE(kit::testing::WaitForIdle());
    std::this_thread::sleep_for(std::chrono::microseconds(ToolTipWindow::kDelay + 300000));
    ASSERT_TRUE(kit::testing::WaitForIdle());
  };
  // The extension "huge" fits its column: no tip.
  restAt(overExtension);
  // The case without a tip comes first, while none has been shown yet, so a tip found later
  // belongs to the description.
  EXPECT_EQ(toolTip(), nullptr);
  // The description is cut: the tip shows it whole.
  restAt(overDescription);
  ToolTipWindow* tip = toolTip();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->Text(), description);
  // This guards the fixture: a short description would fit its column and there would be nothing
  // to show whole.
  EXPECT_GT(description.size(), 100u);
  kit::testing::SavePng(tip, (std::string(APP_PNG_DIR) + "/tool-tip.png").c_str());
  // It goes when the pointer moves away.
  kit::testing::MoveMouse(window.get(), overDescription + BPoint(40, 0));
  // The new position is still over the same description, but it is checked without waiting out the
  // delay, so the old tip must be gone and no new one is due yet.
  ASSERT_TRUE(kit::testing::WaitForIdle());
  EXPECT_EQ(toolTip(), nullptr);
}

TEST(MainWindowLayout, EveryTabStopShowsTheFocusMark) {
  REQUIRE_FIXTURES();
  TestWindow window;
  ASSERT_TRUE(kit::testing::ShowAndWait(window.get()));
  const rgb_color mark = ui_color(B_KEYBOARD_NAVIGATION_COLOR);
  std::vector<std::string> stops;
  // Twelve is just an upper bound. With nine stops the tenth round meets the first one again and
  // leaves the loop; if the focus never came back, the comparison at the end would fail.
  for (int tab = 0; tab < 12; tab++) {
    BView* focus = nullptr;
    BRect area;
    window.Locked([&] {
      focus = window->CurrentFocus();
      ASSERT_NE(focus, nullptr) << "after " << tab << " Tabs no view has the focus";
      // The list shows its focus on its scroll view's border.
      BView* shown = focus == window->SearchResults ? window->SearchResultsScroll : focus;
      area = shown->ConvertToWindow(shown->Bounds());
    });
    // The ASSERT inside the lambda leaves the lambda alone. This one ends the test before a null
    // focus is used.
    ASSERT_NE(focus, nullptr);
    // The test for the first stop comes before the push, so it is not listed twice.
    if (!stops.empty() && focus->Name() == stops.front())
      break;
    stops.push_back(focus->Name());
    // The mark may be drawn anywhere in the view, so its area is searched pixel by pixel until one
    // has exactly the mark's colour.
    bool marked = false;
    for (int32 y = int32(area.top); y <= int32(area.bottom) && !marked; y++)
      for (int32 x = int32(area.left); x <= int32(area.right) && !marked; x++)
        marked = kit::testing::PixelAt(window.get(), x, y) == mark;
    EXPECT_TRUE(marked) << focus->Name() << " has the focus and shows no mark";
    kit::testing::PressKey(window.get(), B_TAB);
    ASSERT_TRUE(kit::testing::WaitForIdle());
  }
  // The walk begins at FindText, which has the focus when the window is shown, and wraps from
  // QuitButton to the two choosers that come before it in the query box.
  EXPECT_EQ(stops, (std::vector<std::string>{"FindText", "FindButton", "SearchResults",
                                             "ExportParams", "ExportButton", "AboutButton",
                                             "QuitButton", "FindParams", "QuickFindMenuField"}));
}
