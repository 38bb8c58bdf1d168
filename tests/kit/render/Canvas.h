// A small pixel buffer with a painter over it, for pixel tests.
#ifndef TESTS_KIT_RENDER_CANVAS_H
#define TESTS_KIT_RENDER_CANVAS_H

#include <vector>

#include "Painter.h"

struct Canvas {
  static constexpr uint32 kWhite = 0xFFFFFFFF;

  int32 width, height;
  std::vector<uint32> pixels;
  Painter painter;

  // w x h buffer pixels, drawn at `scale`.
  Canvas(int32 w, int32 h, uint32 fill = kWhite, int32 scale = 1)
      : width(w),
        height(h),
        pixels(size_t(w) * h, fill),
        painter(pixels.data(), w, h, w * 4, scale) {}

  uint32 At(int32 x, int32 y) const { return pixels[size_t(y) * width + x]; }
  int32 Count(uint32 word) const {
    int32 n = 0;
    for (uint32 p : pixels)
      n += p == word;
    return n;
  }
  // The smallest box holding every pixel that is not `background`; invalid
  // when there is none.
  BRect Ink(uint32 background = kWhite) const {
    BRect box;
    bool any = false;
    for (int32 y = 0; y < height; y++)
      for (int32 x = 0; x < width; x++) {
        if (At(x, y) == background)
          continue;
        if (!any)
          box = BRect(x, y, x, y);
        box = box | BRect(x, y, x, y);
        any = true;
      }
    return box;
  }
};

constexpr uint32 Word(uint8 r, uint8 g, uint8 b) {
  return 0xFF000000u | (uint32(r) << 16) | (uint32(g) << 8) | b;
}

#endif
