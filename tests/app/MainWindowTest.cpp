// The main window on the in-memory display: its views and menus as built, the
// state it is first shown in, its centring, and its own commands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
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
#include "WindowTesting.h"

namespace {

const std::string kFixtures = std::string(MORVANE_SHARED_DIR) + "/fixtures/catalogue";

// A folder holding `fixture` as kadu.sdb, for the window to open.
std::string CatalogueFolder(const char* fixture) {
  // One folder per process: CTest runs the tests side by side.
  std::string folder =
      std::string(APP_PNG_DIR) + "/catalogue-" + std::to_string(getpid()) + "-" + fixture;
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(kFixtures + "/" + fixture, folder + "/kadu.sdb",
                             std::filesystem::copy_options::overwrite_existing);
  return folder;
}

// A main window for one test on the fixture edge.sdb, with an application
// object of its own so that the window is window 0; quit at the end of the
// scope, which closes the catalogue.
class TestWindow {
 public:
  explicit TestWindow(const char* fixture = "edge.sdb") {
    kit::testing::UseMemoryDisplay();
    fFolder = CatalogueFolder(fixture);
    SetCatalogueDirectoryForTesting(fFolder.c_str());
    fApp = new BApplication("application/x-vnd.morvane-app-test");
    fWindow = new MainWindow();
  }
  ~TestWindow() {
    if (fWindow->Lock())
      fWindow->Quit();
    kit::testing::WaitForIdle();
    delete fApp;
    SetCatalogueDirectoryForTesting(nullptr);
    std::filesystem::remove_all(fFolder);
  }
  MainWindow* operator->() const { return fWindow; }
  MainWindow* get() const { return fWindow; }
  template <typename F>
  void Locked(F f) {
    ASSERT_TRUE(fWindow->Lock());
    f();
    fWindow->Unlock();
  }
  // Shows the window first: its thread runs from then on.
  void Send(uint32 code) {
    if (fWindow->IsHidden()) {
      ASSERT_TRUE(kit::testing::ShowAndWait(fWindow));
    }
    BMessage message(code);
    fWindow->PostMessage(&message);
    ASSERT_TRUE(kit::testing::WaitForIdle());
  }

