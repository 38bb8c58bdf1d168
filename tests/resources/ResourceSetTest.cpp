// The executable's resource set as the build compiles it from the configured
// definition: what the program loads and what the desktop reads.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Bitmap.h"
#include "MemoryIO.h"
#include "Message.h"
#include "Resources.h"
#include "Settings.h"

namespace fs = std::filesystem;

namespace {

// One row of the expected listing. The size is the length in bytes of the stored data; the
// contents are checked by the later tests.
struct Expected {
  type_code type;
  int32 id;
  const char* name;
  size_t size;
};

// Order matters here: row i is compared with the resource at index i, so adding, removing or
// moving a resource in the definition needs the same change in this table.
const Expected kResourceSet[] = {
    {'BBMP', 1, "BMP:FIND", 1171},          {'BBMP', 2, "BMP:EXPORT", 1171},
    {'BBMP', 3, "BMP:FIND@2x", 16531},      {'BBMP', 4, "BMP:EXPORT@2x", 16531},
    {'BBMP', 5, "BMP:ICON@2x", 16531},      {'APPF', 1, "BEOS:APP_FLAGS", 4},
    {'ICON', 101, "BEOS:L:STD_ICON", 1024}, {'MICN', 101, "BEOS:M:STD_ICON", 256},
    {'MIMS', 0, "BEOS:TYPE", 35},           {'MIMS', 2, "BEOS:TYPE", 35},
    {'APPV', 1, "BEOS:APP_VERSION", 680},
};

// Spells a type code as four characters, highest byte first, so that a mismatch prints as text
// instead of a number. For 'BBMP' the shifts 24, 16, 8 and 0 yield B, B, M and P.
std::string TypeText(type_code type) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; i++)
    text[i] = static_cast<char>(type >> (24 - 8 * i));
  return text;
}

// Gives each test its own freshly opened resource set, since gtest constructs a new fixture object
// for every test.
class ResourceSet : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can take an opened
  // fResources for granted.
  void SetUp() override { ASSERT_EQ(fResources.SetTo(MORVANE_RESOURCE_DATA), B_OK); }

  // Copies the data by its length, so zeros inside or at the end are kept. A missing resource
  // comes back as an empty string, which fails against the non-empty values the tests expect.
  std::string Load(type_code type, int32 id) {
    size_t size = 0;
    const void* data = fResources.LoadResource(type, id, &size);
    return data ? std::string(static_cast<const char*>(data), size) : std::string();
  }

  BResources fResources;
};

// The 32 x 32 or 16 x 16 palette indices of a picture resource.
std::string PictureOf(BResources& resources, type_code type, const char* name) {
  size_t size = 0;
  const void* data = resources.LoadResource(type, name, &size);
  // Every failure in this function ends in an empty string; the caller's check of the pixel count
  // then reports it.
  if (data == nullptr)
    return {};
  // Icon types hold bare pixels, one byte each, so their data is the picture already. A 'BBMP'
  // holds a flattened message that must be rebuilt into a bitmap first.
  if (type != 'BBMP')
    return std::string(static_cast<const char*>(data), size);
  BMessage archive;
  if (archive.Unflatten(static_cast<const char*>(data), static_cast<ssize_t>(size)) != B_OK)
    return {};
  BBitmap bitmap(&archive);
  if (bitmap.InitCheck() != B_OK)
    return {};
  // Rows are copied one at a time, 32 bytes from each, so any padding at a row's end stays out of
  // the result. The fixed 32 suits only the single-size pictures with one byte per pixel, not the
  // @2x ones.
  std::string pixels;
  for (int y = 0; y < 32; y++)
    pixels.append(static_cast<const char*>(bitmap.Bits()) + y * bitmap.BytesPerRow(), 32);
  return pixels;
}

}  // namespace

TEST_F(ResourceSet, HoldsEveryResourceWithItsTypeIdNameAndSize) {
  // Must be fatal: the loop below indexes kResourceSet by the resource count, and a larger count
  // would read past the table.
  ASSERT_EQ(fResources.CountResources(), static_cast<int32>(std::size(kResourceSet)));
  for (int32 i = 0; i < fResources.CountResources(); i++) {
    const Expected& want = kResourceSet[i];
    type_code type = 0;
    int32 id = 0;
    const char* name = nullptr;
    size_t size = 0;
    ASSERT_TRUE(fResources.GetResourceInfo(i, &type, &id, &name, &size));
    EXPECT_EQ(TypeText(type), TypeText(want.type)) << "resource " << i;
    EXPECT_EQ(id, want.id) << "resource " << i;
    EXPECT_STREQ(name, want.name) << "resource " << i;
    EXPECT_EQ(size, want.size) << "resource " << i;
  }
}

