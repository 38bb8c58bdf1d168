/*
 * Opens files in the various modes and checks the resulting status, contents, size and position.
 * Files are released with Unset before their contents are read back by other means. Errors come
 * back as status values, and the reading and writing calls return either a byte count or a
 * negative status.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Entry.h"
#include "File.h"
#include "TempDir.h"

TEST(Files, WriteOnlyCreateEraseMakesAMissingFile) {
  TempDir dir;
  // The mask is fixed for the creation so that the mode checked below, 0666 without 022 = 0644,
  // does not depend on the user's settings. It applies to the whole process, so it is restored at
  // once; the file's mode is already set by then.
  mode_t saved = umask(022);
  BFile file((dir / "kadu.html").c_str(), 0x0601);
  umask(saved);
  ASSERT_EQ(file.InitCheck(), B_OK);
  EXPECT_EQ(file.Write("<html>", 6), 6);
  file.Unset();
  EXPECT_EQ(file.InitCheck(), B_NO_INIT);
  EXPECT_EQ(dir.ReadFile("kadu.html"), "<html>");
  struct stat st;
  ASSERT_EQ(stat((dir / "kadu.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(Files, WriteOnlyCreateEraseEmptiesAnExistingFile) {
  TempDir dir;
  dir.WriteFile("kadu.csv", std::string(5000, 'o'));
  BFile file((dir / "kadu.csv").c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
  ASSERT_EQ(file.InitCheck(), B_OK);
  // The starting value of -1 cannot be mistaken for the expected size of 0.
  off_t size = -1;
  ASSERT_EQ(file.GetSize(&size), B_OK);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(file.Write("new", 3), 3);
  file.Unset();
  EXPECT_EQ(dir.ReadFile("kadu.csv"), "new");
}

TEST(Files, OpenModesKeepTheirMeaning) {
  TempDir dir;
  dir.WriteFile("data", "0123456789");
  const std::string data = dir / "data";

  EXPECT_EQ(BFile(data.c_str(), B_READ_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS).InitCheck(),
            B_FILE_EXISTS);
  EXPECT_EQ(BFile((dir / "absent").c_str(), B_READ_ONLY).InitCheck(), B_ENTRY_NOT_FOUND);
  // A folder is refused even for reading; it has to be opened as a BDirectory.
  EXPECT_EQ(BFile(dir.Path().c_str(), B_READ_ONLY).InitCheck(), B_IS_A_DIRECTORY);
  EXPECT_EQ(BFile((dir / "absent/x").c_str(), 0x0601).InitCheck(), B_ENTRY_NOT_FOUND);

  BFile reader(data.c_str(), B_READ_ONLY);
  EXPECT_TRUE(reader.IsReadable());
  EXPECT_FALSE(reader.IsWritable());
  EXPECT_LT(reader.Write("x", 1), 0);
  char buffer[16] = {};
  // Three bytes before the end of ten is position 7. The read asks for 16 bytes but gets the three
  // that are left, and the zeroed buffer ends the string.
  EXPECT_EQ(reader.Seek(-3, SEEK_END), 7);
  EXPECT_EQ(reader.Read(buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "789");
  EXPECT_EQ(reader.ReadAt(2, buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "23");
  // ReadAt used its own offset, so the position is still 10, where the earlier Read left it.
  EXPECT_EQ(reader.Position(), 10);

  BFile appender(data.c_str(), B_WRITE_ONLY | B_OPEN_AT_END);
  EXPECT_EQ(appender.Write("ab", 2), 2);
  appender.Unset();
  // The append made the file 12 bytes long. Overwriting the first byte and cutting to four leaves
  // X123, so the appended ab is gone again.
  BFile writer(data.c_str(), B_READ_WRITE);
  EXPECT_EQ(writer.WriteAt(0, "X", 1), 1);
  EXPECT_EQ(writer.SetSize(4), B_OK);
  writer.Unset();
  EXPECT_EQ(dir.ReadFile("data"), "X123");
}

TEST(Files, OpenFromAnEntry) {
  TempDir dir;
  // The entry is made before the file exists, and its later Exists() sees the file that opening
  // created.
  BEntry entry((dir / "new.txt").c_str());
  BFile file(&entry, 0x0601);
  ASSERT_EQ(file.InitCheck(), B_OK);
  EXPECT_TRUE(entry.Exists());
}

TEST(Files, WriteReportsAFullDevice) {
  // This Linux device can be opened, but each write to it fails for lack of space, so the error
  // path runs without filling a disk.
  BFile full("/dev/full", B_WRITE_ONLY);
  if (full.InitCheck() != B_OK)
    GTEST_SKIP() << "/dev/full cannot be opened here";
  EXPECT_EQ(full.Write("abc", 3), B_DEVICE_FULL);
  EXPECT_STREQ(StatusText(B_DEVICE_FULL), strerror(ENOSPC));
}

// The object must check for an open file before acting, so each call gives B_NO_INIT and not an
// error from the system.
TEST(Files, EveryCallOnAnUnsetFileFails) {
  BFile file;
  char c;
  off_t size;
  EXPECT_EQ(file.InitCheck(), B_NO_INIT);
  EXPECT_EQ(file.Read(&c, 1), B_NO_INIT);
  EXPECT_EQ(file.Write(&c, 1), B_NO_INIT);
  EXPECT_EQ(file.Seek(0, SEEK_SET), B_NO_INIT);
  EXPECT_EQ(file.GetSize(&size), B_NO_INIT);
  EXPECT_EQ(file.WriteAttr("a", 'LONG', 0, &c, 1), B_NO_INIT);
}
