// A block of pixels in one colour space: B_CMAP8 (rows padded to a multiple
// of 4 bytes), B_RGB32 or B_RGBA32 (4 bytes a pixel).
//
// A new bitmap starts transparent: every B_CMAP8 pixel is
// B_TRANSPARENT_MAGIC_CMAP8 and every 32-bit pixel is zero.
//
// Archive fields, in the order Archive writes them:
//
//   name         type            meaning
//   "class"      B_STRING_TYPE   "BBitmap" (not examined when reading)
//   "_frame"     B_RECT_TYPE     the frame; 1 to kMaxSide pixels a side
//   "_cspace"    B_INT32_TYPE    B_CMAP8, B_RGB32 or B_RGBA32
//   "_bmflags"   B_INT32_TYPE    the flags below
//   "_rowbytes"  B_INT32_TYPE    bytes a row of "_data" takes, at least
//                                width x bytes per pixel
//   "_data"      B_RAW_TYPE      the rows, top first; at least _rowbytes x
//                                height bytes
//
// A message that breaks any of these rules (a missing field, another type, a
// value out of range, too little data) leaves the bitmap without pixels and
// InitCheck reporting the error.
#ifndef KIT_INTERFACE_BITMAP_H
#define KIT_INTERFACE_BITMAP_H

#include <memory>

#include "GraphicsDefs.h"
#include "Rect.h"
#include "SupportDefs.h"

class BMessage;

enum : uint32 {
  B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
  B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
  B_BITMAP_IS_CONTIGUOUS = 0x00000008,
};

class BBitmap {
 public:
  BBitmap(BRect bounds, color_space space, bool acceptsViews = false, bool needsContiguous = false);
  // Rebuilds an archived bitmap; see the field table above.
  explicit BBitmap(const BMessage* archive);
  virtual ~BBitmap();
  BBitmap(const BBitmap&) = delete;
  BBitmap& operator=(const BBitmap&) = delete;

  // B_OK, or B_BAD_VALUE for an unknown colour space or a size outside 1 to
  // kMaxSide pixels a side, or B_NO_MEMORY.
  status_t InitCheck() const { return fStatus; }

  // Null when InitCheck fails.
  void* Bits() const { return fBits.get(); }
  int32 BitsLength() const { return fBytesPerRow * fHeight; }
  int32 BytesPerRow() const { return fBytesPerRow; }
  color_space ColorSpace() const { return fSpace; }
  // (0, 0, width - 1, height - 1).
  BRect Bounds() const;
  uint32 Flags() const { return fFlags; }

  // Copies `length` bytes of pixels in `space` into the bitmap, starting at
  // byte `offset` of its data, converting to the bitmap's colour space. Source
  // rows are laid out as in a bitmap of the same width in `space`. Data that
  // would run past the end is dropped.
  void SetBits(const void* data, int32 length, int32 offset, color_space space);

  // Adds "class" and the five fields above; the deep flag changes nothing.
  virtual status_t Archive(BMessage* archive, bool deep = true) const;

  // Bytes a row takes in `space` for `width` pixels; 0 for unknown spaces.
  static int32 RowBytesFor(color_space space, int32 width);

  static constexpr int32 kMaxSide = 16384;
  static constexpr int64 kMaxBytes = int64(256) << 20;

 private:
  status_t Allocate(BRect bounds, color_space space);

  status_t Unarchive(const BMessage* archive);

  std::unique_ptr<uint8[]> fBits;
  BRect fFrame;
  int32 fWidth = 0;
  int32 fHeight = 0;
  int32 fBytesPerRow = 0;
  color_space fSpace = B_NO_COLOR_SPACE;
  uint32 fFlags = 0;
  status_t fStatus = B_NO_INIT;
};

#endif
