/*
 * Repacks pixel words into a tight byte array and has libpng's simplified API encode it into a
 * file. Both public functions share WritePixels and differ only in whether a fourth channel is
 * kept. The pixels are converted before the file is opened, so rejected arguments never create or
 * truncate it.
 */
#include "PngWriter.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <png.h>

namespace PngWriter {
namespace {

status_t WritePixels(const char* path, const uint32* pixels, int32 width, int32 height,
                     int32 bytesPerRow, bool alpha) {
  // The size limits also keep width * 4 within int32. Rows may be padded, but not shorter than
  // their pixels.
  if (!path || !pixels || width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
      bytesPerRow < width * 4)
    return B_BAD_VALUE;
  const int channels = alpha ? 4 : 3;
  std::vector<uint8> bytes(static_cast<size_t>(width) * height * channels);
  for (int32 y = 0; y < height; y++) {
    // bytesPerRow counts bytes, so the row is found through a byte pointer before it is read as
    // words.
    const uint32* row = reinterpret_cast<const uint32*>(reinterpret_cast<const uint8*>(pixels) +
                                                        static_cast<size_t>(y) * bytesPerRow);
    uint8* out = &bytes[static_cast<size_t>(y) * width * channels];
    // Shifting the word gives PNG's channel order on any byte order: 0x80112233 becomes 11 22 33,
    // then 80 if alpha is kept.
    for (int32 x = 0; x < width; x++) {
      *out++ = static_cast<uint8>(row[x] >> 16);
      *out++ = static_cast<uint8>(row[x] >> 8);
      *out++ = static_cast<uint8>(row[x]);
      if (alpha)
        *out++ = static_cast<uint8>(row[x] >> 24);
    }
  }
  FILE* file = std::fopen(path, "wb");
  if (!file)
    return StatusFromErrno(errno);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  int ok = png_image_write_to_stdio(&image, file, 0, bytes.data(), width * channels, nullptr);
  png_image_free(&image);
  // Closing flushes buffered data and can fail by itself, so its result counts too; an encoding
  // error is reported first.
  int closed = std::fclose(file);
  if (!ok)
    return B_IO_ERROR;
  if (closed != 0)
    return StatusFromErrno(errno);
  return B_OK;
}

}  // namespace

status_t Write(const char* path, const uint32* pixels, int32 width, int32 height,
               int32 bytesPerRow) {
  return WritePixels(path, pixels, width, height, bytesPerRow, false);
}

status_t WriteWithAlpha(const char* path, const uint32* pixels, int32 width, int32 height,
                        int32 bytesPerRow) {
  return WritePixels(path, pixels, width, height, bytesPerRow, true);
}

}  // namespace PngWriter
