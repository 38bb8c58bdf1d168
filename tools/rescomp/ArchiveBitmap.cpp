/*
 * Packs pixels into a flattened BMessage laid out like an archived BBitmap, as the resource
 * compiler stores it. ArchiveBitmap takes palette indices and ArchivePng decodes a file with
 * libpng's simplified API; both end in Archive, which differs for them only in size, colour space
 * and row length. An empty vector means failure throughout.
 */
#include "ResourceDefinition.h"

#include <png.h>

#include <cstring>

#include "GraphicsDefs.h"
#include "Message.h"

namespace {

// The fields, in this order, of the archive a BBitmap is rebuilt from.
std::vector<uint8> Archive(const std::vector<uint8>& pixels, int width, int height,
                           color_space space, int rowBytes) {
  // BRect edges are inclusive, hence the minus one in "_frame": 32 pixels run from 0 to 31.
  BMessage archive(0);
  if (archive.AddString("class", "BBitmap") != B_OK ||
      archive.AddRect("_frame", BRect(0, 0, width - 1, height - 1)) != B_OK ||
      archive.AddInt32("_cspace", space) != B_OK || archive.AddInt32("_bmflags", 1) != B_OK ||
      archive.AddInt32("_rowbytes", rowBytes) != B_OK ||
      archive.AddData("_data", B_RAW_TYPE, pixels.data(), static_cast<ssize_t>(pixels.size()),
                      false) != B_OK)
    return {};
  ssize_t size = archive.FlattenedSize();
  if (size <= 0)
    return {};
  std::vector<uint8> flat(static_cast<size_t>(size));
  if (archive.Flatten(reinterpret_cast<char*>(flat.data()), size) != B_OK)
    return {};
  return flat;
}

}  // namespace

std::vector<uint8> ArchiveBitmap(const std::vector<uint8>& pixels, int side) {
  // The sign is tested before the casts, which would turn a negative side into a huge number. A
  // side of 16 needs exactly 256 indices.
  if (side <= 0 || pixels.size() != static_cast<size_t>(side) * static_cast<size_t>(side))
    return {};
  return Archive(pixels, side, side, B_CMAP8, side);
}

std::vector<uint8> ArchivePng(const std::string& path, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng wants the structure zeroed and its version set before the first call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = image.message;
    return {};
  }
  if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024) {
    // Once the header has been read, the image holds libpng's memory, so leaving before the pixels
    // are read must release it.
    png_image_free(&image);
    *error = "its size is not between 1 x 1 and 1024 x 1024";
    return {};
  }
  // Bytes blue, green, red, alpha: B_RGBA32's.
  image.format = PNG_FORMAT_BGRA;
  // The size macro works from image.format, so the format has to be set first: 32 x 32 in
  // four-byte pixels gives 4096 bytes.
  std::vector<uint8> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for rows without padding, which matches the width * 4 given to Archive
  // below.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    *error = image.message;
    png_image_free(&image);
    return {};
  }
  const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
  std::vector<uint8> archive = Archive(pixels, width, height, B_RGBA32, width * 4);
  if (archive.empty())
    *error = "it does not fit a resource";
  return archive;
}
