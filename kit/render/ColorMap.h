// The system colour map: the 256 colours that B_CMAP8 pixels index.
//
// The table is fixed; icon artwork depends on it, so an index never changes
// meaning.
//
//   index     colour
//   0 - 31    grey ramp from black to white: value = round(i * 255 / 31)
//   32 - 247  6 x 6 x 6 colour cube: index = 32 + 36 r + 6 g + b, with each of
//             r, g, b in 0..5 standing for the level 51 * r (0, 51, ..., 255)
//   248       (216, 216, 216)  panel grey, the view colour of windows
//   249       (164, 181, 197)  blue grey
//   250       (255, 203,   0)  selection yellow
//   251       (183, 130,   0)  text on the selection
//   252       (144, 144, 144)  secondary text grey
//   253       (126, 126, 126)  disabled text grey
//   254       (184, 184, 184)  shadow grey
//   255       transparent (B_TRANSPARENT_MAGIC_CMAP8); its colour is
//             (119, 116, 119) with alpha 0
//
// Nearest colours are found by squared distance in RGB; on a tie the lower
// index wins. Index 255 is never the answer for an opaque colour.
#ifndef KIT_RENDER_COLORMAP_H
#define KIT_RENDER_COLORMAP_H

#include "GraphicsDefs.h"

namespace ColorMap {

constexpr uint8 kPanelGrey = 248;
constexpr uint8 kBlueGrey = 249;
constexpr uint8 kSelectionYellow = 250;
constexpr uint8 kSelectionText = 251;
constexpr uint8 kSecondaryGrey = 252;
constexpr uint8 kDisabledGrey = 253;
constexpr uint8 kShadowGrey = 254;

// The table, built once on first use; safe to call from any thread.
const color_map& System();

// The index of the nearest opaque colour, by full search.
uint8 NearestIndex(rgb_color color);

// The index from the fast 15-bit table.
inline uint8 FastIndex(rgb_color c) {
  return System().index_map[((c.red >> 3) << 10) | ((c.green >> 3) << 5) | (c.blue >> 3)];
}

// The index of exactly this colour when the table has it, else FastIndex.
// What conversions to B_CMAP8 use, so that palette colours survive a round
// trip.
uint8 IndexFor(rgb_color color);

// The 32-bit BGRA pixel word (0xAARRGGBB) of each index, alpha 255 except
// for index 255, which is 0.
const uint32* PixelWords();

}  // namespace ColorMap

#endif
