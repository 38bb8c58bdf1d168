// One loaded font file with its glyph cache.
//
// A face is shared by every thread that draws or measures text; FreeType's
// face object is used under the face's own lock, and rendered glyphs are kept
// for the life of the process, so drawing a string renders each glyph once per
// size. Sizes are in pixels (one point is one pixel).
//
// Glyphs are hinted for crisp stems but placed at their unhinted (fractional)
// advances, each origin rounded to a whole pixel, so that a string's drawn
// length agrees with StringWidth within a pixel.
#ifndef KIT_RENDER_FONTFACE_H
#define KIT_RENDER_FONTFACE_H

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "SupportDefs.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

// A rendered glyph: an 8-bit coverage map placed relative to the pen on the
// baseline. left is the offset of the map's first column from the pen, top
// the height of its first row above the baseline.
struct Glyph {
  int32 left = 0;
  int32 top = 0;
  int32 width = 0;
  int32 height = 0;
  float advance = 0;
  std::vector<uint8> coverage;
};

struct FaceMetrics {
  float ascent = 0;
  float descent = 0;
  float leading = 0;
};

class FontFace {
 public:
  // Opens face `index` of the file; check InitCheck.
  FontFace(FT_LibraryRec_* library, std::mutex* libraryLock, const std::string& path, int index);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  status_t InitCheck() const { return fFace ? B_OK : B_ERROR; }
  const std::string& Path() const { return fPath; }
  const std::string& Family() const { return fFamily; }
  const std::string& Style() const { return fStyle; }

  // The glyphs of `count` code points at `size` pixels. The pointers stay
  // valid as long as the face.
  void GetGlyphs(const uint32* codePoints, size_t count, float size, const Glyph** glyphs);
  const Glyph* GetGlyph(uint32 codePoint, float size);

  // The sum of the unhinted advances of the UTF-8 text, in pixels.
  float StringWidth(const char* text, size_t length, float size);
  FaceMetrics Metrics(float size) const;

  // Asked for a face that has a code point this one lacks; may answer null
  // or this face. Set once, before the face is shared.
  void SetFallback(std::function<FontFace*(uint32)> fallback) { fFallback = std::move(fallback); }
  bool HasGlyph(uint32 codePoint);

  // Sizes are kept between these bounds, in pixels.
  static constexpr float kMinSize = 1;
  static constexpr float kMaxSize = 512;

 private:
  static int32 SizeKey(float size);
  Glyph* Render(uint32 codePoint, int32 sizeKey);

  std::string fPath;
  std::string fFamily;
  std::string fStyle;
  FT_FaceRec_* fFace = nullptr;
  std::mutex* fLibraryLock = nullptr;
  std::function<FontFace*(uint32)> fFallback;
  int32 fUnitsPerEm = 2048;
  int32 fAscender = 0;
  int32 fDescender = 0;
  int32 fLineHeight = 0;
  std::mutex fFaceLock;                  // guards fFace while a glyph renders
  mutable std::shared_mutex fCacheLock;  // guards fCache
  std::unordered_map<uint64, std::unique_ptr<Glyph>> fCache;
};

#endif
