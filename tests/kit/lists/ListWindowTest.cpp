// The list and its scroll view in a window: drawing, input, scrolling.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppDefs.h"
#include "ControlLook.h"
#include "ListTestSupport.h"
#include "ListView.h"
#include "ScrollView.h"
#include "StringItem.h"
#include "WindowTestSupport.h"

using kit::testing::PixelAt;
using kit::testing::WaitForIdle;

namespace {

// A window holding a list in a scroll view with a vertical bar; the list's
// frame is (10, 10) to (10 + width - 1, 10 + height - 1) before wrapping.
struct ListWindow {
  ShownWindow window;
  // The three view pointers are only borrowed for the tests' use; nothing in this struct deletes
  // them.
  BListView* list;
  BScrollView* scroll;
  BScrollBar* bar;

  ListWindow(float width, float height, BRect windowFrame = BRect(50, 50, 349, 249))
      : window(NewWindow(windowFrame)) {
    // BRect's edges are inclusive, hence the - 1: a width of 150 gives x from 10 to 159.
    list = new BListView(BRect(10, 10, 10 + width - 1, 10 + height - 1), "list");
    scroll = new BScrollView("scroll", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true);
    bar = scroll->ScrollBar(B_VERTICAL);
    window->AddChild(scroll);
  }
  // Runs `f` with the window locked.
  template <typename F>
  void Locked(F f) {
    // ASSERT_TRUE returns from the enclosing function without a value, so Locked has to return
    // void; results leave `f` through captured variables, as InWindow does.
    ASSERT_TRUE(window->Lock());
    f();
    window->Unlock();
    // Waits after the unlock, so that the drawing and messages set off by `f` are done before the
    // caller looks at pixels or positions.
    ASSERT_TRUE(WaitForIdle());
  }
  // A point of the list's coordinates in the window's.
  BPoint InWindow(BPoint p) {
    BPoint w;
    // Takes the lock itself through Locked, and so also waits for the window to go idle on each
    // call.
    Locked([&] { w = list->ConvertToWindow(p); });
    return w;
  }
};

// Keeps rows of different BListItem types alive for a list that does not delete them. Tests empty
// the list before this goes out of scope, as it is declared after the window and destroyed first.
struct OwnedRows {
  std::vector<std::unique_ptr<BListItem>> items;
  template <typename T, typename... A>
  T* Make(A&&... args) {
    auto item = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = item.get();
    items.push_back(std::move(item));
    return raw;
  }
};

// Every row wholly in view, and the bar showing the list's origin.
::testing::AssertionResult SelectionInView(ListWindow& w) {
  // The top of the list's bounds is its scroll offset, and ItemFrame uses the same coordinates, so
  // the two can be compared directly. With no selection the index is -1, whose frame is invalid,
  // and the check fails before comparing anything.
  BRect bounds = w.list->Bounds();
  BRect row = w.list->ItemFrame(w.list->CurrentSelection());
  if (!row.IsValid())
    return ::testing::AssertionFailure() << "nothing selected";
  if (row.top < bounds.top || row.bottom > bounds.bottom)
    return ::testing::AssertionFailure() << "row " << row.top << ".." << row.bottom
                                         << " outside view " << bounds.top << ".." << bounds.bottom;
  // A row can be in view while the bar lags behind, so the bar's value is checked against the
  // offset as well.
  if (w.bar->Value() != bounds.top)
    return ::testing::AssertionFailure()
           << "bar at " << w.bar->Value() << ", list at " << bounds.top;
  return ::testing::AssertionSuccess();
}

}  // namespace

