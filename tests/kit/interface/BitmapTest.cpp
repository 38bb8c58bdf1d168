/*
 * Checks how BBitmap lays out its memory, which frames and colour spaces it refuses, and how
 * SetBits() copies or converts pixels. The results are read straight from Bits(): as bytes for
 * palette bitmaps, as whole words through PixelAt() for 32-bit ones. Offsets and lengths given to
 * SetBits() are in bytes, the offset counting in the destination's format and the length in the
 * source's.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Bitmap.h"
#include "ColorMap.h"

namespace {

// For 32-bit bitmaps, with x and y inside the bounds, as nothing is checked here. Stepping by
// BytesPerRow() takes care of row padding, and memcpy reads the word without alignment or aliasing
// trouble.
uint32 PixelAt(const BBitmap& b, int32 x, int32 y) {
  uint32 w;
  std::memcpy(&w, static_cast<const uint8*>(b.Bits()) + y * b.BytesPerRow() + x * 4, 4);
  return w;
}

TEST(Bitmaps, LayoutPerColourSpace) {
  struct Case {
    color_space space;
    BRect frame;
    int32 rowBytes, length;
  };
  // Frames are inclusive: 10 to 19 is ten pixels, so 40 bytes at four per pixel, and 10 to 14 is
  // five rows, which makes 200.
  const Case cases[] = {
      {B_CMAP8, BRect(0, 0, 31, 31), 32, 1024},
      {B_CMAP8, BRect(0, 0, 4, 1), 8, 16},  // rows padded to 4 bytes
      {B_RGB32, BRect(10, 10, 19, 14), 40, 200},
      {B_RGBA32, BRect(0, 0, 0, 0), 4, 4},
  };
  for (const Case& k : cases) {
    BBitmap b(k.frame, k.space);
    ASSERT_EQ(b.InitCheck(), B_OK);
    EXPECT_EQ(b.BytesPerRow(), k.rowBytes);
    EXPECT_EQ(b.BitsLength(), k.length);
    EXPECT_EQ(b.ColorSpace(), k.space);
    // The bitmap keeps the frame's size but not its position: (10, 10, 19, 14) becomes (0, 0, 9,
    // 4).
    EXPECT_EQ(b.Bounds(), k.frame.OffsetToCopy(0, 0));
    EXPECT_NE(b.Bits(), nullptr);
  }
  // A new palette bitmap starts out transparent, not filled with index 0, which is black.
  BBitmap fresh(BRect(0, 0, 31, 31), B_CMAP8);
  const uint8* bits = static_cast<const uint8*>(fresh.Bits());
  for (int32 i = 0; i < fresh.BitsLength(); i++)
    ASSERT_EQ(bits[i], B_TRANSPARENT_MAGIC_CMAP8);
}

TEST(Bitmaps, BadFramesAndSpacesFailInitCheck) {
  struct Case {
    BRect frame;
    color_space space;
  };
  // Comparisons with NaN are false, so a test such as right < left would let this frame through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A right edge of -1 means zero pixels wide. The last frame needs 16384 * 16384 * 4 = 1073741824
  // bytes, which fits an int32 and must be refused all the same.
  const Case cases[] = {
      {BRect(0, 0, -1, 10), B_CMAP8},         {BRect(0, 0, 10, 10), B_NO_COLOR_SPACE},
      {BRect(0, 0, 10, 10), color_space(77)}, {BRect(0, 0, 1e9f, 10), B_RGB32},
      {BRect(0, 0, nan, 10), B_RGBA32},       {BRect(0, 0, 16383, 16383), B_RGBA32},
  };
  for (const Case& k : cases) {
    BBitmap b(k.frame, k.space);
    EXPECT_NE(b.InitCheck(), B_OK) << k.frame.right;
    EXPECT_EQ(b.Bits(), nullptr);
    EXPECT_EQ(b.BitsLength(), 0);
    b.SetBits("abcd", 4, 0, B_CMAP8);  // harmless
  }
}

TEST(Bitmaps, SetBitsConvertsPaletteIndicesToColours) {
  const uint8 red = ColorMap::NearestIndex(make_color(255, 0, 0));
  // Two rows of three pixels, each row padded to four bytes as in a bitmap.
  const uint8 icon[8] = {red, B_TRANSPARENT_MAGIC_CMAP8, 248, 99, 0, red, red, 99};

  BBitmap rgba(BRect(0, 0, 2, 1), B_RGBA32);
  // The 99s are padding. If they were taken for pixels, row 1 would start with a 99 instead of
  // icon[4], the black 0 expected at (0, 1).
  rgba.SetBits(icon, sizeof icon, 0, B_CMAP8);
  EXPECT_EQ(PixelAt(rgba, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(rgba, 1, 0) >> 24, 0u);  // transparent keeps alpha 0
  EXPECT_EQ(PixelAt(rgba, 2, 0), 0xFFD8D8D8u);
  EXPECT_EQ(PixelAt(rgba, 0, 1), 0xFF000000u);
  EXPECT_EQ(PixelAt(rgba, 2, 1), 0xFFFF0000u);

  BBitmap rgb(BRect(0, 0, 2, 1), B_RGB32);
  rgb.SetBits(icon, sizeof icon, 0, B_CMAP8);
  // Without an alpha channel, transparency is carried by this special word.
  EXPECT_EQ(PixelAt(rgb, 1, 0), B_TRANSPARENT_MAGIC_RGBA32);
  EXPECT_EQ(PixelAt(rgb, 1, 1), 0xFFFF0000u);

  // An offset starts the copy at that byte of the bitmap: here pixel (0, 1).
  BBitmap shifted(BRect(0, 0, 2, 1), B_RGBA32);
  // Three source bytes are one row without its padding, and BytesPerRow() is 12 here.
  shifted.SetBits(icon, 3, shifted.BytesPerRow(), B_CMAP8);
  EXPECT_EQ(PixelAt(shifted, 0, 0), 0u);
  EXPECT_EQ(PixelAt(shifted, 0, 1), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(shifted, 2, 1), 0xFFD8D8D8u);
}

TEST(Bitmaps, SetBitsSameSpaceCopiesAndNeverRunsPastTheEnd) {
  BBitmap b(BRect(0, 0, 31, 31), B_CMAP8);
  std::vector<uint8> big(4096, 7);
  b.SetBits(big.data(), static_cast<int32>(big.size()), 0, B_CMAP8);
  const uint8* bits = static_cast<const uint8*>(b.Bits());
  EXPECT_EQ(bits[0], 7);
  EXPECT_EQ(bits[1023], 7);
  // Four bytes are left at 1020 for these ten. The three calls have no expectation of their own;
  // what counts is that they write nothing outside the buffer.
  b.SetBits(big.data(), 10, 1020, B_CMAP8);  // partly past the end
  b.SetBits(big.data(), 10, 5000, B_CMAP8);  // wholly past the end
  b.SetBits(big.data(), 10, -4, B_CMAP8);
  BBitmap rgba(BRect(0, 0, 3, 3), B_RGBA32);
  // Byte 60 is pixel 15, the last of the sixteen, so one source byte is used and the rest dropped.
  rgba.SetBits(big.data(), static_cast<int32>(big.size()), 60, B_CMAP8);
  EXPECT_EQ(PixelAt(rgba, 3, 3), ColorMap::PixelWords()[7]);
}

TEST(Bitmaps, ThirtyTwoBitSourcesConvertToPaletteIndices) {
  // The reverse of the conversion above: index 248 gave this grey, and the special word stands for
  // the transparent index.
  const uint32 pixels[2] = {0xFFD8D8D8u, B_TRANSPARENT_MAGIC_RGBA32};
  BBitmap b(BRect(0, 0, 1, 0), B_CMAP8);
  b.SetBits(pixels, sizeof pixels, 0, B_RGB32);
  const uint8* bits = static_cast<const uint8*>(b.Bits());
  EXPECT_EQ(bits[0], 248);
  EXPECT_EQ(bits[1], B_TRANSPARENT_MAGIC_CMAP8);
}

}  // namespace
