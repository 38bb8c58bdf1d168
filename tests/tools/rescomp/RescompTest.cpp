/*
 * Compiles, lists and attaches resource definitions and compares the outcome with exact text and
 * bytes. The Rescomp cases run the tool as a command and read its files back through its own
 * listing, BResources and BMessage; the RescompDefinition cases call the parser directly, without
 * a process or an output file. Several cases compile sample.def from this folder, so that file and
 * the sizes, ids and pixel values expected here must be changed together.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Command.h"
#include "GraphicsDefs.h"
#include "Message.h"
#include "ResourceDefinition.h"
#include "Resources.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kTool = std::string(MORVANE_BIN_DIR) + "/morvane-rescomp";
const std::string kHere = std::string(MORVANE_SOURCE_DIR) + "/tests/tools/rescomp";

using Result = CommandResult;

Result RunTool(const std::string& arguments) { return RunCommand("'" + kTool + "' " + arguments); }

// The size is passed along, so zero bytes inside the data are kept. A missing resource gives
// "(none)", which makes a comparison fail with readable text.
std::string Load(BResources& resources, type_code type, int32 id) {
  size_t size = 0;
  const void* data = resources.LoadResource(type, id, &size);
  return data ? std::string(static_cast<const char*>(data), size) : "(none)";
}

}  // namespace

TEST(Rescomp, ListsTypeIdNameAndSizeOfEachResource) {
  TempDir dir;
  Result compiled = RunTool("compile '" + kHere + "/sample.def' '" + (dir / "sample.rsrc") + "'");
  ASSERT_EQ(compiled.status, 0) << compiled.output;
  Result listed = RunTool("list '" + (dir / "sample.rsrc") + "'");
  EXPECT_EQ(listed.status, 0);
  // The 34 characters of the type and a final zero make the 35 bytes of 'MIMS'; a 16 x 16 icon
  // takes 256. The order is neither by type nor by id.
  EXPECT_EQ(listed.output,
            "'APPF' 1 \"BEOS:APP_FLAGS\" 4\n"
            "'MIMS' 0 \"BEOS:TYPE\" 35\n"
            "'LONG' -3 \"\" 12\n"
            "'RAWT' 5 \"say \\\"hi\\\"\" 5\n"
            "'MICN' 101 \"BEOS:M:STD_ICON\" 256\n"
            "'APPV' 1 \"BEOS:APP_VERSION\" 680\n"
            "'BBMP' 1 \"BMP:FIND\" 1171\n");
}

TEST(Rescomp, EncodesEveryKindOfData) {
  TempDir dir;
  ASSERT_EQ(RunTool("compile '" + kHere + "/sample.def' '" + (dir / "s.rsrc") + "'").status, 0);
  BResources resources;
  ASSERT_EQ(resources.SetTo((dir / "s.rsrc").c_str()), B_OK);
  // The length is given because a string built from a literal would otherwise end at its first
  // zero; here the closing zero counts as data.
  EXPECT_EQ(Load(resources, 'MIMS', 0), std::string("application/x-vnd.quillomarsh.kadu\0", 35));
  // Three 32-bit numbers, low byte first: -1, 16 and -1.
  EXPECT_EQ(Load(resources, 'LONG', -3),
            std::string("\xff\xff\xff\xff\x10\0\0\0\xff\xff\xff\xff", 12));
  EXPECT_EQ(Load(resources, 'RAWT', 5), std::string("b\0lob", 5));

  std::string icon = Load(resources, 'MICN', 101);
  ASSERT_EQ(icon.size(), 256u);
  // Without the cast a signed char would turn 255 into -1. Rows are 16 long, so index 17 is column
  // 1 of row 1.
  EXPECT_EQ(uint8(icon[0]), 0);     // '#', top left
  EXPECT_EQ(uint8(icon[17]), 255);  // '.', row 1
  EXPECT_EQ(uint8(icon[2 * 16 + 2]), 63);
  EXPECT_EQ(uint8(icon[3 * 16 + 3]), 7);  // a quote is a pixel like any other

  std::string version = Load(resources, 'APPV', 1);
  // The first 340 bytes hold five numbers in 20 bytes, a short text in 64 and a long one in 256,
  // so the texts begin at 20 and 84. The other 340 bytes are zero.
  ASSERT_EQ(version.size(), 680u);
  uint32 numbers[5];
  std::memcpy(numbers, version.data(), sizeof numbers);
  EXPECT_EQ(numbers[0], 1u);
  EXPECT_EQ(numbers[1], 2u);
  EXPECT_EQ(numbers[2], 0u);
  EXPECT_EQ(numbers[3], 5u);
  EXPECT_EQ(numbers[4], 0u);
  EXPECT_STREQ(version.data() + 20, "Morvane for R5/Dano");
  // The text has 19 characters; the other 45 bytes of its field must be zero, so that no stray
  // memory reaches the file.
  EXPECT_EQ(version.substr(20 + 19, 64 - 19), std::string(64 - 19, '\0'));
  EXPECT_STREQ(version.data() + 84, "Morvane for R5/Dano by Someone (Maker)");
  EXPECT_EQ(version.substr(340), std::string(340, '\0'));
}

TEST(Rescomp, AnArchivedBitmapIsAFlattenedMessageOf1171Bytes) {
  TempDir dir;
  ASSERT_EQ(RunTool("compile '" + kHere + "/sample.def' '" + (dir / "s.rsrc") + "'").status, 0);
  BResources resources;
  ASSERT_EQ(resources.SetTo((dir / "s.rsrc").c_str()), B_OK);
  size_t size = 0;
  const char* bytes = static_cast<const char*>(resources.LoadResource('BBMP', "BMP:FIND", &size));
  ASSERT_NE(bytes, nullptr);
  ASSERT_EQ(size, 1171u);
  // The message signature 'FOB1', stored low byte first.
  EXPECT_EQ(std::string(bytes, 4), "1BOF");

  BMessage archive;
  ASSERT_EQ(archive.Unflatten(bytes, static_cast<ssize_t>(size)), B_OK);
  EXPECT_EQ(archive.what, 0u);
  // Going through the fields by index pins their order too, which the lookups by name below would
  // not notice.
  const char* const order[] = {"class", "_frame", "_cspace", "_bmflags", "_rowbytes", "_data"};
  for (int32 i = 0; i < 6; i++) {
    const char* name = nullptr;
    type_code type;
    ASSERT_EQ(archive.GetInfo(B_ANY_TYPE, i, &name, &type), B_OK);
    EXPECT_STREQ(name, order[i]);
  }
  const char* className = nullptr;
  BRect frame;
  int32 space = 0, flags = 0, rowBytes = 0;
  EXPECT_EQ(archive.FindString("class", &className), B_OK);
  EXPECT_STREQ(className, "BBitmap");
  EXPECT_EQ(archive.FindRect("_frame", &frame), B_OK);
  EXPECT_EQ(frame, BRect(0, 0, 31, 31));
  EXPECT_EQ(archive.FindInt32("_cspace", &space), B_OK);
  EXPECT_EQ(space, 4);
  EXPECT_EQ(archive.FindInt32("_bmflags", &flags), B_OK);
  EXPECT_EQ(flags, 1);
  EXPECT_EQ(archive.FindInt32("_rowbytes", &rowBytes), B_OK);
  EXPECT_EQ(rowBytes, 32);
  const void* data = nullptr;
  ssize_t dataSize = 0;
  ASSERT_EQ(archive.FindData("_data", B_RAW_TYPE, &data, &dataSize), B_OK);
  // 32 rows of 32 bytes without padding; the other 147 of the 1171 bytes are the message's own
  // header and field entries.
  ASSERT_EQ(dataSize, 1024);
  const uint8* pixels = static_cast<const uint8*>(data);
  EXPECT_EQ(pixels[0], 255);            // '.' at the top left
  EXPECT_EQ(pixels[12 * 32 + 12], 27);  // 'o' in the middle of the glass
  EXPECT_EQ(pixels[31 * 32 + 13], 0);   // '#' of the handle on the last row
}

TEST(Rescomp, AttachReplacesTheSectionAndSurvivesStrip) {
  TempDir dir;
  const std::string exe = dir / "program";
  fs::copy_file(MORVANE_PLAIN_PROGRAM, exe);
  // This bystander shares the stem of the executable's name and must keep its contents through
  // both attaches.
  std::ofstream(dir / "program.rsrc") << "a file of the user's";
  const std::string first = dir / "first.def";
  // The unnamed stream closes at the end of the statement, so the text is on file before the tool
  // starts.
  std::ofstream(first) << "resource 'BBMP' 1 \"BMP:FIND\" string \"one\"\n";
  Result attached = RunTool("attach '" + exe + "' '" + first + "'");
  ASSERT_EQ(attached.status, 0) << attached.output;
  // The second definition drops id 1 and gives its name to an 'ICON', so a merge with the old
  // section would show in the listing.
  std::ofstream(first) << "resource 'BBMP' 2 \"BMP:EXPORT\" string \"two\"\n"
                       << "resource 'ICON' 3 \"BMP:FIND\" string \"three\"\n";
  attached = RunTool("attach '" + exe + "' '" + first + "'");
  ASSERT_EQ(attached.status, 0) << attached.output;
  EXPECT_TRUE(fs::status(exe).permissions() == fs::status(MORVANE_PLAIN_PROGRAM).permissions());
  // These are program, program.rsrc and first.def, with no work file beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / ""), fs::directory_iterator()), 3);
  std::ifstream user(dir / "program.rsrc");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(user), {}), "a file of the user's");

  // Strip discards sections it takes to be needless, so the resources must be kept in a form that
  // it leaves alone.
  ASSERT_EQ(std::system(("'" + std::string(MORVANE_STRIP) + "' '" + exe + "'").c_str()), 0);
  // Strings are stored with their closing zero: "two" takes 4 bytes and "three" takes 6.
  EXPECT_EQ(RunTool("list '" + exe + "'").output,
            "'BBMP' 2 \"BMP:EXPORT\" 4\n'ICON' 3 \"BMP:FIND\" 6\n");
  EXPECT_EQ(std::system(("'" + exe + "'").c_str()), 0) << "the program still runs";

  BResources resources;
  ASSERT_EQ(resources.SetTo(exe.c_str()), B_OK);
  size_t size = 0;
  // The name now exists only under 'ICON', so a lookup has to match type and name together.
  EXPECT_EQ(resources.LoadResource('BBMP', "BMP:FIND", &size), nullptr);
  EXPECT_NE(resources.LoadResource('ICON', "BMP:FIND", &size), nullptr);
}

TEST(Rescomp, AFailedAttachLeavesTheExecutableAsItWas) {
  TempDir dir;
  const std::string exe = dir / "program";
  fs::copy_file(MORVANE_PLAIN_PROGRAM, exe);
  const auto before = fs::file_size(exe);
  std::ofstream(dir / "bad.def") << "resource 'BBMP' 1 \"x\" nonsense\n";
  Result failed = RunTool("attach '" + exe + "' '" + (dir / "bad.def") + "'");
  EXPECT_NE(failed.status, 0);
  EXPECT_EQ(failed.output,
            "morvane-rescomp: " + (dir / "bad.def") + ":1: unknown kind of data \"nonsense\"\n");
  std::ofstream(dir / "good.def") << "resource 'BBMP' 1 \"x\" int32 1\n";
  // With /bin/false in place of objcopy the attach fails although the definition is good.
  failed = RunTool("--objcopy /bin/false attach '" + exe + "' '" + (dir / "good.def") + "'");
  EXPECT_NE(failed.status, 0);
  EXPECT_EQ(fs::file_size(exe), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / ""), fs::directory_iterator()), 3)
      << "no temporary file is left behind";

  // A text file is no resource file; a call without a command is a usage error, status 2, while
  // asking for help succeeds.
  EXPECT_NE(RunTool("list '" + (dir / "bad.def") + "'").status, 0);
  EXPECT_EQ(RunTool("").status, 2);
  Result help = RunTool("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("legend C N"), std::string::npos);
}

// Each bad definition must be refused with the line where the fault is.
TEST(RescompDefinition, APngBecomesAnArchivedRgba32BitmapOfItsSize) {
  ResourceDefinition definition;
  ASSERT_TRUE(definition.Parse("resource 'BBMP' 3 \"BMP:FIND@2x\" png \"" MORVANE_SOURCE_DIR
                               "/resources/pictures/find-64.png\"\n",
                               "test.def", kHere))
      << definition.Error();
  ASSERT_EQ(definition.Items().size(), 1u);
  const std::vector<uint8>& data = definition.Items()[0].data;
  BMessage archive;
  ASSERT_EQ(archive.Unflatten(reinterpret_cast<const char*>(data.data()),
                              static_cast<ssize_t>(data.size())),
            B_OK);
  BRect frame;
  int32 space = 0, rowBytes = 0;
  const void* bits = nullptr;
  ssize_t size = 0;
  ASSERT_EQ(archive.FindRect("_frame", &frame), B_OK);
  // Inclusive edges: 64 pixels run from 0 to 63. At four bytes each a row takes 64 * 4 = 256
  // bytes.
  EXPECT_EQ(frame, BRect(0, 0, 63, 63));
  ASSERT_EQ(archive.FindInt32("_cspace", &space), B_OK);
  EXPECT_EQ(space, B_RGBA32);
  ASSERT_EQ(archive.FindInt32("_rowbytes", &rowBytes), B_OK);
  EXPECT_EQ(rowBytes, 256);
  ASSERT_EQ(archive.FindData("_data", B_RAW_TYPE, &bits, &size), B_OK);
  EXPECT_EQ(size, 64 * 64 * 4);
}

TEST(RescompDefinition, ErrorsNameTheLine) {
  const std::string row16(16, '.');
  std::string picture = "resource 'ICON' 1 \"i\" picture 16\nlegend . 255\n";
  for (int i = 0; i < 16; i++)
    picture += row16 + "\n";
  struct Case {
    std::string text;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"# fine\n\nresource BBMP 1 \"x\" int32 1\n", 3, "expected a type code"},
      {"resource 'BBM' 1 \"x\" int32 1\n", 1, "four characters"},
      {"resource 'BBMP' one \"x\" int32 1\n", 1, "expected an id"},
      {"resource 'BBMP' 4294967296 \"x\" int32 1\n", 1, "out of range"},
      {"resource 'BBMP' 1 x int32 1\n", 1, "a name in double quotes"},
      {"resource 'BBMP' 1 \"x int32 1\n", 1, "unterminated text"},
      {"resource 'BBMP' 1 \"\\q\" int32 1\n", 1, "unknown escape"},
      {"resource 'BBMP' 1 \"x\" int32\n", 1, "at least one value"},
      {"resource 'BBMP' 1 \"x\"\n", 1, "expected: resource"},
      {"resource 'BBMP' 1 \"x\" int32 1 2 z\n", 1, "expected an integer"},
      {"resource 'BBMP' 1 \"x\" int32 1\nresource 'BBMP' 1 \"y\" int32 1\n", 2, "already defined"},
      {"resource 'BBMP' 1 \"x\" string \"a\" \"b\"\n", 1, "wrong number of values"},
      {"resource 'BBMP' 1 \"x\" file \"no-such-file\"\n", 1, "cannot read"},
      {"resource 'BBMP' 1 \"x\" png \"no-such-file.png\"\n", 1, "as a picture"},
      {"resource 'BBMP' 1 \"x\" png \"RescompTest.cpp\"\n", 1, "as a picture"},
      {"resource 'BBMP' 1 \"" + std::string(256, 'n') + "\" int32 1\n", 1, "longer than 255"},
      {"stray words\n", 1, "expected \"resource\""},
      {"resource 'ICON' 1 \"i\" picture 24\n", 1, "16 or 32"},
      {picture + "end\nresource 'ICON' 1 \"j\" int32 1\n", 20, "already defined"},
      {picture, 1, "no \"end\""},
      {picture + "resource 'ICON' 2 \"j\" int32 1\n", 19, "begun on line 1 has no \"end\""},
      {"resource 'APPV' 1 \"v\" version\nmajor 1\nresource 'ICON' 2 \"j\" int32 1\n", 3,
       "begun on line 1"},
      {"resource 'ICON' 1 \"i\" picture 16\nlegend . 255\n" + row16 + "\nend\n", 4,
       "1 rows, not 16"},
      {"resource 'ICON' 1 \"i\" picture 16\nlegend . 255\n" + row16 + "x\n", 3, "17 characters"},
      {"resource 'ICON' 1 \"i\" picture 16\nlegend . 255\n..x" + row16.substr(3) + "\n", 3,
       "'x' is not in the legend"},
      {"resource 'ICON' 1 \"i\" picture 16\nlegend . 256\n", 2, "out of range"},
      {"resource 'ICON' 1 \"i\" picture 16\nlegend . 1 . 2\n", 2, "twice"},
      {"resource 'ICON' 1 \"i\" picture 16\nlegend .. 1\n", 2, "one character"},
      {picture + row16 + "\n", 19, "more than 16 rows"},
      {"resource 'APPV' 1 \"v\" version\nmajor 1\nmajor 2\nend\n", 3, "given twice"},
      {"resource 'APPV' 1 \"v\" version\nmajor -1\nend\n", 2, "out of range"},
      {"resource 'APPV' 1 \"v\" version\nshort \"" + std::string(64, 's') + "\"\nend\n", 2,
       "longer than 63"},
      {"resource 'APPV' 1 \"v\" version\nlong \"" + std::string(256, 'l') + "\"\nend\n", 2,
       "longer than 255"},
      {"resource 'APPV' 1 \"v\" version\nflavour 3\nend\n", 2, "unknown version field"},
  };
  for (const Case& c : cases) {
    ResourceDefinition definition;
    EXPECT_FALSE(definition.Parse(c.text, "test.def", kHere)) << c.text;
    // The prefix checks file and line exactly; of the message only a telling part is compared.
    const std::string prefix = "test.def:" + std::to_string(c.line) + ": ";
    EXPECT_EQ(definition.Error().substr(0, prefix.size()), prefix) << definition.Error();
    EXPECT_NE(definition.Error().find(c.message), std::string::npos) << definition.Error();
    // A fault voids the whole text: the case with 'BBMP' 1 twice has a good first resource, yet no
    // item may remain.
    EXPECT_TRUE(definition.Items().empty());
  }
}
