// The list's rows, layout and selection, without a window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ListTestSupport.h"
#include "ListView.h"
#include "StringItem.h"

namespace {

// Owns the rows it makes, as a list's user would.
struct Rows {
  // Each row sits in its own allocation, so the pointers given to a list stay valid while this
  // vector grows.
  std::vector<std::unique_ptr<CountingItem>> items;
  // The vector keeps ownership; callers get a plain pointer, which is what the list's AddItem
  // takes.
  CountingItem* Make(float height = 10, bool* deleted = nullptr) {
    items.push_back(std::make_unique<CountingItem>(height, deleted));
    return items.back().get();
  }
};

}  // namespace

TEST(ListViewTest, RowsStackByHeightAndAreFoundByPointAfterInsertAndRemove) {
  BListView list(BRect(0, 0, 99, 49), "list");
  Rows rows;
  CountingItem* a = rows.Make(10);
  CountingItem* b = rows.Make(20);
  CountingItem* c = rows.Make(5);
  ASSERT_TRUE(list.AddItem(a));
  ASSERT_TRUE(list.AddItem(c));
  ASSERT_TRUE(list.AddItem(b, 1));  // a, b, c
  EXPECT_EQ(list.CountItems(), 3);
  EXPECT_EQ(list.FirstItem(), a);
  EXPECT_EQ(list.LastItem(), c);
  EXPECT_EQ(list.IndexOf(b), 1);
  // Frames are inclusive: b starts under the 10 pixels of a and is 20 high, so it runs from 10 to
  // 10 + 20 - 1 = 29.
  EXPECT_EQ(list.ItemFrame(1), BRect(0, 10, 99, 29));
  EXPECT_EQ(list.ContentHeight(), 35);

  // A row reaches up to the top of the next one, not just to its frame's bottom: 9.5 is past a's
  // bottom of 9 yet still finds row 0. The content is 35 high, so y = 35 is already past the last
  // row and gives -1.
  struct {
    float y;
    int32 want;
  } cases[] = {
      {-1, -1}, {0, 0}, {9, 0}, {9.5f, 0}, {10, 1}, {29, 1}, {30, 2}, {34, 2}, {35, -1}, {1e6f, -1},
  };
  for (auto& k : cases)
    EXPECT_EQ(list.IndexOf(BPoint(5, k.y)), k.want) << "y = " << k.y;

  // Removal by index hands the row back, while removal by pointer answers with a bool.
  EXPECT_EQ(list.RemoveItem(1), b);
  EXPECT_EQ(list.ItemFrame(1), BRect(0, 10, 99, 14)) << "the rows below move up";
  EXPECT_EQ(list.IndexOf(BPoint(5, 12)), 1);
  EXPECT_TRUE(list.RemoveItem(a));
  EXPECT_EQ(list.ItemFrame(0), BRect(0, 0, 99, 4));

  // Refusals.
  EXPECT_FALSE(list.AddItem(nullptr));
  // Only c is left in the list, so it is the indices 5 and -1 that get b refused; b itself was
  // taken out above.
  EXPECT_FALSE(list.AddItem(b, 5));
  EXPECT_FALSE(list.AddItem(b, -1));
  EXPECT_EQ(list.RemoveItem(7), nullptr);
  EXPECT_FALSE(list.RemoveItem(b));
  EXPECT_EQ(list.ItemAt(-1), nullptr);
  EXPECT_EQ(list.ItemAt(1), nullptr);
  EXPECT_FALSE(list.ItemFrame(1).IsValid());
  EXPECT_EQ(list.IndexOf(static_cast<BListItem*>(nullptr)), -1);
  EXPECT_EQ(list.CountItems(), 1);
}

TEST(ListViewTest, MakeEmptyTakesRowsOutWithoutDeletingThem) {
  BListView list(BRect(0, 0, 99, 49), "list");
  list.MakeEmpty();  // an empty list stays empty
  EXPECT_EQ(list.CountItems(), 0);
  EXPECT_EQ(list.FirstItem(), nullptr);
  EXPECT_EQ(list.LastItem(), nullptr);

  // Before the rows, which may write into them until the end of the test.
  bool deleted[3] = {};
  bool lastDeleted = false;
  Rows rows;
  for (bool& d : deleted)
    list.AddItem(rows.Make(10, &d));
  // Gives the emptying below a selection to clear, both in the list and in the row's own flag.
  list.Select(1);
  list.MakeEmpty();
  EXPECT_EQ(list.CountItems(), 0);
  EXPECT_EQ(list.CurrentSelection(), -1);
  EXPECT_EQ(list.ContentHeight(), 0);
  for (bool d : deleted)
    EXPECT_FALSE(d) << "the caller decides deletion";
  EXPECT_FALSE(rows.items[1]->IsSelected()) << "a row taken out is no longer selected";
  list.MakeEmpty();
  EXPECT_EQ(list.CountItems(), 0);

  // Added again, a row lays out afresh from the top.
  list.AddItem(rows.items[2].get());
  EXPECT_EQ(list.ItemFrame(0), BRect(0, 0, 99, 9));

  {
    // The inner scope ends the list while its row lives on in rows, so a set flag could only come
    // from the list's destructor.
    BListView owner(BRect(0, 0, 99, 49), "owner");
    owner.AddItem(rows.Make(10, &lastDeleted));
  }
  EXPECT_FALSE(lastDeleted) << "nor does the list's destructor delete rows";
}

