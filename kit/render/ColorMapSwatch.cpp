// Prints the system colour map as a table and, given a file name, draws it as
// a PNG swatch of 16 x 16 labelled cells, for people who pick palette indices.
//
//   morvane-colormap [swatch.png]
#include <cstdio>
#include <cstring>
#include <vector>

#include "ColorMap.h"
#include "FontLibrary.h"
#include "Painter.h"
#include "PngWriter.h"

// The table goes to standard output in both uses, so a failure to write the image leaves it
// printed.
int main(int argc, char** argv) {
  const color_map& map = ColorMap::System();
  for (int i = 0; i < 256; i++) {
    const rgb_color& c = map.color_list[i];
    std::printf("%3d  (%3d, %3d, %3d)%s\n", i, c.red, c.green, c.blue,
                i == B_TRANSPARENT_MAGIC_CMAP8 ? "  transparent" : "");
  }
  if (argc < 2)
    return 0;

  // 16 cells of 44 by 30 pixels a side make an image of 704 x 480.
  constexpr int kCellW = 44, kCellH = 30;
  const int width = 16 * kCellW, height = 16 * kCellH;
  std::vector<uint32> pixels(static_cast<size_t>(width) * height);
  Painter painter(pixels.data(), width, height, width * 4);
  FontFace* face = FontLibrary::Default().Find("Liberation Sans", false, false);
  for (int i = 0; i < 256; i++) {
    // Index 37 lands in column 5 of row 2, at x = 220, y = 60.
    float x = (i % 16) * kCellW, y = (i / 16) * kCellH;
    // Rectangle edges are inclusive, hence the - 1: without it neighbouring cells would overlap by
    // a pixel.
    BRect cell(x, y, x + kCellW - 1, y + kCellH - 1);
    rgb_color c = map.color_list[i];
    if (i == B_TRANSPARENT_MAGIC_CMAP8) {
      painter.SetHighColor(make_color(255, 255, 255));
      painter.SetLowColor(make_color(200, 200, 200));
      painter.FillRect(cell, B_MIXED_COLORS);
    } else {
      painter.SetHighColor(c);
      painter.FillRect(cell);
    }
    // Brightness weighted 3:6:1, at most 2550. Grey 82 (index 10) gives 820 and a white label,
    // panel grey 2160 and a black one. Index 255 would give 1172, so it is excluded: its label
    // stands on the pale mixed fill.
    bool dark = c.red * 3 + c.green * 6 + c.blue < 1200 && i != B_TRANSPARENT_MAGIC_CMAP8;
    painter.SetHighColor(dark ? make_color(255, 255, 255) : make_color(0, 0, 0));
    char label[8];
    std::snprintf(label, sizeof label, "%d", i);
    painter.DrawString(label, std::strlen(label), BPoint(x + 4, y + 12), face, 10);
  }
  status_t status = PngWriter::Write(argv[1], pixels.data(), width, height, width * 4);
  if (status != B_OK) {
    std::fprintf(stderr, "morvane-colormap: cannot write %s: %s\n", argv[1], StatusText(status));
    return 1;
  }
  return 0;
}
