/*
 * Archives BBitmap objects into messages, rebuilds them, and hands the archive constructor
 * messages that are oddly laid out or damaged. The round trip starts from real bitmaps and
 * Archive(); the other tests build their messages by hand through Fields, which adds one field
 * after another with replaceable functions, so a test can spoil a single field and leave the
 * others valid. A bitmap whose archive is refused still has to answer calls: InitCheck() fails,
 * Bits() is null, the length is 0 and archiving it again fails.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Message.h"

namespace {

// The fields of a valid archive of a w x h CMAP8 bitmap, each one replaceable.
struct Fields {
  // The functions below read width and height through this when Build() runs, so sizes set after
  // construction still count. For the same reason a copied Fields would go on reading the sizes of
  // the object it was copied from. At 32 the row is already a multiple of four bytes, so the
  // default archive has no padding question.
  int32 width = 32, height = 32;
  std::function<void(BMessage&)> frame = [this](BMessage& m) {
    // Frames include their last pixel, so 32 pixels end at 31.
    m.AddRect("_frame", BRect(0, 0, width - 1, height - 1));
  };
  std::function<void(BMessage&)> space = [](BMessage& m) { m.AddInt32("_cspace", B_CMAP8); };
  std::function<void(BMessage&)> flags = [](BMessage& m) { m.AddInt32("_bmflags", 1); };
  std::function<void(BMessage&)> rowBytes = [this](BMessage& m) { m.AddInt32("_rowbytes", width); };
  std::function<void(BMessage&)> data = [this](BMessage& m) {
    std::vector<uint8> bytes(size_t(width) * height);
    // 251 does not divide evenly into rows of 32, so neighbouring rows differ: row 7 starts with
    // 224, row 8 with 256 % 251 = 5. In small bitmaps a byte's value is simply its index.
    for (size_t i = 0; i < bytes.size(); i++)
      bytes[i] = uint8(i % 251);
    m.AddData("_data", B_RAW_TYPE, bytes.data(), ssize_t(bytes.size()), false);
  };

  BMessage Build() const {
    BMessage m(0);
    m.AddString("class", "BBitmap");
    // Same field order as Archive() writes. An emptied function converts to false and its field is
    // left out; calling it would throw.
    for (auto* add : {&frame, &space, &flags, &rowBytes, &data})
      if (*add)
        (*add)(m);
    return m;
  }
};

TEST(BitmapArchive, RoundTripKeepsFieldsOrderAndPixels) {
  BBitmap original(BRect(0, 0, 31, 31), B_CMAP8);
  auto* bits = static_cast<uint8*>(original.Bits());
  // The value wraps at 256. As 7 is odd, 256 neighbouring bytes hold 256 different values, so
  // shifted pixels would show.
  for (int32 i = 0; i < original.BitsLength(); i++)
    bits[i] = uint8(i * 7);

  BMessage archive(0);
  ASSERT_EQ(original.Archive(&archive), B_OK);
  // GetInfo() with B_ANY_TYPE numbers the fields in stored order, so a reordered archive fails
  // here even if the names are right.
  const char* expected[] = {"class", "_frame", "_cspace", "_bmflags", "_rowbytes", "_data"};
  for (int32 i = 0; i < 6; i++) {
    const char* name = nullptr;
    type_code type;
    ASSERT_EQ(archive.GetInfo(B_ANY_TYPE, i, &name, &type), B_OK);
    EXPECT_STREQ(name, expected[i]);
  }
  const char* className = nullptr;
  ASSERT_EQ(archive.FindString("class", &className), B_OK);
  EXPECT_STREQ(className, "BBitmap");

  // Through the flattened form, as bitmaps are stored in resources.
  std::vector<char> flat(archive.FlattenedSize());
  ASSERT_EQ(archive.Flatten(flat.data(), ssize_t(flat.size())), B_OK);
  BMessage read;
  ASSERT_EQ(read.Unflatten(flat.data(), ssize_t(flat.size())), B_OK);
  BBitmap copy(&read);
  ASSERT_EQ(copy.InitCheck(), B_OK);
  EXPECT_EQ(copy.Bounds(), BRect(0, 0, 31, 31));
  EXPECT_EQ(copy.ColorSpace(), B_CMAP8);
  // Must stop the test on failure: the comparison below reads 1024 bytes from both bitmaps.
  ASSERT_EQ(copy.BitsLength(), 1024);
  EXPECT_EQ(std::memcmp(copy.Bits(), original.Bits(), 1024), 0);

  // A 32-bit bitmap takes the same path, with 3 x 4 = 12 bytes per row. Byte 5 belongs to the
  // second pixel.
  BBitmap rgba(BRect(0, 0, 2, 2), B_RGBA32);
  static_cast<uint8*>(rgba.Bits())[5] = 99;
  BMessage rgbaArchive;
  ASSERT_EQ(rgba.Archive(&rgbaArchive), B_OK);
  BBitmap rgbaCopy(&rgbaArchive);
  ASSERT_EQ(rgbaCopy.InitCheck(), B_OK);
  EXPECT_EQ(std::memcmp(rgbaCopy.Bits(), rgba.Bits(), size_t(rgba.BitsLength())), 0);
}

TEST(BitmapArchive, UnpaddedRowsAreRepacked) {
  Fields f;
  // Five bytes per row and 15 in total in the archive, while the bitmap itself pads its rows to 8.
  f.width = 5;
  f.height = 3;
  BMessage m = f.Build();
  BBitmap b(&m);
  ASSERT_EQ(b.InitCheck(), B_OK);
  EXPECT_EQ(b.BytesPerRow(), 8);
  const uint8* bits = static_cast<const uint8*>(b.Bits());
  EXPECT_EQ(bits[8], 5);  // row 1 starts with the archive's sixth byte
  // Row 2, column 4 is the last pixel: byte 20 in the bitmap, byte 2 * 5 + 4 = 14 in the archive.
  EXPECT_EQ(bits[2 * 8 + 4], 14);
}

TEST(BitmapArchive, DamagedArchivesFailInitCheck) {
  using Add = std::function<void(BMessage&)>;
  const Add none;
  // One less than the 32 * 32 bytes the frame asks for. It is declared out here because the case
  // functions hold it by reference and use it later, inside Build().
  std::vector<uint8> shortData(1023, 1);
  struct Case {
    const char* what;
    std::function<void(Fields&)> damage;
  };
  const Case cases[] = {
      {"no frame", [&](Fields& f) { f.frame = none; }},
      {"no colour space", [&](Fields& f) { f.space = none; }},
      {"no flags", [&](Fields& f) { f.flags = none; }},
      {"no row bytes", [&](Fields& f) { f.rowBytes = none; }},
      {"no data", [&](Fields& f) { f.data = none; }},
      {"frame as an integer",
       [](Fields& f) { f.frame = [](BMessage& m) { m.AddInt32("_frame", 31); }; }},
      {"space as a string",
       [](Fields& f) { f.space = [](BMessage& m) { m.AddString("_cspace", "4"); }; }},
      {"data as a string",
       [](Fields& f) { f.data = [](BMessage& m) { m.AddString("_data", "x"); }; }},
      {"unknown space",
       [](Fields& f) { f.space = [](BMessage& m) { m.AddInt32("_cspace", 0x77); }; }},
      {"inverted frame",
       [](Fields& f) { f.frame = [](BMessage& m) { m.AddRect("_frame", BRect(0, 0, -5, 31)); }; }},
      {"absurd frame",
       [](Fields& f) {
         // Both edges fit an int32, but the pixel count, about 10^18, does not.
         f.frame = [](BMessage& m) { m.AddRect("_frame", BRect(0, 0, 1e9f, 1e9f)); };
       }},
      {"frame too big for memory",
       [](Fields& f) {
         // 16384 * 16384 is 268435456 bytes, which still fits an int32, so a check for overflow
         // would not be enough.
         f.frame = [](BMessage& m) { m.AddRect("_frame", BRect(0, 0, 16383, 16383)); };
       }},
      {"row bytes too small",
       [](Fields& f) { f.rowBytes = [](BMessage& m) { m.AddInt32("_rowbytes", 31); }; }},
      {"negative row bytes",
       [](Fields& f) { f.rowBytes = [](BMessage& m) { m.AddInt32("_rowbytes", -32); }; }},
      {"huge row bytes",
       [](Fields& f) { f.rowBytes = [](BMessage& m) { m.AddInt32("_rowbytes", INT32_MAX); }; }},
      {"data one byte short",
       [&](Fields& f) {
         f.data = [&](BMessage& m) {
           m.AddData("_data", B_RAW_TYPE, shortData.data(), 1023, false);
         };
       }},
  };
  // A fresh Fields per case keeps one damage from leaking into the next. The damage has to come
  // before Build(), which runs the functions.
  for (const Case& k : cases) {
    Fields f;
    k.damage(f);
    BMessage m = f.Build();
    BBitmap b(&m);
    EXPECT_NE(b.InitCheck(), B_OK) << k.what;
    EXPECT_EQ(b.Bits(), nullptr) << k.what;
    EXPECT_EQ(b.BitsLength(), 0) << k.what;
    BMessage again;
    EXPECT_NE(b.Archive(&again), B_OK) << k.what;
  }
  // The cast names the constructor that is meant, since a bare nullptr has no type to choose by.
  BBitmap fromNull(static_cast<const BMessage*>(nullptr));
  EXPECT_NE(fromNull.InitCheck(), B_OK);
}

}  // namespace