TEST_F(ResourceSet, FlagsAndTypesAreThoseOfASingleLaunchApplication) {
  EXPECT_EQ(Load('APPF', 1), std::string(4, '\0'));
  // The explicit length of 35 takes in the terminating zero, which is part of the stored type: 34
  // characters and one zero. Without it the string would end at the zero and compare as too short.
  EXPECT_EQ(Load('MIMS', 0), std::string("application/x-vnd.quillomarsh.kadu\0", 35));
  EXPECT_EQ(Load('MIMS', 2), std::string("application/x-vnd.Be-elfexecutable\0", 35));
}

TEST_F(ResourceSet, PicturesAreArchivedCmap8BitmapsThatRebuild) {
  for (const char* name : {"BMP:FIND", "BMP:EXPORT"}) {
    SCOPED_TRACE(name);
    size_t size = 0;
    const char* data = static_cast<const char*>(fResources.LoadResource('BBMP', name, &size));
    ASSERT_NE(data, nullptr);
    // Tests the leading bytes of the flattened form before parsing, so data in another format is
    // told apart from a damaged message.
    ASSERT_EQ(std::string(data, 4), "1BOF");

    // Through a memory stream, as the program reads it.
    BMemoryIO stream(data, size);
    stream.Seek(0, SEEK_SET);
    BMessage archive;
    ASSERT_EQ(archive.Unflatten(&stream), B_OK);
    EXPECT_EQ(archive.what, 0u);
    // Asking for B_ANY_TYPE by index walks the fields in their stored order, so this pins the
    // order as well as the names.
    const char* const kOrder[] = {"class", "_frame", "_cspace", "_bmflags", "_rowbytes", "_data"};
    for (int32 i = 0; i < 6; i++) {
      const char* field = nullptr;
      type_code type = 0;
      ASSERT_EQ(archive.GetInfo(B_ANY_TYPE, i, &field, &type), B_OK);
      EXPECT_STREQ(field, kOrder[i]);
    }
    const char* className = nullptr;
    BRect frame;
    int32 space = 0, flags = 0, rowBytes = 0;
    const void* bits = nullptr;
    ssize_t bitsSize = 0;
    ASSERT_EQ(archive.FindString("class", &className), B_OK);
    EXPECT_STREQ(className, "BBitmap");
    ASSERT_EQ(archive.FindRect("_frame", &frame), B_OK);
    EXPECT_EQ(frame, BRect(0, 0, 31, 31));
    ASSERT_EQ(archive.FindInt32("_cspace", &space), B_OK);
    EXPECT_EQ(space, B_CMAP8);
    ASSERT_EQ(archive.FindInt32("_bmflags", &flags), B_OK);
    EXPECT_EQ(flags, 1);
    ASSERT_EQ(archive.FindInt32("_rowbytes", &rowBytes), B_OK);
    EXPECT_EQ(rowBytes, 32);
    ASSERT_EQ(archive.FindData("_data", B_RAW_TYPE, &bits, &bitsSize), B_OK);
    // 32 rows of 32 bytes make 1024, with no padding between rows.
    EXPECT_EQ(bitsSize, 1024);

    BBitmap bitmap(&archive);
    ASSERT_EQ(bitmap.InitCheck(), B_OK);
    EXPECT_EQ(bitmap.Bounds(), BRect(0, 0, 31, 31));
    EXPECT_EQ(bitmap.ColorSpace(), B_CMAP8);
    // Compares the rebuilt pixels with the archived ones in a single run, which relies on both
    // using the same 32-byte rows.
    EXPECT_EQ(std::memcmp(bitmap.Bits(), bits, 1024), 0);
  }
}