// Drawing has to cost as much as the view is high, not as the list is long. CountingItem's
// counters show which rows were drawn and how often each was laid out.
TEST(ListWindowTest, AMillionRowsDrawOnlyTheRowsInView) {
  ListWindow w(150, 81);  // room for rows 0..8 of 10 pixels, the last one in part
  constexpr int32 kCount = 1000000;
  // Sized once and never grown, so the addresses handed to the list stay valid. It is destroyed
  // before the window, which is why the test ends by emptying the list.
  std::vector<CountingItem> rows(kCount);
  w.Locked([&] {
    for (CountingItem& row : rows)
      w.list->AddItem(&row);
  });
  w.window.Show();

  // Collects the indices in rising order, so front() and back() are the first and last row drawn
  // since the last reset.
  auto drawn = [&] {
    std::vector<int32> which;
    for (int32 i = 0; i < kCount; i++)
      if (rows[static_cast<size_t>(i)].draws > 0)
        which.push_back(i);
    return which;
  };
  auto reset = [&] {
    for (CountingItem& row : rows)
      row.draws = 0;
  };
  std::vector<int32> first = drawn();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), 0);
  // The view's pixel lines run from 0 to 80. Row 8 starts at 80, so a single line of it shows and
  // it still has to be drawn.
  EXPECT_EQ(first.back(), 8);
  EXPECT_EQ(rows[3].lastFrame, BRect(0, 30, 149, 39));

  float min = 0, max = 0;
  w.bar->GetRange(&min, &max);
  // 10,000,000 - 81 = 9,999,919, which a float still holds exactly, being below 2^24 = 16,777,216.
  EXPECT_EQ(max, kCount * 10.0f - 81);

  // Forgets the first drawing, so that only rows drawn because of the scrolling are counted.
  reset();
  w.Locked([&] { w.bar->SetValue(5000000); });
  EXPECT_EQ(w.list->Bounds().top, 5000000);
  std::vector<int32> middle = drawn();
  ASSERT_FALSE(middle.empty());
  // At offset 5,000,000 the first row in view is 5,000,000 / 10 = 500000; the last visible line,
  // 5,000,080, is the top line of row 500008.
  EXPECT_EQ(middle.front(), 500000);
  EXPECT_EQ(middle.back(), 500008);
  // Nine rows between 500000 and 500008 means none in that span was skipped.
  EXPECT_EQ(middle.size(), 9u);

  // Each row is laid out once, on being added. DrawItem sets a bold font on the list and puts the
  // old one back, and a layout caused by either call would push the sum over kCount.
  int updates = 0;
  for (const CountingItem& row : rows)
    updates += row.updates;
  EXPECT_EQ(updates, kCount) << "fonts changed by rows while drawing lay nothing out again";
  w.Locked([&] { w.list->MakeEmpty(); });
}

TEST(ListWindowTest, ClicksAndKeysSelectAndKeepTheSelectionInView) {
  ListWindow w(150, 100);
  OwnedRows rows;
  w.Locked([&] {
    for (int i = 0; i < 50; i++)
      w.list->AddItem(rows.Make<CountingItem>(10));
    // Row 6 covers y from 60 to 69 and is the one that the second click and the arrow keys must
    // pass over.
    rows.items[6]->SetEnabled(false);
  });
  w.window.Show();
  BListView* list = w.list;

  // Rows are 10 high, so y = 25 in the list falls in row 2.
  kit::testing::Click(w.window.get(), w.InWindow(BPoint(20, 25)));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(list->CurrentSelection(), 2);
  EXPECT_TRUE(list->IsFocus()) << "a click gives the list the keyboard";
  BPoint frameLine;
  // In the scroll view's own coordinates the border is two pixels wide and the list starts at 2,
  // so x = 1 lies on the border's inner line.
  w.Locked([&] { frameLine = w.scroll->ConvertToWindow(BPoint(1, 20)); });
  EXPECT_TRUE(ColorIs(PixelAt(w.window.get(), frameLine.x, frameLine.y),
                      ui_color(B_KEYBOARD_NAVIGATION_COLOR)))
      << "the scroll view's border shows the focus";
  kit::testing::Click(w.window.get(), w.InWindow(BPoint(20, 65)));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(list->CurrentSelection(), 2) << "a disabled row is not selected";

  // The steps build on each other: each one starts from the row the previous one selected. Page
  // keys move by ten rows, the view's 100 pixels over 10 a row, so Page Up from 49 gives 39.
  struct {
    uint32 key;
    int32 want;
    const char* what;
  } steps[] = {
      {B_DOWN_ARROW, 3, "down"},
      {B_DOWN_ARROW, 4, "down"},
      {B_DOWN_ARROW, 5, "down"},
      {B_DOWN_ARROW, 7, "down skips the disabled row"},
      {B_UP_ARROW, 5, "up skips it too"},
      {B_END, 49, "end"},
      {B_DOWN_ARROW, 49, "down at the end stays"},
      {B_PAGE_UP, 39, "page up: a view's height"},
      {B_HOME, 0, "home"},
      {B_UP_ARROW, 0, "up at the top stays"},
      {B_PAGE_DOWN, 10, "page down"},
      {B_PAGE_DOWN, 20, "page down again"},
      {B_UP_ARROW, 19, "up"},
  };
  for (auto& s : steps) {
    kit::testing::PressKey(w.window.get(), s.key);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(list->CurrentSelection(), s.want) << s.what;
    // The rows fill 500 pixels and the view 100, so End, Home and the page keys can only pass this
    // check if the list scrolled along with the selection.
    EXPECT_TRUE(SelectionInView(w)) << s.what;
  }
  // DrawItem stores the flag at each drawing, so this tells whether the row was drawn again after
  // the selection moved, not just whether its state changed.
  EXPECT_TRUE(static_cast<CountingItem*>(rows.items[19].get())->drawnSelected)
      << "the selected row is drawn with its selected flag";
  EXPECT_FALSE(static_cast<CountingItem*>(rows.items[20].get())->drawnSelected)
      << "and the row it left without";
  w.Locked([&] { list->MakeEmpty(); });
}

