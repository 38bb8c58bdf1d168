/*
 * Resolves font requests to loaded faces, through fontconfig for the choice and FreeType for the
 * loading. Find answers requests by family and style, Fallback those for a single code point; both
 * check their cache first, then ask fontconfig and pass the file to FaceForFile, which reuses or
 * opens a face. Each new face gets a callback into Fallback, so rendering a glyph can lead back
 * here. fLock is taken first, and the FreeType lock inside it while a face is opened.
 */
#include "FontLibrary.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// Asks for a scalable font of that weight and slant, with fontconfig's
// substitutions applied.
void AskForStyle(FcPattern* pattern, bool bold, bool italic) {
  // Callers add the family or character set beforehand, because the substitutions below work on
  // what the pattern already holds and must come before matching.
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
}

}  // namespace

FontLibrary& FontLibrary::Default() {
  static FontLibrary* library = new FontLibrary;
  return *library;
}

FontLibrary::FontLibrary() {
  FT_Library ft = nullptr;
  if (FT_Init_FreeType(&ft) == 0)
    fFreeType = ft;
  FcInit();
}

FontFace* FontLibrary::FaceForFile(const std::string& path, int index) {
  for (auto& face : fFaces) {
    if (face->Path() == path)
      return face.get();
  }
  if (!fFreeType)
    return nullptr;
  auto face = std::make_unique<FontFace>(fFreeType, &fFreeTypeLock, path, index);
  if (face->InitCheck() != B_OK)
    return nullptr;
  // The face's heap address survives the move into fFaces and any growth of that vector, so the
  // callback can keep this pointer.
  const FontFace* self = face.get();
  face->SetFallback([this, self](uint32 c) { return Fallback(self, c); });
  fFaces.push_back(std::move(face));
  return fFaces.back().get();
}

FontFace* FontLibrary::Find(const char* family, bool bold, bool italic) {
  // A null family becomes the empty name, which puts no family in the pattern and leaves the
  // choice to fontconfig.
  std::string name = family ? family : "";
  std::lock_guard<std::mutex> lock(fLock);
  for (const Entry& e : fEntries) {
    if (e.bold == bold && e.italic == italic && e.family == name)
      return e.face;
  }

  FontFace* found = nullptr;
  FcPattern* pattern = FcPatternCreate();
  if (pattern) {
    if (!name.empty())
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    AskForStyle(pattern, bold, italic);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
      FcChar8* file = nullptr;
      int index = 0;
      // The file string belongs to the match, so it is used before the match is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found = FaceForFile(reinterpret_cast<const char*>(file), index);
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  if (!found && !fFaces.empty())
    found = fFaces.front().get();
  // A null answer is stored too, so a failed request is not searched again.
  fEntries.push_back({name, bold, italic, found});
  return found;
}

FontFace* FontLibrary::Fallback(const FontFace* missing, uint32 codePoint) {
  std::lock_guard<std::mutex> lock(fLock);
  auto cached = fFallbacks.find({missing, codePoint});
  if (cached != fFallbacks.end())
    return cached->second;

  FontFace* found = nullptr;
  // The style is read from the face's style name: "Bold Oblique" asks for both bold and slanted.
  bool bold = missing->Style().find("Bold") != std::string::npos;
  bool italic = missing->Style().find("Italic") != std::string::npos ||
                missing->Style().find("Oblique") != std::string::npos;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  if (pattern && wanted && FcCharSetAddChar(wanted, codePoint)) {
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    AskForStyle(pattern, bold, italic);
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    // Candidates come closest first. One that lacks the character or fails to load is passed over
    // for the next.
    for (int i = 0; fonts && i < fonts->nfont && !found; i++) {
      FcCharSet* has = nullptr;
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch ||
          !FcCharSetHasChar(has, codePoint) ||
          FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
        continue;
      FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
      found = FaceForFile(reinterpret_cast<const char*>(file), index);
    }
    if (fonts)
      FcFontSetDestroy(fonts);
  }
  if (wanted)
    FcCharSetDestroy(wanted);
  if (pattern)
    FcPatternDestroy(pattern);
  // Null tells the asking face to render the code point itself.
  if (found == missing)
    found = nullptr;
  fFallbacks[{missing, codePoint}] = found;
  return found;
}
