/*
 * Turns code points into cached coverage bitmaps and measures text from the same glyphs. Lookups
 * go through GetGlyphs, which reads the cache under a shared lock and hands each miss to Render;
 * StringWidth sums the advances found there. Three locks divide the work: the library's for
 * opening and closing faces, the face's for FreeType calls on it, and the cache's for the map.
 */
#include "FontFace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Utf8.h"

namespace {

// Full hinting keeps stems on whole pixels at 10-11 px; the advances used for
// placement are the unhinted ones, so widths stay fractional.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

}  // namespace

// On failure fFace stays null, which is what InitCheck reports; the metrics then keep their
// defaults.
FontFace::FontFace(FT_LibraryRec_* library, std::mutex* libraryLock, const std::string& path,
                   int index)
    : fPath(path), fLibraryLock(libraryLock) {
  FT_Face face = nullptr;
  {
    std::lock_guard<std::mutex> lock(*fLibraryLock);
    if (FT_New_Face(library, path.c_str(), index, &face) != 0)
      return;
  }
  // Bitmap-only fonts are refused, as is a zero em size, which Metrics divides by.
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    std::lock_guard<std::mutex> lock(*fLibraryLock);
    FT_Done_Face(face);
    return;
  }
  fFace = face;
  fFamily = face->family_name ? face->family_name : "";
  fStyle = face->style_name ? face->style_name : "";
  fUnitsPerEm = face->units_per_EM;
  fAscender = face->ascender;
  // FreeType gives the descender as negative below the baseline; here it is kept as a positive
  // depth.
  fDescender = -face->descender;
  fLineHeight = face->height;
}

FontFace::~FontFace() {
  if (fFace) {
    std::lock_guard<std::mutex> lock(*fLibraryLock);
    FT_Done_Face(fFace);
  }
}

// The size in 64ths of a pixel, FreeType's own unit: 12 px gives 768. Sizes that round to the same
// 64th share their glyphs.
int32 FontFace::SizeKey(float size) {
  if (!(size >= kMinSize))
    size = kMinSize;  // also catches NaN
  if (size > kMaxSize)
    size = kMaxSize;
  return static_cast<int32>(std::lround(size * 64));
}

bool FontFace::HasGlyph(uint32 codePoint) {
  if (!fFace)
    return false;
  std::lock_guard<std::mutex> lock(fFaceLock);
  return FT_Get_Char_Index(fFace, codePoint) != 0;
}

// Never returns null: if nothing can be rendered, an empty glyph with no advance is cached.
Glyph* FontFace::Render(uint32 codePoint, int32 sizeKey) {
  auto glyph = std::make_unique<Glyph>();
  FontFace* other = nullptr;
  // No lock is held while the fallback runs, since it may open fonts and the other face takes its
  // own locks. Control characters are not looked up elsewhere.
  if (fFallback && codePoint >= 0x20 && !HasGlyph(codePoint))
    other = fFallback(codePoint);
  if (other && other != this) {
    *glyph = *other->GetGlyph(codePoint, sizeKey / 64.0f);
  } else if (fFace) {
    std::lock_guard<std::mutex> lock(fFaceLock);
    FT_Face face = fFace;
    // At 72 dpi a point is a pixel, so the key can be passed as it is.
    if (FT_Set_Char_Size(face, 0, sizeKey, 72, 72) == 0 &&
        FT_Load_Char(face, codePoint, kLoadFlags) == 0) {
      FT_GlyphSlot slot = face->glyph;
      // The linear advance is a 16.16 fixed-point number, hence the division by 65536.
      glyph->advance = static_cast<float>(slot->linearHoriAdvance) / 65536.0f;
      if (slot->format == FT_GLYPH_FORMAT_OUTLINE &&
          FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
          slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        const FT_Bitmap& bm = slot->bitmap;
        glyph->left = slot->bitmap_left;
        glyph->top = slot->bitmap_top;
        glyph->width = static_cast<int32>(bm.width);
        glyph->height = static_cast<int32>(bm.rows);
        glyph->coverage.resize(static_cast<size_t>(glyph->width) * glyph->height);
        for (int32 y = 0; y < glyph->height; y++) {
          // Rows are stepped by pitch, which may exceed the width; the cached copy has no padding.
          const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
          std::memcpy(&glyph->coverage[static_cast<size_t>(y) * glyph->width], row, glyph->width);
        }
      }
    }
  }
  uint64 key = (static_cast<uint64>(sizeKey) << 32) | codePoint;
  std::unique_lock<std::shared_mutex> lock(fCacheLock);
  // If another thread has stored this glyph meanwhile, its copy stays and ours is dropped, so
  // pointers already handed out remain valid.
  auto [it, inserted] = fCache.try_emplace(key, std::move(glyph));
  return it->second.get();
}

void FontFace::GetGlyphs(const uint32* codePoints, size_t count, float size, const Glyph** glyphs) {
  int32 sizeKey = SizeKey(size);
  bool missing = false;
  {
    std::shared_lock<std::shared_mutex> lock(fCacheLock);
    for (size_t i = 0; i < count; i++) {
      auto it = fCache.find((static_cast<uint64>(sizeKey) << 32) | codePoints[i]);
      glyphs[i] = it == fCache.end() ? nullptr : it->second.get();
      missing |= glyphs[i] == nullptr;
    }
  }
  // The shared lock is released by now; Render needs the same lock exclusively and would deadlock
  // under it.
  if (!missing)
    return;
  for (size_t i = 0; i < count; i++) {
    if (!glyphs[i])
      glyphs[i] = Render(codePoints[i], sizeKey);
  }
}

const Glyph* FontFace::GetGlyph(uint32 codePoint, float size) {
  const Glyph* glyph = nullptr;
  GetGlyphs(&codePoint, 1, size, &glyph);
  return glyph;
}

float FontFace::StringWidth(const char* text, size_t length, float size) {
  constexpr size_t kChunk = 64;
  uint32 codes[kChunk];
  const Glyph* glyphs[kChunk];
  float width = 0;
  size_t pos = 0;
  while (pos < length) {
    size_t n = 0;
    while (n < kChunk && pos < length)
      codes[n++] = Utf8::Next(text, length, &pos);
    GetGlyphs(codes, n, size, glyphs);
    for (size_t i = 0; i < n; i++)
      width += glyphs[i]->advance;
  }
  return width;
}

FaceMetrics FontFace::Metrics(float size) const {
  if (!(size >= kMinSize))
    size = kMinSize;
  if (size > kMaxSize)
    size = kMaxSize;
  FaceMetrics m;
  float scale = size / static_cast<float>(fUnitsPerEm);
  m.ascent = fAscender * scale;
  m.descent = fDescender * scale;
  m.leading = std::max(0.0f, (fLineHeight - fAscender - fDescender) * scale);
  return m;
}
