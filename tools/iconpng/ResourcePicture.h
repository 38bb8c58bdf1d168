// A picture taken from a resource: a square B_CMAP8 icon (16 x 16 or 32 x 32
// palette indices, rows top first, nothing else) or an archived bitmap (a
// flattened message holding "_frame", "_cspace", "_rowbytes" and "_data"),
// turned into 32-bit pixels at a whole-number scale.
//
// Archived bitmap fields read:
//
//   field        type          check
//   "_frame"     B_RECT_TYPE   left and top 0, 1 to kMaxSide pixels a side
//   "_cspace"    B_INT32_TYPE  B_CMAP8
//   "_rowbytes"  B_INT32_TYPE  at least the width, at most kMaxSide
//   "_data"      B_RAW_TYPE    at least rowbytes * height bytes
#ifndef TOOLS_ICONPNG_RESOURCEPICTURE_H
#define TOOLS_ICONPNG_RESOURCEPICTURE_H

#include <string>
#include <vector>

#include "GraphicsDefs.h"
#include "SupportDefs.h"

class ResourcePicture {
 public:
  static constexpr int32 kMaxSide = 1024;
  static constexpr int32 kMaxScale = 64;

  // B_OK, or B_BAD_DATA with Error() saying what is wrong.
  status_t SetTo(const void* data, size_t size);

  int32 Width() const { return fWidth; }
  int32 Height() const { return fHeight; }
  // Palette indices, Width() per row.
  const std::vector<uint8>& Indices() const { return fIndices; }
  const std::string& Error() const { return fError; }

  // 0xAARRGGBB words, (Width() * scale) per row, each pixel a scale x scale
  // block. Transparent pixels are (0, 0, 0, 0), or `background` when given.
  std::vector<uint32> Render(int32 scale, const rgb_color* background = nullptr) const;

 private:
  status_t Fail(const std::string& what);
  status_t SetFromArchive(const void* data, size_t size);

  int32 fWidth = 0;
  int32 fHeight = 0;
  std::vector<uint8> fIndices;
  std::string fError;
};

#endif
