// Writes 32-bit pixel buffers as PNG files: 8-bit RGB with alpha dropped, or
// 8-bit RGBA keeping it.
#ifndef KIT_SUPPORT_PNGWRITER_H
#define KIT_SUPPORT_PNGWRITER_H

#include "SupportDefs.h"

namespace PngWriter {

// `pixels` are words 0xAARRGGBB, `bytesPerRow` apart. Returns B_OK, B_BAD_VALUE
// for an empty or absurd size, or the error of creating or writing the file.
status_t Write(const char* path, const uint32* pixels, int32 width, int32 height,
               int32 bytesPerRow);

// The same with the alpha byte kept (straight, not premultiplied), for
// pictures with transparent pixels such as icons.
status_t WriteWithAlpha(const char* path, const uint32* pixels, int32 width, int32 height,
                        int32 bytesPerRow);

}  // namespace PngWriter

#endif