// For displays of scale 2: the same two pictures and the icon with twice the
// pixels, their edges soft in their alpha rather than blended towards one
// background.
TEST_F(ResourceSet, DoubledPicturesAre64PixelRgba32BitmapsWithSoftEdges) {
  for (const char* name : {"BMP:FIND@2x", "BMP:EXPORT@2x", "BMP:ICON@2x"}) {
    SCOPED_TRACE(name);
    size_t size = 0;
    const void* data = fResources.LoadResource('BBMP', name, &size);
    ASSERT_NE(data, nullptr);
    BMemoryIO stream(data, size);
    BMessage archive;
    ASSERT_EQ(archive.Unflatten(&stream), B_OK);
    BBitmap bitmap(&archive);
    ASSERT_EQ(bitmap.InitCheck(), B_OK);
    EXPECT_EQ(bitmap.Bounds(), BRect(0, 0, 63, 63));
    // Fatal because the alpha lookup below assumes four bytes per pixel.
    ASSERT_EQ(bitmap.ColorSpace(), B_RGBA32);
    const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
    // Alpha is the last of a pixel's four bytes. With rows of 256 bytes, pixel (63, 63) has it at
    // 63 * 256 + 63 * 4 + 3 = 16383, the last byte of the bitmap.
    auto alpha = [&](int x, int y) { return bits[y * bitmap.BytesPerRow() + x * 4 + 3]; };
    for (int corner : {0, 63})
      EXPECT_EQ(alpha(corner, corner), 0);
    // Counts fully opaque and partly transparent pixels separately; fully transparent ones fall in
    // neither. More than 1024 of the 4096 must be opaque, and more than 50 partly so.
    int opaque = 0, soft = 0;
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) {
        opaque += alpha(x, y) == 255;
        soft += alpha(x, y) > 0 && alpha(x, y) < 255;
      }
    EXPECT_GT(opaque, 64 * 64 / 4) << "a picture, not an empty square";
    EXPECT_GT(soft, 50) << "antialiased edges";
  }
}

TEST_F(ResourceSet, VersionRecordIsOneTwoZeroFinalNamingAuthorAndMaker) {
  std::string record = Load('APPV', 1);
  // The fixed offsets below need the full record: 20 bytes of numbers, 64 of short text and 256 of
  // long text make 340, and two such records make 680.
  ASSERT_EQ(record.size(), 680u);
  const uint32 kNumbers[5] = {1, 2, 0, 5, 0};  // major, middle, minor, variety, internal
  for (int i = 0; i < 5; i++) {
    uint32 value = 0;
    // Assembles each number from its lowest byte upwards, whatever the host's byte order. The cast
    // to uint8 comes first because a signed char of 0x80 or more would otherwise spread its sign
    // over the upper bits.
    for (int b = 0; b < 4; b++)
      value |= uint32(uint8(record[4 * i + b])) << (8 * b);
    EXPECT_EQ(value, kNumbers[i]) << "number " << i;
  }
  // The short text has 19 characters, so 45 zeros must fill the rest of its field. Comparing the
  // whole field also catches stray bytes after the text.
  EXPECT_EQ(record.substr(20, 64), std::string("Morvane for R5/Dano").append(64 - 19, '\0'));
  std::string longText = std::string("Morvane for R5/Dano by ") + MORVANE_AUTHOR_NAME + " (" +
                         MORVANE_MAKER_NAME + ")";
  // The subtraction is unsigned, so the long text must not exceed 256 characters.
  EXPECT_EQ(record.substr(84, 256), longText + std::string(256 - longText.size(), '\0'));
  EXPECT_EQ(record.substr(340), std::string(340, '\0')) << "the system version record";
}

TEST_F(ResourceSet, EveryPictureIsDrawnWithTransparentCorners) {
  struct Picture {
    type_code type;
    const char* name;
    int side;
  };
  for (const Picture& p :
       {Picture{'BBMP', "BMP:FIND", 32}, Picture{'BBMP', "BMP:EXPORT", 32},
        Picture{'ICON', "BEOS:L:STD_ICON", 32}, Picture{'MICN', "BEOS:M:STD_ICON", 16}}) {
    SCOPED_TRACE(p.name);
    std::string pixels = PictureOf(fResources, p.type, p.name);
    // Guards the corner indexing below, and is where an empty result from PictureOf shows up.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(p.side * p.side));
    const int last = p.side - 1;
    // Indices of the four corners in row order: 0, 31, 992 and 1023 for a side of 32, and 0, 15,
    // 240 and 255 for a side of 16.
    for (int corner : {0, last, last * p.side, last * p.side + last})
      EXPECT_EQ(uint8(pixels[corner]), B_TRANSPARENT_MAGIC_CMAP8) << "corner at " << corner;
    size_t opaque = 0;
    for (char c : pixels)
      opaque += uint8(c) != B_TRANSPARENT_MAGIC_CMAP8;
    EXPECT_GT(opaque, pixels.size() / 3) << "a picture, not an empty square";
    EXPECT_LT(opaque, pixels.size()) << "a shape on the background, not a filled square";
  }
}

