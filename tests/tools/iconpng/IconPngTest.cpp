/*
 * Checks how icon and bitmap resources become pixels, on two levels. The ResourcePicture cases
 * hand bytes straight to SetTo and look at size, palette indices and rendered words. The
 * IconPngTool cases put a resource file or an executable into a TempDir, run the tool on it as a
 * command and judge it by exit status, output text and, where one is written, the PNG decoded
 * again by ReadPng. SmallIcon and Archive build input for both levels, so a pixel changed there
 * shifts expected values in several cases.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <filesystem>

#include "ColorMap.h"
#include "Command.h"
#include "Message.h"
#include "ResourceData.h"
#include "ResourcePicture.h"
#include "TempDir.h"
#include "TypeConstants.h"

namespace fs = std::filesystem;

namespace {

const std::string kTool = std::string(MORVANE_BIN_DIR) + "/morvane-iconpng";

using Result = CommandResult;

// Only the path of the tool is quoted here; the arguments go in as they are, so a caller quotes
// its own paths.
Result RunTool(const std::string& arguments) { return RunCommand("'" + kTool + "' " + arguments); }

// An archived bitmap as the resource compiler writes it, with fields that a
// case may leave out or change.
std::vector<uint8> Archive(BRect frame, int32 space, int32 rowBytes, const std::vector<uint8>& bits,
                           const char* skip = "") {
  BMessage archive(0);
  archive.AddString("class", "BBitmap");
  // skip can leave out _frame, _cspace, _rowbytes or _data. The class and _bmflags go in whatever
  // it says.
  if (std::string(skip) != "_frame")
    archive.AddRect("_frame", frame);
  if (std::string(skip) != "_cspace")
    archive.AddInt32("_cspace", space);
  archive.AddInt32("_bmflags", 1);
  if (std::string(skip) != "_rowbytes")
    archive.AddInt32("_rowbytes", rowBytes);
  if (std::string(skip) != "_data")
    archive.AddData("_data", B_RAW_TYPE, bits.data(), static_cast<ssize_t>(bits.size()), false);
  std::vector<uint8> flat(static_cast<size_t>(archive.FlattenedSize()));
  archive.Flatten(reinterpret_cast<char*>(flat.data()), static_cast<ssize_t>(flat.size()));
  return flat;
}

struct Png {
  int width = 0, height = 0;
  std::vector<uint8> rgba;
  // Gives the red byte, with green, blue and alpha after it: (1, 1) in a picture 32 wide is at (32
  // + 1) * 4 = 132. Nothing checks the range, so x and y must lie inside the picture.
  const uint8* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

bool ReadPng(const std::string& path, Png* png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return false;
  // The format is set between the two reading steps: it makes libpng convert whatever the file
  // holds to 8-bit RGBA, and PNG_IMAGE_SIZE counts with it, so 32 x 32 pixels take 4096 bytes.
  image.format = PNG_FORMAT_RGBA;
  png->width = static_cast<int>(image.width);
  png->height = static_cast<int>(image.height);
  png->rgba.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without gaps, which At counts on.
  bool ok = png_image_finish_read(&image, nullptr, png->rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// A 16 x 16 icon: transparent but for a diagonal of palette index 5 and a
// red (index 212) top right corner.
std::vector<uint8> SmallIcon() {
  std::vector<uint8> pixels(256, B_TRANSPARENT_MAGIC_CMAP8);
  for (int i = 0; i < 16; i++)
    pixels[i * 16 + i] = 5;
  // Rows are 16 long, so index 15 ends row 0. The diagonal holds multiples of 17 and does not
  // touch it.
  pixels[15] = 32 + 36 * 5;
  return pixels;
}

}  // namespace

// Bare bytes have no header, so their number alone gives the size: 1024 is 32 x 32, 256 is 16 x
// 16, and 1000 fits neither.
TEST(ResourcePicture, TakesPlainIconsByTheirSize) {
  std::vector<uint8> large(1024, 7), odd(1000, 7);
  ResourcePicture picture;
  ASSERT_EQ(picture.SetTo(large.data(), large.size()), B_OK);
  EXPECT_EQ(picture.Width(), 32);
  EXPECT_EQ(picture.Height(), 32);
  std::vector<uint8> small = SmallIcon();
  ASSERT_EQ(picture.SetTo(small.data(), small.size()), B_OK);
  EXPECT_EQ(picture.Width(), 16);
  EXPECT_EQ(picture.Indices(), small);
  EXPECT_EQ(picture.SetTo(odd.data(), odd.size()), B_BAD_DATA);
  EXPECT_NE(picture.Error().find("1000 bytes"), std::string::npos) << picture.Error();
  // A failed SetTo also drops the 16 x 16 picture held before.
  EXPECT_EQ(picture.Width(), 0);
}

// BRect edges are inclusive: right 2 and bottom 1 make 3 columns and 2 rows. No pixel has the
// value 99, so a copied padding byte would show.
TEST(ResourcePicture, ReadsArchivedBitmapsSkippingRowPadding) {
  // 3 x 2 pixels in rows of 4 bytes; the fourth byte of each row is padding.
  std::vector<uint8> flat = Archive(BRect(0, 0, 2, 1), B_CMAP8, 4, {1, 2, 3, 99, 4, 5, 6, 99});
  ResourcePicture picture;
  ASSERT_EQ(picture.SetTo(flat.data(), flat.size()), B_OK) << picture.Error();
  EXPECT_EQ(picture.Width(), 3);
  EXPECT_EQ(picture.Height(), 2);
  EXPECT_EQ(picture.Indices(), (std::vector<uint8>{1, 2, 3, 4, 5, 6}));
}

TEST(ResourcePicture, RejectsArchivesThatDoNotDescribeAPicture) {
  const std::vector<uint8> bits(1024, 0);
  struct Case {
    const char* what;
    std::vector<uint8> bytes;
  };
  std::vector<uint8> truncated = Archive(BRect(0, 0, 31, 31), B_CMAP8, 32, bits);
  truncated.resize(truncated.size() - 10);
  // A frame of (0, 0, 31, 31) with rows of 32 bytes needs exactly the 1024 bytes given. Bottom 32
  // asks for 33 rows, or 1056 bytes; (1, 0, 32, 31) is still 32 wide, so only its offset is wrong;
  // 3e9 is beyond the range of an int32.
  const Case cases[] = {
      {"truncated", truncated},
      {"not CMAP8", Archive(BRect(0, 0, 31, 31), B_RGB32, 32, bits)},
      {"no frame", Archive(BRect(0, 0, 31, 31), B_CMAP8, 32, bits, "_frame")},
      {"no data", Archive(BRect(0, 0, 31, 31), B_CMAP8, 32, bits, "_data")},
      {"data shorter than the rows", Archive(BRect(0, 0, 31, 32), B_CMAP8, 32, bits)},
      {"rows shorter than the width", Archive(BRect(0, 0, 31, 31), B_CMAP8, 16, bits)},
      {"negative row length", Archive(BRect(0, 0, 31, 31), B_CMAP8, -32, bits)},
      {"frame not at the origin", Archive(BRect(1, 0, 32, 31), B_CMAP8, 32, bits)},
      {"fractional frame", Archive(BRect(0, 0, 31.5f, 31), B_CMAP8, 32, bits)},
      {"huge frame", Archive(BRect(0, 0, 3e9f, 31), B_CMAP8, 32, bits)},
      {"inverted frame", Archive(BRect(0, 0, -5, 31), B_CMAP8, 32, bits)},
  };
  for (const Case& c : cases) {
    ResourcePicture picture;
    EXPECT_EQ(picture.SetTo(c.bytes.data(), c.bytes.size()), B_BAD_DATA) << c.what;
    EXPECT_FALSE(picture.Error().empty()) << c.what;
  }
}

TEST(ResourcePicture, RendersBlocksWithTransparentOrBackgroundPixels) {
  std::vector<uint8> small = SmallIcon();
  ResourcePicture picture;
  ASSERT_EQ(picture.SetTo(small.data(), small.size()), B_OK);
  std::vector<uint32> clear = picture.Render(3);
  ASSERT_EQ(clear.size(), 48u * 48u);
  const uint32 grey5 = ColorMap::PixelWords()[5];
  // At scale 3 a row is 48 words and each pixel fills a 3 x 3 block, so pixel 15 starts at column
  // 45.
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 3; x++) {
      EXPECT_EQ(clear[y * 48 + x], grey5);             // pixel (0, 0)
      EXPECT_EQ(clear[y * 48 + 3 + x], 0u);            // pixel (1, 0), transparent
      EXPECT_EQ(clear[y * 48 + 45 + x], 0xFFFF0000u);  // pixel (15, 0), red
    }
  const rgb_color panel = make_color(216, 216, 216);
  // 216 is 0xD8, so the transparent pixel (1, 0) becomes that opaque grey, while the painted (0,
  // 0) keeps its colour.
  std::vector<uint32> over = picture.Render(1, &panel);
  EXPECT_EQ(over[1], 0xFFD8D8D8u);
  EXPECT_EQ(over[0], grey5);
  EXPECT_TRUE(picture.Render(0).empty());
  EXPECT_TRUE(picture.Render(ResourcePicture::kMaxScale + 1).empty());
}

TEST(IconPngTool, WritesAScaledPngOfANamedResource) {
  TempDir dir;
  std::vector<uint8> blob;
  std::vector<uint8> small = SmallIcon();
  std::vector<uint8> large(1024, 31);
  ASSERT_EQ(kit_storage::FlattenResources(
                {{'MICN', 101, "BEOS:M:STD_ICON", small},
                 {'BBMP', 1, "BMP:FIND", Archive(BRect(0, 0, 31, 31), B_CMAP8, 32, large)},
                 {'RAWT', 2, "junk", {1, 2, 3}}},
                &blob),
            B_OK);
  const std::string rsrc = dir / "set.rsrc";
  FILE* file = std::fopen(rsrc.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(blob.data(), 1, blob.size(), file), blob.size());
  std::fclose(file);

  Result r = RunTool("'" + rsrc + "' MICN BEOS:M:STD_ICON 2 '" + (dir / "m.png") + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  Png png;
  ASSERT_TRUE(ReadPng(dir / "m.png", &png));
  EXPECT_EQ(png.width, 32);
  EXPECT_EQ(png.height, 32);
  // At scale 2 output (1, 1) falls in the block of icon pixel (0, 0), (2, 0) in that of (1, 0),
  // and (31, 0) in that of the red corner (15, 0).
  EXPECT_EQ(png.At(1, 1)[3], 255);
  EXPECT_EQ(png.At(1, 1)[0], ColorMap::System().color_list[5].red);
  EXPECT_EQ(png.At(2, 0)[3], 0) << "transparent pixels stay transparent";
  EXPECT_EQ(png.At(31, 0)[0], 255);
  EXPECT_EQ(png.At(31, 0)[1], 0);

  // The shell strips the double quotes, so the tool gets the type with its single quotes on and
  // has to accept that form too.
  r = RunTool("--background 216,216,216 '" + rsrc + "' \"'BBMP'\" BMP:FIND 1 '" + (dir / "b.png") +
              "'");
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(ReadPng(dir / "b.png", &png));
  EXPECT_EQ(png.width, 32);
  EXPECT_EQ(png.At(0, 0)[0], 255);
  EXPECT_EQ(png.At(0, 0)[3], 255);
}

TEST(IconPngTool, ReadsThePicturesAttachedToAnExecutable) {
  TempDir dir;
  const std::string exe = dir / "program";
  fs::copy_file(MORVANE_PLAIN_PROGRAM, exe);
  std::FILE* def = std::fopen((dir / "icon.def").c_str(), "w");
  ASSERT_NE(def, nullptr);
  std::fputs("resource 'ICON' 101 \"BEOS:L:STD_ICON\" picture 32\nlegend . 255 # 0\n", def);
  for (int y = 0; y < 32; y++)
    std::fputs(y == 3 ? "...#############################\n" : "................................\n",
               def);
  std::fputs("end\n", def);
  std::fclose(def);
  std::string attach = "'" + std::string(MORVANE_BIN_DIR) + "/morvane-rescomp' attach '" + exe +
                       "' '" + (dir / "icon.def") + "'";
  ASSERT_EQ(std::system(attach.c_str()), 0);

  Result r = RunTool("'" + exe + "' ICON BEOS:L:STD_ICON 4 '" + (dir / "i.png") + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  Png png;
  ASSERT_TRUE(ReadPng(dir / "i.png", &png));
  EXPECT_EQ(png.width, 128);
  // Dividing by the scale of 4 gives the source pixel: (11, 12) is column 2 of row 3, a '.'; (12,
  // 12) and (12, 15) are column 3 of that row, a '#'; (12, 16) is already row 4.
  EXPECT_EQ(png.At(11, 12)[3], 0);
  EXPECT_EQ(png.At(12, 12)[3], 255);
  EXPECT_EQ(png.At(12, 15)[0], 0);
  EXPECT_EQ(png.At(12, 16)[3], 0);
}

TEST(IconPngTool, FailsClearlyAndWritesNothing) {
  TempDir dir;
  std::vector<uint8> blob;
  ASSERT_EQ(kit_storage::FlattenResources({{'RAWT', 2, "junk", {1, 2, 3}}}, &blob), B_OK);
  const std::string rsrc = dir / "set.rsrc";
  FILE* file = std::fopen(rsrc.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(blob.data(), 1, blob.size(), file);
  std::fclose(file);
  const std::string out = dir / "out.png";
  struct Case {
    std::string arguments;
    int status;
    const char* says;
  };
  // Status 2 is for arguments that make no sense, status 1 for input that cannot be read or has no
  // such picture. The file holds no ICON either, yet a scale of 0 gives 2, so the arguments are
  // judged before the lookup.
  const Case cases[] = {
      {"'" + rsrc + "' ICON BEOS:L:STD_ICON 1 '" + out + "'", 1, "no resource of type ICON"},
      {"'" + rsrc + "' RAWT junk 1 '" + out + "'", 1, "neither an archived bitmap"},
      {"'" + rsrc + "' ICON x 0 '" + out + "'", 2, "scale"},
      {"'" + rsrc + "' ICON x 2x '" + out + "'", 2, "scale"},
      {"'" + rsrc + "' ICONS x 1 '" + out + "'", 2, "four-character type"},
      {"--background 1,2 '" + rsrc + "' ICON x 1 '" + out + "'", 2, "not a colour"},
      {"'" + (dir / "missing") + "' ICON x 1 '" + out + "'", 1, "cannot read the resources"},
      {"'" + rsrc + "' ICON x 1", 2, "Usage"},
  };
  for (const Case& c : cases) {
    Result r = RunTool(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.arguments << "\n" << r.output;
    EXPECT_FALSE(fs::exists(out)) << c.arguments;
  }
}