TEST(ListWindowTest, SelectionAndInvocationMessagesGoToTheWindowWhenSet) {
  class Recorder : public BWindow {
   public:
    Recorder() : BWindow(BRect(0, 0, 199, 99), "r", B_TITLED_WINDOW, 0) {}
    void MessageReceived(BMessage* m) override {
      // A message without an index would be recorded as -2, which is neither a row nor the -1 that
      // stands for no selection.
      int32 index = -2;
      m->FindInt32("index", &index);
      got.push_back({m->what, index});
    }
    std::vector<std::pair<uint32, int32>> got;
  };
  // The display is chosen before the window is made, since this test builds its own BWindow
  // instead of using ListWindow.
  kit::testing::UseMemoryDisplay();
  Recorder* recorder = new Recorder;
  ShownWindow window(recorder);
  BListView* list = new BListView(BRect(0, 0, 99, 99), "list");
  OwnedRows rows;
  for (int i = 0; i < 3; i++)
    list->AddItem(rows.Make<CountingItem>(10));
  window->AddChild(list);
  window.Show();

  // The list sits at the window's origin, so window points are list points too; this one selects
  // row 0.
  kit::testing::Click(window.get(), BPoint(5, 5));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(recorder->got.empty()) << "without messages the list sends nothing";

  ASSERT_TRUE(window->Lock());
  list->SetSelectionMessage(new BMessage('sel '));
  list->SetInvocationMessage(new BMessage('inv '));
  window->Unlock();
  // Row 1 is not yet selected, so this click changes the selection and sends the selection
  // message. The double click and Return then each invoke the same row without reporting a
  // selection again.
  kit::testing::Click(window.get(), BPoint(5, 15));
  kit::testing::DoubleClick(window.get(), BPoint(5, 15));
  kit::testing::PressKey(window.get(), B_RETURN);
  kit::testing::PressKey(window.get(), 'c', B_CONTROL_KEY | B_COMMAND_KEY);
  kit::testing::PressKey(window.get(), 'c');  // a plain c asks for nothing
  ASSERT_TRUE(WaitForIdle());
  // Five actions and four messages: the plain c adds none. The copy request carries the index of
  // the selected row as well.
  std::vector<std::pair<uint32, int32>> want = {{'sel ', 1}, {'inv ', 1}, {'inv ', 1}, {B_COPY, 1}};
  EXPECT_EQ(recorder->got, want);
  ASSERT_TRUE(window->Lock());
  list->MakeEmpty();
  window->Unlock();
}

