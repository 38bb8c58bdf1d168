/*
 * Tests BResources on small resource blobs written to temporary files and on copies of the running
 * test executable, which carries five resources of its own. Helpers build a sound blob and read or
 * write raw bytes; the first tests look resources up by type with name, id or index. The later
 * ones overwrite chosen bytes in a copy of sound data, save it and call SetTo again. A refused
 * file must leave the set empty, and an accepted one must give only data within bounds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "File.h"
#include "ResourceData.h"
#include "Resources.h"
#include "TempDir.h"

using kit_storage::ResourceItem;

namespace {

// A failed lookup turns into a visible marker, so it can't be mistaken for an empty resource, and
// no string is built from a null pointer.
std::string Text(const void* data, size_t size) {
  return data == nullptr ? std::string("(null)")
                         : std::string(static_cast<const char*>(data), size);
}

// A file that can't be opened gives an empty vector, not an error; the executable test checks the
// size for that reason.
std::vector<uint8> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8>(std::istreambuf_iterator<char>(in), {});
}

// Opening truncates the file, so a shorter blob keeps no tail from the case before. The stream is
// a temporary, closed at the end of the statement, so the bytes are written out before SetTo reads
// them.
void WriteBytes(const std::string& path, const std::vector<uint8>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The key's type picks the overload: a string looks up by name, an integer by id.
template <typename Key>
std::string Load(BResources& resources, type_code type, Key key) {
  size_t size = 0;
  const void* data = resources.LoadResource(type, key, &size);
  return Text(data, size);
}

// The data is stored without a trailing NUL: "find" takes 4 bytes here, against 5 in the
// executable's own resources.
ResourceItem Item(type_code type, int32 id, const char* name, const std::string& data) {
  return {type, id, name, std::vector<uint8>(data.begin(), data.end())};
}

std::vector<uint8> SampleBlob() {
  std::vector<uint8> blob;
  // The order matters to the tests below: index 0 is the only 'BBMP' entry, and indexes 1 and 2
  // share a type and a name. EXPECT is used because ASSERT can't stand in a function that returns
  // a value.
  EXPECT_EQ(kit_storage::FlattenResources(
                {Item('BBMP', 1, "BMP:FIND", "find"), Item('MIMS', 0, "BEOS:TYPE", "app"),
                 Item('MIMS', 2, "BEOS:TYPE", "elf")},
                &blob),
            B_OK);
  return blob;
}

// Writes the lowest byte first: 1000, or 0x3e8, is stored as e8 03 00 00. The four bytes must
// already exist in the vector.
void Put32(std::vector<uint8>* b, size_t at, uint32 v) {
  for (int i = 0; i < 4; i++)
    (*b)[at + i] = static_cast<uint8>(v >> (8 * i));
}

}  // namespace

TEST(Resources, AreFoundByTypeAndNameTogether) {
  TempDir dir;
  WriteBytes(dir / "set.rsrc", SampleBlob());
  BResources resources;
  ASSERT_EQ(resources.SetTo((dir / "set.rsrc").c_str()), B_OK);
  size_t size = 0;
  EXPECT_EQ(Load(resources, 'BBMP', "BMP:FIND"), "find");
  EXPECT_EQ(resources.LoadResource('ICON', "BMP:FIND", &size), nullptr);
  EXPECT_FALSE(resources.HasResource('ICON', "BMP:FIND"));
  EXPECT_EQ(resources.LoadResource('BBMP', "BMP:EXPORT", &size), nullptr);
  // Two resources may share a name; by name the first is taken, by id each.
  EXPECT_EQ(Load(resources, 'MIMS', "BEOS:TYPE"), "app");
  EXPECT_EQ(Load(resources, 'MIMS', 2), "elf");
  // Id 1 exists, but under 'BBMP': ids, like names, count only within their type.
  EXPECT_FALSE(resources.HasResource('MIMS', 1));
  EXPECT_EQ(resources.LoadResource('MIMS', static_cast<const char*>(nullptr), &size), nullptr);

  type_code type;
  int32 id;
  const char* name;
  // Without a type the index runs over the whole set, so 2 is the last of three and 3 fails.
  ASSERT_TRUE(resources.GetResourceInfo(2, &type, &id, &name, &size));
  EXPECT_EQ(type, static_cast<type_code>('MIMS'));
  EXPECT_EQ(id, 2);
  EXPECT_STREQ(name, "BEOS:TYPE");
  EXPECT_FALSE(resources.GetResourceInfo(3, &type, &id, &name, &size));
  // With a type the index counts only entries of that type: index 1 among 'MIMS' is the resource
  // with id 2.
  ASSERT_TRUE(resources.GetResourceInfo('MIMS', 1, &id, &name, &size));
  EXPECT_EQ(id, 2);
}

TEST(Resources, OfTheRunningExecutableSurviveStrip) {
  BResources own;
  ASSERT_EQ(own.SetToRunningExecutable(), B_OK);
  size_t size = 0;
  // The explicit length takes in the literal's NUL, which is part of the embedded data: four
  // letters plus one byte.
  EXPECT_EQ(Load(own, 'BBMP', "BMP:FIND"), std::string("find", 5));
  EXPECT_EQ(own.LoadResource('ICON', "BMP:FIND", &size), nullptr);
  EXPECT_EQ(own.CountResources(), 5);

  TempDir dir;
  const std::string copy = dir / "stripped";
  std::filesystem::copy_file("/proc/self/exe", copy);
  const std::string command = std::string(MORVANE_STRIP) + " --strip-all '" + copy + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // Proves that strip removed something; otherwise the checks below could pass on an unchanged
  // copy.
  ASSERT_LT(std::filesystem::file_size(copy), std::filesystem::file_size("/proc/self/exe"));
  BResources stripped;
  ASSERT_EQ(stripped.SetTo(copy.c_str()), B_OK);
  EXPECT_EQ(Load(stripped, 'BBMP', 2), std::string("export", 7));
  EXPECT_EQ(stripped.CountResources(), 5);
}

TEST(Resources, AFileWithoutThemHasNone) {
  TempDir dir;
  std::filesystem::copy_file("/proc/self/exe", dir / "plain");
  std::string command = std::string(MORVANE_OBJCOPY) +
                        " --remove-section=" + kit_storage::kResourceSection + " '" +
                        (dir / "plain") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  BResources none;
  // An executable without the section is valid and just holds no resources, while the text file
  // below is refused as bad data.
  EXPECT_EQ(none.SetTo((dir / "plain").c_str()), B_OK);
  EXPECT_EQ(none.CountResources(), 0);
  EXPECT_FALSE(none.HasResource('BBMP', "BMP:FIND"));

  dir.WriteFile("text", "neither an executable nor resources");
  EXPECT_EQ(none.SetTo((dir / "text").c_str()), B_BAD_DATA);
  EXPECT_EQ(none.SetTo((dir / "missing").c_str()), B_ENTRY_NOT_FOUND);
  // The cast picks the BFile overload; a bare nullptr would fit the path overload as well.
  EXPECT_EQ(none.SetTo(static_cast<BFile*>(nullptr)), B_BAD_VALUE);
}

// Each case damages a sound blob; the whole set must then be refused.
TEST(Resources, DamagedResourceDataFailsEveryLookup) {
  const std::vector<uint8> good = SampleBlob();
  // The cases address fields by byte offset. In the header, 4 is the version, 8 the count and 12
  // the total size; in an entry, 0 is the type, 4 the id, 8 and 12 the name's offset and length,
  // 16 and 20 the data's offset and size. A size of 0xffffffff also tests the arithmetic: added to
  // an offset in 32 bits, it would wrap to one less than that offset.
  const size_t table = kit_storage::kResourceHeaderSize;
  const size_t entry1 = table + kit_storage::kResourceEntrySize;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8>*)> damage;
  };
  const Case cases[] = {
      {"empty", [](auto* b) { b->clear(); }},
      {"header cut", [](auto* b) { b->resize(10); }},
      {"table cut", [&](auto* b) { b->resize(table + 30); }},
      {"last byte missing", [](auto* b) { b->pop_back(); }},
      {"bad magic", [](auto* b) { (*b)[0] = 'X'; }},
      {"unknown version", [](auto* b) { (*b)[4] = 2; }},
      {"huge count", [](auto* b) { Put32(b, 8, 0xffffffff); }},
      {"count past the data", [](auto* b) { Put32(b, 8, 1000); }},
      {"total beyond the file", [&](auto* b) { Put32(b, 12, static_cast<uint32>(b->size() + 1)); }},
      {"total before the table", [](auto* b) { Put32(b, 12, 20); }},
      {"name inside the table", [&](auto* b) { Put32(b, table + 8, 4); }},
      {"name beyond the end", [&](auto* b) { Put32(b, table + 8, 0xfffffff0); }},
      {"name too long", [&](auto* b) { Put32(b, table + 12, 300); }},
      {"name without its NUL", [&](auto* b) { Put32(b, table + 12, 9); }},
      {"data beyond the end", [&](auto* b) { Put32(b, table + 20, 0xffffffff); }},
      {"data offset inside the table", [&](auto* b) { Put32(b, entry1 + 16, 0); }},
      {"type and id twice",
       [&](auto* b) {
         // Entry 1 gets the key of entry 0, 'BBMP' with id 1. Its offsets stay valid, so the
         // duplicate is the only ground for refusal.
         Put32(b, entry1, 'BBMP');
         Put32(b, entry1 + 4, 1);
       }},
  };
  TempDir dir;
  const std::string path = dir / "damaged.rsrc";
  for (const Case& c : cases) {
    // Each case starts from the sound blob, so damage doesn't pile up.
    std::vector<uint8> blob = good;
    c.damage(&blob);
    WriteBytes(path, blob);
    BResources resources(nullptr);
    BFile file(path.c_str(), B_READ_ONLY);
    // Any error code will do, but refusal is all or nothing: the lookups must fail even where the
    // damage lies in another entry.
    EXPECT_NE(resources.SetTo(&file), B_OK) << c.what;
    size_t size = 0;
    EXPECT_EQ(resources.LoadResource('BBMP', "BMP:FIND", &size), nullptr) << c.what;
    EXPECT_EQ(resources.LoadResource('BBMP', 1, &size), nullptr) << c.what;
    EXPECT_EQ(resources.CountResources(), 0) << c.what;
  }
}

// The same for the executable's section headers: every value is checked.
TEST(Resources, DamagedExecutablesFailWithoutCrashing) {
  const std::vector<uint8> good = ReadBytes("/proc/self/exe");
  ASSERT_GT(good.size(), 64u);
  ASSERT_EQ(good[4], 2) << "these cases are written for 64-bit executables";
  // Reads little-endian values from the undamaged image, so the offsets used by the cases stay
  // right whatever a case has changed.
  auto get = [&](size_t at, size_t n) {
    uint64 v = 0;
    for (size_t i = 0; i < n; i++)
      v |= uint64{good[at + i]} << (8 * i);
    return v;
  };
  const uint64 shoff = get(40, 8), shnum = get(60, 2), shstrndx = get(62, 2);
  auto put = [](std::vector<uint8>* b, size_t at, uint64 v, size_t n) {
    for (size_t i = 0; i < n; i++)
      (*b)[at + i] = static_cast<uint8>(v >> (8 * i));
  };
  // The resource section's header.
  size_t rsrc = 0;
  // An ELF64 section header is 64 bytes long: the name's offset is at 0, the type at 4, the file
  // offset at 24 and the size at 32. This is the file offset of the table holding the section
  // names.
  const uint64 namesAt = get(shoff + shstrndx * 64 + 24, 8);
  // Section 0 is the reserved null entry.
  for (uint64 i = 1; i < shnum; i++) {
    size_t header = shoff + i * 64;
    const char* name = reinterpret_cast<const char*>(good.data() + namesAt + get(header, 4));
    if (std::strcmp(name, kit_storage::kResourceSection) == 0)
      rsrc = header;
  }
  // Zero can mean "not found" because the ELF header occupies the start of the file.
  ASSERT_NE(rsrc, 0u);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8>*)> damage;
  };
  // Several values are chosen to overflow or to pass a partial check. A header offset of ~0ull -
  // 100 plus two headers (128 bytes) wraps to 27, so a plain sum would look small. A section
  // starting at size - 2 begins inside the file but ends outside it.
  const Case cases[] = {
      {"cut in the ELF header", [](auto* b) { b->resize(40); }},
      {"cut before the section headers", [&](auto* b) { b->resize(shoff + 10); }},
      {"big-endian", [&](auto* b) { (*b)[5] = 2; }},
      {"unknown class", [&](auto* b) { (*b)[4] = 7; }},
      {"section headers beyond the end", [&](auto* b) { put(b, 40, ~0ull - 100, 8); }},
      {"section header size too small", [&](auto* b) { put(b, 58, 8, 2); }},
      {"too many sections", [&](auto* b) { put(b, 60, 0xfff0, 2); }},
      {"name table index out of range", [&](auto* b) { put(b, 62, shnum + 3, 2); }},
      {"name table beyond the end", [&](auto* b) { put(b, shoff + shstrndx * 64 + 32, ~0ull, 8); }},
      {"section beyond the end", [&](auto* b) { put(b, rsrc + 24, b->size() - 2, 8); }},
      {"section size huge", [&](auto* b) { put(b, rsrc + 32, ~0ull, 8); }},
      {"section without bytes", [&](auto* b) { put(b, rsrc + 4, 8, 4); }},
      {"section data damaged", [&](auto* b) { (*b)[get(rsrc + 24, 8)] ^= 0xff; }},
  };
  TempDir dir;
  const std::string path = dir / "damaged";
  for (const Case& c : cases) {
    std::vector<uint8> bytes = good;
    c.damage(&bytes);
    WriteBytes(path, bytes);
    BResources resources;
    EXPECT_NE(resources.SetTo(path.c_str()), B_OK) << c.what;
    size_t size = 0;
    EXPECT_EQ(resources.LoadResource('BBMP', "BMP:FIND", &size), nullptr) << c.what;
  }
}

// Every single byte of the header and table replaced by a few values: what
// is still accepted must lie inside the blob.
TEST(Resources, NoDamageToTheTableReadsOutsideIt) {
  const std::vector<uint8> good = SampleBlob();
  TempDir dir;
  const std::string path = dir / "fuzz.rsrc";
  // The 3 is the number of entries in SampleBlob and must change with it.
  const size_t covered = kit_storage::kResourceHeaderSize + 3 * kit_storage::kResourceEntrySize;
  for (size_t at = 0; at < covered; at++) {
    for (uint8 value : {uint8{0}, uint8{1}, uint8{0x7f}, uint8{0xff}}) {
      std::vector<uint8> blob = good;
      blob[at] = value;
      WriteBytes(path, blob);
      BResources resources;
      // Refusal is a good outcome. Other changes leave a sound table, such as a new type byte or a
      // value the byte already had, and those go on to be read in full.
      if (resources.SetTo(path.c_str()) != B_OK)
        continue;
      type_code type;
      int32 id;
      const char* name;
      size_t size;
      for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &size); i++) {
        // The type and id just reported must lead back to a resource.
        const void* data = resources.LoadResource(type, id, &size);
        ASSERT_NE(data, nullptr);
        ASSERT_LE(size, blob.size());
        std::string copy = Text(data, size);  // touches every byte (checked under ASan)
        ASSERT_LE(std::strlen(name), kit_storage::kMaxResourceName);
      }
    }
  }
}
