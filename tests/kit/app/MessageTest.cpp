/*
 * Pins down the flattened byte format of BMessage, the field operations around it and the way its
 * readers treat damaged input. The layout and round-trip tests build a message, turn it into bytes
 * through Flat, read those bytes back and flatten again, so a lost, reordered or re-encoded field
 * shows up even where no single value is checked. The damage tests start from valid bytes and cut
 * or change them. Both readers are exercised, the one taking a buffer with a length and the one
 * taking a stream. No state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DataIO.h"
#include "Message.h"
#include "Messenger.h"

namespace {

// The archive of a 32 x 32 palette bitmap, fields in the order the archive uses.
BMessage ArchivedBitmap() {
  BMessage m(0);
  std::vector<char> pixels(1024);
  // The cast keeps the low byte, so the pattern wraps: pixel 3 is 21 and pixel 37 is 259 - 256 =
  // 3. Neighbouring pixels differ, which makes a shifted copy visible.
  for (size_t i = 0; i < pixels.size(); i++)
    pixels[i] = static_cast<char>(i * 7);
  m.AddString("class", "BBitmap");
  m.AddRect("_frame", BRect(0, 0, 31, 31));
  m.AddInt32("_cspace", 4);
  m.AddInt32("_bmflags", 1);
  m.AddInt32("_rowbytes", 32);
  m.AddData("_data", B_RAW_TYPE, pixels.data(), 1024);
  return m;
}

// The buffer is exactly as large as FlattenedSize says, so a Flatten that needs more than was
// announced fails here.
std::vector<char> Flat(const BMessage& m) {
  std::vector<char> bytes(static_cast<size_t>(m.FlattenedSize()));
  EXPECT_EQ(m.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
  return bytes;
}

// Goes through uint8 because char may be signed: 1171 is stored as 0x93 0x04 0 0, and a
// sign-extended 0x93 would set the bits above it. With the cast the sum is 147 + 1024 = 1171. The
// caller must make sure that at + 3 is still inside b.
uint32 LE32(const std::vector<char>& b, size_t at) {
  uint32 v = 0;
  for (int i = 0; i < 4; i++)
    v |= uint32(uint8(b[at + i])) << (8 * i);
  return v;
}

}  // namespace

TEST(BMessageFlatten, ArchivedBitmapIsExactly1171BytesInTheLittleEndianLayout) {
  BMessage m = ArchivedBitmap();
  // 17 header bytes, then fields of 24, 29, 18, 19, 20 and 1043 bytes in the order they were
  // added, then one end byte.
  EXPECT_EQ(m.FlattenedSize(), 1171);
  std::vector<char> b = Flat(m);
  // Stops the test on a wrong size, because the fixed offsets below would otherwise index past the
  // vector.
  ASSERT_EQ(b.size(), 1171u);
  // The magic is the 32-bit value 'FOB1' written low byte first, hence the reversed letters.
  EXPECT_EQ(std::string(b.data(), 4), "1BOF");
  EXPECT_EQ(LE32(b, 8), 1171u);  // size
  EXPECT_EQ(LE32(b, 12), 0u);    // what
  // "class": valid|mini|single, 'CSTR', data size 12, name, then size 8 + "BBitmap\0".
  EXPECT_EQ(uint8(b[17]), 0x0bu);
  EXPECT_EQ(LE32(b, 18), uint32(B_STRING_TYPE));
  EXPECT_EQ(uint8(b[22]), 12u);
  EXPECT_EQ(uint8(b[23]), 5u);
  EXPECT_EQ(std::string(&b[24], 5), "class");
  // The data size of 12 covers this 4-byte item size as well as the 8 bytes of text with its NUL.
  EXPECT_EQ(LE32(b, 29), 8u);
  EXPECT_EQ(std::string(&b[33], 8), std::string("BBitmap\0", 8));
  // "_frame": valid|mini|fixed|single, 16 bytes of floats.
  EXPECT_EQ(uint8(b[41]), 0x0fu);
  // The field starts at 17 + 24 = 41; one flag byte and four type bytes put its size at 46. A
  // fixed-size item has no length of its own in front, so the size is just the 16 bytes.
  EXPECT_EQ(uint8(b[46]), 16u);
  // "_data" is last: variable-size, 4-byte data size 1028, then the item's own size 1024.
  size_t data = 1171 - 1 - (1 + 4 + 4 + 1 + 5 + 4 + 1024);
  // data is 1170 - 1043 = 127. A size of 1028 does not fit in one byte, so the mini bit is off and
  // the size takes four bytes.
  EXPECT_EQ(uint8(b[data]), 0x09u);  // valid|single, not mini, not fixed
  EXPECT_EQ(LE32(b, data + 1), uint32(B_RAW_TYPE));
  EXPECT_EQ(LE32(b, data + 5), 1028u);
  // The item's size follows 1 flag byte, 4 of type, 4 of data size, 1 of name length and the 5
  // letters of the name, 15 in all.
  EXPECT_EQ(LE32(b, data + 15), 1024u);
  EXPECT_EQ(b.back(), 0);

  BMessage back;
  BMemoryIO io(b.data(), b.size());
  ASSERT_EQ(back.Unflatten(&io), B_OK);
  BRect frame;
  int32 cspace = 0;
  const void* pixels;
  ssize_t size = 0;
  EXPECT_EQ(back.FindRect("_frame", &frame), B_OK);
  EXPECT_EQ(frame, BRect(0, 0, 31, 31));
  EXPECT_EQ(back.FindInt32("_cspace", &cspace), B_OK);
  EXPECT_EQ(cspace, 4);
  ASSERT_EQ(back.FindData("_data", B_RAW_TYPE, &pixels, &size), B_OK);
  EXPECT_EQ(size, 1024);
  EXPECT_EQ(static_cast<const char*>(pixels)[3], char(21));
  // Comparing the bytes also covers what the finds above leave out, such as "_bmflags",
  // "_rowbytes" and the order of the fields.
  EXPECT_EQ(Flat(back), b);
}

TEST(BMessageFlatten, EveryFieldTypeSurvivesARoundTrip) {
  BMessage inner('innr');
  inner.AddString("deep", "value");
  int local = 0;
  BMessage m('FExt');
  m.AddString("s", "one");
  // An empty string still has its NUL as data, so it must come back as a second item and not
  // vanish.
  m.AddString("s", BString(""));
  m.AddInt8("i8", -8);
  m.AddInt16("i16", -1600);
  m.AddInt32("i32", 0x7fffffff);
  m.AddInt32("i32", -1);
  // The low 32 bits of -2^40 are all zero, so a value cut to 32 bits would come back as 0.
  m.AddInt64("i64", -(int64(1) << 40));
  m.AddBool("b", true);
  m.AddBool("b", false);
  m.AddFloat("f", 1.25f);
  m.AddDouble("d", -2.5e300);
  m.AddRect("r", BRect(1, 2, 3, 4));
  m.AddPoint("p", BPoint(-5, 6));
  entry_ref ref("/some dir/file.txt");
  m.AddRef("directory", &ref);
  // The address is carried as a plain value: it is compared within the same process and never
  // followed.
  m.AddPointer("ptr", &local);
  m.AddMessage("msg", &inner);
  // The zero in the middle and the two different lengths show that raw items are kept by size and
  // do not end at a zero byte.
  const char raw1[] = {1, 0, 2}, raw2[] = {9};
  m.AddData("raw", B_RAW_TYPE, raw1, 3);
  m.AddData("raw", B_RAW_TYPE, raw2, 1);
  m.AddData("mime", B_MIME_TYPE, "text/plain", 10);  // unknown type, fixed-size

  std::vector<char> b = Flat(m);
  BMessage r;
  ASSERT_EQ(r.Unflatten(b.data(), static_cast<ssize_t>(b.size())), B_OK);
  EXPECT_EQ(r.what, uint32('FExt'));
  EXPECT_EQ(r.CountNames(B_ANY_TYPE), m.CountNames(B_ANY_TYPE));

  const char* s;
  int8 i8;
  int16 i16;
  int32 i32;
  int64 i64;
  bool bo;
  float f;
  double d;
  BRect rect;
  BPoint pt;
  entry_ref gotRef;
  void* ptr;
  BMessage gotInner;
  EXPECT_EQ(r.FindString("s", 1, &s), B_OK);
  EXPECT_STREQ(s, "");
  EXPECT_EQ(r.FindString("s", &s), B_OK);
  EXPECT_STREQ(s, "one");
  EXPECT_EQ(r.FindInt8("i8", &i8), B_OK);
  EXPECT_EQ(i8, -8);
  EXPECT_EQ(r.FindInt16("i16", &i16), B_OK);
  EXPECT_EQ(i16, -1600);
  EXPECT_EQ(r.FindInt32("i32", 1, &i32), B_OK);
  EXPECT_EQ(i32, -1);
  EXPECT_EQ(r.FindInt64("i64", &i64), B_OK);
  EXPECT_EQ(i64, -(int64(1) << 40));
  EXPECT_EQ(r.FindBool("b", 1, &bo), B_OK);
  EXPECT_FALSE(bo);
  EXPECT_EQ(r.FindFloat("f", &f), B_OK);
  EXPECT_EQ(f, 1.25f);
  EXPECT_EQ(r.FindDouble("d", &d), B_OK);
  EXPECT_EQ(d, -2.5e300);
  EXPECT_EQ(r.FindRect("r", &rect), B_OK);
  EXPECT_EQ(rect, BRect(1, 2, 3, 4));
  EXPECT_EQ(r.FindPoint("p", &pt), B_OK);
  EXPECT_EQ(pt, BPoint(-5, 6));
  EXPECT_EQ(r.FindRef("directory", &gotRef), B_OK);
  EXPECT_EQ(gotRef, ref);
  EXPECT_EQ(r.FindPointer("ptr", &ptr), B_OK);
  EXPECT_EQ(ptr, &local);
  ASSERT_EQ(r.FindMessage("msg", &gotInner), B_OK);
  EXPECT_EQ(gotInner.what, uint32('innr'));
  EXPECT_EQ(gotInner.FindString("deep", &s), B_OK);
  EXPECT_STREQ(s, "value");
  const void* data;
  ssize_t size;
  EXPECT_EQ(r.FindData("raw", B_RAW_TYPE, 1, &data, &size), B_OK);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(r.FindData("mime", B_ANY_TYPE, 0, &data, &size), B_OK);
  // The ten bytes were added without a NUL, so the string has to be built with the size.
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), "text/plain");
  EXPECT_EQ(Flat(r), b);  // nothing lost or reordered
}

TEST(BMessageFields, ReportMissingNamesWrongTypesAndBadIndexes) {
  BMessage m;
  m.AddInt32("n", 1);
  int32 v = 77;
  const char* s = nullptr;
  EXPECT_EQ(m.FindInt32("missing", &v), B_NAME_NOT_FOUND);
  EXPECT_EQ(m.FindString("n", &s), B_BAD_TYPE);
  // One item is stored, so 0 is the only valid index and 1 is the first past the end.
  EXPECT_EQ(m.FindInt32("n", 1, &v), B_BAD_INDEX);
  EXPECT_EQ(m.FindInt32("n", -1, &v), B_BAD_INDEX);
  EXPECT_EQ(v, 77);  // untouched on failure
  EXPECT_EQ(m.ReplaceInt32("missing", 2), B_NAME_NOT_FOUND);
  EXPECT_EQ(m.ReplaceString("n", "x"), B_BAD_TYPE);
  EXPECT_EQ(m.ReplaceInt32("n", 3, 2), B_BAD_INDEX);
  // A name holds items of one type: "n" is already an int32 field, so a string cannot join it.
  EXPECT_EQ(m.AddString("n", "x"), B_BAD_TYPE);
  EXPECT_EQ(m.AddString(nullptr, "x"), B_BAD_VALUE);
  EXPECT_EQ(m.AddString("", "x"), B_BAD_VALUE);
  // The name length is stored in one byte. 255 is the most it can hold, and 256 would wrap to 0.
  EXPECT_EQ(m.AddString(std::string(256, 'a').c_str(), "x"), B_BAD_VALUE);
  // The six bytes stop short of the literal's NUL, and string data has to end with one.
  EXPECT_EQ(m.AddData("raw", B_STRING_TYPE, "no nul", 6), B_BAD_VALUE);
  EXPECT_EQ(m.AddData("i", B_INT32_TYPE, "ab", 2), B_BAD_VALUE);
  EXPECT_EQ(m.GetInfo("missing", nullptr), B_NAME_NOT_FOUND);
  EXPECT_FALSE(m.HasString("n"));
  EXPECT_TRUE(m.HasInt32("n"));
  EXPECT_FALSE(m.HasInt32("n", 1));
}

TEST(BMessageFields, InfoReplaceAndRemoveKeepTheFieldOrder) {
  BMessage m;
  m.AddString("a", "x");
  m.AddInt32("b", 1);
  m.AddInt32("b", 2);
  m.AddInt32("c", 3);
  type_code type;
  int32 count;
  bool fixed;
  EXPECT_EQ(m.GetInfo("b", &type, &count), B_OK);
  EXPECT_EQ(type, uint32(B_INT32_TYPE));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(m.GetInfo("a", &type, &fixed), B_OK);
  EXPECT_FALSE(fixed);
  const char* name;
  // The index counts only fields of the asked type: "a" is skipped, "b" is 0 and "c" is 1.
  EXPECT_EQ(m.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_OK);
  EXPECT_STREQ(name, "c");
  EXPECT_EQ(m.GetInfo(B_INT32_TYPE, 2, &name, &type), B_BAD_INDEX);
  // With no field of the type at all the error is the type; the line above has such fields but too
  // few, so there it is the index.
  EXPECT_EQ(m.GetInfo(B_RECT_TYPE, 0, &name, &type), B_BAD_TYPE);
  // Counts fields, not items: the three int32 values lie under two names.
  EXPECT_EQ(m.CountNames(B_INT32_TYPE), 2);
  EXPECT_EQ(m.ReplaceInt32("b", 1, 20), B_OK);
  EXPECT_EQ(m.ReplaceString("a", "longer text"), B_OK);
  int32 v;
  m.FindInt32("b", 1, &v);
  EXPECT_EQ(v, 20);
  // The later items move down, so the 20 at index 1 is found at index 0 afterwards.
  EXPECT_EQ(m.RemoveData("b", 0), B_OK);
  m.FindInt32("b", 0, &v);
  EXPECT_EQ(v, 20);
  EXPECT_EQ(m.RemoveData("b", 0), B_OK);  // the last item takes the field with it
  EXPECT_EQ(m.GetInfo("b", &type), B_NAME_NOT_FOUND);
  EXPECT_EQ(m.RemoveName("a"), B_OK);
  EXPECT_EQ(m.GetInfo(B_ANY_TYPE, 0, &name, &type), B_OK);
  EXPECT_STREQ(name, "c");
  m.MakeEmpty();
  EXPECT_TRUE(m.IsEmpty());
}

TEST(BMessage, CopiesAreIndependent) {
  BMessage a('abcd');
  a.AddString("name", "first");
  BMessage b(a);
  BMessage c;
  c = a;
  // Both ways of copying are done before the source changes, so storage still shared with either
  // copy would show the new text.
  a.ReplaceString("name", "changed");
  a.what = 1;
  const char* s;
  b.FindString("name", &s);
  EXPECT_STREQ(s, "first");
  c.FindString("name", &s);
  EXPECT_STREQ(s, "first");
  EXPECT_EQ(c.what, uint32('abcd'));
}

TEST(BMessageFlatten, StreamsCarrySeveralMessagesBackToBack) {
  BMessage one('one '), two('two ');
  two.AddInt32("x", 2);
  BMallocIO io;
  ssize_t size = 0;
  ASSERT_EQ(one.Flatten(&io, &size), B_OK);
  EXPECT_EQ(size, one.FlattenedSize());
  ASSERT_EQ(two.Flatten(&io), B_OK);
  // Writing left the position at the end, and reading has to start from the first message.
  io.Seek(0, SEEK_SET);
  BMessage r;
  // Must consume only the first message, 17 header bytes and the end byte, or the next read would
  // start in the wrong place.
  ASSERT_EQ(r.Unflatten(&io), B_OK);
  EXPECT_EQ(r.what, uint32('one '));
  ASSERT_EQ(r.Unflatten(&io), B_OK);
  EXPECT_EQ(r.what, uint32('two '));
  EXPECT_TRUE(r.HasInt32("x"));
  EXPECT_EQ(r.Unflatten(&io), B_BAD_DATA);  // nothing left

  // Ten bytes cannot hold even the 17-byte header.
  char small[10];
  EXPECT_EQ(two.Flatten(small, sizeof small), B_BAD_VALUE);
}

TEST(BMessageUnflatten, EveryTruncationFailsAndLeavesTheMessageAlone) {
  std::vector<char> b = Flat(ArchivedBitmap());
  // Runs from no bytes at all to 1170, one short of the whole, so the cut falls once at each place
  // in the header, in the fields and before the end byte.
  for (size_t length = 0; length < b.size(); length++) {
    // Both readers work on this one message in turn; if either stored the archive's what before it
    // met the cut, the last check would fail.
    BMessage m('keep');
    ASSERT_EQ(m.Unflatten(b.data(), static_cast<ssize_t>(length)), B_BAD_DATA) << length;
    BMemoryIO io(b.data(), length);
    ASSERT_EQ(m.Unflatten(&io), B_BAD_DATA) << length;
    EXPECT_EQ(m.what, uint32('keep'));
  }
}

TEST(BMessageUnflatten, DamagedBytesFailCleanly) {
  std::vector<char> good = Flat(ArchivedBitmap());
  // Works on a copy, so damage does not pile up from case to case. The changed bytes must lie
  // within the archive, as nothing here makes it longer.
  auto with = [&](size_t at, std::vector<uint8> bytes) {
    std::vector<char> b = good;
    for (size_t i = 0; i < bytes.size(); i++)
      b[at + i] = static_cast<char>(bytes[i]);
    return b;
  };
  // Each case damages one spot of a good archive.
  struct Case {
    const char* what;
    std::vector<char> bytes;
  } cases[] = {
      {"bad magic", with(0, {'2'})},
      {"header check", with(4, {0, 0, 0, 0})},
      {"unknown field flag", with(17, {0x1b})},
      {"field without valid bit", with(17, {0x0a})},
      {"string without its NUL", with(40, {'x'})},
      {"string data size past the end", with(22, {250})},
      {"zero-length name", with(23, {0})},
      {"rect marked variable-size", with(41, {0x0b})},
      {"missing end byte", with(1170, {1})},
  };
  // The header check is computed from the size and the what value alone. Changes from offset 17 on
  // leave it valid, so it is the field parser that has to refuse them.
  for (const Case& c : cases) {
    BMessage m;
    EXPECT_EQ(m.Unflatten(c.bytes.data(), static_cast<ssize_t>(c.bytes.size())), B_BAD_DATA)
        << c.what;
  }

  BMessage two;
  two.AddInt32("aa", 1);
  two.AddInt32("ab", 2);
  std::vector<char> dup = Flat(two);
  // Of 44 bytes this is index 38: back over the end byte, the 4-byte value and the 2-letter name,
  // then one letter forward. "ab" becomes "aa", a name that is already taken.
  dup[dup.size() - 1 - 4 - 2 + 1] = 'a';  // the second name's last letter
  BMessage m;
  EXPECT_EQ(m.Unflatten(dup.data(), static_cast<ssize_t>(dup.size())), B_BAD_DATA);
}

TEST(BMessageUnflatten, ItemCountsBeyondTheBytesPresentAreRejected) {
  // A field claiming 2^32-1 items must not make the reader allocate for them.
  BMessage many;
  // Passing false makes the items variable-size, so each one is stored as a 4-byte size and its 2
  // bytes.
  many.AddData("v", 'ABCD', "ab", 2, false);
  many.AddData("v", 'ABCD', "cd", 2, false);
  std::vector<char> b = Flat(many);
  // flags, type, then the 4-byte count at offset 22.
  ASSERT_EQ(LE32(b, 22), 2u);
  // Two items are present. A count of 3 or 2^32-1 runs past them, 1 leaves the second item's six
  // bytes over, and 0 would be a field without items.
  for (uint32 count : {3u, 0xffffffffu, 0u, 1u}) {
    for (int i = 0; i < 4; i++)
      b[22 + i] = static_cast<char>((count >> (8 * i)) & 0xff);
    BMessage m;
    EXPECT_EQ(m.Unflatten(b.data(), static_cast<ssize_t>(b.size())), B_BAD_DATA) << count;
  }
}

TEST(BMessageUnflatten, RandomDamageNeverReadsOutOfBounds) {
  // Run under AddressSanitizer this catches any read past the input.
  std::vector<char> good = Flat(ArchivedBitmap());
  // The fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 random(1234);
  int accepted = 0;
  for (int round = 0; round < 3000; round++) {
    // Keeps the whole header and at least one byte after it: 18 plus 0 to 1152 gives 18 to 1170
    // bytes.
    std::vector<char> b(good.begin(), good.begin() + 18 + random() % (good.size() - 18));
    // Changes one to four bytes, none before offset 17, so the header stays as it was written.
    for (int k = 0; k < 1 + round % 4; k++)
      b[17 + random() % (b.size() - 17)] = static_cast<char>(random());
    std::vector<char> exact(b);  // an allocation of exactly the input's size
    BMessage m;
    if (m.Unflatten(exact.data(), static_cast<ssize_t>(exact.size())) == B_OK)
      accepted++;
    BMemoryIO io(exact.data(), exact.size());
    // The result is not looked at; the call is made for the reads it causes.
    m.Unflatten(&io);
  }
  // Whole random buffers are rejected at the header.
  for (int round = 0; round < 1000; round++) {
    // Lengths are 0 to 63, so some buffers are too short to hold a header at all.
    std::vector<char> b(random() % 64);
    for (char& c : b)
      c = static_cast<char>(random());
    BMessage m;
    EXPECT_NE(m.Unflatten(b.data(), static_cast<ssize_t>(b.size())), B_OK);
  }
  EXPECT_LT(accepted, 3000);
}
