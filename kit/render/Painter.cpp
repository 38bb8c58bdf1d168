/*
 * Draws rectangles, lines, text and bitmaps into a caller's buffer of 32-bit pixels. Local
 * coordinates are shifted by the origin, rounded to whole coordinate pixels and then scaled to
 * buffer pixels; each drawing call cuts its result to the top of the clip stack before it writes.
 * Boxes have inclusive edges, so a right edge less than the left means empty. The current mode and
 * the high and low colours decide how patterns and bitmaps are laid down, while text uses the high
 * colour with glyph coverage as its weight.
 */
#include "Painter.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <mutex>

#include "ColorMap.h"
#include "FontFace.h"
#include "Utf8.h"

namespace {

// The colour's own alpha is ignored; the word is opaque.
constexpr uint32 Word(rgb_color c) {
  return 0xFF000000u | (uint32(c.red) << 16) | (uint32(c.green) << 8) | c.blue;
}

// A coordinate to a pixel index, rounding to the nearest; kept within a range
// that cannot overflow.
int32 Pixel(float v) {
  // Clamping would let NaN through, and converting it to an integer is undefined.
  if (std::isnan(v))
    return 0;
  // Even at the largest scale, 8, this bound gives 8.0e8, which fits an int32.
  v = std::clamp(v, -1.0e8f, 1.0e8f);
  // Halves go up on both sides of zero (-1.5 becomes -1, 1.5 becomes 2), so shapes keep their size
  // when moved across the origin.
  return static_cast<int32>(std::floor(v + 0.5f));
}

bool Solid(const pattern& p, uint8 value) {
  for (uint8 b : p.data)
    if (b != value)
      return false;
  return true;
}

// Fills n words with 16-byte stores; plain loops over 32-bit words are not
// vectorised at the optimisation level we build with.
typedef uint32 Words4 __attribute__((vector_size(16)));
// Copying with memcpy lets the destination be unaligned for 16-byte vectors. For n = 21 the first
// loop writes 16 words and the second the last 5.
inline void FillWords(uint32* to, int32 n, uint32 word) {
  const Words4 four = {word, word, word, word};
  int32 i = 0;
  for (; i + 8 <= n; i += 8) {
    std::memcpy(to + i, &four, 16);
    std::memcpy(to + i + 4, &four, 16);
  }
  for (; i < n; i++)
    to[i] = word;
}

// x / 255 rounded down, without a division, for the sums Blend makes. The largest, 255 * 255 =
// 65025, gives (65025 + 1 + 254) >> 8 = 255.
inline uint32 Div255(uint32 x) { return (x + 1 + (x >> 8)) >> 8; }

// The weights a and 255 - a add up to 255, so no channel can overflow into the next and blending
// equal colours changes nothing.
inline uint32 Blend(uint32 dst, uint32 src, uint32 a) {
  uint32 na = 255 - a;
  uint32 r = Div255(((src >> 16) & 0xFF) * a + ((dst >> 16) & 0xFF) * na);
  uint32 g = Div255(((src >> 8) & 0xFF) * a + ((dst >> 8) & 0xFF) * na);
  uint32 b = Div255((src & 0xFF) * a + (dst & 0xFF) * na);
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

std::mutex gRecorderLock;
std::function<void(const DrawnText&)> gRecorder;  // guarded by gRecorderLock
// Lets DrawString skip the lock and the bookkeeping when nobody records.
std::atomic<bool> gRecording{false};

}  // namespace

// An empty function turns recording off.
void Painter::SetTextRecorder(std::function<void(const DrawnText&)> recorder) {
  std::lock_guard<std::mutex> lock(gRecorderLock);
  gRecorder = std::move(recorder);
  gRecording = static_cast<bool>(gRecorder);
}

Painter::Painter(uint32* bits, int32 width, int32 height, int32 bytesPerRow, int32 scale)
    : fBits(bits),
      fWidth(width),
      fHeight(height),
      fBytesPerRow(bytesPerRow),
      fScale(std::clamp(scale, 1, 8)) {
  assert(bytesPerRow >= width * 4);
  // The whole buffer is the bottom clip. Later clips are cut from it, which keeps drawing within
  // memory.
  fClips.push_back({0, 0, width - 1, height - 1});
}

// Boxes that do not meet give an inverted box, which counts as empty.
Painter::Box Painter::Intersect(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

Painter::Box Painter::ToPixels(BRect r) const {
  if (!r.IsValid())
    return {0, 0, -1, -1};
  Box b{Pixel(r.left + fOrigin.x), Pixel(r.top + fOrigin.y), Pixel(r.right + fOrigin.x),
        Pixel(r.bottom + fOrigin.y)};
  if (b.Empty())
    return {0, 0, -1, -1};
  return Scaled(b.left, b.top, b.right, b.bottom);
}

// A new clip can only narrow the current one. An invalid rectangle gives an empty clip, and
// nothing is drawn until it is popped.
void Painter::PushClip(BRect local) { fClips.push_back(Intersect(Clip(), ToPixels(local))); }

// The bottom entry stays, so Clip has a box to return even after an extra pop.
void Painter::PopClip() {
  if (fClips.size() > 1)
    fClips.pop_back();
}

BRect Painter::ClipRect() const {
  Box c = Clip();
  if (c.Empty())
    return BRect();
  return BRect(c.left, c.top, c.right, c.bottom);
}

void Painter::FillBox(Box box, const pattern& p) {
  box = Intersect(box, Clip());
  if (box.Empty())
    return;
  bool over = fMode == B_OP_OVER;
  uint32 high = Word(fHigh), low = Word(fLow);
  int32 count = box.right - box.left + 1;
  // One-colour patterns are filled by whole rows. All-low counts here only outside B_OP_OVER,
  // where low bits leave the buffer as it is.
  if (Solid(p, 0xFF) || (Solid(p, 0) && !over)) {
    uint32 word = Solid(p, 0xFF) ? high : low;
    for (int32 y = box.top; y <= box.bottom; y++)
      FillWords(Row(y) + box.left, count, word);
    return;
  }
  if (over && Solid(p, 0))
    return;
  for (int32 y = box.top; y <= box.bottom; y++) {
    uint32* row = Row(y);
    // The pattern is anchored to the buffer, not to the box, so adjoining fills line up. Each bit
    // covers fScale pixels each way; at scale 1, x = 10 tests bit mask 0x20.
    uint8 bits = p.data[(y / fScale) & 7];
    for (int32 x = box.left; x <= box.right; x++) {
      bool isHigh = bits & (0x80 >> ((x / fScale) & 7));
      if (isHigh)
        row[x] = high;
      else if (!over)
        row[x] = low;
    }
  }
}

void Painter::FillRect(BRect rect, const pattern& p) { FillBox(ToPixels(rect), p); }

// The frame lies inside the rectangle and is one coordinate pixel thick. At scale 2, a box of 0 to
// 9 gets rows 0-1 and 8-9, then sides over rows 2-7, so corners are not painted twice. The
// conditions drop edges that would coincide in thin boxes.
void Painter::StrokeRect(BRect rect, const pattern& p) {
  Box b = ToPixels(rect);
  if (b.Empty() || Intersect(b, Clip()).Empty())
    return;
  const int32 s = fScale;
  FillBox({b.left, b.top, b.right, b.top + s - 1}, p);
  if (b.bottom > b.top + s - 1)
    FillBox({b.left, b.bottom - s + 1, b.right, b.bottom}, p);
  if (b.bottom - b.top + 1 > 2 * s) {
    FillBox({b.left, b.top + s, b.left + s - 1, b.bottom - s}, p);
    if (b.right > b.left + s - 1)
      FillBox({b.right - s + 1, b.top + s, b.right, b.bottom - s}, p);
  }
}

void Painter::StrokeLine(BPoint from, BPoint to, const pattern& p) {
  int32 x0 = Pixel(from.x + fOrigin.x), y0 = Pixel(from.y + fOrigin.y);
  int32 x1 = Pixel(to.x + fOrigin.x), y1 = Pixel(to.y + fOrigin.y);
  // Horizontal and vertical lines are plain boxes; past this point both differences are non-zero.
  if (x0 == x1 || y0 == y1) {
    FillBox(Scaled(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)), p);
    return;
  }
  // The clip in coordinate pixels, covering every buffer pixel of it.
  Box pixels = Clip();
  if (pixels.Empty())
    return;
  Box clip{pixels.left / fScale, pixels.top / fScale, pixels.right / fScale,
           pixels.bottom / fScale};
  Box bounds{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  if (Intersect(bounds, clip).Empty())
    return;
  // One extra coordinate pixel on each side leaves room for rounding the cut points.
  Box near{clip.left - 1, clip.top - 1, clip.right + 1, clip.bottom + 1};
  auto inside = [&](int32 x, int32 y) {
    return x >= near.left && x <= near.right && y >= near.top && y <= near.bottom;
  };
  if (!inside(x0, y0) || !inside(x1, y1)) {
    // Cut the segment to the clip first, so that the steps below stay within
    // it however far away the end points are.
    double ax = x0, ay = y0, ddx = double(x1) - x0, ddy = double(y1) - y0;
    double t0 = 0, t1 = 1;
    const double p4[4] = {-ddx, ddx, -ddy, ddy};
    const double q4[4] = {ax - near.left, near.right - ax, ay - near.top, near.bottom - ay};
    // Each side limits the part t0..t1 of the segment that is kept: a negative p4 means the line
    // enters there and raises t0, a positive one that it leaves and lowers t1. With bounds -1 to
    // 101, a line from (0, 0) to (1000, 250) gets t1 = 0.101 and ends at (101, 25).
    for (int i = 0; i < 4; i++) {
      if (p4[i] == 0) {
        if (q4[i] < 0)
          return;
        continue;
      }
      double t = q4[i] / p4[i];
      if (p4[i] < 0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
      if (t0 > t1)
        return;
    }
    x1 = static_cast<int32>(std::lround(ax + t1 * ddx));
    y1 = static_cast<int32>(std::lround(ay + t1 * ddy));
    x0 = static_cast<int32>(std::lround(ax + t0 * ddx));
    y0 = static_cast<int32>(std::lround(ay + t0 * ddy));
  }
  bool over = fMode == B_OP_OVER;
  uint32 high = Word(fHigh), low = Word(fLow);
  // Bresenham's method for all directions, with dy kept negative so that one error term serves
  // both axes. For dx = 3, dy = -1 the points are (0, 0), (1, 0), (2, 1), (3, 1).
  int64 dx = std::abs(int64(x1) - x0), dy = -std::abs(int64(y1) - y0);
  int32 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int64 err = dx + dy;
  for (;;) {
    bool isHigh = p.data[y0 & 7] & (0x80 >> (x0 & 7));
    if (isHigh || !over) {
      // The walk may touch the margin outside the clip, and a scaled block may overhang it, so
      // each block is cut again.
      Box block = Intersect(Scaled(x0, y0, x0, y0), pixels);
      uint32 word = isHigh ? high : low;
      for (int32 y = block.top; y <= block.bottom; y++)
        for (int32 x = block.left; x <= block.right; x++)
          Row(y)[x] = word;
    }
    // Tested after painting, so the end point is drawn too.
    if (x0 == x1 && y0 == y1)
      break;
    // Both tests must use the error from before this step; when both hold, the move is diagonal.
    int64 e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Returns the full advance in unscaled pixels, including glyphs that fall outside the clip.
float Painter::DrawString(const char* text, size_t length, BPoint baseline, FontFace* face,
                          float size) {
  if (!text || !face)
    return 0;
  constexpr size_t kChunk = 64;
  uint32 codes[kChunk];
  const Glyph* glyphs[kChunk];
  Box clip = Clip();
  uint32 high = Word(fHigh);
  const float scale = static_cast<float>(fScale);
  float penX = (baseline.x + fOrigin.x) * scale;
  // The bottom buffer row of the baseline's coordinate row.
  int32 baseY = (Pixel(baseline.y + fOrigin.y) + 1) * fScale - 1;
  float advance = 0;  // in buffer pixels
  Box inked{0, 0, -1, -1};
  const bool recording = gRecording;
  size_t pos = 0;
  while (pos < length) {
    size_t n = 0;
    while (n < kChunk && pos < length)
      codes[n++] = Utf8::Next(text, length, &pos);
    // Glyphs are rendered at buffer size rather than enlarged, so scaled text stays sharp.
    face->GetGlyphs(codes, n, size * scale, glyphs);
    for (size_t i = 0; i < n; i++) {
      const Glyph& g = *glyphs[i];
      // The running sum is rounded, not each advance, so errors do not build up: advances of 6.4
      // from 0 put glyphs at 0, 6 and 13.
      int32 gx = Pixel(penX + advance) + g.left;
      int32 gy = baseY + 1 - g.top;  // letters stand on the baseline row
      // Added before the clip test, since a hidden glyph still moves the pen.
      advance += g.advance;
      Box box = Intersect({gx, gy, gx + g.width - 1, gy + g.height - 1}, clip);
      if (box.Empty())
        continue;
      if (recording)
        inked = inked.Empty()
                    ? box
                    : Box{std::min(inked.left, box.left), std::min(inked.top, box.top),
                          std::max(inked.right, box.right), std::max(inked.bottom, box.bottom)};
      for (int32 y = box.top; y <= box.bottom; y++) {
        uint32* row = Row(y);
        const uint8* cov = g.coverage.data() + static_cast<size_t>(y - gy) * g.width;
        for (int32 x = box.left; x <= box.right; x++) {
          uint32 a = cov[x - gx];
          if (a == 0)
            continue;
          row[x] = a == 255 ? high : Blend(row[x], high, a);
        }
      }
    }
  }
  if (recording) {
    DrawnText drawn{
        std::string(text, length),
        inked.Empty() ? BRect() : BRect(inked.left, inked.top, inked.right, inked.bottom), fBits};
    std::lock_guard<std::mutex> lock(gRecorderLock);
    // Checked again under the lock, as the recorder may have been removed since the string began.
    // It runs with the lock held, so it must neither draw text nor replace the recorder.
    if (gRecorder)
      gRecorder(drawn);
  }
  return advance / scale;
}

void Painter::DrawBitmap(const PixelSource& src, BPoint leftTop) {
  DrawBitmap(src, BRect(leftTop.x, leftTop.y, leftTop.x + static_cast<float>(src.width) - 1,
                        leftTop.y + static_cast<float>(src.height) - 1));
}

// Unsupported colour spaces draw nothing. The source is copied pixel for pixel when its size
// equals the target's in buffer pixels, else resampled.
void Painter::DrawBitmap(const PixelSource& src, BRect dest) {
  if (!src.bits || src.width <= 0 || src.height <= 0)
    return;
  if (src.space != B_CMAP8 && src.space != B_RGB32 && src.space != B_RGBA32)
    return;
  const Box target = ToPixels(dest);
  const Box box = Intersect(target, Clip());
  if (box.Empty())
    return;
  const uint8* base = static_cast<const uint8*>(src.bits);
  const uint32* palette = ColorMap::PixelWords();
  // A source pixel's colour and the weight it is drawn with: 0 for a
  // transparent pixel in B_OP_OVER, its alpha in B_OP_ALPHA, else 255.
  auto sample = [&, over = fMode == B_OP_OVER, alpha = fMode == B_OP_ALPHA](
                    int32 x, int32 y, uint32* word) -> uint32 {
    const uint8* row = base + static_cast<ptrdiff_t>(y) * src.bytesPerRow;
    if (src.space == B_CMAP8) {
      uint8 index = row[x];
      *word = palette[index];
      return (over || alpha) && index == B_TRANSPARENT_MAGIC_CMAP8 ? 0 : 255;
    }
    std::memcpy(word, row + static_cast<ptrdiff_t>(x) * 4, 4);
    if (alpha)
      return src.space == B_RGBA32 ? *word >> 24 : 255;
    bool clear = src.space == B_RGB32 ? *word == B_TRANSPARENT_MAGIC_RGBA32 : (*word >> 24) == 0;
    return over && clear ? 0 : 255;
  };
  // Taken from the unclipped target, so clipping hides part of the image without changing its
  // scale.
  const int32 targetWidth = target.right - target.left + 1;
  const int32 targetHeight = target.bottom - target.top + 1;
  if (targetWidth == src.width && targetHeight == src.height) {
    // One source pixel to one buffer pixel.
    for (int32 y = box.top; y <= box.bottom; y++) {
      uint32* row = Row(y);
      for (int32 x = box.left; x <= box.right; x++) {
        uint32 word;
        uint32 a = sample(x - target.left, y - target.top, &word);
        if (a >= 255)
          row[x] = word | 0xFF000000u;
        else if (a > 0)
          row[x] = Blend(row[x], word, a);
      }
    }
    return;
  }
  // Resampled: each buffer pixel takes the four source pixels around its
  // centre, weighted by distance and by their own weight, so that edges blend
  // with what is already there instead of darkening.
  const float stepX = static_cast<float>(src.width) / static_cast<float>(targetWidth);
  const float stepY = static_cast<float>(src.height) / static_cast<float>(targetHeight);
  auto clamped = [&](int32 x, int32 y, uint32* word) {
    return sample(std::clamp(x, 0, src.width - 1), std::clamp(y, 0, src.height - 1), word);
  };
  for (int32 y = box.top; y <= box.bottom; y++) {
    // Maps pixel centres to pixel centres. Doubling a 2-pixel source gives -0.25, 0.25, 0.75 and
    // 1.25; positions beyond the edge repeat the edge pixel through clamped.
    float sy = (static_cast<float>(y - target.top) + 0.5f) * stepY - 0.5f;
    int32 iy = static_cast<int32>(std::floor(sy));
    float fy = sy - static_cast<float>(iy);
    uint32* row = Row(y);
    for (int32 x = box.left; x <= box.right; x++) {
      float sx = (static_cast<float>(x - target.left) + 0.5f) * stepX - 0.5f;
      int32 ix = static_cast<int32>(std::floor(sx));
      float fx = sx - static_cast<float>(ix);
      float r = 0, g = 0, b = 0, a = 0;
      // Upper left, upper right, lower left, lower right, in the order k counts them; together
      // they make 1.
      const float weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
      for (int k = 0; k < 4; k++) {
        uint32 word;
        float w = weights[k] * static_cast<float>(clamped(ix + (k & 1), iy + (k >> 1), &word));
        r += w * ((word >> 16) & 0xFF);
        g += w * ((word >> 8) & 0xFF);
        b += w * (word & 0xFF);
        a += w;
      }
      if (a < 0.5f)
        continue;
      // Dividing by the total weight keeps transparent neighbours out of the colour. Halfway
      // between opaque red and a transparent pixel, a is 127.5 and red is still 255, drawn with
      // alpha 128.
      uint32 word = 0xFF000000u | (uint32(std::lround(r / a)) << 16) |
                    (uint32(std::lround(g / a)) << 8) | uint32(std::lround(b / a));
      uint32 alpha = static_cast<uint32>(std::lround(a));
      row[x] = alpha >= 255 ? word : Blend(row[x], word, alpha);
    }
  }
}
