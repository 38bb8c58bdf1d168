/*
 * Draws into small in-memory canvases and reads the pixels back, so every expectation is about
 * what reached the buffer. The tests count pixels of an exact colour, take the bounding rectangle
 * of the ink, or sample single pixels. Rectangles include their right and bottom edges, so a side
 * from 0 to 9 is ten pixels long. Several tests keep painting on one canvas, which makes their
 * counts cumulative and their order significant. The last test compares whole buffers drawn by
 * several threads with one drawn beforehand by the main thread.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Canvas.h"
#include "ColorMap.h"
#include "FontLibrary.h"

namespace {

constexpr uint32 kBlack = Word(0, 0, 0);
constexpr uint32 kRed = Word(255, 0, 0);
constexpr uint32 kBlue = Word(0, 0, 255);

FontFace* Plain() { return FontLibrary::Default().Find("Liberation Sans", false, false); }

TEST(PainterRects, FramesAreInclusive) {
  Canvas c(20, 20);
  c.painter.SetHighColor(make_color(255, 0, 0));
  c.painter.FillRect(BRect(0, 0, 9, 9));
  EXPECT_EQ(c.Count(kRed), 100);
  EXPECT_EQ(c.Ink(), BRect(0, 0, 9, 9));

  Canvas s(20, 20);
  s.painter.SetHighColor(make_color(255, 0, 0));
  s.painter.StrokeRect(BRect(2, 3, 11, 12));
  EXPECT_EQ(s.Count(kRed), 36);  // the 10 x 10 outline, corners once
  EXPECT_EQ(s.Ink(), BRect(2, 3, 11, 12));
  EXPECT_EQ(s.At(6, 7), Canvas::kWhite);
}

TEST(PainterRects, DegenerateAndInvertedRects) {
  Canvas c(10, 10);
  c.painter.FillRect(BRect(5, 5, 4, 8));  // right < left: nothing
  EXPECT_EQ(c.Count(kBlack), 0);
  c.painter.StrokeRect(BRect(2, 2, 2, 2));  // a single pixel
  EXPECT_EQ(c.Count(kBlack), 1);
  // The row adds ten pixels to the one already drawn, giving 11, because (2, 2) does not lie on
  // row 9.
  c.painter.StrokeRect(BRect(0, 9, 9, 9));  // a single row
  EXPECT_EQ(c.Count(kBlack), 11);
  // 1e30 does not fit a 32-bit integer, so such edges must be cut to the clip before they become
  // pixel positions. The whole 10 x 10 buffer is then filled, including the 11 pixels that were
  // already black.
  c.painter.FillRect(BRect(-1e30f, -1e30f, 1e30f, 1e30f));  // far off the buffer
  EXPECT_EQ(c.Count(kBlack), 100);
}

TEST(PainterScale, EveryCoordinatePixelBecomesABlockTextAndPicturesGrowSmoothly) {
  Canvas c(40, 40, Canvas::kWhite, 2);
  c.painter.SetHighColor(make_color(255, 0, 0));
  // Column c covers buffer columns 2c and 2c + 1, so columns 1 to 3 become 2 to 7 and rows 1 to 2
  // become 2 to 5. That is 6 x 4 = 24 buffer pixels.
  c.painter.FillRect(BRect(1, 1, 3, 2));  // 3 x 2 coordinate pixels
  EXPECT_EQ(c.Ink(), BRect(2, 2, 7, 5));
  EXPECT_EQ(c.Count(kRed), 24);

  Canvas lines(40, 40, Canvas::kWhite, 2);
  lines.painter.StrokeLine(BPoint(0, 0), BPoint(9, 9));  // pen two pixels wide
  lines.painter.StrokeRect(BRect(12, 12, 15, 15));
  // The diagonal has 10 coordinate pixels and the 4 x 4 outline has 12, each a block of four
  // buffer pixels. The line ends at buffer column 19 and the outline starts at 24, so nothing is
  // counted twice.
  EXPECT_EQ(lines.Count(kBlack), 10 * 4 + 12 * 4);
  EXPECT_EQ(lines.At(1, 0), kBlack);
  // Coordinate (15, 15), the outline's last corner, covers buffer pixels 30 and 31 both ways.
  EXPECT_EQ(lines.At(31, 30), kBlack);

  // Text at twice the size: twice the advance in buffer pixels, the same in
  // coordinates; the letters stand on the baseline's last buffer row.
  Canvas one(200, 40), two(200, 40, Canvas::kWhite, 2);
  float a1 = one.painter.DrawString("Eh", 2, BPoint(2, 20), Plain(), 10);
  float a2 = two.painter.DrawString("Eh", 2, BPoint(1, 10), Plain(), 10);
  EXPECT_NEAR(a1, a2, 0.05);
  EXPECT_EQ(two.Ink().bottom, 21);
  // Height() is bottom minus top, one less than the number of rows. Adding one gives rows, which
  // are doubled, and taking one away returns to a height: 7 rows have height 6, and 14 rows have
  // height 13. The tolerance of 2 allows for edges that rasterise differently at the larger size.
  EXPECT_NEAR(two.Ink().Height(), 2 * (one.Ink().Height() + 1) - 1, 2);

  // A black and a white pixel enlarged: grey between them, not two blocks.
  const uint32 source[2] = {0xFF000000u, 0xFFFFFFFFu};
  PixelSource bitmap{source, 2, 1, 8, B_RGB32};
  Canvas picture(4, 2, kBlue, 2);
  picture.painter.DrawBitmap(bitmap, BPoint(0, 0));
  EXPECT_EQ(picture.At(0, 0), kBlack);
  EXPECT_EQ(picture.At(3, 0), Canvas::kWhite);
  // The low byte is the blue channel, enough to judge a grey. The bounds leave out values near
  // black or white, which plain pixel doubling would give here.
  uint8 mid = picture.At(1, 0) & 0xFF;
  EXPECT_GT(mid, 20);
  EXPECT_LT(mid, 235);
}

TEST(PainterClip, StackIntersectsAndPops) {
  Canvas c(30, 30);
  c.painter.PushClip(BRect(5, 5, 19, 19));
  c.painter.PushClip(BRect(10, 0, 29, 14));  // meets the first in (10, 5, 19, 14)
  c.painter.FillRect(BRect(0, 0, 29, 29));
  EXPECT_EQ(c.Ink(), BRect(10, 5, 19, 14));
  EXPECT_EQ(c.painter.ClipRect(), BRect(10, 5, 19, 14));

  c.painter.PopClip();
  c.painter.SetHighColor(make_color(255, 0, 0));
  c.painter.FillRect(BRect(0, 0, 29, 29));
  // With the inner clip gone, the outer one from 5 to 19 allows 15 x 15 pixels. Red replaces the
  // black drawn earlier, so the count does not depend on the first fill.
  EXPECT_EQ(c.Count(kRed), 15 * 15);

  c.painter.PopClip();
  // Two clips were pushed and both are popped by now, so this call finds the stack empty. It must
  // leave the depth at 0 and the full buffer drawable, as the 30 x 30 = 900 red pixels below
  // confirm.
  c.painter.PopClip();  // the buffer's own clip stays
  EXPECT_EQ(c.painter.ClipDepth(), 0);
  c.painter.FillRect(BRect(0, 0, 29, 29));
  EXPECT_EQ(c.Count(kRed), 900);
}

// Two clips without a common pixel meet in an invalid rectangle. Fills, lines and text are each
// tried, since each must treat that as an empty area and not as the absence of a clip. An
// untouched canvas reports a default BRect as its ink.
TEST(PainterClip, DisjointClipsDrawNothing) {
  Canvas c(30, 30);
  c.painter.PushClip(BRect(0, 0, 9, 9));
  c.painter.PushClip(BRect(20, 20, 29, 29));
  EXPECT_FALSE(c.painter.ClipRect().IsValid());
  c.painter.FillRect(BRect(0, 0, 29, 29));
  c.painter.StrokeLine(BPoint(0, 0), BPoint(29, 29));
  c.painter.DrawString("Hello", 5, BPoint(0, 20), Plain(), 10);
  EXPECT_EQ(c.Ink(), BRect());
}

TEST(PainterClip, OriginTranslatesDrawingAndClips) {
  Canvas c(40, 40);
  c.painter.SetOrigin(BPoint(10, 20));
  c.painter.PushClip(BRect(0, 0, 4, 4));  // (10, 20, 14, 24) in the buffer
  // The fill reaches past the clip on all sides, so the ink shows exactly where the clip landed.
  // If the origin moved only the drawing, the ink would not start at (10, 20).
  c.painter.FillRect(BRect(-5, -5, 100, 100));
  EXPECT_EQ(c.Ink(), BRect(10, 20, 14, 24));
}

// Copy mode writes both colours of a pattern, while over mode writes only the high colour and
// leaves the background where the pattern is low. A solid low pattern therefore draws nothing in
// over mode. The mixed pattern splits the 64 pixels into 32 and 32.
TEST(PainterPatterns, ModesAndPatterns) {
  struct Case {
    drawing_mode mode;
    pattern pat;
    int32 highs, lows;
  };
  const Case cases[] = {
      {B_OP_COPY, B_SOLID_HIGH, 64, 0},    {B_OP_COPY, B_SOLID_LOW, 0, 64},
      {B_OP_COPY, B_MIXED_COLORS, 32, 32}, {B_OP_OVER, B_SOLID_HIGH, 64, 0},
      {B_OP_OVER, B_SOLID_LOW, 0, 0},      {B_OP_OVER, B_MIXED_COLORS, 32, 0},
  };
  for (const Case& k : cases) {
    Canvas c(8, 8);
    c.painter.SetHighColor(make_color(255, 0, 0));
    c.painter.SetLowColor(make_color(0, 0, 255));
    c.painter.SetDrawingMode(k.mode);
    c.painter.FillRect(BRect(0, 0, 7, 7), k.pat);
    EXPECT_EQ(c.Count(kRed), k.highs) << "mode " << k.mode;
    EXPECT_EQ(c.Count(kBlue), k.lows) << "mode " << k.mode;
  }
  Canvas m(8, 8);
  m.painter.FillRect(BRect(0, 0, 7, 7), B_MIXED_COLORS);
  EXPECT_NE(m.At(0, 0), m.At(1, 0));  // a checkerboard
  EXPECT_NE(m.At(0, 0), m.At(0, 1));
  EXPECT_EQ(m.At(0, 0), m.At(1, 1));
}

TEST(PainterPatterns, ColourAlphaIsIgnoredInCopy) {
  Canvas c(4, 4);
  // The fourth argument is an alpha of 0. In copy mode it must not make the fill vanish or blend
  // with the white background.
  c.painter.SetHighColor(make_color(255, 203, 0, 0));
  c.painter.FillRect(BRect(0, 0, 3, 3));
  EXPECT_EQ(c.At(2, 2), Word(255, 203, 0));
}

TEST(PainterLines, EndPointsAreDrawnAndLinesClip) {
  Canvas c(20, 20);
  c.painter.StrokeLine(BPoint(2, 5), BPoint(12, 5));
  // Both end points count: 12 - 2 + 1 = 11 pixels.
  EXPECT_EQ(c.Count(kBlack), 11);
  c.painter.StrokeLine(BPoint(0, 0), BPoint(19, 19));
  EXPECT_EQ(c.Count(kBlack), 11 + 20 - 1);  // crosses the first line at (5, 5)
  EXPECT_EQ(c.At(19, 19), kBlack);

  Canvas d(20, 20);
  d.painter.PushClip(BRect(0, 0, 9, 19));
  d.painter.StrokeLine(BPoint(0, 19), BPoint(19, 0));
  // The line runs along x + y = 19. The clip keeps x from 0 to 9, hence y from 19 down to 10,
  // which is ten pixels.
  EXPECT_EQ(d.Count(kBlack), 10);
  EXPECT_EQ(d.Ink(), BRect(0, 10, 9, 19));

  // End points far outside are cut to the clip, not walked to.
  Canvas e(20, 20);
  // The line follows y = x + 10, which crosses the buffer from (0, 10) to (9, 19). Cutting it must
  // keep the slope and offset exact, or the ten pixels would shift.
  e.painter.StrokeLine(BPoint(-1e6f, -1e6f + 10), BPoint(1e6f, 1e6f + 10));
  EXPECT_EQ(e.Count(kBlack), 10);
  EXPECT_EQ(e.At(0, 10), kBlack);
  EXPECT_EQ(e.At(9, 19), kBlack);
}

// A 3 x 2 bitmap whose middle column is transparent, in each space.
TEST(PainterBitmaps, OverSkipsTransparentPixelsCopyDoesNot) {
  const uint8 red = ColorMap::NearestIndex(make_color(255, 0, 0));
  // Each row is four bytes long, three pixels and one byte of padding, matching the row length of
  // 4 given below. Reading the rows as packed would shift the second one.
  const uint8 cmap[8] = {red, B_TRANSPARENT_MAGIC_CMAP8, red, 0,
                         red, B_TRANSPARENT_MAGIC_CMAP8, red, 0};
  const uint32 rgb32[6] = {kRed, B_TRANSPARENT_MAGIC_RGBA32, kRed,
                           kRed, B_TRANSPARENT_MAGIC_RGBA32, kRed};
  // In this space a zero alpha alone marks transparency, so the two transparent pixels have
  // different colour bits. The space without alpha uses a reserved pixel value instead.
  const uint32 rgba32[6] = {kRed, 0x00FFFFFF, kRed, kRed, 0x00000000, kRed};
  struct Case {
    const char* name;
    PixelSource source;
  };
  const Case cases[] = {
      {"cmap8", {cmap, 3, 2, 4, B_CMAP8}},
      {"rgb32", {rgb32, 3, 2, 12, B_RGB32}},
      {"rgba32", {rgba32, 3, 2, 12, B_RGBA32}},
  };
  for (const Case& k : cases) {
    Canvas over(6, 4, kBlue);
    over.painter.SetDrawingMode(B_OP_OVER);
    over.painter.DrawBitmap(k.source, BPoint(1, 1));
    EXPECT_EQ(over.Count(kRed), 4) << k.name;
    EXPECT_EQ(over.At(2, 1), kBlue) << k.name;
    EXPECT_EQ(over.At(1, 2), kRed) << k.name;
    EXPECT_EQ(over.At(3, 2), kRed) << k.name;

    Canvas copy(6, 4, kBlue);
    copy.painter.DrawBitmap(k.source, BPoint(1, 1));
    EXPECT_EQ(copy.Count(kRed), 4) << k.name;
    EXPECT_NE(copy.At(2, 1), kBlue) << k.name;  // the transparent pixel is copied
    // The ink is measured against the blue background, so it spans the full 3 x 2 bitmap only if
    // the middle column was written too.
    EXPECT_EQ(copy.Ink(kBlue), BRect(1, 1, 3, 2)) << k.name;
  }
}

TEST(PainterBitmaps, ClippedAtBufferAndClipEdges) {
  uint8 bits[4 * 4];
  std::memset(bits, 0, sizeof bits);  // black
  PixelSource source{bits, 4, 4, 4, B_CMAP8};
  Canvas c(10, 10);
  c.painter.DrawBitmap(source, BPoint(-2, 8));
  // The bitmap would cover columns -2 to 1 and rows 8 to 11. Columns 0 and 1 of rows 8 and 9
  // remain, four pixels.
  EXPECT_EQ(c.Ink(), BRect(0, 8, 1, 9));
  c.painter.PushClip(BRect(5, 0, 9, 9));
  c.painter.DrawBitmap(source, BPoint(3, 0));
  // The second copy covers columns 3 to 6, of which the clip keeps 5 and 6, over four rows. Those
  // 8 pixels join the 4 drawn before.
  EXPECT_EQ(c.Count(kBlack), 4 + 2 * 4);
}

TEST(PainterText, InkStartsAtThePenAndSpansTheStringWidth) {
  FontFace* face = Plain();
  ASSERT_NE(face, nullptr);
  struct Case {
    const char* text;
    bool descends;
  };
  const Case cases[] = {
      {"Extension", false}, {"MIME", false}, {"HTML page", true}, {"Description | Data", true}};
  for (float size : {10.0f, 11.0f}) {
    for (const Case& k : cases) {
      const char* text = k.text;
      Canvas c(300, 30);
      const BPoint pen(20, 20);
      float advance = c.painter.DrawString(text, std::strlen(text), pen, face, size);
      float width = face->StringWidth(text, std::strlen(text), size);
      EXPECT_FLOAT_EQ(advance, width);
      BRect ink = c.Ink();
      ASSERT_TRUE(ink.IsValid()) << text;
      EXPECT_GE(ink.left, pen.x - 1) << text << " at " << size;
      EXPECT_LE(ink.left, pen.x + 1) << text << " at " << size;
      // The last ink column is inclusive, so one is added to get the right edge that the pen
      // position plus the width describes.
      EXPECT_NEAR(ink.right + 1, pen.x + width, 1.5) << text << " at " << size;
      if (!k.descends) {
        EXPECT_EQ(ink.bottom, pen.y) << text << " at " << size;  // on the baseline
      }
      EXPECT_LE(ink.top, pen.y - size * 0.6f) << text << " at " << size;
    }
  }
}

TEST(PainterText, GlyphEdgesBlendBetweenForeAndBackground) {
  Canvas c(60, 30, Word(0, 0, 255));
  c.painter.SetHighColor(make_color(255, 0, 0));
  c.painter.DrawString("oHT", 3, BPoint(5, 20), Plain(), 11);
  bool mixed = false, full = false;
  for (uint32 p : c.pixels) {
    uint8 r = p >> 16, b = p & 0xFF;
    full |= r == 255 && b == 0;
    // Coverage a gives about 255a of red and 255(1 - a) of blue, so the two add up to about 255,
    // for example 100 and 155. The narrow range of sums allows rounding but rejects edges blended
    // with some other colour.
    mixed |= r > 20 && r < 235 && b > 20 && b < 235 && r + b >= 250 && r + b <= 260;
  }
  EXPECT_TRUE(full);
  EXPECT_TRUE(mixed);  // an edge pixel part red, part blue
}

TEST(PainterText, MalformedUtf8DrawsReplacementsAndStops) {
  Canvas c(100, 30);
  // E2 82 opens a three-byte sequence whose last byte is absent. The length of 3 ends the text
  // there, so decoding must stop without waiting for another byte, yet still advance beyond the
  // width of the A.
  const char bad[] = {'A', char(0xE2), char(0x82), 0};  // truncated sequence
  float width = c.painter.DrawString(bad, 3, BPoint(5, 20), Plain(), 10);
  EXPECT_GT(width, Plain()->StringWidth("A", 1, 10));
}

TEST(GlyphCache, ThreadsDrawingAtOnceSeeTheSameGlyphs) {
  FontFace* face = FontLibrary::Default().Find("Liberation Sans", true, false);
  const char* text = "Threads share one glyph cache: 0123456789 \xC3\xA9\xC3\xBC";
  Canvas reference(400, 30);
  reference.painter.DrawString(text, std::strlen(text), BPoint(2, 20), face, 10.5f);
  std::vector<std::thread> threads;
  std::vector<Canvas> canvases;
  // Room for all six is reserved first, so adding a canvas never moves those already built.
  canvases.reserve(6);
  for (int i = 0; i < 6; i++)
    canvases.emplace_back(400, 30);
  for (int i = 0; i < 6; i++) {
    // The index is captured by value because the loop changes it while threads start. The rest is
    // captured by reference and outlives the threads, which are joined before the comparison.
    threads.emplace_back([&, i] {
      for (int k = 0; k < 20; k++) {
        // The sizes cycle through 9 to 13 in every thread, so threads are likely to ask for the
        // same new glyphs at the same time.
        float size = 9 + (k % 5);
        canvases[i].painter.DrawString(text, std::strlen(text), BPoint(2, 20), face, size);
      }
      // The earlier rounds are wiped so that only the final string, at the reference's size, is
      // compared. Assigning the same number of pixels keeps the buffer's storage where it is.
      canvases[i].pixels.assign(canvases[i].pixels.size(), Canvas::kWhite);
      canvases[i].painter.DrawString(text, std::strlen(text), BPoint(2, 20), face, 10.5f);
    });
  }
  for (auto& t : threads)
    t.join();
  for (const Canvas& c : canvases)
    EXPECT_EQ(c.pixels, reference.pixels);
}

}  // namespace
