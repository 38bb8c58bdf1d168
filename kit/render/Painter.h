// A software rasterizer into a 32-bit buffer.
//
// Pixels are 32-bit words 0xAARRGGBB, which in memory on a little-endian
// machine are the bytes blue, green, red, alpha (B_RGB32). Every pixel the
// painter writes is opaque (alpha 255); the alpha byte of a colour is ignored,
// as copy mode does not blend.
//
// Coordinates are local: the origin is added to every point and rectangle.
// Rectangles are inclusive, (0, 0, 9, 9) covering 10 x 10 pixels; edges are
// rounded to the nearest pixel. Drawing is confined to the intersection of the
// buffer and every rectangle on the clip stack.
//
// Drawing modes: B_OP_COPY paints both the high and the low colour of a
// pattern; B_OP_OVER paints the high colour only and skips transparent bitmap
// pixels (index B_TRANSPARENT_MAGIC_CMAP8 in B_CMAP8, the word
// B_TRANSPARENT_MAGIC_RGBA32 in B_RGB32, alpha 0 in B_RGBA32). Text blends the
// high colour over what is there by each glyph pixel's coverage, in either
// mode. The other modes draw as B_OP_COPY.
//
// Patterns are aligned to the buffer: bit (7 - x % 8) of byte y % 8 set means
// the high colour.
//
// Scale: a painter of scale s draws into a buffer s times as wide and high as
// the coordinates it is given. Every coordinate pixel becomes an s x s block,
// so lines are s pixels wide and patterns keep their look; text is rendered at
// s times its size, and bitmaps are enlarged with a bilinear filter. Clips and
// origins stay in coordinates; only ClipRect answers in buffer pixels.
#ifndef KIT_RENDER_PAINTER_H
#define KIT_RENDER_PAINTER_H

#include <functional>
#include <string>
#include <vector>

#include "GraphicsDefs.h"
#include "Rect.h"

class FontFace;

// A string as drawn: its text and the buffer pixels its glyphs cover, after
// clipping (invalid when none were drawn).
struct DrawnText {
  std::string text;
  BRect box;
  const void* buffer = nullptr;  // the painter's bits
};

// Pixels a painter can draw from; not owned.
struct PixelSource {
  const void* bits = nullptr;
  int32 width = 0;
  int32 height = 0;
  int32 bytesPerRow = 0;
  color_space space = B_NO_COLOR_SPACE;
};

class Painter {
 public:
  // Draws into `bits`, which the caller keeps; width and height are the
  // buffer's, in pixels.
  Painter(uint32* bits, int32 width, int32 height, int32 bytesPerRow, int32 scale = 1);
  int32 Scale() const { return fScale; }

  void SetOrigin(BPoint origin) { fOrigin = origin; }
  BPoint Origin() const { return fOrigin; }

  // Pushes the intersection of the local rectangle and the current clip.
  void PushClip(BRect local);
  void PopClip();
  int32 ClipDepth() const { return static_cast<int32>(fClips.size()) - 1; }
  // The current clip in buffer coordinates; invalid when nothing can be drawn.
  BRect ClipRect() const;

  void SetHighColor(rgb_color c) { fHigh = c; }
  rgb_color HighColor() const { return fHigh; }
  void SetLowColor(rgb_color c) { fLow = c; }
  rgb_color LowColor() const { return fLow; }
  void SetDrawingMode(drawing_mode mode) { fMode = mode; }
  drawing_mode DrawingMode() const { return fMode; }

  void FillRect(BRect rect, const pattern& p = B_SOLID_HIGH);
  // The one-pixel outline of the rectangle.
  void StrokeRect(BRect rect, const pattern& p = B_SOLID_HIGH);
  // A one-pixel line; both end points are drawn.
  void StrokeLine(BPoint from, BPoint to, const pattern& p = B_SOLID_HIGH);
  // Draws UTF-8 text with its pen starting at `baseline` and returns the
  // advance, the same as the face's StringWidth. Letters stand on the
  // baseline's row: the bottom row of an "E" is baseline.y, and a glyph
  // without side bearing starts at column baseline.x. `size` is in
  // coordinates, as is the advance.
  float DrawString(const char* text, size_t length, BPoint baseline, FontFace* face, float size);
  // For tests: while set, every painter hands each string it draws to the
  // recorder, on the drawing thread. Null stops it.
  static void SetTextRecorder(std::function<void(const DrawnText&)> recorder);

  // Draws the pixels with their top-left corner at `leftTop`, one source
  // pixel to one coordinate pixel.
  void DrawBitmap(const PixelSource& source, BPoint leftTop);
  // Draws the pixels into the coordinate rectangle `dest` (inclusive edges).
  // A source with as many pixels as the buffer pixels `dest` covers (Scale()
  // times its coordinate size each way) is copied pixel for pixel, and stays
  // sharp; any other is resampled. In B_OP_OVER transparent pixels are left
  // out; in B_OP_ALPHA an RGBA32 source is blended by its alpha.
  void DrawBitmap(const PixelSource& source, BRect dest);

 private:
  struct Box {
    int32 left, top, right, bottom;  // inclusive; empty when left > right
    bool Empty() const { return left > right || top > bottom; }
  };

  Box ToPixels(BRect local) const;
  Box Clip() const { return fClips.back(); }
  static Box Intersect(const Box& a, const Box& b);
  void FillBox(Box box, const pattern& p);
  // The box of buffer pixels that covers the coordinate pixels x0..x1, y0..y1.
  Box Scaled(int32 x0, int32 y0, int32 x1, int32 y1) const {
    return {x0 * fScale, y0 * fScale, (x1 + 1) * fScale - 1, (y1 + 1) * fScale - 1};
  }
  uint32* Row(int32 y) const {
    return reinterpret_cast<uint32*>(reinterpret_cast<uint8*>(fBits) +
                                     static_cast<ptrdiff_t>(y) * fBytesPerRow);
  }

  uint32* fBits;
  int32 fWidth;
  int32 fHeight;
  int32 fBytesPerRow;
  int32 fScale;
  BPoint fOrigin;
  std::vector<Box> fClips;
  rgb_color fHigh = make_color(0, 0, 0);
  rgb_color fLow = make_color(255, 255, 255);
  drawing_mode fMode = B_OP_COPY;
};

#endif
