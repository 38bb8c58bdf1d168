// The main window's construction: every view at its place for the designed
// size, with the resizing mode by which it follows a larger window, the three
// pop-up menus, and last the catalogue with its start-up listing.
#include "MainWindow.h"
#include "MainWindowWork.h"

#include "AppDefs.h"
#include "Box.h"
#include "Button.h"
#include "CatalogueBatches.h"
#include "Font.h"
#include "ListView.h"
#include "MainWindowMenus.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "Message.h"
#include "PictureView.h"
#include "PopUpMenu.h"
#include "RowLayout.h"
#include "Screen.h"
#include "ScrollView.h"
#include "SeparatorItem.h"
#include "StatusBar.h"
#include "StringView.h"
#include "TextControl.h"

namespace {

// How the views follow the window's size: the list takes the width and the
// height gained, the search text, the export bar and their boxes the width;
// the buttons and choosers on the right keep to the right edge, those below
// the list to the bottom.
constexpr uint32 kLeftTop = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kLeftRightTop = B_FOLLOW_LEFT | B_FOLLOW_RIGHT | B_FOLLOW_TOP;
constexpr uint32 kRightTop = B_FOLLOW_RIGHT | B_FOLLOW_TOP;
constexpr uint32 kLeftRightBottom = B_FOLLOW_LEFT | B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM;
constexpr uint32 kRightBottom = B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM;
constexpr uint32 kLeftBottom = B_FOLLOW_LEFT | B_FOLLOW_BOTTOM;
constexpr uint32 kDrawNavigable = B_WILL_DRAW | B_NAVIGABLE;
constexpr uint32 kDrawNavigableFrames = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE;
constexpr uint32 kDrawJumpFrames = B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS;

// One item per row of a table, in its order, each with the table's label and
// code and kept in the row's member; separators where the rows say.
template <size_t N, typename Table>
void AddItems(MainWindow* window, BMenu* menu, const MenuItemRow (&rows)[N], const Table& table) {
  for (size_t i = 0; i < N; ++i) {
    if (rows[i].separatorBefore)
      menu->AddItem(new BSeparatorItem());
    BMenuItem* item = new BMenuItem(table[i].label, new BMessage(table[i].code), 0, 0);
    window->*rows[i].item = item;
    menu->AddItem(item);
  }
}

}  // namespace

