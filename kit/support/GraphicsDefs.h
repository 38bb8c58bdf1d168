// Colours, colour spaces, drawing modes and patterns.
#ifndef KIT_SUPPORT_GRAPHICSDEFS_H
#define KIT_SUPPORT_GRAPHICSDEFS_H

#include "SupportDefs.h"

struct rgb_color {
  uint8 red = 0;
  uint8 green = 0;
  uint8 blue = 0;
  uint8 alpha = 255;

  void set_to(uint8 r, uint8 g, uint8 b, uint8 a = 255) {
    red = r;
    green = g;
    blue = b;
    alpha = a;
  }
  constexpr bool operator==(const rgb_color& o) const {
    return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
  }
  constexpr bool operator!=(const rgb_color& o) const { return !(*this == o); }
};

constexpr rgb_color make_color(uint8 r, uint8 g, uint8 b, uint8 a = 255) { return {r, g, b, a}; }

// A view colour meaning "do not fill": the view's parent shows through.
constexpr rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};

enum color_space : uint32 {
  B_NO_COLOR_SPACE = 0x0000,
  B_CMAP8 = 0x0004,   // one index into the system colour map per pixel
  B_RGB32 = 0x0008,   // bytes blue, green, red, unused
  B_RGBA32 = 0x2008,  // bytes blue, green, red, alpha
};

// Palette index of a transparent pixel in B_CMAP8 data.
constexpr uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;
// A transparent pixel in B_RGB32 data.
constexpr uint32 B_TRANSPARENT_MAGIC_RGBA32 = 0x77747700;

enum drawing_mode {
  B_OP_COPY,
  B_OP_OVER,  // like COPY, but transparent source pixels are skipped
  B_OP_ERASE,
  B_OP_INVERT,
  B_OP_ADD,
  B_OP_SUBTRACT,
  B_OP_BLEND,
  B_OP_MIN,
  B_OP_MAX,
  B_OP_SELECT,
  B_OP_ALPHA,
};

struct pattern {
  uint8 data[8];
};

constexpr pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
constexpr pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};
constexpr pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};

// A palette of 256 colours with a lookup table from colour to nearest index.
// index_map is indexed by ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3).
struct color_map {
  int32 id = 0;
  rgb_color color_list[256];
  uint8 inversion_map[256];
  uint8 index_map[32768];
};

// The system colour map (see ColorMap.h for its layout); never null.
const color_map* system_colors();

#endif