// The definition is configured from the author's and the maker's names;
// names with quotes and backslashes come through unchanged.
TEST(ResourceDefinitionSettings, NamesWithQuotesAndBackslashesReachTheVersionText) {
  std::string pattern = (fs::temp_directory_path() / "resourceset.XXXXXX").string();
  // mkdtemp writes the final name over the X characters, so it needs the mutable buffer of
  // pattern.
  const std::string dir = mkdtemp(pattern.data());
  const std::string def = dir + "/m.rdef", data = dir + "/m.rsrc";
  const std::string author = "Ann \"the \\ Quick\" O'Hara";
  const std::string maker = "Bits & \"Pieces\"";
  // These streams are temporaries, closed at the end of their statements, so the files are
  // complete before the command reads them.
  std::ofstream(dir + "/author") << author;
  std::ofstream(dir + "/maker") << maker;
  // Names go through files so that no shell quoting is involved.
  std::ofstream(dir + "/run.cmake")
      << "file(READ \"" << dir << "/author\" AUTHOR)\n"
      << "file(READ \"" << dir << "/maker\" MAKER)\n"
      << "include(\"" << MORVANE_SOURCE_DIR << "/resources/ConfigureDefinition.cmake\")\n"
      << "morvane_configure_definition(\"" << MORVANE_SOURCE_DIR
      << "/resources/morvane.rdef.in\" \"" << def << "\" \"${AUTHOR}\" \"${MAKER}\")\n";
  // Configures first and compiles only if that succeeds, so the assertion on the exit status
  // covers both steps.
  std::string command = std::string("'") + MORVANE_CMAKE + "' -P '" + dir + "/run.cmake' && '" +
                        MORVANE_BIN_DIR + "/morvane-rescomp' compile '" + def + "' '" + data + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  BResources resources;
  ASSERT_EQ(resources.SetTo(data.c_str()), B_OK);
  size_t size = 0;
  const char* record = static_cast<const char*>(resources.LoadResource('APPV', 1, &size));
  // Checked before the record is read at offset 84, where the long text begins. Building a string
  // from that pointer stops at the first padding zero.
  ASSERT_EQ(size, 680u);
  EXPECT_EQ(std::string(record + 84), "Morvane for R5/Dano by " + author + " (" + maker + ")");
  fs::remove_all(dir);
}

TEST(ResourceDefinitionSettings, AVersionTextTooLongForTheRecordStopsTheConfiguration) {
  std::string pattern = (fs::temp_directory_path() / "resourceset.XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  // The text becomes 23 characters before the author, 230 for the author and 4 for the maker with
  // its space and brackets: 257 in total, over the limit. The -D settings stand before -P, as
  // CMake requires for the script to see them.
  std::string command = std::string("'") + MORVANE_CMAKE + "' -DIN='" + MORVANE_SOURCE_DIR +
                        "/resources/morvane.rdef.in' -DOUT='" + dir +
                        "/m.rdef' -DAUTHOR=" + std::string(230, 'a') + " -DMAKER=M -P '" +
                        MORVANE_SOURCE_DIR + "/resources/ConfigureDefinition.cmake' 2>'" + dir +
                        "/err'";
  int status = std::system(command.c_str());
  // system returns a wait status, so the exit code has to be extracted; a command ended by a
  // signal does not count as the expected refusal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
  std::ifstream err(dir + "/err");
  std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("at most 255"), std::string::npos) << text;
  // The refusal must come before any output is written, so that no later step can pick up a
  // definition.
  EXPECT_FALSE(fs::exists(dir + "/m.rdef"));
  fs::remove_all(dir);
}