TEST(ListWindowTest, SelectedStringRowIsDrawnInTheSelectionColour) {
  ListWindow w(150, 60);
  OwnedRows rows;
  w.Locked([&] {
    w.list->SetViewColor(make_color(240, 240, 240));
    w.list->AddItem(rows.Make<BStringItem>("first"));
    w.list->AddItem(rows.Make<BStringItem>("second"));
    w.list->Select(1);
  });
  w.window.Show();
  BRect second = w.list->ItemFrame(1);
  // x = 140 lies well to the right of the short labels, so the sample hits a row's background and
  // not its text.
  BPoint inRow1 = w.InWindow(BPoint(140, second.top + 1));
  BPoint inRow0 = w.InWindow(BPoint(140, 1));
  BPoint below = w.InWindow(BPoint(140, second.bottom + 5));
  EXPECT_TRUE(
      ColorIs(PixelAt(w.window.get(), inRow1.x, inRow1.y), ui_color(B_SELECTION_BACKGROUND_COLOR)));
  EXPECT_TRUE(ColorIs(PixelAt(w.window.get(), inRow0.x, inRow0.y), make_color(240, 240, 240)));
  EXPECT_TRUE(ColorIs(PixelAt(w.window.get(), below.x, below.y), make_color(240, 240, 240)))
      << "below the last row: the list's view colour";
  // Searches the left part of the row for one dark pixel and stops at the first, since the exact
  // place of the glyphs depends on the font.
  bool darkText = false;
  for (float x = 2; x < 40 && !darkText; x++)
    for (float y = second.top; y <= second.bottom && !darkText; y++) {
      BPoint p = w.InWindow(BPoint(x, y));
      darkText = PixelAt(w.window.get(), p.x, p.y).red < 100;
    }
  EXPECT_TRUE(darkText) << "the text on the selected row";

  // Moving the selection has to redraw two rows: the one that gains the colour and the one that
  // loses it.
  w.Locked([&] { w.list->Select(0); });
  EXPECT_TRUE(ColorIs(PixelAt(w.window.get(), inRow1.x, inRow1.y), make_color(240, 240, 240)))
      << "the row left behind loses the colour";
  EXPECT_TRUE(
      ColorIs(PixelAt(w.window.get(), inRow0.x, inRow0.y), ui_color(B_SELECTION_BACKGROUND_COLOR)));
  w.Locked([&] { w.list->MakeEmpty(); });
}

// The scroll view grows outwards around its target, which keeps its size and its place in the
// window. With the fancy border the target's left edge of 8 becomes 8 - 2 = 6, and the right edge
// 577 + 2 + 14 for border and bar = 593; a horizontal bar takes the bottom from 250 to 264.
TEST(ListWindowTest, ScrollViewFrameIsTheTargetsGrownByBorderAndBar) {
  struct {
    border_style border;
    bool horizontal, vertical;
    BRect frame, target;
  } cases[] = {
      // The main window's result list: (8, 92, 577, 248).
      {B_FANCY_BORDER, false, true, BRect(6, 90, 593, 250), BRect(2, 2, 571, 158)},
      {B_PLAIN_BORDER, false, true, BRect(7, 91, 592, 249), BRect(1, 1, 570, 157)},
      {B_NO_BORDER, false, false, BRect(8, 92, 577, 248), BRect(0, 0, 569, 156)},
      {B_FANCY_BORDER, true, true, BRect(6, 90, 593, 264), BRect(2, 2, 571, 158)},
  };
  for (auto& c : cases) {
    BView* target = new BView(BRect(8, 92, 577, 248), "target", B_FOLLOW_LEFT | B_FOLLOW_TOP, 0);
    BScrollView scroll("s", target, B_FOLLOW_ALL, 0, c.horizontal, c.vertical, c.border);
    EXPECT_EQ(scroll.Frame(), c.frame) << "border " << c.border;
    // The target's frame is now in the scroll view's coordinates, so its left and top equal the
    // border's width: 2, 1 or 0.
    EXPECT_EQ(target->Frame(), c.target) << "border " << c.border;
    EXPECT_EQ(target->Parent(), &scroll);
    EXPECT_EQ(target->ResizingMode(), uint32(B_FOLLOW_LEFT | B_FOLLOW_TOP)) << "kept as given";
    BScrollBar* v = scroll.ScrollBar(B_VERTICAL);
    EXPECT_EQ(v != nullptr, c.vertical);
    if (v) {
      // The bar starts on the first pixel right of the target and has the same height, with no gap
      // and no overlap.
      EXPECT_EQ(v->Frame(), BRect(c.target.right + 1, c.target.top,
                                  c.target.right + B_V_SCROLL_BAR_WIDTH, c.target.bottom));
      EXPECT_EQ(target->ScrollBar(B_VERTICAL), v);
    }
    EXPECT_EQ(scroll.ScrollBar(B_HORIZONTAL) != nullptr, c.horizontal);
  }
}

