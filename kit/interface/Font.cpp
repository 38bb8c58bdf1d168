/*
 * Holds a font as names, face flags and a size, and measures text by asking the shared library for
 * the matching face at each call. No face pointer is stored, so a changed family, face or size
 * takes effect at the next measurement. The setters that change the face also update the style
 * name. TruncateString() rests on StringWidth(), so cutting and measuring agree.
 */
#include "Font.h"

#include <cstring>

#include "FontFace.h"
#include "FontLibrary.h"
#include "String.h"
#include "Utf8.h"

namespace {

// Initialised at compile time, so the global pointers below are usable even from static
// constructors in other source files.
constinit const BFont kPlainFont("Liberation Sans", B_REGULAR_FACE, 10);
constinit const BFont kBoldFont("Liberation Sans", B_BOLD_FACE, 10);
constinit const BFont kFixedFont("Liberation Mono", B_REGULAR_FACE, 10);

}  // namespace

const BFont* be_plain_font = &kPlainFont;
const BFont* be_bold_font = &kBoldFont;
const BFont* be_fixed_font = &kFixedFont;

status_t BFont::SetFamilyAndStyle(const char* family, const char* style) {
  if (!family && !style)
    return B_BAD_VALUE;
  if (family)
    CopyName(fFamily, family);
  uint16 face = 0;
  if (style) {
    if (std::strstr(style, "Bold"))
      face |= B_BOLD_FACE;
    if (std::strstr(style, "Oblique") || std::strstr(style, "Italic"))
      face |= B_ITALIC_FACE;
  }
  // No recognised word in the style means regular: "Bold Oblique" gives 0x21, "Book" gives 0x40.
  fFace = face ? face : uint16(B_REGULAR_FACE);
  // A given style name is kept as written, even when it differs from the name StyleForFace() would
  // choose.
  CopyName(fStyle, style ? style : StyleForFace(fFace));
  return B_OK;
}

void BFont::SetFamilyAndFace(const char* family, uint16 face) {
  if (family)
    CopyName(fFamily, family);
  SetFace(face);
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const {
  // Copies the whole array. CopyName() always ends the name and fills the rest with zeros, so the
  // caller gets a terminated string.
  if (family)
    std::memcpy(*family, fFamily, sizeof fFamily);
  if (style)
    std::memcpy(*style, fStyle, sizeof fStyle);
}

void BFont::SetFace(uint16 face) {
  fFace = face ? face : uint16(B_REGULAR_FACE);
  CopyName(fStyle, StyleForFace(fFace));
}

void BFont::SetSize(float size) {
  // Written as a negation so that NaN, which fails every comparison, also becomes the minimum
  // size.
  if (!(size >= FontFace::kMinSize))
    size = FontFace::kMinSize;
  if (size > FontFace::kMaxSize)
    size = FontFace::kMaxSize;
  fSize = size;
}

FontFace* BFont::RenderFace() const {
  return FontLibrary::Default().Find(fFamily, fFace & B_BOLD_FACE, fFace & B_ITALIC_FACE);
}

float BFont::StringWidth(const char* text) const {
  return text ? StringWidth(text, static_cast<int32>(std::strlen(text))) : 0;
}

float BFont::StringWidth(const char* text, int32 length) const {
  FontFace* face = RenderFace();
  if (!text || length <= 0 || !face)
    return 0;
  // The length is in bytes, and strnlen() stops earlier at a terminator, so a length past the end
  // of the string does no harm.
  return face->StringWidth(text, strnlen(text, static_cast<size_t>(length)), fSize);
}

void BFont::GetHeight(font_height* height) const {
  if (!height)
    return;
  FontFace* face = RenderFace();
  FaceMetrics m = face ? face->Metrics(fSize) : FaceMetrics{};
  height->ascent = m.ascent;
  height->descent = m.descent;
  height->leading = m.leading;
}

void BFont::TruncateString(BString* text, uint32 mode, float width) const {
  if (!text || StringWidth(text->String()) <= width)
    return;
  static const char kEllipsis[] = "\xE2\x80\xA6";
  const std::string all = text->String();
  // Negative when the ellipsis alone is too wide; the result is then empty. With a width of 50, an
  // ellipsis of 10 and characters of 8 each, the room is 40 and five characters stay, since an
  // exact fit is allowed.
  float room = width - StringWidth(kEllipsis);
  // Characters are kept from the kept end for as long as they fit in the
  // room the ellipsis leaves.
  float used = 0;
  if (mode == B_TRUNCATE_BEGINNING) {
    size_t start = all.size();
    while (start > 0) {
      size_t from = start - 1;
      // Steps back over UTF-8 continuation bytes (binary 10xxxxxx) to the character's first byte,
      // so that a character such as C3 A9 is kept or dropped whole.
      while (from > 0 && (static_cast<uint8>(all[from]) & 0xC0) == 0x80)
        from--;
      float w = StringWidth(all.c_str() + from, static_cast<int32>(start - from));
      if (used + w > room)
        break;
      used += w;
      start = from;
    }
    *text = room < 0 ? "" : (std::string(kEllipsis) + all.substr(start)).c_str();
  } else {
    size_t pos = 0;
    while (pos < all.size()) {
      size_t next = pos;
      // The loop relies on this moving next past one character; the bytes from pos to next are
      // then measured as a unit.
      Utf8::Next(all.c_str(), all.size(), &next);
      float w = StringWidth(all.c_str() + pos, static_cast<int32>(next - pos));
      if (used + w > room)
        break;
      used += w;
      pos = next;
    }
    *text = room < 0 ? "" : (all.substr(0, pos) + kEllipsis).c_str();
  }
}

// Style names count as well as faces, so "Bold Italic" and "Bold Oblique" compare unequal although
// both set the same face flags.
bool BFont::operator==(const BFont& other) const {
  return std::strcmp(fFamily, other.fFamily) == 0 && std::strcmp(fStyle, other.fStyle) == 0 &&
         fFace == other.fFace && fSize == other.fSize;
}
