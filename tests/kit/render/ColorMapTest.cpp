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
  for (int key = 0; key < 32768; key++) ASSERT_NE(map->index_map[key], 255) << key;
}

TEST(SystemColors, PlatformColoursHaveStableIndices) {
  struct Case {
    uint8 index;
    rgb_color color;
  };
  const Case cases[] = {
      {0, make_color(0, 0, 0)},          {31, make_color(255, 255, 255)},
      {32 + 36 * 5, make_color(255, 0, 0)}, {32 + 6 * 5, make_color(0, 255, 0)},
      {32 + 5, make_color(0, 0, 255)},   {248, make_color(216, 216, 216)},
      {249, make_color(164, 181, 197)},  {250, make_color(255, 203, 0)},
      {251, make_color(183, 130, 0)},    {252, make_color(144, 144, 144)},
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

}  // namespace
