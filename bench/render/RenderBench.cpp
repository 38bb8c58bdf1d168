// Time to paint a 600 x 350 window of text and controls, and one two-line
// list row, with the software painter alone; against filling the same buffer
// with one colour, measured in the same run.
//
//   bench-render [output.png]   (writes the painted window when given a file)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FontLibrary.h"
#include "Painter.h"
#include "PngWriter.h"

namespace {

// The buffer holds exactly this many pixels. Rectangles include their last row and column, so the
// largest valid coordinates are 599 and 349, and a full fill ends at kWidth - 1, kHeight - 1.
constexpr int kWidth = 600, kHeight = 350;

// Fields with no value hold "" and never null, since DrawRow dereferences them and passes them to
// strlen without a test.
struct Record {
  const char* extension;
  const char* description;
  const char* mime;
  const char* type;
  const char* app;
  const char* company;
  const char* site;
};

// DrawWindow draws entries 0 to 9 and main times entry 9 alone, so the table must keep at least
// ten records.
const Record kRecords[] = {
    {"gif", "Graphics Interchange Format image", "image/gif", "B", "GIMP", "The GIMP Team",
     "www.gimp.org"},
    {"txt", "Plain text", "text/plain", "T", "StyledEdit", "", "example.org/edit"},
    {"html", "Hypertext document", "text/html", "T", "NetPositive", "Be Inc.", "www.be.example"},
    {"zip", "Compressed archive", "application/zip", "B", "Expander", "", ""},
    {"mp3", "MPEG audio layer 3", "audio/mpeg", "B", "SoundPlay", "Frans van Nispen",
     "xiaprojects.example"},
    {"pdf", "Portable Document Format", "application/pdf", "B", "BePDF", "Michael Pfeiffer", ""},
    {"c", "C source code", "text/x-csrc", "T", "Pe", "Maarten Hekkelman", "pe.example.net"},
    {"png", "Portable Network Graphics image", "image/png", "B", "ShowImage", "", "www.libpng.org"},
    {"wav", "Waveform audio", "audio/x-wav", "B", "", "Microsoft", ""},
    {"sdb", "SQLite 2 database", "application/x-sqlite2", "B", "Morvane", "Morvane developers",
     "morvane.example.org"},
};

// The lookups run when a Fonts is constructed and may leave null pointers. The drawing functions
// don't test for that, so main checks both faces before it paints.
struct Fonts {
  FontFace* plain = FontLibrary::Default().Find("Liberation Sans", false, false);
  FontFace* bold = FontLibrary::Default().Find("Liberation Sans", true, false);
};

void Text(Painter& p, const char* text, float x, float y, FontFace* face, float size) {
  p.DrawString(text, std::strlen(text), BPoint(x, y), face, size);
}

// One result row, as the program's list draws it: background, then the
// two lines in their fonts and colours.
void DrawRow(Painter& p, const Fonts& f, const Record& r, BRect frame, bool selected) {
  rgb_color view = make_color(255, 255, 255);
  p.SetHighColor(selected ? make_color(255, 203, 0) : view);
  p.FillRect(frame);
  // Both baselines are measured up from the row's bottom edge. For row 3 the frame runs from 81 to
  // 107, which gives baselines 92 and 104.
  float baseline1 = frame.bottom - 15, baseline2 = frame.bottom - 3;
  p.SetHighColor(make_color(0, 0, 0));
  Text(p, r.extension, frame.left + 6, baseline1, f.bold, 11);
  Text(p, r.description, frame.left + 55, baseline1, f.plain, 11);
  Text(p, r.type, frame.left + 545, baseline1, f.plain, 11);
  p.SetHighColor(selected ? make_color(183, 130, 0) : make_color(144, 144, 144));
  // Cutting the width to a whole number keeps the text's left edge on a whole pixel: a width of
  // 112.6 in a row ending at 569 starts the text at 569 - 112 - 50 = 407.
  float width = static_cast<int>(f.plain->StringWidth(r.mime, std::strlen(r.mime), 11));
  Text(p, r.mime, frame.right - width - 50, baseline1, f.plain, 11);
  std::string second = r.app;
  if (*r.app && *r.company)
    second += " | ";
  second += r.company;
  if (!second.empty())
    second += " | ";
  second += r.site;
  Text(p, second.c_str(), frame.left + 55, baseline2, f.plain, 10);
}

// The light and dark lines share the top right and bottom left corners. The dark pair is drawn
// last and so takes both.
void Bevel(Painter& p, BRect r) {
  p.SetHighColor(make_color(255, 255, 255));
  p.StrokeLine(r.LeftTop(), r.RightTop());
  p.StrokeLine(r.LeftTop(), r.LeftBottom());
  p.SetHighColor(make_color(152, 152, 152));
  p.StrokeLine(r.LeftBottom(), r.RightBottom());
  p.StrokeLine(r.RightTop(), r.RightBottom());
}

void Button(Painter& p, const Fonts& f, BRect r, const char* label) {
  p.SetHighColor(make_color(232, 232, 232));
  // The face is filled before the bevel because both cover the same inset rectangle; filling later
  // would erase the bevel.
  p.FillRect(r.InsetByCopy(1, 1));
  p.SetHighColor(make_color(96, 96, 96));
  p.StrokeRect(r);
  Bevel(p, r.InsetByCopy(1, 1));
  float w = f.plain->StringWidth(label, std::strlen(label), 10);
  p.SetHighColor(make_color(0, 0, 0));
  Text(p, label, r.left + (r.Width() - w) / 2, r.bottom - 6, f.plain, 10);
}

// The whole window: background, boxes with labels and buttons, text fields,
// column headings and a scrolling list of ten rows: 63 strings in all.
void DrawWindow(Painter& p, const Fonts& f) {
  p.SetHighColor(make_color(216, 216, 216));
  p.FillRect(BRect(0, 0, kWidth - 1, kHeight - 1));
  const char* labels[] = {"Query", "Export", "Where to find:", "Quick filter:", "Format:"};
  for (int i = 0; i < 2; i++) {
    // The two boxes span x 8 to 292 and 308 to 592. Index i picks the box title from labels, and 2
    // + i the caption of its field.
    BRect box(8 + i * 300, 4, 292 + i * 300, 62);
    p.SetHighColor(make_color(152, 152, 152));
    p.StrokeRect(box);
    Bevel(p, box.InsetByCopy(1, 1));
    p.SetHighColor(make_color(216, 216, 216));
    // This clears a gap in the border and bevel already drawn, so that the title on the top edge
    // isn't crossed by lines.
    p.FillRect(BRect(box.left + 8, box.top - 2, box.left + 50, box.top + 4));
    p.SetHighColor(make_color(0, 0, 0));
    Text(p, labels[i], box.left + 10, box.top + 4, f.bold, 10);
    Text(p, labels[2 + i], box.left + 50, box.top + 24, f.plain, 10);
    p.SetHighColor(make_color(255, 255, 255));
    p.FillRect(BRect(box.left + 130, box.top + 12, box.right - 10, box.top + 28));
    p.SetHighColor(make_color(0, 0, 0));
    Text(p, i ? "XML (ClientDataSet)" : "Extension", box.left + 134, box.top + 24, f.plain, 10);
    Button(p, f, BRect(box.left + 50, box.top + 34, box.left + 130, box.top + 54),
           i ? "Export" : "Find");
    Button(p, f, BRect(box.left + 140, box.top + 34, box.left + 220, box.top + 54),
           i ? "About" : "Show all");
  }
  p.SetHighColor(make_color(0, 0, 0));
  Text(p, "Extension", 11, 70, f.plain, 10);
  Text(p, "Description | Application | Developer | WebSite", 63, 70, f.plain, 10);
  Text(p, "MIME | Data Type", 495, 70, f.plain, 10);
  // Ten rows of 27 pixels cover y 74 to 343; the - 1 is there because the bottom edge is
  // inclusive.
  BRect list(8, 74, 577, 74 + 10 * 27 - 1);
  p.SetHighColor(make_color(96, 96, 96));
  // The outline lies one pixel outside the list, so it has to be drawn before the clip to the list
  // is set.
  p.StrokeRect(list.InsetByCopy(-1, -1));
  p.PushClip(list);
  p.SetOrigin(list.LeftTop());
  for (int i = 0; i < 10; i++)
    DrawRow(p, f, kRecords[i], BRect(0, i * 27, list.Width(), i * 27 + 26), i == 3);
  // The origin goes back to zero because the strip below uses window coordinates, and because the
  // same painter is used again for the next run and for the single row.
  p.SetOrigin(BPoint(0, 0));
  p.PopClip();
  p.SetHighColor(make_color(184, 184, 184));
  p.FillRect(BRect(580, 73, 595, 344));
}

// Returns the median time of one call, which a few interrupted runs hardly move. An even count
// takes the upper of the two middle values: index 200 of 400. runs must be at least 1, or the
// final index reads an empty vector. Storing a sample happens after the end time is taken, so the
// vector's growth isn't measured.
template <typename F>
double MedianMicros(F f, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; i++) {
    auto start = std::chrono::steady_clock::now();
    f();
    auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // One argument, the picture to write: an option is none (this is no Google
  // Benchmark program), and would otherwise become a file's name.
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: bench-render [PICTURE.png]\n");
    return 2;
  }
  Fonts fonts;
  if (!fonts.plain || !fonts.bold) {
    std::fprintf(stderr, "bench-render: no fonts found\n");
    return 1;
  }
  std::vector<uint32> buffer(size_t(kWidth) * kHeight);
  // The painter draws straight into the vector's memory, with rows 600 * 4 = 2400 bytes apart, so
  // the vector must not be resized while the painter is in use.
  Painter painter(buffer.data(), kWidth, kHeight, kWidth * 4);
  DrawWindow(painter, fonts);  // warms the glyph cache
  // The picture is saved now, while the buffer still holds the window; the fills timed below
  // overwrite it.
  if (argc > 1)
    PngWriter::Write(argv[1], buffer.data(), kWidth, kHeight, kWidth * 4);

