/*
 * Turns resource bytes into palette indices and these into 32-bit pixels. SetTo tells the two
 * input forms apart and either copies a bare icon or hands an archive to SetFromArchive, which
 * checks the fields before it copies the rows. Both leave fIndices tightly packed, fWidth bytes a
 * row, which Render relies on. A failure goes through Fail, which empties the picture, and Render
 * answers an empty picture with an empty vector.
 */
#include "ResourcePicture.h"

#include <cstring>

#include "ColorMap.h"
#include "Message.h"
#include "Rect.h"
#include "TypeConstants.h"

// Drops the picture of an earlier successful SetTo as well, so that old pixels never stand beside
// a new error. Returning the status lets callers write "return Fail(...)".
status_t ResourcePicture::Fail(const std::string& what) {
  fWidth = fHeight = 0;
  fIndices.clear();
  fError = what;
  return B_BAD_DATA;
}

status_t ResourcePicture::SetTo(const void* data, size_t size) {
  fError.clear();
  if (data == nullptr)
    return Fail("no data");
  // The archive's mark is tested before the size, since an archive may happen to be 256 or 1024
  // bytes long. The length test comes first so that the comparison stays inside the data.
  if (size >= 4 && std::memcmp(data, "1BOF", 4) == 0)
    return SetFromArchive(data, size);
  // A bare icon has no header, so its length alone tells its side: 1024 bytes give 32, 256 give
  // 16.
  int32 side = size == 32 * 32 ? 32 : size == 16 * 16 ? 16 : 0;
  if (side == 0)
    return Fail("neither an archived bitmap nor a 16 x 16 or 32 x 32 icon (" +
                std::to_string(size) + " bytes)");
  fWidth = fHeight = side;
  const uint8* bytes = static_cast<const uint8*>(data);
  fIndices.assign(bytes, bytes + size);
  return B_OK;
}

// The range tests on the frame are written negated so that a NaN edge, for which every comparison
// is false, is refused too.
status_t ResourcePicture::SetFromArchive(const void* data, size_t size) {
  BMessage archive;
  if (archive.Unflatten(static_cast<const char*>(data), static_cast<ssize_t>(size)) != B_OK)
    return Fail("the archived bitmap does not unflatten");
  BRect frame;
  int32 space = 0, rowBytes = 0;
  const void* bits = nullptr;
  ssize_t bitsSize = 0;
  if (archive.FindRect("_frame", &frame) != B_OK || archive.FindInt32("_cspace", &space) != B_OK ||
      archive.FindInt32("_rowbytes", &rowBytes) != B_OK ||
      archive.FindData("_data", B_RAW_TYPE, &bits, &bitsSize) != B_OK)
    return Fail("the archived bitmap lacks _frame, _cspace, _rowbytes or _data");
  if (space != B_CMAP8)
    return Fail("the archived bitmap is not B_CMAP8");
  // Compared as floats first so that a huge or odd frame cannot overflow.
  if (frame.left != 0 || frame.top != 0 || !(frame.right >= 0 && frame.right < kMaxSide) ||
      !(frame.bottom >= 0 && frame.bottom < kMaxSide) ||
      frame.right != static_cast<float>(frame.IntegerWidth()) ||
      frame.bottom != static_cast<float>(frame.IntegerHeight()))
    return Fail("the archived bitmap's frame is not a picture size");
  // The frame's right and bottom edges are inclusive: a right edge of 31 means 32 pixels.
  int32 width = frame.IntegerWidth() + 1, height = frame.IntegerHeight() + 1;
  // With both factors held to kMaxSide, rowBytes * height below is at most 1024 * 1024.
  if (rowBytes < width || rowBytes > kMaxSide)
    return Fail("the archived bitmap's row length does not fit its width");
  if (bitsSize < static_cast<ssize_t>(rowBytes) * height)
    return Fail("the archived bitmap's _data is shorter than its rows");
  fWidth = width;
  fHeight = height;
  fIndices.resize(static_cast<size_t>(width) * height);
  const uint8* rows = static_cast<const uint8*>(bits);
  // Copies row by row to drop the padding: with a width of 30 and 32 bytes a row, row 2 is read
  // from offset 64 and stored at 60. The copy also frees the picture from the message, which is
  // gone after the return.
  for (int32 y = 0; y < height; y++)
    std::memcpy(&fIndices[static_cast<size_t>(y) * width], rows + static_cast<size_t>(y) * rowBytes,
                width);
  return B_OK;
}

std::vector<uint32> ResourcePicture::Render(int32 scale, const rgb_color* background) const {
  if (scale < 1 || scale > kMaxScale || fWidth == 0)
    return {};
  const uint32* words = ColorMap::PixelWords();
  // Zero is fully transparent black. A given background is made opaque with alpha 0xFF, its own
  // alpha ignored: red 255, green 128, blue 0 gives 0xFFFF8000.
  uint32 clear = 0;
  if (background != nullptr)
    clear = 0xFF000000u | uint32(background->red) << 16 | uint32(background->green) << 8 |
            background->blue;
  // Kept as size_t because the largest picture, 1024 pixels a side at scale 64, has 65536 * 65536
  // pixels, more than 32 bits can count.
  const size_t outWidth = static_cast<size_t>(fWidth) * scale;
  std::vector<uint32> out(outWidth * fHeight * scale);
  for (int32 y = 0; y < fHeight * scale; y++) {
    // The whole-number division repeats each source row scale times: at scale 4, output rows 4 to
    // 7 all read row 1. The columns below work the same way.
    const uint8* row = &fIndices[static_cast<size_t>(y / scale) * fWidth];
    uint32* line = &out[static_cast<size_t>(y) * outWidth];
    for (size_t x = 0; x < outWidth; x++) {
      uint8 index = row[x / scale];
      // The transparent index is caught before the palette lookup, so its palette colour is never
      // drawn.
      line[x] = index == B_TRANSPARENT_MAGIC_CMAP8 ? clear : words[index];
    }
  }
  return out;
}
