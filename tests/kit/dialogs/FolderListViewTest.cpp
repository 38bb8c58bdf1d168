/*
 * Drives a 100-row list in a window on the in-memory display and checks how keys, the wheel, the
 * scroll bar and painting treat it. The fixture builds a fresh window for each test; a test
 * injects input, waits until the window is idle, then reads the selection and top row under the
 * window lock. The wait matters because a window handles its input on its own thread, so an
 * earlier read could see the old state.
 */
#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "FolderListView.h"

using namespace kit::testing;
using kit::FolderEntry;
using kit::FolderListView;

namespace {

class FolderList : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMemoryDisplay();
    window = new BWindow(BRect(100, 100, 399, 299), "List", B_TITLED_WINDOW, B_NOT_RESIZABLE);
    list = new FolderListView(BRect(10, 10, 289, 189), "entries");
    window->AddChild(list);
    // Row 60 is golf160 and the others run from item100 to item199, so the letter g can match just
    // one row.
    std::vector<FolderEntry> entries;
    for (int i = 0; i < 100; i++)
      entries.push_back({(i == 60 ? "golf" : "item") + std::to_string(100 + i), i < 5});
    list->SetEntries(std::move(entries));
    list->MakeFocus(true);
    ASSERT_TRUE(ShowAndWait(window));
  }
  void TearDown() override {
    // Quit must be called with the window locked, and it deletes the window together with its
    // child list.
    if (window->Lock())
      window->Quit();
  }
  // Selection and top row, read under the lock.
  std::pair<int32, int32> State() {
    window->Lock();
    std::pair<int32, int32> s(list->CurrentSelection(), list->TopRow());
    window->Unlock();
    return s;
  }
  void Key(uint32 key) {
    PressKey(window, key);
    ASSERT_TRUE(WaitForIdle());
  }

  BWindow* window = nullptr;
  FolderListView* list = nullptr;
};

TEST_F(FolderList, KeysMoveTheSelectionAndKeepItInView) {
  int32 visible = list->VisibleRows();
  ASSERT_GT(visible, 3);
  ASSERT_LT(visible, 100);
  Key(B_DOWN_ARROW);
  EXPECT_EQ(State(), std::make_pair(0, 0));
  Key(B_END);
  EXPECT_EQ(State(), std::make_pair(99, 100 - visible));
  Key(B_HOME);
  EXPECT_EQ(State(), std::make_pair(0, 0));
  Key(B_PAGE_DOWN);
  EXPECT_EQ(State().first, visible - 1);
  EXPECT_EQ(State().second, 0);
  // With 10 visible rows the first page down selects row 9 with top 0, and this one selects row 18
  // with top 9: the selected row is the last in view.
  Key(B_PAGE_DOWN);
  EXPECT_EQ(State().first, 2 * (visible - 1));
  EXPECT_EQ(State().second, 2 * (visible - 1) - visible + 1);
  Key('g');  // the next row starting with the letter
  EXPECT_EQ(State().first, 60);
  Key(B_UP_ARROW);
  EXPECT_EQ(State().first, 59);
}

TEST_F(FolderList, WheelAndScrollBarScrollWithinTheRows) {
  int32 visible = list->VisibleRows();
  int32 maxTop = 100 - visible;
  // Each wheel step moves three rows, so 2 steps give top row 6; 10 steps back would pass the
  // start and stop at 0.
  Wheel(window, BPoint(100, 50), 2);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(State().second, 6);
  Wheel(window, BPoint(100, 50), -10);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(State().second, 0);
  // A click on the bar below the thumb pages down; dragging the thumb to the
  // bottom shows the last rows.
  BPoint bar(10 + 280 - 8, 10 + 170);
  // The list spans x 10 to 289 and y 10 to 189, so (282, 180) falls on the bar near its lower end.
  Click(window, bar);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(State().second, visible);
  window->Lock();
  BRect frame = list->Frame();
  window->Unlock();
  Click(window, BPoint(bar.x, frame.top + 3));  // above the thumb: back up
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(State().second, 0);
  Drag(window, BPoint(bar.x, frame.top + 5), BPoint(bar.x, frame.bottom + 100));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(State().second, maxTop);
  EXPECT_EQ(State().first, -1);  // scrolling selects nothing
}

TEST_F(FolderList, TheSelectedRowIsDrawnInTheSelectionYellow) {
  // The first press selects row 0 and the second row 1, which leaves row 2 as the unselected one
  // to compare.
  Key(B_DOWN_ARROW);
  Key(B_DOWN_ARROW);
  window->Lock();
  BRect row = list->ConvertToWindow(list->RowFrame(1));
  BRect other = list->ConvertToWindow(list->RowFrame(2));
  window->Unlock();
  // Right of the text, where only the row's background shows.
  EXPECT_TRUE(
      ColorIs(PixelAt(window, static_cast<int32>(row.right) - 5, static_cast<int32>(row.top) + 2),
              make_color(255, 203, 0)));
  EXPECT_TRUE(ColorIs(
      PixelAt(window, static_cast<int32>(other.right) - 5, static_cast<int32>(other.top) + 2),
      make_color(255, 255, 255)));
}

}  // namespace