TEST(ListViewTest, SelectionFollowsRowsInsertedAndRemovedAboveIt) {
  BListView list(BRect(0, 0, 99, 49), "list");
  Rows rows;
  for (int i = 0; i < 5; i++)
    list.AddItem(rows.Make());
  EXPECT_EQ(list.CurrentSelection(), -1);
  list.Select(2);
  EXPECT_EQ(list.CurrentSelection(), 2);
  EXPECT_TRUE(rows.items[2]->IsSelected());
  list.Select(3);
  EXPECT_FALSE(rows.items[2]->IsSelected()) << "one selected row at most";
  EXPECT_EQ(list.CurrentSelection(1), -1);
  list.Select(99);
  list.Select(-1);
  EXPECT_EQ(list.CurrentSelection(), 3) << "indices out of range are ignored";

  // A row put in above the selected one moves it from 3 to 4; the row appended after it leaves it
  // at 4.
  list.AddItem(rows.Make(), 0);
  EXPECT_EQ(list.CurrentSelection(), 4);
  list.AddItem(rows.Make());
  EXPECT_EQ(list.CurrentSelection(), 4);
  // A literal 0 is also a null pointer constant, so the cast makes plain that the overload taking
  // an index is meant.
  list.RemoveItem(static_cast<int32>(0));
  EXPECT_EQ(list.CurrentSelection(), 3);
  EXPECT_EQ(list.ItemAt(3), rows.items[3].get());
  // Taking out the selected row itself clears the selection instead of passing it to a neighbour.
  list.RemoveItem(3);
  EXPECT_EQ(list.CurrentSelection(), -1);
  list.Select(0);
  list.DeselectAll();
  EXPECT_EQ(list.CurrentSelection(), -1);
  EXPECT_FALSE(rows.items[0]->IsSelected());
}

TEST(ListViewTest, RowsAreLaidOutWithTheListFontWhenAddedAndWhenItChanges) {
  BListView list(BRect(0, 0, 199, 49), "list");
  BFont small(*be_plain_font);
  small.SetSize(10);
  list.SetFont(&small);
  BStringItem text("No records to display");
  CountingItem fixed(27);
  list.AddItem(&text);
  list.AddItem(&fixed);
  EXPECT_EQ(fixed.updates, 1);
  EXPECT_EQ(fixed.lastFontSize, 10);
  float smallHeight = text.Height();
  EXPECT_GT(smallHeight, 10);
  EXPECT_GT(text.Width(), small.StringWidth("No records to display"));

  BFont large(small);
  large.SetSize(20);
  list.SetFont(&large);
  EXPECT_EQ(fixed.updates, 2);
  EXPECT_EQ(fixed.lastFontSize, 20);
  EXPECT_GT(text.Height(), smallHeight);
  EXPECT_EQ(list.ItemFrame(1).top, text.Height()) << "rows below move with the new height";
  EXPECT_EQ(fixed.Height(), 27);

  list.SetFont(&large);
  EXPECT_EQ(fixed.updates, 2) << "the same font again lays nothing out";
  // Both rows are declared after the list and so are destroyed before it; emptying leaves the list
  // no pointers to them.
  list.MakeEmpty();
}

TEST(ListViewTest, ItemStateDefaults) {
  BStringItem item("a", 2, false);
  EXPECT_EQ(item.OutlineLevel(), 2u);
  EXPECT_FALSE(item.IsExpanded());
  EXPECT_TRUE(item.IsEnabled());
  EXPECT_FALSE(item.IsSelected());
  item.SetEnabled(false);
  EXPECT_FALSE(item.IsEnabled());
  item.SetText(nullptr);
  EXPECT_STREQ(item.Text(), "");
}
