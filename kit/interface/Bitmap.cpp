/*
 * Keeps pixels in one owned buffer and converts between the three supported colour spaces. Both
 * constructors go through Allocate, which checks the size and sets buffer, frame, dimensions and
 * space together; the archive constructor then copies the stored rows in. The outcome lands in
 * fStatus, which Bounds, Archive and SetBits test first. SetBits copies raw bytes when the spaces
 * match, and otherwise moves single pixels through Read and Write, with Sample as the common form.
 */
#include "Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "ColorMap.h"
#include "Message.h"
#include "TypeConstants.h"

namespace {

// Zero marks an unsupported space; Allocate and SetBits refuse it before they use the size.
int32 BytesPerPixel(color_space space) {
  return space == B_CMAP8 ? 1 : (space == B_RGB32 || space == B_RGBA32) ? 4 : 0;
}

// A pixel read from any space: a colour and whether it is transparent.
struct Sample {
  rgb_color color;
  bool transparent;
};

Sample Read(const uint8* p, color_space space) {
  if (space == B_CMAP8) {
    return {ColorMap::System().color_list[*p], *p == B_TRANSPARENT_MAGIC_CMAP8};
  }
  uint32 word;
  std::memcpy(&word, p, 4);
  rgb_color c = make_color(uint8(word >> 16), uint8(word >> 8), uint8(word), uint8(word >> 24));
  // The top byte of a B_RGB32 pixel is ignored: the pixel is the magic word, and transparent, or
  // it is opaque. In B_RGBA32 only alpha 0 is transparent; an alpha of 128 stays in the colour,
  // and Write turns it into 255 for B_RGB32.
  if (space == B_RGB32) {
    bool transparent = word == B_TRANSPARENT_MAGIC_RGBA32;
    c.alpha = transparent ? 0 : 255;
    return {c, transparent};
  }
  return {c, c.alpha == 0};
}

void Write(uint8* p, color_space space, const Sample& s) {
  if (space == B_CMAP8) {
    *p = s.transparent ? B_TRANSPARENT_MAGIC_CMAP8 : ColorMap::IndexFor(s.color);
    return;
  }
  uint32 word;
  if (space == B_RGB32 && s.transparent) {
    word = B_TRANSPARENT_MAGIC_RGBA32;
  } else {
    uint8 alpha = space == B_RGB32 ? 255 : s.transparent ? 0 : s.color.alpha;
    word = (uint32(alpha) << 24) | (uint32(s.color.red) << 16) | (uint32(s.color.green) << 8) |
           s.color.blue;
  }
  std::memcpy(p, &word, 4);
}

}  // namespace

int32 BBitmap::RowBytesFor(color_space space, int32 width) {
  if (width <= 0)
    return 0;
  // Rounds up to a multiple of 4: 5 pixels take 8 bytes, and so do 8.
  if (space == B_CMAP8)
    return (width + 3) & ~3;
  return BytesPerPixel(space) * width;
}

BBitmap::BBitmap(BRect bounds, color_space space, bool acceptsViews, bool needsContiguous) {
  if (acceptsViews)
    fFlags |= B_BITMAP_ACCEPTS_VIEWS;
  if (needsContiguous)
    fFlags |= B_BITMAP_IS_CONTIGUOUS;
  fStatus = Allocate(bounds, space);
}

BBitmap::BBitmap(const BMessage* archive) {
  fStatus = Unarchive(archive);
  // Unarchive can fail after Allocate has succeeded, for example when "_data" is too short, so the
  // pixels and dimensions are dropped here.
  if (fStatus != B_OK) {
    fBits.reset();
    fWidth = fHeight = fBytesPerRow = 0;
    fSpace = B_NO_COLOR_SPACE;
  }
}

BBitmap::~BBitmap() = default;

status_t BBitmap::Unarchive(const BMessage* archive) {
  if (!archive)
    return B_BAD_VALUE;
  BRect frame;
  int32 space = 0, flags = 0, rowBytes = 0;
  status_t status;
  if ((status = archive->FindRect("_frame", &frame)) != B_OK ||
      (status = archive->FindInt32("_cspace", &space)) != B_OK ||
      (status = archive->FindInt32("_bmflags", &flags)) != B_OK ||
      (status = archive->FindInt32("_rowbytes", &rowBytes)) != B_OK)
    return status;
  const void* data = nullptr;
  ssize_t length = 0;
  if ((status = archive->FindData("_data", B_RAW_TYPE, &data, &length)) != B_OK)
    return status;
  if ((status = Allocate(frame, static_cast<color_space>(space))) != B_OK)
    return status;
  // The stored row length may exceed what the pixels need. Ten B_RGB32 pixels need 40 bytes; with
  // a "_rowbytes" of 48, each row copies 40 and skips 8. The products are 64-bit so that a large
  // "_rowbytes" can't overflow.
  int32 minRowBytes = fWidth * BytesPerPixel(fSpace);
  if (rowBytes < minRowBytes || int64(rowBytes) * fHeight > kMaxBytes ||
      length < int64(rowBytes) * fHeight)
    return B_BAD_VALUE;
  fFlags = static_cast<uint32>(flags);
  const uint8* src = static_cast<const uint8*>(data);
  for (int32 y = 0; y < fHeight; y++)
    std::memcpy(fBits.get() + static_cast<size_t>(y) * fBytesPerRow,
                src + static_cast<size_t>(y) * rowBytes, static_cast<size_t>(minRowBytes));
  return B_OK;
}

