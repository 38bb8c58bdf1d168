#include <gtest/gtest.h>

#include <cstdlib>

#include "ColorMap.h"
#include "InterfaceDefs.h"

namespace {

TEST(SystemColors, IndexTwoFiftyFiveIsTransparentAndNeverChosen) {
  const color_map* map = system_colors();
  EXPECT_EQ(map->color_list[B_TRANSPARENT_MAGIC_CMAP8].alpha, 0);
  EXPECT_EQ(ColorMap::PixelWords()[255] >> 24, 0u);
  const rgb_color magic = map->color_list[255];
  EXPECT_NE(ColorMap::NearestIndex(magic), 255);
  for (int key = 0; key < 32768; key++)
    ASSERT_NE(map->index_map[key], 255) << key;
}

TEST(SystemColors, PlatformColoursHaveStableIndices) {
  struct Case {
    uint8 index;
    rgb_color color;
  };
  const Case cases[] = {
      {0, make_color(0, 0, 0)},
      {31, make_color(255, 255, 255)},
      {32 + 36 * 5, make_color(255, 0, 0)},
      {32 + 6 * 5, make_color(0, 255, 0)},
      {32 + 5, make_color(0, 0, 255)},
      {248, make_color(216, 216, 216)},
      {249, make_color(164, 181, 197)},
      {250, make_color(255, 203, 0)},
      {251, make_color(183, 130, 0)},
      {252, make_color(144, 144, 144)},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(system_colors()->color_list[k.index], k.color) << int(k.index);
    EXPECT_EQ(ColorMap::NearestIndex(k.color), k.index) << int(k.index);
  }
}

TEST(SystemColors, FastLookupFindsANearbyColour) {
  const color_map* map = system_colors();
  // Every opaque palette colour maps, through the 15-bit table, to a colour
  // within the table's quantisation of it.
  for (int i = 0; i < 255; i++) {
    rgb_color want = map->color_list[i];
    rgb_color got = map->color_list[ColorMap::FastIndex(want)];
    EXPECT_LE(std::abs(got.red - want.red), 8) << i;
    EXPECT_LE(std::abs(got.green - want.green), 8) << i;
    EXPECT_LE(std::abs(got.blue - want.blue), 8) << i;
    // Conversions keep palette colours exactly.
    EXPECT_EQ(map->color_list[ColorMap::IndexFor(want)], want) << i;
  }
  // An off-palette colour goes to its nearest neighbour.
  EXPECT_EQ(ColorMap::NearestIndex(make_color(250, 200, 10)), 250);
}

// The nearest colour by searching all 255 opaque ones; on a tie the lower
// index wins.
uint8 FullSearch(const color_map* map, int r, int g, int b) {
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < 255; i++) {
    const rgb_color& c = map->color_list[i];
    int d = (c.red - r) * (c.red - r) + (c.green - g) * (c.green - g) + (c.blue - b) * (c.blue - b);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<uint8>(best);
}

TEST(SystemColors, NearestColoursAreThoseOfAFullSearch) {
  const color_map* map = system_colors();
  for (int key = 0; key < 32768; key++) {
    int r = (key >> 10) & 31, g = (key >> 5) & 31, b = key & 31;
    ASSERT_EQ(map->index_map[key],
              FullSearch(map, (r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2)))
        << key;
  }
  for (int i = 0; i < 255; i++) {
    const rgb_color& c = map->color_list[i];
    ASSERT_EQ(map->inversion_map[i], FullSearch(map, 255 - c.red, 255 - c.green, 255 - c.blue))
        << i;
  }
  // Every channel value, each at the edges and the middle of the others, and
  // a coarse grid of the whole cube.
  for (int v = 0; v < 256; v++)
    for (int o : {0, 127, 128, 255}) {
      for (const rgb_color& c : {make_color(v, o, o), make_color(o, v, o), make_color(o, o, v),
                                 make_color(v, v, o), make_color(v, v, v)})
        ASSERT_EQ(ColorMap::NearestIndex(c), FullSearch(map, c.red, c.green, c.blue))
            << int(c.red) << "," << int(c.green) << "," << int(c.blue);
    }
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 5)
        ASSERT_EQ(ColorMap::NearestIndex(make_color(r, g, b)), FullSearch(map, r, g, b))
            << r << "," << g << "," << b;
}

}  // namespace