MainWindow::MainWindow()
    : BWindow(BRect(0, 0, 600, 350), "Morvane", B_TITLED_WINDOW, 0, B_CURRENT_WORKSPACE) {
  // The designed size is the smallest.
  SetSizeLimits(600, 16383, 350, 16383);
  // Centred once on the main screen; each offset is truncated toward zero.
  {
    BScreen screen(B_MAIN_SCREEN_ID);
    BRect screenFrame = screen.Frame();
    BRect bounds = Bounds();
    float x = static_cast<float>(static_cast<int32>((screenFrame.Width() - bounds.Width()) * 0.5f));
    float y =
        static_cast<float>(static_cast<int32>((screenFrame.Height() - bounds.Height()) * 0.5f));
    MoveTo(x, y);
  }
  // Then the place and size of the last run, if they fit the screen.
  RestorePlace();

  // Not a Tab stop: it has nothing to do with the keyboard.
  MainView =
      new BView(Bounds(), "MainWindow::MainView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS);
  MainView->SetViewColor(B_PANEL_BACKGROUND_COLOR);
  AddChild(MainView);
  BFont controlFont(be_plain_font);
  controlFont.SetFace(B_REGULAR_FACE);
  controlFont.SetSize(10);
  MainView->SetFont(&controlFont, B_FONT_ALL);

  // The "Query" box.
  QueryBox =
      new BBox(BRect(7, 4, 593, 71), nullptr, kLeftRightTop, kDrawJumpFrames, B_FANCY_BORDER);
  QueryBox->SetLabel("Query");
  MainView->AddChild(QueryBox);

  PictureView* findPicture =
      new PictureView(GetBitmapResource('BBMP', "BMP:FIND"), BRect(9, 22, 40, 53),
                      GetBitmapResource('BBMP', "BMP:FIND@2x"));
  findPicture->SetDrawingMode(B_OP_OVER);
  QueryBox->AddChild(findPicture);

  FindMenu = new BPopUpMenu("WhereToFind", true, true, B_ITEMS_IN_COLUMN);
  AddItems(this, FindMenu, kSearchFieldRows, kSearchFields);
  FindExtensionItem->SetMarked(true);
  FindMenu->SetLabelFromMarked(true);
  FindMenu->SetFont(&controlFont, B_FONT_ALL);

  // The menu fields, the text control, the buttons and the progress bar take
  // the height their font needs as they are made: the kit keeps the left, top
  // and right of the frame given and fits the bottom to the control. So the
  // bottoms in their frames here are never used, and those that lie above the
  // top (BRect(506, 35, 578, 17) of the Find button) do no harm.
  FindParams = new BMenuField(BRect(48, 12, 520, 227), "FindParams", "Where to find:", FindMenu,
                              false, kLeftTop, kDrawNavigable);
  QueryBox->AddChild(FindParams);
  FindParams->SetFont(&controlFont, B_FONT_ALL);
  FindParams->SetDivider(controlFont.StringWidth("Where to find:") + 5);

  QuickFindMenu = new BPopUpMenu("Choose", false, false, B_ITEMS_IN_COLUMN);
  AddItems(this, QuickFindMenu, kQuickFilterRows, kQuickFilters);

  // Within the box, so that its border stays whole beside it.
  QuickFindMenuField =
      new BMenuField(BRect(450, 12, 578, 227), "QuickFindMenuField", "Quick find:", QuickFindMenu,
                     false, kRightTop, kDrawNavigable);
  QueryBox->AddChild(QuickFindMenuField);
  QuickFindMenuField->SetDivider(55);
  QuickFindMenuField->SetFont(&controlFont, B_FONT_ALL);

  FindText = new BTextControl(BRect(48, 38, 500, 22), "FindText", "What to find:", "*",
                              new BMessage('Find'), kLeftRightTop, kDrawNavigable);
  QueryBox->AddChild(FindText);
  FindText->MakeFocus(true);
  FindText->SetFont(&controlFont, B_FONT_ALL);
  FindText->SetMaxBytes(kSearchTextMaxBytes);
  // Both offsets come from the width of the field chooser's label.
  FindText->SetDivider(controlFont.StringWidth("Where to find:") + 3);

  FindButton = new BButton(BRect(506, 35, 578, 17), "FindButton", "Find", new BMessage('Find'),
                           kRightTop, kDrawNavigable);
  FindButton->SetFont(&controlFont, B_FONT_ALL);
  QueryBox->AddChild(FindButton);

  // The column headings over the result list.
  ExtensionStringView = new BStringView(BRect(11, 77, kDescriptionLeft + 5, 88),
                                        "ExtensionStringView", "Extension", kLeftTop, B_WILL_DRAW);
  ExtensionStringView->SetFont(&controlFont, B_FONT_ALL);
  MainView->AddChild(ExtensionStringView);
  DescriptionStringView = new BStringView(
      BRect(kDescriptionLeft + 5, 77, 500, 88), "DescriptionStringView",
      "Description | Application | Developer | WebSite", kLeftRightTop, B_WILL_DRAW);
  DescriptionStringView->SetFont(&controlFont, B_FONT_ALL);
  MainView->AddChild(DescriptionStringView);
  DataTypeStringView = new BStringView(BRect(495, 77, 630, 88), "DataTypeStringView",
                                       "MIME | Data Type", kRightTop, B_WILL_DRAW);
  DataTypeStringView->SetFont(&controlFont, B_FONT_ALL);
  MainView->AddChild(DataTypeStringView);

  // The result list; invoking a record opens its web site.
  SearchResults = new BListView(BRect(8, 92, 577, 248), "SearchResults", B_SINGLE_SELECTION_LIST,
                                B_FOLLOW_ALL_SIDES, kDrawNavigableFrames);
  SearchResults->SetInvocationMessage(new BMessage(kOpenWebSite));
  BFont listFont(be_plain_font);
  listFont.SetFace(B_REGULAR_FACE);
  listFont.SetSize(11);
  SearchResults->SetFont(&listFont, B_FONT_ALL);
  SearchResultsScroll = new BScrollView("SearchResultsScroll", SearchResults, B_FOLLOW_ALL_SIDES, 0,
                                        false, true, B_FANCY_BORDER);
  MainView->AddChild(SearchResultsScroll);

  // The "Export" box.
  ExportBox =
      new BBox(BRect(7, 255, 593, 315), nullptr, kLeftRightBottom, kDrawJumpFrames, B_FANCY_BORDER);
  ExportBox->SetLabel("Export");
  MainView->AddChild(ExportBox);

  PictureView* exportPicture =
      new PictureView(GetBitmapResource('BBMP', "BMP:EXPORT"), BRect(8, 18, 39, 49),
                      GetBitmapResource('BBMP', "BMP:EXPORT@2x"));
  exportPicture->SetDrawingMode(B_OP_OVER);
  ExportBox->AddChild(exportPicture);

  ExportMenu = new BPopUpMenu("Choose", true, true, B_ITEMS_IN_COLUMN);
  AddItems(this, ExportMenu, kExportFormatRows, kExportFormats);
  ExportHTMLItem->SetMarked(true);
  ExportMenu->SetLabelFromMarked(true);

  ExportParams = new BMenuField(BRect(48, 12, 500, 31), "ExportParams",
                                "Export results as:", ExportMenu, false, kLeftTop, kDrawNavigable);
  ExportParams->SetFont(&controlFont, B_FONT_ALL);
  ExportParams->SetDivider(controlFont.StringWidth("Export results as:") + 5);
  ExportBox->AddChild(ExportParams);

  ExportButton = new BButton(BRect(506, 11, 578, 17), "ExportButton", "Export",
                             new BMessage('Expt'), kRightTop, kDrawNavigable);
  ExportButton->SetFont(&controlFont, B_FONT_ALL);
  ExportBox->AddChild(ExportButton);

  ExportStatus = new BStatusBar(BRect(48, 25, 578, 15), "ExportStatus", nullptr, nullptr);
  ExportBox->AddChild(ExportStatus);
  ExportStatus->SetBarHeight(13);
  ExportStatus->SetBarColor(make_color(255, 203, 0, 0));

  AboutButton = new BButton(BRect(435, 320, 507, 17), "AboutButton", "About",
                            new BMessage(B_ABOUT_REQUESTED), kRightBottom, kDrawNavigable);
  AboutButton->SetFont(&controlFont, B_FONT_ALL);
  MainView->AddChild(AboutButton);
  QuitButton = new BButton(BRect(513, 320, 585, 17), "QuitButton", "Quit",
                           new BMessage(B_QUIT_REQUESTED), kRightBottom, kDrawNavigable);
  QuitButton->SetFont(&controlFont, B_FONT_ALL);
  MainView->AddChild(QuitButton);
  // As wide as the room left of About, which it keeps as the window grows:
  // the line also says how many records the list shows.
  RecCountStringView = new BStringView(BRect(11, 320, 430, 339), "RecCountStringView",
                                       "Total records: 0", kLeftRightBottom, B_WILL_DRAW);
  RecCountStringView->SetFont(&controlFont, B_FONT_ALL);
  MainView->AddChild(RecCountStringView);

  AddShortcuts();

  // Last, once every view exists: the listing writes into the list and the
  // count line.
  OpenCatalogue();
}