TEST(ListWindowTest, BarRangeFollowsTheRowsAndEmptyingScrollsBackToTheTop) {
  ListWindow w(150, 100);
  OwnedRows rows;
  // Starts at a value that none of the checks expects, so a GetRange that wrote nothing would
  // show.
  float min = -1, max = -1;
  w.Locked([&] {
    for (int i = 0; i < 5; i++)
      w.list->AddItem(rows.Make<CountingItem>(10));
  });
  w.bar->GetRange(&min, &max);
  // Five rows are 50 pixels high in a view of 100, which leaves nothing to scroll; the proportion
  // is held at 1 instead of rising to 2.
  EXPECT_EQ(max, 0) << "everything in view";
  EXPECT_EQ(w.bar->Proportion(), 1);
  w.Locked([&] {
    for (int i = 0; i < 35; i++)
      w.list->AddItem(rows.Make<CountingItem>(10));
  });
  w.bar->GetRange(&min, &max);
  // Forty rows are 400 high: the range ends at 400 - 100 = 300, and the proportion is 100 / 400 =
  // 0.25.
  EXPECT_EQ(max, 300);
  EXPECT_FLOAT_EQ(w.bar->Proportion(), 0.25f);
  w.window.Show();
  w.Locked([&] { w.bar->SetValue(250); });
  EXPECT_EQ(w.list->Bounds().top, 250);
  // With 390 pixels of content the furthest offset is 290, so 250 is still allowed and the list
  // must not move.
  w.Locked([&] { w.list->RemoveItem(static_cast<int32>(0)); });  // 390 high now
  EXPECT_EQ(w.list->Bounds().top, 250);
  w.Locked([&] {
    for (int i = 0; i < 20; i++)
      w.list->RemoveItem(static_cast<int32>(0));
  });
  // After 20 more removals 19 rows are left, 190 pixels high, so the offset is pulled back from
  // 250 to 190 - 100 = 90.
  EXPECT_EQ(w.list->Bounds().top, 90) << "kept within the shorter content";
  EXPECT_EQ(w.bar->Value(), 90);
  w.Locked([&] { w.list->MakeEmpty(); });
  w.bar->GetRange(&min, &max);
  EXPECT_EQ(max, 0);
  EXPECT_EQ(w.bar->Value(), 0);
  EXPECT_EQ(w.list->Bounds().top, 0);
}

TEST(ListWindowTest, WheelArrowsTroughAndThumbScrollTheList) {
  ListWindow w(150, 100);
  OwnedRows rows;
  w.Locked([&] {
    for (int i = 0; i < 100; i++)
      w.list->AddItem(rows.Make<CountingItem>(10));
  });
  w.window.Show();
  BWindow* win = w.window.get();
  BListView* list = w.list;
  BScrollBar* bar = w.bar;
  // The bar reports the frames of its parts in its own coordinates, while the mouse helpers take
  // window coordinates. x = 7 in the calls is the middle of the bar's width.
  auto barPoint = [&](BPoint inBar) {
    BPoint p;
    w.Locked([&] { p = bar->ConvertToWindow(inBar); });
    return p;
  };
  auto top = [&] { return list->Bounds().top; };

  kit::testing::Wheel(win, w.InWindow(BPoint(50, 50)), 1);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(top(), 30) << "one notch over the list: three rows";
  kit::testing::Wheel(win, barPoint(BPoint(7, 50)), 2);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(top(), 90) << "two notches over the bar";
  // Ten notches up would be 300 pixels, more than the 90 there are, so the offset stops at 0.
  kit::testing::Wheel(win, barPoint(BPoint(7, 50)), -10);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(top(), 0) << "no further than the top";

  BRect down = bar->IncrementArrowFrame();
  kit::testing::Click(win, barPoint(BPoint(7, down.top + 5)));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(top(), 10) << "the down arrow: one small step (a row)";
  BRect up = bar->DecrementArrowFrame();
  kit::testing::Click(win, barPoint(BPoint(7, up.top + 5)));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(top(), 0);
  BRect thumb = bar->ThumbFrame();
  // Three pixels below the thumb is trough and not thumb. The step is the view's 100 pixels less
  // one row of 10, so a row stays in view from one page to the next.
  kit::testing::Click(win, barPoint(BPoint(7, thumb.bottom + 3)));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(top(), 90) << "the trough below the thumb: a page less a row";

  thumb = bar->ThumbFrame();
  BRect trough = bar->TroughFrame();
  // The thumb is gripped 2 pixels below its top and pulled 40 pixels past the trough's end; the
  // offset stops at 1000 - 100 = 900.
  kit::testing::Drag(win, barPoint(BPoint(7, thumb.top + 2)),
                     barPoint(BPoint(7, trough.bottom + 40)), 6);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(top(), 900) << "dragging the thumb past the end: the last page";
  EXPECT_EQ(bar->ThumbFrame().bottom, trough.bottom);
  // Read again, as the drag has moved the thumb.
  thumb = bar->ThumbFrame();
  // Half of the free travel, that is the trough's length less the thumb's, below the top of the
  // trough. The drag ends at + 2 because it also grips the thumb 2 pixels below its top.
  float middleTop = trough.top + ((trough.Height() + 1) - (thumb.Height() + 1)) / 2;
  kit::testing::Drag(win, barPoint(BPoint(7, thumb.top + 2)), barPoint(BPoint(7, middleTop + 2)),
                     3);
  ASSERT_TRUE(WaitForIdle());
  // The thumb's travel is shorter than the bar's 100 pixels but stands for 900 pixels of list, so
  // one pixel is worth over nine; the tolerance of 10 allows for rounding.
  EXPECT_NEAR(top(), 450, 10) << "the thumb half way: half way through";

  w.Locked([&] { list->ScrollTo(0, 200); });
  EXPECT_EQ(bar->Value(), 200) << "the bar follows the list's own scrolling";
  w.Locked([&] { list->MakeEmpty(); });
}