  const int runs = 400;
  // Reading a pixel into a volatile after each fill gives the fill a visible result, so the
  // compiler can't drop it as unused work.
  volatile uint32 sink = 0;
  double fill = MedianMicros(
      [&] {
        std::fill(buffer.begin(), buffer.end(), 0xFFD8D8D8u);
        sink = sink + buffer[kWidth * kHeight / 2];
      },
      runs);
  double memsetTime = MedianMicros(
      [&] {
        // memset repeats a single byte, so the top byte becomes 0xD8 here instead of 0xFF. The
        // amount written is the same 840,000 bytes.
        std::memset(buffer.data(), 0xD8, buffer.size() * 4);
        sink = sink + buffer[kWidth * kHeight / 2];
      },
      runs);
  double window = MedianMicros([&] { DrawWindow(painter, fonts); }, runs);
  // Same size as a row in DrawWindow, where the list's width is 577 - 8 = 569, but without a clip
  // or a moved origin.
  BRect rowFrame(0, 0, 569, 26);
  double row =
      MedianMicros([&] { DrawRow(painter, fonts, kRecords[9], rowFrame, false); }, runs * 10);

  std::printf("painter, 600 x 350 buffer, median of %d runs\n", runs);
  std::printf("  memset of the buffer                  %9.1f us  (reference)\n", memsetTime);
  std::printf("  std::fill of the buffer               %9.1f us  %6.2f x memset\n", fill,
              fill / memsetTime);
  std::printf(
      "  whole window (background, boxes,\n"
      "    63 strings, 10 two-line rows)        %9.1f us  %6.2f x memset\n",
      window, window / memsetTime);
  std::printf("  one 27-pixel two-line list row        %9.1f us  %6.2f x memset\n", row,
              row / memsetTime);
  return 0;
}
