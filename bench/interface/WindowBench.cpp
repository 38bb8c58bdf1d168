// Time for the window's drawing pass (fill the view colours, call every Draw,
// clipped, then present) on the in-memory display: a 600 x 350 window of
// about forty string views, two boxes and a list of two-line rows; then the
// pass for one invalidated row. The reference is filling the same buffer
// with one colour through the painter, in the same run.
//
//   bench-window [output.png]   (saves the drawn window when given a file)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Painter.h"
#include "View.h"
#include "Window.h"
#include "WindowTesting.h"

namespace {

class StringView : public BView {
 public:
  StringView(BRect frame, const char* text)
      : BView(frame, "string", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fText(text) {
    SetViewColor(216, 216, 216);
  }
  void Draw(BRect) override {
    font_height h;
    GetFontHeight(&h);
    SetHighColor(0, 0, 0);
    SetLowColor(ViewColor());
    DrawString(fText.c_str(), BPoint(0, Bounds().bottom - h.descent));
  }

 private:
  std::string fText;
};

// A bordered box with a label on its top edge.
class BoxView : public BView {
 public:
  BoxView(BRect frame, const char* label)
      : BView(frame, "box", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fLabel(label) {
    SetViewColor(216, 216, 216);
  }
  void Draw(BRect) override {
    BRect b = Bounds();
    b.top += 6;
    SetHighColor(152, 152, 152);
    StrokeRect(b);
    SetHighColor(255, 255, 255);
    StrokeRect(b.InsetByCopy(1, 1));
    SetHighColor(216, 216, 216);
    FillRect(BRect(8, 0, 12 + StringWidth(fLabel.c_str()), 12));
    SetHighColor(0, 0, 0);
    DrawString(fLabel.c_str(), BPoint(10, 10));
  }

 private:
  std::string fLabel;
};

// Rows of 27 pixels drawn as the program's result list draws them.
class ListView : public BView {
 public:
  explicit ListView(BRect frame) : BView(frame, "list", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW) {
    BFont font(be_plain_font);
    font.SetSize(11);
    SetFont(&font);
  }
  void Draw(BRect update) override {
    for (int32 row = 0; row * 27 <= Bounds().bottom; row++) {
      BRect frame(0, row * 27, Bounds().right, row * 27 + 26);
      if (frame.Intersects(update))
        DrawRow(frame, row == 1);
    }
  }
  void DrawRow(BRect frame, bool selected) {
    rgb_color background = selected ? make_color(255, 203, 0) : ViewColor();
    SetHighColor(background);
    SetLowColor(background);
    FillRect(frame);
    BFont font;
    GetFont(&font);
    SetHighColor(0, 0, 0);
    font.SetFace(B_BOLD_FACE);
    SetFont(&font);
    DrawString("sdb", BPoint(frame.left + 6, frame.bottom - 15));
    font.SetFace(B_REGULAR_FACE);
    SetFont(&font);
    DrawString("SQLite 2 database file", BPoint(frame.left + 55, frame.bottom - 15));
    DrawString("B", BPoint(frame.left + 545, frame.bottom - 15));
    SetHighColor(selected ? make_color(183, 130, 0) : make_color(144, 144, 144));
    const char* mime = "application/x-sqlite2";
    DrawString(mime, BPoint(frame.right - static_cast<int>(font.StringWidth(mime)) - 50,
                            frame.bottom - 15));
    font.SetSize(10);
    SetFont(&font);
    DrawString("Morvane | Morvane developers | morvane.example.org",
               BPoint(frame.left + 55, frame.bottom - 3));
    font.SetSize(11);
    SetFont(&font);
    SetHighColor(0, 0, 0);
  }
};

template <typename F>
double MicrosPerRun(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; i++) {
    auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];  // the median
}

}  // namespace

int main(int argc, char** argv) {
  // One argument, the picture to write: an option is none (this is no Google
  // Benchmark program), and would otherwise become a file's name.
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: bench-window [PICTURE.png]\n");
    return 2;
  }
  kit::testing::UseMemoryDisplay();
  BWindow* window = new BWindow(BRect(0, 0, 600, 350), "Bench", B_TITLED_WINDOW,
                                B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
  BView* background = new BView(window->Bounds(), "background", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  background->SetViewColor(216, 216, 216);
  window->AddChild(background);
  background->AddChild(new BoxView(BRect(7, 4, 593, 71), "Query"));
  background->AddChild(new BoxView(BRect(7, 255, 593, 315), "Export"));
  int32 strings = 0;
  for (int32 row = 0; row < 4; row++)
    for (int32 column = 0; column < 8; column++, strings++)
      background->AddChild(new StringView(
          BRect(12 + column * 72, 14 + row * 14, 80 + column * 72, 27 + row * 14), "Label text"));
  for (int32 i = 0; i < 8; i++, strings++)
    background->AddChild(
        new StringView(BRect(12 + i * 72, 320, 80 + i * 72, 339), "Total records: 1234"));
  ListView* list = new ListView(BRect(8, 92, 577, 248));
  background->AddChild(list);
  if (!kit::testing::ShowAndWait(window))
    return 1;

  window->Lock();
  double fullPass = MicrosPerRun(200, [&] {
    background->Invalidate();
    window->UpdateIfNeeded();
  });
  double rowPass = MicrosPerRun(2000, [&] {
    list->Invalidate(BRect(0, 27, 569, 53));
    window->UpdateIfNeeded();
  });
  window->Unlock();

  std::vector<uint32> buffer(601 * 351);
  Painter painter(buffer.data(), 601, 351, 601 * 4);
  painter.SetHighColor(make_color(216, 216, 216));
  double fill = MicrosPerRun(2000, [&] { painter.FillRect(BRect(0, 0, 600, 350)); });

  std::printf("window 600 x 350, %d string views, 2 boxes, a list of 6 rows\n", int(strings));
  std::printf("  plain fill of the buffer (reference): %8.1f us\n", fill);
  std::printf("  whole window drawing pass + present: %8.1f us  (%.1f x the fill)\n", fullPass,
              fullPass / fill);
  std::printf("  one list row drawing pass + present: %8.1f us  (%.1f x the fill)\n", rowPass,
              rowPass / fill);
  if (argc > 1)
    kit::testing::SavePng(window, argv[1]);
  if (window->Lock())
    window->Quit();
  return 0;
}
