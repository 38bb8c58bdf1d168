// A search window laid out with fixed frames whose bottoms are not heights:
// the self-sizing controls take their natural heights and fit their boxes.
// Saved as a PNG for looking at.
#include <gtest/gtest.h>

#include <string>

#include "Box.h"
#include "Button.h"
#include "ControlLook.h"
#include "ControlsTestSupport.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "PopUpMenu.h"
#include "StatusBar.h"
#include "StringView.h"
#include "TextControl.h"

namespace {

BPopUpMenu* Menu(const char* name, std::initializer_list<const char*> labels, int marked) {
  // One condition sets both flags. With an item to mark, the menu works in radio mode and shows
  // the marked item as its label; with -1 it does neither and keeps showing its name, such as
  // "Choose".
  BPopUpMenu* menu = new BPopUpMenu(name, marked >= 0, marked >= 0);
  int i = 0;
  for (const char* label : labels) {
    BMenuItem* item = new BMenuItem(label, new BMessage('ITEM'));
    menu->AddItem(item);
    // `marked` counts from 0: 1 in {"CSV File", "HTML File"} marks "HTML File". With -1 no item
    // ever matches.
    if (i++ == marked)
      item->SetMarked(true);
  }
  return menu;
}

// Touching edges still count as inside.
bool Inside(BRect inner, BRect outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

TEST(LayoutPictureTest, SelfSizingControlsFitTheirBoxesWithoutOverlapping) {
  ControlWindow window(BRect(0, 0, 600, 350), "Layout");
  // The same font is given to the parent view and used to measure the labels, so the dividers
  // computed from it suit the text as drawn.
  BFont font(be_plain_font);
  BView* bg = new BView(window->Bounds(), "bg", B_FOLLOW_ALL, B_WILL_DRAW);
  bg->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  window->AddChild(bg);
  bg->SetFont(&font);

  BBox* query = new BBox(BRect(7, 4, 593, 71));
  query->SetLabel("Query");
  bg->AddChild(query);
  BMenuField* where =
      new BMenuField(BRect(48, 12, 520, 227), "where",
                     "Where to find:", Menu("m", {"Extension", "Description"}, 0), false);
  query->AddChild(where);
  where->SetDivider(font.StringWidth("Where to find:") + 5);
  BMenuField* quick = new BMenuField(BRect(450, 12, 700, 227), "quick",
                                     "Quick find:", Menu("Choose", {"MIME = text/*"}, -1), false);
  query->AddChild(quick);
  quick->SetDivider(55);
  BTextControl* text =
      new BTextControl(BRect(48, 38, 500, 22), "text", "What to find:", "*", new BMessage('Find'));
  query->AddChild(text);
  text->MakeFocus(true);
  // Measured on the menu field's label, not on this control's own. Both controls start at x = 48,
  // so the text box begins within 2 pixels of the menu above it.
  text->SetDivider(font.StringWidth("Where to find:") + 3);
  BButton* find = new BButton(BRect(506, 35, 578, 17), "find", "Find", new BMessage('Find'));
  query->AddChild(find);

  bg->AddChild(new BStringView(BRect(11, 77, 60, 88), "h1", "Extension"));
  bg->AddChild(new BStringView(BRect(60, 77, 500, 88), "h2",
                               "Description | Application | Developer | WebSite"));
  bg->AddChild(new BStringView(BRect(495, 77, 630, 88), "h3", "MIME | Data Type"));
  BBox* list = new BBox(BRect(7, 91, 593, 249), "list", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW,
                        B_PLAIN_BORDER);
  bg->AddChild(list);

  BBox* exportBox = new BBox(BRect(7, 255, 593, 315));
  exportBox->SetLabel("Export");
  bg->AddChild(exportBox);
  BMenuField* format =
      new BMenuField(BRect(48, 12, 500, 31), "format",
                     "Export results as:", Menu("Choose", {"CSV File", "HTML File"}, 1), false);
  exportBox->AddChild(format);
  format->SetDivider(font.StringWidth("Export results as:") + 5);
  BButton* exportButton = new BButton(BRect(506, 11, 578, 17), "export", "Export", nullptr);
  exportBox->AddChild(exportButton);
  // This frame starts at y = 25 and spans the button's columns, so the two views overlap on
  // purpose. Only the drawn bar has to stay clear of the button, as checked below.
  BStatusBar* bar = new BStatusBar(BRect(48, 25, 578, 15), "status");
  exportBox->AddChild(bar);
  bar->SetBarHeight(13);
  bar->SetBarColor(make_color(255, 203, 0, 0));
  bar->SetMaxValue(10);
  // Fills 3 of 10, so the picture shows both the coloured and the empty part of the bar.
  bar->Update(3);

  BButton* about = new BButton(BRect(435, 320, 507, 17), "about", "About", nullptr);
  BButton* quit = new BButton(BRect(513, 320, 585, 17), "quit", "Quit", nullptr);
  bg->AddChild(about);
  bg->AddChild(quit);
  bg->AddChild(
      new BStringView(BRect(11, 320, 260, 339), "count", "Total records in database: 1234"));
  window.Show();

  window.Locked([&] {
    // Frame() is in the parent's coordinates, which are those of the box's own Bounds(), so no
    // conversion is needed. The inset of 2 keeps the controls off the border.
    BRect queryInside = query->Bounds().InsetByCopy(2, 2);
    EXPECT_TRUE(Inside(text->Frame(), queryInside));
    EXPECT_TRUE(Inside(find->Frame(), queryInside));
    EXPECT_FALSE(find->Frame().Intersects(text->Frame()));
    BRect exportInside = exportBox->Bounds().InsetByCopy(2, 2);
    EXPECT_TRUE(Inside(exportButton->Frame(), exportInside));
    EXPECT_TRUE(Inside(bar->Frame(), exportInside));
    // BarFrame() is in the bar view's own coordinates and must be brought into the box's before it
    // can be compared with the button's frame.
    EXPECT_FALSE(bar->ConvertToParent(bar->BarFrame()).Intersects(exportButton->Frame()))
        << "the bar lies below the Export button";
    // These two are children of the background view, which fills the window from its origin, so
    // the window's bounds serve as their outer limit.
    EXPECT_TRUE(Inside(about->Frame(), window->Bounds()));
    EXPECT_TRUE(Inside(quit->Frame(), window->Bounds()));
    EXPECT_FALSE(about->Frame().Intersects(quit->Frame()));
  });
  // The button's lower part, under the bar's empty text line, takes clicks.
  BPoint low;
  window.Locked([&] {
    // The button was created without a message. It gets one now so that a click that reaches it
    // can be seen in Commands().
    exportButton->SetMessage(new BMessage('Expt'));
    BRect r = exportButton->ConvertToWindow(exportButton->Bounds());
    // Two pixels above the button's bottom edge, in the middle of its width.
    low = BPoint((r.left + r.right) / 2, r.bottom - 2);
    // Confirms that the point really lies under the status bar view too; otherwise the click would
    // prove nothing about the overlap.
    EXPECT_TRUE(bar->ConvertToWindow(bar->Bounds()).Contains(low));
  });
  // Clicked after the lock is released, since the window's own thread has to handle the event.
  kit::testing::Click(window.get(), low);
  window.Idle();
  // Exactly one message: the click reached the button once and set off nothing else in the window.
  EXPECT_EQ(window->Commands(), std::vector<uint32>{'Expt'});

  std::string path = std::string(CONTROLS_PNG_DIR) + "/controls-layout.png";
  ASSERT_EQ(kit::testing::SavePng(window.get(), path.c_str()), B_OK);
  std::printf("layout picture: %s\n", path.c_str());
}
