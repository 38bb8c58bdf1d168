// Menus and items on their own, and what a menu field shows, without a
// window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Menu.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "Message.h"
#include "PopUpMenu.h"
#include "SeparatorItem.h"

namespace {

// Builds a heap menu with one item per label, where a null label becomes a separator. Nothing is
// marked at first. The tests hand each menu they get to a BMenuField and never delete it
// themselves.
BPopUpMenu* NewMenu(const char* name, std::vector<const char*> labels, bool radio = true,
                    bool fromMarked = true) {
  auto* menu = new BPopUpMenu(name, radio, fromMarked);
  uint32 code = 'it00';
  // The code advances only in the branch that makes a real item, so separators use none up: {"a",
  // "b", nullptr, "c"} gives c the third code, not the fourth.
  for (const char* label : labels)
    menu->AddItem(label ? new BMenuItem(label, new BMessage(code++))
                        : static_cast<BMenuItem*>(new BSeparatorItem));
  return menu;
}

// Gives one character per item, separators included, so a position in the string is also the
// item's index in the menu.
std::string Marks(const BMenu& menu) {
  std::string out;
  for (int32 i = 0; i < menu.CountItems(); i++)
    out += menu.ItemAt(i)->IsMarked() ? 'x' : '.';
  return out;
}

}  // namespace

TEST(Menu, RadioModeKeepsAtMostOneMark) {
  BPopUpMenu* menu = NewMenu("m", {"a", "b", nullptr, "c"});
  BMenuField field(BRect(0, 0, 200, 20), "f", "Label", menu, false);
  EXPECT_EQ(Marks(*menu), "....");
  menu->ItemAt(0)->SetMarked(true);
  EXPECT_EQ(Marks(*menu), "x...");
  menu->ItemAt(3)->SetMarked(true);
  EXPECT_EQ(Marks(*menu), "...x");
  menu->ItemAt(2)->SetMarked(true);  // a separator takes no mark
  EXPECT_EQ(Marks(*menu), "...x");

  // An item that comes marked takes the mark.
  auto* d = new BMenuItem("d", new BMessage('d'));
  // The item belongs to no menu yet, so this mark can't clear another one. AddItem has to settle
  // it: inserting at 1 moves c from index 3 to 4, and "...x" must become ".x..." rather than
  // ".x..x".
  d->SetMarked(true);
  ASSERT_TRUE(menu->AddItem(d, 1));
  EXPECT_EQ(Marks(*menu), ".x...");
  EXPECT_EQ(menu->FindMarked(), d);
  EXPECT_EQ(menu->FindMarkedIndex(), 1);

  // Removing the marked item leaves none marked.
  ASSERT_TRUE(menu->RemoveItem(d));
  // Deleting is right only after RemoveItem has succeeded, hence the ASSERT above; otherwise the
  // menu would still hold a pointer to the freed item.
  delete d;
  EXPECT_EQ(menu->FindMarked(), nullptr);
}

TEST(Menu, SwitchingRadioModeOnKeepsTheFirstMark) {
  BPopUpMenu* menu = NewMenu("m", {"a", "b", "c"}, false, false);
  BMenuField field(BRect(0, 0, 200, 20), "f", "", menu);
  menu->ItemAt(1)->SetMarked(true);
  menu->ItemAt(2)->SetMarked(true);
  EXPECT_EQ(Marks(*menu), ".xx");  // no radio mode: marks are independent
  // Two marks exist at this point, at 1 and 2. Turning the mode on keeps the one with the lowest
  // index, though item 2 was marked last.
  menu->SetRadioMode(true);
  EXPECT_EQ(Marks(*menu), ".x.");
}

TEST(Menu, ItemsAddRemoveAndFind) {
  BMenu menu("m");
  auto* a = new BMenuItem("Alpha", new BMessage('Alph'));
  auto* b = new BMenuItem("Beta", new BMessage('Beta'));
  EXPECT_TRUE(menu.AddItem(a));
  EXPECT_FALSE(menu.AddItem(b, 5));  // past the end: the caller keeps it
  EXPECT_TRUE(menu.AddItem(b, 0));
  EXPECT_FALSE(menu.AddItem(a));  // already in a menu
  EXPECT_FALSE(menu.AddItem(nullptr));
  EXPECT_TRUE(menu.AddSeparatorItem());
  // Beta, Alpha and the separator: the three refused calls above added nothing.
  ASSERT_EQ(menu.CountItems(), 3);
  EXPECT_EQ(menu.ItemAt(0), b);
  EXPECT_EQ(menu.ItemAt(1), a);
  EXPECT_TRUE(menu.ItemAt(2)->IsSeparator());
  EXPECT_EQ(menu.ItemAt(3), nullptr);
  EXPECT_EQ(menu.ItemAt(-1), nullptr);
  EXPECT_EQ(a->Menu(), &menu);
  EXPECT_EQ(menu.IndexOf(a), 1);
  EXPECT_EQ(menu.FindItem("Alpha"), a);
  EXPECT_EQ(menu.FindItem("alpha"), nullptr);
  EXPECT_EQ(menu.FindItem(""), nullptr);  // not the separator
  EXPECT_EQ(menu.FindItem('Beta'), b);
  EXPECT_EQ(menu.FindItem(uint32('none')), nullptr);

  // The cast picks the overload that takes an index, as RemoveItem also accepts an item pointer.
  BMenuItem* taken = menu.RemoveItem(int32(0));
  EXPECT_EQ(taken, b);
  EXPECT_EQ(b->Menu(), nullptr);
  EXPECT_EQ(menu.IndexOf(b), -1);
  EXPECT_EQ(menu.RemoveItem(int32(7)), nullptr);
  // Beta left the menu above, so the test must free it. Alpha and the separator are still in the
  // menu.
  delete b;
}

