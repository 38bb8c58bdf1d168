/*
 * Checks the text and status BPath gives for a folder, an optional leaf and a normalize flag.
 * Before each test a fresh temporary tree is made with sub/deeper and a link to sub, which the
 * normalizing cases look up on disk; the plain cases work on the text alone. The last tests build
 * paths from relative text, a BDirectory and a BEntry against the same tree.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "Directory.h"
#include "Entry.h"
#include "Path.h"
#include "TempDir.h"

namespace fs = std::filesystem;

class PathBuilding : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "sub/deeper");
    fs::create_directory_symlink(dir / "sub", dir / "link");
  }
  TempDir dir;
};

TEST_F(PathBuilding, JoinsFolderAndLeafWithExactlyOneSlash) {
  struct Case {
    std::string folder;
    const char* leaf;
    bool normalize;
    std::string expected;
  };
  // The normalized cases expect results that begin with this same text, so the temporary folder's
  // own path must contain no links.
  const std::string d = dir.Path();
  const Case cases[] = {
      {d, "kadu.sdb", false, d + "/kadu.sdb"},
      {d + "/", "kadu.sdb", false, d + "/kadu.sdb"},
      {d + "//", "kadu.sdb", false, d + "/kadu.sdb"},
      {d + "/", nullptr, false, d},
      {d, "kadu.sdb", true, d + "/kadu.sdb"},
      {d + "/", "kadu.sdb", true, d + "/kadu.sdb"},
      // Without normalisation nothing is resolved or looked up.
      {d + "/link", "x", false, d + "/link/x"},
      {d + "/sub/../sub", "x", false, d + "/sub/../sub/x"},
      {d + "/missing", "x", false, d + "/missing/x"},
      // With it, dots, doubled slashes and links in the folders go.
      {d + "/link", "x", true, d + "/sub/x"},
      {d + "//sub/./deeper/..", "x", true, d + "/sub/x"},
      {d + "/sub", "deeper/../x", true, d + "/sub/x"},
      {d + "/sub", "..", true, d},
      {d, "link", true, d + "/link"},  // a link as the last component stays
      {"/", "x", false, "/x"},
      {"/", nullptr, true, "/"},
  };
  for (const Case& c : cases) {
    BPath path(c.folder.c_str(), c.leaf, c.normalize);
    // An assertion ends the whole table at the first case that fails to initialise, while a wrong
    // text below lets the later cases run.
    ASSERT_EQ(path.InitCheck(), B_OK) << c.folder << " + " << (c.leaf ? c.leaf : "(none)");
    EXPECT_STREQ(path.Path(), c.expected.c_str())
        << c.folder << " + " << (c.leaf ? c.leaf : "(none)") << " normalize=" << c.normalize;
  }
}

TEST_F(PathBuilding, AppendBehavesLikeSetToWithALeaf) {
  BPath path((dir.Path() + "/").c_str());
  ASSERT_EQ(path.Append("sub"), B_OK);
  ASSERT_EQ(path.Append("kadu.sdb", false), B_OK);
  EXPECT_EQ(std::string(path.Path()), dir / "sub/kadu.sdb");
  EXPECT_STREQ(path.Leaf(), "kadu.sdb");

  BPath parent;
  ASSERT_EQ(path.GetParent(&parent), B_OK);
  EXPECT_EQ(std::string(parent.Path()), dir / "sub");
  // The root is a valid path with no leaf and no parent: its leaf is an empty string, whereas an
  // unset path gives a null pointer.
  BPath root("/");
  EXPECT_STREQ(root.Leaf(), "");
  EXPECT_EQ(root.GetParent(&parent), B_ENTRY_NOT_FOUND);
}

TEST_F(PathBuilding, RejectsWhatCannotFormAPath) {
  EXPECT_EQ(BPath("").InitCheck(), B_BAD_VALUE);
  EXPECT_EQ(BPath(static_cast<const char*>(nullptr)).InitCheck(), B_BAD_VALUE);
  EXPECT_EQ(BPath(dir.Path().c_str(), "/etc/passwd").InitCheck(), B_BAD_VALUE);
  // Normalizing needs the folder to exist but not the leaf: x is missing under dir/sub too, yet
  // that join succeeds in the table above.
  EXPECT_EQ(BPath((dir / "missing").c_str(), "x", true).InitCheck(), B_ENTRY_NOT_FOUND);
  dir.WriteFile("plain", "x");
  EXPECT_EQ(BPath((dir / "plain").c_str(), "x", true).InitCheck(), B_NOT_A_DIRECTORY);

  BPath unset;
  EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
  EXPECT_EQ(unset.Path(), nullptr);
  EXPECT_EQ(unset.Leaf(), nullptr);
  EXPECT_EQ(unset.Append("x"), B_NO_INIT);
}

TEST_F(PathBuilding, RelativePathsStartAtTheWorkingDirectory) {
  // The working directory belongs to the whole process, so it is put back before anything is
  // checked. Reading the path after that also shows it was made absolute on construction.
  std::string saved = fs::current_path();
  fs::current_path(dir.Path());
  BPath path("sub", "x");
  fs::current_path(saved);
  EXPECT_EQ(std::string(path.Path()), dir / "sub/x");
}

TEST_F(PathBuilding, FromADirectoryAndFromAnEntry) {
  // The directory is opened through the link, yet the path built from it names sub, without
  // normalization being asked for.
  BDirectory folder((dir / "link").c_str());
  ASSERT_EQ(folder.InitCheck(), B_OK);
  BPath path(&folder, "kadu.sdb");
  EXPECT_EQ(std::string(path.Path()), dir / "sub/kadu.sdb");

  BEntry entry((dir / "sub/deeper").c_str());
  BPath fromEntry(&entry);
  EXPECT_EQ(std::string(fromEntry.Path()), dir / "sub/deeper");
}
