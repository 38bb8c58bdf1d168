/*
 * Checks BFont against the installed Liberation fonts: which face a font resolves to, how text is
 * measured, and how strings are shortened to a width. Widths and heights are compared with one
 * another or with a range, apart from empty text, whose width is exactly 0. Tests that change a
 * font work on their own copy, so the global fonts stay as the other tests expect them. The glyph
 * test depends on what else is installed and skips itself when it has nothing to compare.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Font.h"
#include "FontFace.h"
#include "FontLibrary.h"
#include "String.h"

namespace {

TEST(Fonts, GlobalFontsAreLiberationAtTenPoints) {
  struct Case {
    const BFont* font;
    const char* family;
    uint16 face;
  };
  const Case cases[] = {{be_plain_font, "Liberation Sans", B_REGULAR_FACE},
                        {be_bold_font, "Liberation Sans", B_BOLD_FACE},
                        {be_fixed_font, "Liberation Mono", B_REGULAR_FACE}};
  for (const Case& k : cases) {
    font_family family;
    // Null stands for the part that is not wanted, here the style.
    k.font->GetFamilyAndStyle(&family, nullptr);
    EXPECT_STREQ(family, k.family);
    EXPECT_EQ(k.font->Face(), k.face);
    EXPECT_EQ(k.font->Size(), 10);
    // Has to stop the test on failure, as the next line uses the pointer.
    ASSERT_NE(k.font->RenderFace(), nullptr);
    EXPECT_EQ(k.font->RenderFace()->Family(), k.family);  // fontconfig found the real files
  }
  // Bold must resolve to a face of its own, not to the plain one.
  EXPECT_NE(be_plain_font->RenderFace(), be_bold_font->RenderFace());
  EXPECT_EQ(BFont(), *be_plain_font);
}

TEST(Fonts, StringWidthIsFractionalAndFollowsFaceAndSize) {
  BFont font(be_plain_font);
  font.SetSize(11);
  const float regular = font.StringWidth("application/x-vnd.Be-elfexecutable");
  EXPECT_NE(regular, std::floor(regular));  // advances are not rounded
  font.SetFace(B_BOLD_FACE);
  EXPECT_GT(font.StringWidth("application/x-vnd.Be-elfexecutable"), regular);
  font.SetFace(B_REGULAR_FACE);
  // Back to the first width, so nothing measured in bold may linger.
  EXPECT_FLOAT_EQ(font.StringWidth("application/x-vnd.Be-elfexecutable"), regular);
  font.SetSize(22);
  // Doubling the size doubles the width. Advances fitted to whole pixels would miss this by far
  // more than 0.01.
  EXPECT_NEAR(font.StringWidth("application/x-vnd.Be-elfexecutable"), 2 * regular, 0.01);

  EXPECT_EQ(font.StringWidth(""), 0);
  EXPECT_EQ(font.StringWidth(nullptr), 0);
  // The second argument limits how many bytes are measured.
  EXPECT_FLOAT_EQ(font.StringWidth("abcdef", 3), font.StringWidth("abc"));
  // Widths add up over UTF-8 characters.
  EXPECT_FLOAT_EQ(font.StringWidth("\xC3\xA9t\xC3\xA9"),
                  2 * font.StringWidth("\xC3\xA9") + font.StringWidth("t"));
}

TEST(Fonts, HeightComesFromTheFaceMetrics) {
  font_height h;
  be_plain_font->GetHeight(&h);
  EXPECT_GT(h.ascent, 8);
  EXPECT_LT(h.ascent, 10.5);
  // The descent is a positive distance below the baseline, not a negative coordinate.
  EXPECT_GT(h.descent, 1.5);
  EXPECT_LT(h.descent, 3.5);
  EXPECT_GE(h.leading, 0);
  BFont big(be_plain_font);
  big.SetSize(20);
  font_height h2;
  big.GetHeight(&h2);
  EXPECT_NEAR(h2.ascent, 2 * h.ascent, 0.01);
}

TEST(Fonts, FaceStyleAndComparison) {
  BFont font;
  font.SetFace(B_BOLD_FACE | B_ITALIC_FACE);
  font_style style;
  font.GetFamilyAndStyle(nullptr, &style);
  // The italic bit appears as "Oblique" in the style name.
  EXPECT_STREQ(style, "Bold Oblique");
  EXPECT_NE(font, *be_plain_font);
  // A face without bits is turned into B_REGULAR_FACE; otherwise the font would not compare equal
  // to the plain one below.
  font.SetFace(0);
  EXPECT_EQ(font.Face(), B_REGULAR_FACE);
  EXPECT_EQ(font, *be_plain_font);

  // Setting a style by name also updates the face bits.
  EXPECT_EQ(font.SetFamilyAndStyle("Liberation Mono", "Bold"), B_OK);
  EXPECT_EQ(font.Face(), B_BOLD_FACE);
  EXPECT_EQ(font.SetFamilyAndStyle(nullptr, nullptr), B_BAD_VALUE);

  // Sizes outside the range 1 to 512 are limited to it, not refused.
  font.SetSize(-3);
  EXPECT_GE(font.Size(), 1);
  font.SetSize(1e9f);
  EXPECT_LE(font.Size(), 512);
}

TEST(Fonts, AGlyphThePlainFaceLacksComesFromAnotherInstalledFace) {
  FontFace* plain = be_plain_font->RenderFace();
  ASSERT_NE(plain, nullptr);
  const uint32 check = 0x2713;  // a check mark, not in Liberation Sans
  if (plain->HasGlyph(check))
    GTEST_SKIP() << "the plain face has the check mark itself";
  FontFace* other = FontLibrary::Default().Fallback(plain, check);
  if (!other)
    GTEST_SKIP() << "no installed font has a check mark";
  EXPECT_TRUE(other->HasGlyph(check));
  // Asked of the plain face, which lacks the character, this must give the same picture and
  // advance as asking the fallback face directly.
  const Glyph* glyph = plain->GetGlyph(check, 20);
  const Glyph* theirs = other->GetGlyph(check, 20);
  EXPECT_EQ(glyph->coverage, theirs->coverage) << "drawn from the other face, not as a box";
  EXPECT_FLOAT_EQ(glyph->advance, theirs->advance);
  EXPECT_GT(glyph->advance, 0);
}

TEST(Fonts, TruncateStringFitsTheWidthWithAnEllipsisCutBetweenCharacters) {
  // One character but three bytes in UTF-8; the cutting below works in bytes.
  const std::string ellipsis = "\xE2\x80\xA6";
  BFont font(be_plain_font);
  const char* text = "r\xC3\xA9sum\xC3\xA9 of a long description";
  const float full = font.StringWidth(text);
  // Exactly the full width must leave the text alone, while one less must shorten it. The small
  // widths leave room for little text or for none.
  struct Case {
    uint32 mode;
    float width;
  } cases[] = {{B_TRUNCATE_END, full},     {B_TRUNCATE_END, full - 1}, {B_TRUNCATE_END, 30},
               {B_TRUNCATE_BEGINNING, 30}, {B_TRUNCATE_END, 12},       {B_TRUNCATE_END, 1}};
  for (const Case& c : cases) {
    BString s(text);
    font.TruncateString(&s, c.mode, c.width);
    std::string out = s.String();
    EXPECT_LE(font.StringWidth(out.c_str()), c.width) << out;
    if (c.width >= full) {
      EXPECT_EQ(out, text);
    } else if (!out.empty()) {
      // What is kept is a whole-character part of the text at the kept end.
      bool atEnd = c.mode == B_TRUNCATE_END;
      std::string kept =
          atEnd ? out.substr(0, out.size() - ellipsis.size()) : out.substr(ellipsis.size());
      EXPECT_EQ(atEnd ? out.substr(out.size() - ellipsis.size()) : out.substr(0, ellipsis.size()),
                ellipsis);
      std::string all = text;
      EXPECT_EQ(atEnd ? all.substr(0, kept.size()) : all.substr(all.size() - kept.size()), kept);
      // The byte where the text was split: the first one dropped at the end, or the first one kept
      // at the beginning. Bytes inside a UTF-8 character have the form 10xxxxxx. The first
      // accented letter fills bytes 1 and 2, so a cut at 2 would find 0xA9, and 0xA9 & 0xC0 is
      // 0x80.
      size_t cut = atEnd ? kept.size() : all.size() - kept.size();
      EXPECT_NE(static_cast<uint8>(all[cut]) & 0xC0, 0x80) << "cut inside a character: " << out;
    }
  }
  // Too narrow even for the ellipsis: nothing.
  BString tiny(text);
  font.TruncateString(&tiny, B_TRUNCATE_END, 1);
  EXPECT_STREQ(tiny.String(), "");
}

}  // namespace
