/*
 * Walks folders, tests what lies inside them and checks which paths open as a folder, all on real
 * files in a temporary directory. A BDirectory keeps one read position that its entry and ref
 * walks share, so a second walk needs a Rewind first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Directory.h"
#include "Entry.h"
#include "TempDir.h"

namespace fs = std::filesystem;

TEST(Directories, WalkEveryEntryOnceAndRewind) {
  TempDir dir;
  fs::create_directories(dir / "folder");
  dir.WriteFile("file", "x");
  // The target does not exist, yet the link is an entry of the folder and must be counted and
  // returned.
  fs::create_symlink(dir / "nowhere", dir / "dangling");

  BDirectory folder(dir.Path().c_str());
  ASSERT_EQ(folder.InitCheck(), B_OK);
  EXPECT_EQ(folder.CountEntries(), 3);
  std::set<std::string> seen;
  BEntry entry;
  // The walk asks for links to be traversed. The dangling one has nothing to lead to and still
  // appears under its own name without ending the loop.
  while (folder.GetNextEntry(&entry, true) == B_OK) {
    char name[B_FILE_NAME_LENGTH];
    entry.GetName(name);
    seen.insert(name);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"dangling", "file", "folder"}));
  // The end is stable: asking again gives the same answer and does not start over.
  EXPECT_EQ(folder.GetNextEntry(&entry), B_ENTRY_NOT_FOUND);

  ASSERT_EQ(folder.Rewind(), B_OK);
  std::set<std::string> refs;
  entry_ref ref;
  while (folder.GetNextRef(&ref) == B_OK)
    refs.insert(ref.path);
  EXPECT_EQ(refs, (std::set<std::string>{dir / "dangling", dir / "file", dir / "folder"}));
}

TEST(Directories, ContainsEntriesBelowItOfTheAskedFlavour) {
  TempDir dir;
  fs::create_directories(dir / "a/b");
  dir.WriteFile("a/b/file", "x");
  BDirectory folder((dir / "a").c_str());
  EXPECT_TRUE(folder.Contains("b"));
  // The path may go down several levels, and the flavour is checked against the last entry, here a
  // file and not a folder.
  EXPECT_TRUE(folder.Contains("b/file", B_FILE_NODE));
  EXPECT_FALSE(folder.Contains("b/file", B_DIRECTORY_NODE));
  EXPECT_TRUE(folder.Contains((dir / "a/b/file").c_str()));
  EXPECT_FALSE(folder.Contains((dir / "a").c_str()));
  EXPECT_FALSE(folder.Contains("missing"));
  EXPECT_FALSE(folder.Contains("../a"));  // the folder itself is not inside it
  BEntry outside(dir.Path().c_str());
  EXPECT_FALSE(folder.Contains(&outside));
}

TEST(Directories, OnlyAFolderOpensAsOne) {
  TempDir dir;
  dir.WriteFile("file", "x");
  EXPECT_EQ(BDirectory((dir / "file").c_str()).InitCheck(), B_NOT_A_DIRECTORY);
  EXPECT_EQ(BDirectory((dir / "missing").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
  // Without a folder, calls return B_NO_INIT, which keeps this case distinct from an empty
  // folder's end of entries or count of 0.
  BDirectory unset;
  BEntry entry;
  EXPECT_EQ(unset.GetNextEntry(&entry), B_NO_INIT);
  EXPECT_EQ(unset.CountEntries(), B_NO_INIT);
}