status_t BBitmap::Archive(BMessage* archive, bool) const {
  if (!archive)
    return B_BAD_VALUE;
  if (fStatus != B_OK)
    return fStatus;
  status_t status;
  if ((status = archive->AddString("class", "BBitmap")) != B_OK ||
      (status = archive->AddRect("_frame", fFrame)) != B_OK ||
      (status = archive->AddInt32("_cspace", static_cast<int32>(fSpace))) != B_OK ||
      (status = archive->AddInt32("_bmflags", static_cast<int32>(fFlags))) != B_OK ||
      (status = archive->AddInt32("_rowbytes", fBytesPerRow)) != B_OK)
    return status;
  return archive->AddData("_data", B_RAW_TYPE, fBits.get(), BitsLength(), false);
}

status_t BBitmap::Allocate(BRect bounds, color_space space) {
  if (BytesPerPixel(space) == 0)
    return B_BAD_VALUE;
  float w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  // The negated form also refuses NaN, which fails every comparison, before lround gets it.
  if (!(w >= 0 && h >= 0 && w < kMaxSide && h < kMaxSide))
    return B_BAD_VALUE;
  int32 width = static_cast<int32>(std::lround(w)) + 1;
  int32 height = static_cast<int32>(std::lround(h)) + 1;
  // Rounding can still go over: a width of 16383.6 passes the test above but gives 16385 pixels.
  if (width > kMaxSide || height > kMaxSide)
    return B_BAD_VALUE;
  int32 rowBytes = RowBytesFor(space, width);
  // This limit also keeps BitsLength within int32.
  if (int64(rowBytes) * height > kMaxBytes)
    return B_BAD_VALUE;
  size_t length = static_cast<size_t>(rowBytes) * height;
  fBits.reset(new (std::nothrow) uint8[length]);
  if (!fBits)
    return B_NO_MEMORY;
  std::memset(fBits.get(), space == B_CMAP8 ? B_TRANSPARENT_MAGIC_CMAP8 : 0, length);
  fFrame = BRect(bounds.left, bounds.top, bounds.left + width - 1, bounds.top + height - 1);
  fWidth = width;
  fHeight = height;
  fBytesPerRow = rowBytes;
  fSpace = space;
  return B_OK;
}

BRect BBitmap::Bounds() const {
  if (fStatus != B_OK)
    return BRect();
  return BRect(0, 0, fWidth - 1, fHeight - 1);
}

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space space) {
  if (fStatus != B_OK || !data || length <= 0 || offset < 0 || offset >= BitsLength())
    return;
  int32 srcBpp = BytesPerPixel(space);
  if (srcBpp == 0)
    return;
  const uint8* src = static_cast<const uint8*>(data);
  if (space == fSpace) {
    int32 n = std::min(length, BitsLength() - offset);
    std::memcpy(fBits.get() + offset, src, static_cast<size_t>(n));
    return;
  }
  int32 dstBpp = BytesPerPixel(fSpace);
  int32 srcRowBytes = RowBytesFor(space, fWidth);
  int32 y = offset / fBytesPerRow;
  int32 x = (offset % fBytesPerRow) / dstBpp;
  // The source position that corresponds to the destination's.
  int32 sx = x;
  // The offset moves only the destination; the source is read from its first byte. With a B_RGB32
  // bitmap 5 pixels wide, offset 20 starts at row 1, column 0. B_CMAP8 source rows then take 8
  // bytes: columns 0 to 4 are written, 5 to 7 are padding and skipped, and at 8 the next row
  // begins. An incomplete last pixel is dropped.
  for (int32 i = 0; i + srcBpp <= length && y < fHeight;) {
    if (sx < fWidth) {
      Write(fBits.get() + static_cast<size_t>(y) * fBytesPerRow + size_t(sx) * dstBpp, fSpace,
            Read(src + i, space));
    }
    i += srcBpp;
    if (++sx * srcBpp >= srcRowBytes) {
      sx = 0;
      y++;
    }
  }
}
