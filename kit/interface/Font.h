// A font: family and style, face flags and size in points (one point is one
// pixel). Copies are cheap; the glyphs live in the shared font library.
#ifndef KIT_INTERFACE_FONT_H
#define KIT_INTERFACE_FONT_H

#include "InterfaceDefs.h"
#include "SupportDefs.h"

class BString;
class FontFace;

// How TruncateString shortens a text: the end or the beginning is replaced by
// an ellipsis.
enum : uint32 {
  B_TRUNCATE_END = 0,
  B_TRUNCATE_BEGINNING = 1,
};

constexpr int32 B_FONT_FAMILY_LENGTH = 63;
constexpr int32 B_FONT_STYLE_LENGTH = 63;
typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_STYLE_LENGTH + 1];

struct font_height {
  float ascent = 0;
  float descent = 0;
  float leading = 0;
};

class BFont {
  // Defined before the constant constructors that use them, so that every
  // compiler can evaluate those at compile time.
  static constexpr const char* StyleForFace(uint16 face) {
    bool bold = face & B_BOLD_FACE, italic = face & B_ITALIC_FACE;
    return bold && italic ? "Bold Oblique" : bold ? "Bold" : italic ? "Oblique" : "Book";
  }
  template <size_t N>
  static constexpr void CopyName(char (&to)[N], const char* from) {
    size_t i = 0;
    for (; from && from[i] && i + 1 < N; i++)
      to[i] = from[i];
    for (; i < N; i++)
      to[i] = 0;
  }

 public:
  // The plain font: Liberation Sans, regular, 10 points.
  constexpr BFont() : BFont("Liberation Sans", B_REGULAR_FACE, 10) {}
  constexpr BFont(const char* family, uint16 face, float size) : fFace(face), fSize(size) {
    CopyName(fFamily, family);
    CopyName(fStyle, StyleForFace(face));
  }
  explicit BFont(const BFont* font) : BFont(font ? *font : BFont()) {}

  // A null family keeps the current one; the face follows the style name
  // ("Bold", "Oblique" or "Italic" in it), and a null style means regular.
  status_t SetFamilyAndStyle(const char* family, const char* style);
  void SetFamilyAndFace(const char* family, uint16 face);
  void GetFamilyAndStyle(font_family* family, font_style* style) const;

  // B_BOLD_FACE and B_ITALIC_FACE pick the face; 0 means B_REGULAR_FACE.
  void SetFace(uint16 face);
  uint16 Face() const { return fFace; }
  // Sizes are kept between 1 and 512 points.
  void SetSize(float size);
  float Size() const { return fSize; }

  // The sum of the glyph advances of the UTF-8 text, in pixels.
  float StringWidth(const char* text) const;
  float StringWidth(const char* text, int32 length) const;
  void GetHeight(font_height* height) const;
  // Leaves a text that fits in `width` as it is; else cuts it between UTF-8
  // characters and puts "…" where the cut part was, so that it fits (only
  // "…", or nothing, when even that is too wide).
  void TruncateString(BString* text, uint32 mode, float width) const;

  bool operator==(const BFont& other) const;
  bool operator!=(const BFont& other) const { return !(*this == other); }

  // The loaded face the painter draws this font with; null only when no
  // font at all is installed.
  FontFace* RenderFace() const;

 private:
  font_family fFamily = {};
  font_style fStyle = {};
  uint16 fFace = B_REGULAR_FACE;
  float fSize = 10;
};

// Liberation Sans, Liberation Sans Bold and Liberation Mono at 10 points.
extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

#endif