TEST(MenuField, ShowsTheMarkedLabelOrTheMenuName) {
  BPopUpMenu* menu = NewMenu("Choose", {"HTML File", "CSV File"});
  BMenuField field(BRect(0, 0, 300, 20), "f", "Export as:", menu, false);
  EXPECT_STREQ(field.MenuItem()->Label(), "Choose");  // nothing marked
  menu->ItemAt(0)->SetMarked(true);
  EXPECT_STREQ(field.MenuItem()->Label(), "HTML File");
  menu->ItemAt(1)->SetMarked(true);
  EXPECT_STREQ(field.MenuItem()->Label(), "CSV File");
  // Renaming the marked item must reach the field without a new SetMarked call.
  menu->ItemAt(1)->SetLabel("TSV File");
  EXPECT_STREQ(field.MenuItem()->Label(), "TSV File");
  menu->ItemAt(1)->SetMarked(false);
  EXPECT_STREQ(field.MenuItem()->Label(), "Choose");

  // Without label from marked the field keeps the name whatever is marked.
  menu->ItemAt(0)->SetMarked(true);
  menu->SetLabelFromMarked(false);
  EXPECT_STREQ(field.MenuItem()->Label(), "Choose");
  // Item 0 kept its mark while the setting was off, so its label returns without marking it again.
  menu->SetLabelFromMarked(true);
  EXPECT_STREQ(field.MenuItem()->Label(), "HTML File");
}

TEST(MenuField, ButtonFollowsTheShownLabelUnlessFixedSize) {
  BPopUpMenu* menu = NewMenu("Choose", {"XML File (ClientDataSet Format)", "SQL", "HTML File"});
  BMenuField field(BRect(48, 12, 500, 31), "f", "Export results as:", menu, false);
  field.SetDivider(90);
  menu->ItemAt(2)->SetMarked(true);
  // Each frame has to be read while its own label is marked, because the button's width changes
  // with the next mark.
  BRect html = field.MenuButtonFrame();
  // The divider counts from the field's own left edge, so the button starts at 90 and not at 48 +
  // 90.
  EXPECT_EQ(html.left, 90);
  menu->ItemAt(0)->SetMarked(true);
  BRect xml = field.MenuButtonFrame();
  menu->ItemAt(1)->SetMarked(true);
  BRect sql = field.MenuButtonFrame();
  EXPECT_GT(xml.Width(), html.Width() + 50);
  EXPECT_LT(sql.Width(), html.Width());
  // Text, arrow and margins: wider than the text, but not by much.
  BFont font;
  // The text must be measured in the field's font for the width limits below to mean anything.
  field.GetFont(&font);
  EXPECT_GT(sql.Width(), font.StringWidth("SQL") + 15);
  EXPECT_LT(sql.Width(), font.StringWidth("SQL") + 40);
  EXPECT_EQ(field.Frame().right, 500);  // the view keeps its frame

  BMenuField fixed(BRect(0, 0, 300, 20), "g", "Label", NewMenu("m", {"a"}), true);
  fixed.SetDivider(40);
  EXPECT_EQ(fixed.MenuButtonFrame().left, 40);
  // A fixed-size button reaches the field's right edge even though the label "a" needs far less
  // room.
  EXPECT_EQ(fixed.MenuButtonFrame().right, fixed.Bounds().right);
}

TEST(MenuField, TakesItsNaturalHeightWhateverBottomIsGiven) {
  BMenuField tall(BRect(48, 12, 520, 227), "a", "Where to find:", NewMenu("m", {"a"}), false);
  BMenuField low(BRect(48, 12, 500, 31), "b", "Export results as:", NewMenu("m", {"a"}), false);
  EXPECT_EQ(tall.Frame().top, 12);
  EXPECT_EQ(tall.Frame().left, 48);
  EXPECT_EQ(tall.Frame().right, 520);
  // The rectangles passed in are 215 and 19 high, yet both fields end up equal, so the given
  // bottom has no effect.
  EXPECT_EQ(tall.Frame().Height(), low.Frame().Height());
  EXPECT_GE(tall.Frame().Height(), 14);
  EXPECT_LE(tall.Frame().Height(), 24);
  // A bigger font, a taller field.
  BFont big;
  big.SetSize(20);
  // Saved first, because SetFont changes the frame at once.
  float before = low.Frame().Height();
  low.SetFont(&big);
  EXPECT_GT(low.Frame().Height(), before + 5);
}
