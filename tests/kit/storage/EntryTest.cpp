/*
 * Checks how a BEntry names a place in the file system, with or without following symbolic links,
 * and how its parent, name and ref are derived. The link tests share a small tree that is built
 * afresh for each test. An entry may name something that does not exist yet, as long as the folder
 * it would lie in does.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Directory.h"
#include "Entry.h"
#include "Path.h"
#include "TempDir.h"

namespace fs = std::filesystem;

// The tree puts a program in bin, a link to it in elsewhere and a link to nothing at the top. Link
// and target lie in different folders, so a parent shows which of the two an entry stands for.
class Entries : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "bin");
    dir.WriteFile("bin/program", "#!");
    fs::create_directories(dir / "elsewhere");
    fs::create_symlink(dir / "bin/program", dir / "elsewhere/launcher");
    fs::create_symlink(dir / "nothing", dir / "dangling");
  }
  static std::string PathOf(const BEntry& entry) {
    BPath path;
    // The result becomes a std::string before the local BPath is destroyed, so no pointer into it
    // escapes.
    return entry.GetPath(&path) == B_OK ? path.Path() : "(none)";
  }
  TempDir dir;
};

TEST_F(Entries, ALinkIsItselfUnlessTraversed) {
  BEntry link((dir / "elsewhere/launcher").c_str(), false);
  ASSERT_EQ(link.InitCheck(), B_OK);
  EXPECT_TRUE(link.IsSymLink());
  EXPECT_FALSE(link.IsFile());
  EXPECT_EQ(PathOf(link), dir / "elsewhere/launcher");

  BEntry target((dir / "elsewhere/launcher").c_str(), true);
  ASSERT_EQ(target.InitCheck(), B_OK);
  EXPECT_TRUE(target.IsFile());
  EXPECT_EQ(PathOf(target), dir / "bin/program");

  // The parent of each is the folder its entry lies in.
  BEntry parent;
  ASSERT_EQ(link.GetParent(&parent), B_OK);
  EXPECT_EQ(PathOf(parent), dir / "elsewhere");
  ASSERT_EQ(target.GetParent(&parent), B_OK);
  EXPECT_EQ(PathOf(parent), dir / "bin");
  EXPECT_TRUE(parent.IsDirectory());

  BEntry dangling((dir / "dangling").c_str(), false);
  EXPECT_EQ(dangling.InitCheck(), B_OK);
  EXPECT_TRUE(dangling.Exists());
  // The same link fails once it is to be traversed, because its target is missing; untraversed, it
  // exists as an entry.
  EXPECT_EQ(BEntry((dir / "dangling").c_str(), true).InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST_F(Entries, TheCatalogueBesideTheExecutableIsFoundThroughItsFolder) {
  // The program's own way: entry of the executable, its folder, a path
  // without leaf, then the catalogue's name appended.
  entry_ref ref((dir / "elsewhere/launcher"));
  BEntry entry(&ref, false);
  BDirectory folder;
  ASSERT_EQ(entry.GetParent(&folder), B_OK);
  // The null leaf makes the path that of the folder itself, ready for a name to be appended.
  BPath path(&folder, nullptr, false);
  ASSERT_EQ(path.Append("kadu.sdb", false), B_OK);
  // The link was not traversed, so the catalogue is looked for beside the launcher in elsewhere,
  // not beside the program in bin. The file itself need not exist.
  EXPECT_EQ(std::string(path.Path()), dir / "elsewhere/kadu.sdb");
}

TEST_F(Entries, AnEntryNeedNotExistButItsFolderMust) {
  BEntry future((dir / "bin/kadu.html").c_str());
  ASSERT_EQ(future.InitCheck(), B_OK);
  EXPECT_FALSE(future.Exists());
  char name[B_FILE_NAME_LENGTH];
  ASSERT_EQ(future.GetName(name), B_OK);
  EXPECT_STREQ(name, "kadu.html");
  entry_ref ref;
  ASSERT_EQ(future.GetRef(&ref), B_OK);
  EXPECT_EQ(ref.path, dir / "bin/kadu.html");

  EXPECT_EQ(BEntry((dir / "missing/kadu.html").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
  // A single name of 300 characters exceeds the 255 bytes Linux file systems commonly allow, and
  // gets its own error instead of passing for an entry still to be created.
  EXPECT_EQ(BEntry((dir / std::string(300, 'n')).c_str()).InitCheck(), B_NAME_TOO_LONG);
  EXPECT_EQ(BEntry("").InitCheck(), B_BAD_VALUE);
  BEntry root("/");
  BEntry above;
  // The root lies in no folder, so it has no parent to give.
  EXPECT_EQ(root.GetParent(&above), B_ENTRY_NOT_FOUND);
  BEntry unset;
  EXPECT_EQ(unset.GetRef(&ref), B_NO_INIT);
  EXPECT_FALSE(unset.Exists());
}
