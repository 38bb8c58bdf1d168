#include "ColorMap.h"

#include <algorithm>
#include <cmath>

#include "GraphicsDefs.h"

namespace ColorMap {
namespace {

// The table's layout spares a full search: the nearest grey is one of the ramp
// steps around the colour's mean, the nearest cube colour has each channel at
// one of the two levels around that channel, and the seven named colours are
// tried every time. They are tried in index order, so the least distance wins
// and, on a tie, the lower index: what a search of all 255 opaque colours gives.
uint8 NearestIn(const rgb_color* list, int r, int g, int b) {
  int best = 255;
  int bestDistance = 1 << 30;
  auto consider = [&](int i) {
    int dr = list[i].red - r, dg = list[i].green - g, db = list[i].blue - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  };
  const int step = (r + g + b) * 31 / (3 * 255);
  for (int i = std::max(0, step - 1); i <= std::min(31, step + 2); i++)
    consider(i);
  const int lr = r / 51, lg = g / 51, lb = b / 51;
  for (int cr = lr; cr <= std::min(lr + 1, 5); cr++)
    for (int cg = lg; cg <= std::min(lg + 1, 5); cg++)
      for (int cb = lb; cb <= std::min(lb + 1, 5); cb++)
        consider(32 + 36 * cr + 6 * cg + cb);
  for (int i = kPanelGrey; i <= kShadowGrey; i++)
    consider(i);
  return static_cast<uint8>(best);
}

struct Tables {
  color_map map;
  uint32 words[256];
  // (0x00RRGGBB << 8 | index) for the opaque colours, sorted; the first
  // index of a colour wins.
  uint64 exact[255];

  Tables() {
    rgb_color* list = map.color_list;
    for (int i = 0; i < 32; i++) {
      uint8 v = static_cast<uint8>(std::lround(i * 255.0 / 31.0));
      list[i] = make_color(v, v, v);
    }
    for (int r = 0; r < 6; r++)
      for (int g = 0; g < 6; g++)
        for (int b = 0; b < 6; b++)
          list[32 + 36 * r + 6 * g + b] = make_color(
              static_cast<uint8>(51 * r), static_cast<uint8>(51 * g), static_cast<uint8>(51 * b));
    list[kPanelGrey] = make_color(216, 216, 216);
    list[kBlueGrey] = make_color(164, 181, 197);
    list[kSelectionYellow] = make_color(255, 203, 0);
    list[kSelectionText] = make_color(183, 130, 0);
    list[kSecondaryGrey] = make_color(144, 144, 144);
    list[kDisabledGrey] = make_color(126, 126, 126);
    list[kShadowGrey] = make_color(184, 184, 184);
    list[B_TRANSPARENT_MAGIC_CMAP8] = make_color(119, 116, 119, 0);

    for (int key = 0; key < 32768; key++) {
      int r = (key >> 10) & 31, g = (key >> 5) & 31, b = key & 31;
      map.index_map[key] =
          NearestIn(list, (r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
    for (int i = 0; i < 256; i++) {
      const rgb_color& c = list[i];
      map.inversion_map[i] =
          i == 255 ? 255 : NearestIn(list, 255 - c.red, 255 - c.green, 255 - c.blue);
      words[i] = (uint32(i == 255 ? 0 : 255) << 24) | (uint32(c.red) << 16) |
                 (uint32(c.green) << 8) | c.blue;
      if (i < 255)
        exact[i] = (uint64(words[i] & 0xFFFFFF) << 8) | uint64(i);
    }
    std::sort(exact, exact + 255);
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

const color_map& System() { return TheTables().map; }

const uint32* PixelWords() { return TheTables().words; }

uint8 IndexFor(rgb_color color) {
  const Tables& t = TheTables();
  uint64 key = ((uint64(color.red) << 16) | (uint64(color.green) << 8) | color.blue) << 8;
  const uint64* end = t.exact + 255;
  const uint64* it = std::lower_bound(t.exact, end, key);
  if (it != end && (*it >> 8) == (key >> 8))
    return static_cast<uint8>(*it & 0xFF);
  return FastIndex(color);
}

uint8 NearestIndex(rgb_color color) {
  return NearestIn(System().color_list, color.red, color.green, color.blue);
}

}  // namespace ColorMap

const color_map* system_colors() { return &ColorMap::System(); }
