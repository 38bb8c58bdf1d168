// Appending to a list and scrolling it, for a short and a very long list,
// measured in the same run; the ratios are what matters.
//
//   bench-lists
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "ListView.h"
#include "ScrollView.h"
#include "StringItem.h"
#include "Window.h"
#include "WindowTesting.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// A row as high as the catalogue's records, drawing one line of text.
class Row : public BListItem {
 public:
  void Update(BView*, const BFont*) override { SetHeight(27); }
  void DrawItem(BView* owner, BRect frame, bool) override {
    owner->SetHighColor(IsSelected() ? make_color(255, 203, 0) : owner->ViewColor());
    owner->FillRect(frame);
    owner->SetHighColor(0, 0, 0);
    owner->DrawString("ext  A description of the kind of file",
                      BPoint(frame.left + 6, frame.bottom - 15));
  }
};

// Nanoseconds per AddItem for `count` rows appended to a list in a scroll
// view, detached or in a shown window.
double AppendCost(int32 count, BWindow* window) {
  std::vector<Row> rows(static_cast<size_t>(count));
  BListView* list = new BListView(BRect(8, 8, 300, 160), "list");
  BScrollView* scroll = new BScrollView("scroll", list, B_FOLLOW_ALL, 0, false, true);
  if (window) {
    window->Lock();
    window->AddChild(scroll);
  }
  Clock::time_point start = Clock::now();
  for (Row& row : rows)
    list->AddItem(&row);
  double seconds = Seconds(start);
  list->MakeEmpty();
  if (window) {
    window->RemoveChild(scroll);
    window->Unlock();
  }
  delete scroll;
  return seconds * 1e9 / count;
}

// Milliseconds per scroll of a shown list of `count` rows, each followed by
// the window's redraw.
double ScrollCost(int32 count, BWindow* window, int32 scrolls) {
  std::vector<Row> rows(static_cast<size_t>(count));
  BListView* list = new BListView(BRect(8, 8, 300, 160), "list");
  BScrollView* scroll = new BScrollView("scroll", list, B_FOLLOW_ALL, 0, false, true);
  window->Lock();
  window->AddChild(scroll);
  for (Row& row : rows)
    list->AddItem(&row);
  float max = 0;
  scroll->ScrollBar(B_VERTICAL)->GetRange(nullptr, &max);
  window->Unlock();
  kit::testing::WaitForIdle();
  Clock::time_point start = Clock::now();
  for (int32 i = 0; i < scrolls; i++) {
    window->Lock();
    // Back and forth over the middle of the list, a few rows at a time.
    float y = max / 2 + static_cast<float>((i % 4) * 27) - 54;
    scroll->ScrollBar(B_VERTICAL)->SetValue(y < 0 ? 0 : y);
    window->Unlock();
    kit::testing::WaitForIdle();
  }
  double seconds = Seconds(start);
  window->Lock();
  list->MakeEmpty();
  window->RemoveChild(scroll);
  window->Unlock();
  delete scroll;
  return seconds * 1e3 / scrolls;
}

}  // namespace

int main() {
  kit::testing::UseMemoryDisplay();
  BWindow* window = new BWindow(BRect(100, 100, 419, 279), "bench", B_TITLED_WINDOW, 0);
  kit::testing::ShowAndWait(window);

  std::printf("append, detached list:\n");
  double small = AppendCost(10000, nullptr);
  double large = AppendCost(1000000, nullptr);
  std::printf("  10,000 rows:    %.1f ns per add\n", small);
  std::printf("  1,000,000 rows: %.1f ns per add (%.2f x the short list's)\n", large,
              large / small);

  std::printf("append, list shown in a window:\n");
  small = AppendCost(10000, window);
  large = AppendCost(1000000, window);
  std::printf("  10,000 rows:    %.1f ns per add\n", small);
  std::printf("  1,000,000 rows: %.1f ns per add (%.2f x the short list's)\n", large,
              large / small);

  std::printf("scroll and redraw, shown list:\n");
  double few = ScrollCost(10, window, 400);
  double many = ScrollCost(1000000, window, 400);
  std::printf("  10 rows:        %.3f ms per scroll\n", few);
  std::printf("  1,000,000 rows: %.3f ms per scroll (%.2f x the short list's)\n", many, many / few);

  window->Lock();
  window->Quit();
  return 0;
}