TEST(ListWindowTest, HoldingAnArrowRepeatsItsStepUntilReleased) {
  ListWindow w(150, 100);
  OwnedRows rows;
  w.Locked([&] {
    for (int i = 0; i < 1000; i++)
      w.list->AddItem(rows.Make<CountingItem>(10));
  });
  w.window.Show();
  MemoryDisplay* display = kit::testing::UseMemoryDisplay();
  ASSERT_NE(display, nullptr);
  BPoint arrow;
  w.Locked([&] {
    BRect down = w.bar->IncrementArrowFrame();
    arrow = w.bar->ConvertToWindow(BPoint(7, down.top + 5));
  });
  // The press goes in alone, as the click helper would bring the release with it and leave nothing
  // to hold.
  DisplayEvent press;
  press.kind = DisplayEvent::kMouseDown;
  press.where = arrow;
  press.buttons = B_PRIMARY_MOUSE_BUTTON;
  press.clicks = 1;
  display->Inject(w.window->DisplayWindow(), press);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  // Copied from the press, so the button is released at the same point, still over the arrow.
  DisplayEvent release = press;
  release.kind = DisplayEvent::kMouseUp;
  release.buttons = 0;
  display->Inject(w.window->DisplayWindow(), release);
  ASSERT_TRUE(WaitForIdle());
  float held = w.list->Bounds().top;
  // A single step is 10 pixels, so 30 needs the step to repeat. The upper limit is far below the
  // list's end at 9900, so reaching the end cannot be what stopped the scrolling.
  EXPECT_GE(held, 30) << "several steps while held";
  EXPECT_LT(held, 900);
  // Long enough for a repeat that was still running to move the list and fail the comparison.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(w.list->Bounds().top, held) << "and none after the release";
  w.Locked([&] { w.list->MakeEmpty(); });
}

TEST(ListWindowTest, WindowWithAScrolledListLooksRight) {
  ListWindow w(250, 150, BRect(60, 60, 349, 239));
  OwnedRows rows;
  w.Locked([&] {
    BFont font(*be_plain_font);
    font.SetSize(11);
    w.list->SetFont(&font);
    for (int i = 0; i < 40; i++)
      w.list->AddItem(rows.Make<BStringItem>(("Row " + std::to_string(i) + ": some text").c_str()));
    w.list->AddItem(rows.Make<BStringItem>("A disabled row"));
    // The row made last is the disabled one, so back() is that row.
    rows.items.back()->SetEnabled(false);
    w.list->Select(12);
    // Comes after Select, so the picture shows the list at offset 100 whatever selecting did to
    // it.
    w.list->ScrollTo(0, 100);
  });
  w.window.Show();
  std::filesystem::path png = std::filesystem::temp_directory_path() / "morvane-list-window.png";
  ASSERT_EQ(kit::testing::SavePng(w.window.get(), png.c_str()), B_OK);
  std::printf("list window: %s\n", png.c_str());
  // The fancy border's outer edge at the scroll view's top-left.
  BPoint corner;
  w.Locked([&] { corner = w.scroll->ConvertToWindow(BPoint(0, 0)); });
  EXPECT_TRUE(ColorIs(PixelAt(w.window.get(), corner.x + 3, corner.y), ui_color(B_SHADOW_COLOR)));
  EXPECT_TRUE(ColorIs(PixelAt(w.window.get(), corner.x + 3, corner.y + 1), ui_color(B_FRAME_COLOR)))
      << "dark while the list has no focus";
  w.Locked([&] { w.list->MakeEmpty(); });
}
