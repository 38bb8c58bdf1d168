// Finds font files through fontconfig and keeps one FontFace per file.
#ifndef KIT_RENDER_FONTLIBRARY_H
#define KIT_RENDER_FONTLIBRARY_H

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FontFace.h"

class FontLibrary {
 public:
  // The process-wide library; created on first use, never destroyed, since
  // glyphs drawn by any thread point into it.
  static FontLibrary& Default();

  // The face fontconfig picks for the family with the given weight and
  // slant: `bold` asks for a bold weight, `italic` for an italic or oblique
  // slant. Falls back to any font fontconfig offers; null only when no font
  // can be loaded at all. Answers are cached.
  FontFace* Find(const char* family, bool bold, bool italic);
  // The face fontconfig picks for a code point the given face lacks (of the
  // same weight and slant); null when no installed font has it. Cached.
  FontFace* Fallback(const FontFace* missing, uint32 codePoint);

 private:
  FontLibrary();
  // With fLock held.
  FontFace* FaceForFile(const std::string& path, int index);

  struct Entry {
    std::string family;
    bool bold;
    bool italic;
    FontFace* face;
  };

  std::mutex fLock;          // guards the tables below and fontconfig calls
  std::mutex fFreeTypeLock;  // guards the FreeType library object
  struct FT_LibraryRec_* fFreeType = nullptr;
  std::vector<Entry> fEntries;
  std::map<std::pair<const FontFace*, uint32>, FontFace*> fFallbacks;
  std::vector<std::unique_ptr<FontFace>> fFaces;
};

#endif