 private:
  std::string fFolder;
  BApplication* fApp = nullptr;
  MainWindow* fWindow = nullptr;
};

#define REQUIRE_FIXTURES()                               \
  if (!std::filesystem::exists(kFixtures + "/edge.sdb")) \
  GTEST_SKIP() << "the catalogue fixtures are not in " << kFixtures

BFont ControlFont() {
  BFont font(be_plain_font);
  font.SetFace(B_REGULAR_FACE);
  font.SetSize(10);
  return font;
}

struct ViewRow {
  const char* name;
  const char* parent;  // null for the window's own child
  BRect frame;
  bool selfSizing;  // the bottom is the control's own
  uint32 resizing;
  uint32 flags;
};

constexpr uint32 LT = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 D = B_WILL_DRAW;
constexpr uint32 DN = B_WILL_DRAW | B_NAVIGABLE;
constexpr uint32 DNF = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE;

const ViewRow kViews[] = {
    {"MainWindow::MainView", nullptr, BRect(0, 0, 600, 350), false, B_FOLLOW_ALL_SIDES, DNF},
    {"FindParams", "Query", BRect(48, 12, 520, 0), true, LT, DN},
    {"QuickFindMenuField", "Query", BRect(450, 12, 700, 0), true, LT, DN},
    {"FindText", "Query", BRect(48, 38, 500, 0), true, LT, DN},
    {"FindButton", "Query", BRect(506, 35, 578, 0), true, LT, DN},
    {"ExtensionStringView", "MainWindow::MainView", BRect(11, 77, 60, 88), false, LT, D},
    {"DescriptionStringView", "MainWindow::MainView", BRect(60, 77, 500, 88), false, LT, D},
    {"DataTypeStringView", "MainWindow::MainView", BRect(495, 77, 630, 88), false, LT, D},
    {"SearchResults", "SearchResultsScroll", BRect(8, 92, 577, 248), false, LT, DNF},
    {"ExportParams", "Export", BRect(48, 12, 500, 0), true, LT, DN},
    {"ExportButton", "Export", BRect(506, 11, 578, 0), true, LT, DN},
    {"AboutButton", "MainWindow::MainView", BRect(435, 320, 507, 0), true, LT, DN},
    {"QuitButton", "MainWindow::MainView", BRect(513, 320, 585, 0), true, LT, DN},
    {"RecCountStringView", "MainWindow::MainView", BRect(11, 320, 260, 339), false, LT, D},
};

// A box is known by its label, every other view by its name.
std::string NameOf(BView* view) {
  if (BBox* box = dynamic_cast<BBox*>(view))
    return box->Label();
  return view->Name();
}

std::vector<std::string> Labels(BMenu* menu) {
  std::vector<std::string> labels;
  for (int32 i = 0; i < menu->CountItems(); i++) {
    BMenuItem* item = menu->ItemAt(i);
    labels.push_back(item->IsSeparator() ? "-" : item->Label());
  }
  return labels;
}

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
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 600, 350));
    EXPECT_EQ(window->Type(), B_TITLED_WINDOW);
    EXPECT_EQ(window->Flags(), uint32(B_NOT_RESIZABLE | B_NOT_ZOOMABLE));
    for (const ViewRow& row : kViews) {
      SCOPED_TRACE(row.name);
      BView* view = window->FindView(row.name);
      ASSERT_NE(view, nullptr);
      if (row.parent == nullptr) {
        EXPECT_EQ(view->Parent(), nullptr);
      } else {
        ASSERT_NE(view->Parent(), nullptr);
        EXPECT_EQ(NameOf(view->Parent()), row.parent);
      }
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
    EXPECT_EQ(window->QueryBox->ResizingMode(),
              uint32(B_FOLLOW_LEFT | B_FOLLOW_RIGHT | B_FOLLOW_TOP));
    EXPECT_EQ(window->ExportBox->Frame(), BRect(7, 255, 593, 315));
    EXPECT_EQ(window->ExportBox->ResizingMode(), LT);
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
    EXPECT_NE(font.StringWidth("What to find:"), where);
    EXPECT_FLOAT_EQ(window->QuickFindMenuField->Divider(), 55);
    EXPECT_FLOAT_EQ(window->ExportParams->Divider(), font.StringWidth("Export results as:") + 5);
    for (BMenuField* field : {window->FindParams, window->QuickFindMenuField, window->ExportParams})
      EXPECT_FALSE(field->IsFixedSize());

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
    BFont expectedList = font;
    expectedList.SetSize(11);
    EXPECT_EQ(listFont, expectedList);
    EXPECT_EQ(window->MainView->ViewColor(), make_color(216, 216, 216, 255));

    EXPECT_EQ(window->FindText->Message()->what, uint32('Find'));
    EXPECT_EQ(window->FindButton->Message()->what, uint32('Find'));
    EXPECT_EQ(window->ExportButton->Message()->what, uint32('Expt'));
    EXPECT_EQ(window->AboutButton->Message()->what, uint32(B_ABOUT_REQUESTED));
    EXPECT_EQ(window->QuitButton->Message()->what, uint32(B_QUIT_REQUESTED));
    EXPECT_EQ(window->SearchResults->ListType(), B_SINGLE_SELECTION_LIST);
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
    EXPECT_EQ(find, window->FindMenu);
    EXPECT_STREQ(find->Name(), "WhereToFind");
    EXPECT_TRUE(find->IsRadioMode());
    EXPECT_TRUE(find->IsLabelFromMarked());
    EXPECT_EQ(Labels(find), (std::vector<std::string>{"Extension", "Description", "MIME", "-",
                                                      "Application", "Developer"}));
    EXPECT_EQ(Codes(find), (std::vector<uint32>{'FExt', 'FDes', 'MIME', 'FApp', 'FCmp'}));
    EXPECT_EQ(find->FindMarked(), window->FindExtensionItem);

    BMenu* quick = window->QuickFindMenuField->Menu();
    EXPECT_STREQ(quick->Name(), "Choose");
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
    EXPECT_STREQ(window->RecCountStringView->Text(), "Total records in database: 37");
    EXPECT_EQ(window->SearchResults->CountItems(), 37);
    EXPECT_EQ(window->ExportStatus->CurrentValue(), 0);
    EXPECT_STREQ(window->ExportStatus->Text(), "");
    EXPECT_EQ(window->SavePanel, nullptr);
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
  window.Locked([&] { EXPECT_STREQ(window->FindText->Text(), "x"); });

  std::string path = std::string(APP_PNG_DIR) + "/main-window.png";
  ASSERT_EQ(kit::testing::SavePng(window.get(), path.c_str()), B_OK);
  std::printf("main window picture: %s\n", path.c_str());
}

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
    display->SetScreenFrame(c.screen);
    TestWindow window;
    window.Locked([&] { EXPECT_EQ(window->Frame().LeftTop(), c.origin); });
  }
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
  const Case cases[] = {{'FDes', "Description"}, {'MIME', "MIME"},      {'FApp', "Application"},
                        {'FCmp', "Developer"},   {'FCmp', "Developer"}, {'FExt', "Extension"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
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
  const Case cases[] = {{'CSVF', "CSV File"},
                        {'BCDS', "XML File (ClientDataSet Format)"},
                        {'TDVF', "TAB File"},
                        {'SQLF', "SQL File"},
                        {'HTML', "HTML File"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    window.Send(c.code);
    window.Locked([&] {
      int marked = 0;
      for (int32 i = 0; i < window->ExportMenu->CountItems(); i++)
        marked += window->ExportMenu->ItemAt(i)->IsMarked();
      EXPECT_EQ(marked, 1);
      EXPECT_STREQ(window->ExportMenu->FindMarked()->Label(), c.label);
      EXPECT_STREQ(window->ExportParams->MenuItem()->Label(), c.label);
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
    window.Locked([&] { panel = window->SavePanel; });
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel, previous) << "each Export makes a panel of its own";
    previous = panel;
    panels.push_back(panel);
    EXPECT_EQ(panel->PanelMode(), B_SAVE_PANEL);
    EXPECT_TRUE(panel->IsShowing());
    EXPECT_EQ(panel->Messenger().Target(nullptr), window.get());
    BWindow* panelWindow = panel->Window();
    ASSERT_TRUE(panelWindow->Lock());
    auto* name = dynamic_cast<BTextControl*>(panelWindow->FindView("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->Text(), c.name);
    panelWindow->Unlock();
  }
  for (BFilePanel* panel : panels)
    delete panel;
}

// Forwarded by the base window's handling, which is all a code outside the
// table may reach.
class Recorder : public BHandler {
 public:
  void MessageReceived(BMessage* message) override { codes.push_back(message->what); }
  std::vector<uint32> codes;
};

TEST(MainWindowCommands, ACodeOutsideTheTableReachesOnlyTheBaseWindow) {
  REQUIRE_FIXTURES();
  TestWindow window;
  Recorder recorder;
  window.Locked([&] {
    window->SetNextHandler(&recorder);
    window->FindText->SetText("word");
  });
  window.Send('ZZZZ');
  window.Send('FDes');
  window.Send('CSVF');
  window.Locked([&] {
    EXPECT_EQ(recorder.codes, std::vector<uint32>{'ZZZZ'});
    window->SetNextHandler(nullptr);
  });
}

TEST(MainWindowPictures, BitmapsComeByTypeAndNameAndBadOnesLeaveAnEmptySquare) {
  REQUIRE_FIXTURES();
  TestWindow window;
  window.Locked([&] {
    std::unique_ptr<BBitmap> find(window->GetBitmapResource('BBMP', "BMP:FIND"));
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->Bounds(), BRect(0, 0, 31, 31));
    EXPECT_EQ(find->ColorSpace(), B_CMAP8);
    EXPECT_EQ(window->GetBitmapResource('ICON', "BMP:FIND"), nullptr) << "type and name together";
    EXPECT_EQ(window->GetBitmapResource('BBMP', "BMP:NONE"), nullptr);
    EXPECT_EQ(window->GetBitmapResource('BBMP', "BMP:EXPORT"), nullptr) << "not a message";
    auto* exportPicture = dynamic_cast<PictureView*>(window->ExportBox->ChildAt(0));
    ASSERT_NE(exportPicture, nullptr);
    EXPECT_EQ(exportPicture->Bitmap(), nullptr);
  });
  ASSERT_TRUE(kit::testing::ShowAndWait(window.get()));
  // The find picture at (9, 22) in the box at (7, 4): its transparent upper
  // half shows the grey, its lower half is drawn; the export square is grey.
  const rgb_color grey = make_color(216, 216, 216, 255);
  EXPECT_EQ(kit::testing::PixelAt(window.get(), 16 + 5, 26 + 5), grey);
  EXPECT_EQ(kit::testing::PixelAt(window.get(), 16 + 5, 26 + 25), make_color(0, 0, 0, 255));
  EXPECT_EQ(kit::testing::PixelAt(window.get(), 7 + 8 + 16, 255 + 18 + 16), grey);
}
