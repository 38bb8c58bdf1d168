/*
 * Writes typed attributes through BFile and BNodeInfo and checks them both through the same
 * classes and as raw Linux extended attributes. The stored form is the name with "user." in front,
 * and a value made of a four-byte type code followed by the data. A MIME type stored under
 * BEOS:TYPE is also mirrored as plain text in user.mime_type. The last test runs in a forked child
 * on a file system without such attributes and reports through its exit code.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cstring>

#include "File.h"
#include "NodeInfo.h"
#include "TempDir.h"
#include "TypeConstants.h"

namespace {

// Gives the stored bytes unchanged, zeros included. Any failure becomes "(none)", so a missing
// attribute can be compared like a value; one longer than the 1024-byte buffer gives the same
// text.
std::string RawAttr(const std::string& path, const char* name) {
  char buffer[1024];
  ssize_t n = getxattr(path.c_str(), name, buffer, sizeof buffer);
  return n < 0 ? std::string("(none)") : std::string(buffer, static_cast<size_t>(n));
}

}  // namespace

TEST(Attributes, KeepTheirTypeCodeAndData) {
  TempDir dir;
  BFile file((dir / "kadu.csv").c_str(), 0x0601);
  ASSERT_EQ(file.InitCheck(), B_OK);
  const int32 value = 42;
  ASSERT_EQ(file.WriteAttr("Morvane:count", B_INT32_TYPE, 0, &value, sizeof value), 4);

  attr_info info;
  ASSERT_EQ(file.GetAttrInfo("Morvane:count", &info), B_OK);
  EXPECT_EQ(info.type, B_INT32_TYPE);
  // The size counts the data alone, although the raw value below is eight bytes: the type code and
  // then the integer in the machine's byte order.
  EXPECT_EQ(info.size, 4);
  int32 back = 0;
  EXPECT_EQ(file.ReadAttr("Morvane:count", B_INT32_TYPE, 0, &back, sizeof back), 4);
  EXPECT_EQ(back, 42);
  EXPECT_EQ(RawAttr(dir / "kadu.csv", "user.Morvane:count"),
            std::string("LONG") + std::string(reinterpret_cast<const char*>(&value), 4));

  // Writing further in keeps what lies before; reading from an offset.
  ASSERT_EQ(file.WriteAttr("note", B_STRING_TYPE, 0, "abcdef", 6), 6);
  ASSERT_EQ(file.WriteAttr("note", B_STRING_TYPE, 4, "XYZ", 3), 3);
  char text[16] = {};
  // Writing XYZ at offset 4 turns abcdef into abcdXYZ, seven bytes, of which five remain from
  // offset 2. The buffer starts zeroed, which ends the string for the comparison.
  EXPECT_EQ(file.ReadAttr("note", B_STRING_TYPE, 2, text, sizeof text), 5);
  EXPECT_STREQ(text, "cdXYZ");
  // An offset past the end reads nothing and is not an error, unlike reading an attribute that
  // does not exist.
  EXPECT_EQ(file.ReadAttr("note", B_STRING_TYPE, 50, text, sizeof text), 0);

  EXPECT_EQ(file.RemoveAttr("note"), B_OK);
  EXPECT_EQ(file.ReadAttr("note", B_STRING_TYPE, 0, text, sizeof text), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(file.RemoveAttr("note"), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(file.WriteAttr("", B_STRING_TYPE, 0, "x", 1), B_BAD_VALUE);
  EXPECT_EQ(file.WriteAttr("x", B_STRING_TYPE, -1, "x", 1), B_BAD_VALUE);
}

TEST(Attributes, AMimeTypeAlsoTypesTheFileForLinux) {
  TempDir dir;
  const std::string path = dir / "kadu.csv";
  BFile file(path.c_str(), 0x0601);
  // The length 11 includes the terminating zero. It is kept in the attribute itself but dropped
  // from the plain-text mirror.
  ASSERT_EQ(file.WriteAttr("BEOS:TYPE", B_MIME_TYPE, 0, "text/plain", 11), 11);
  EXPECT_EQ(RawAttr(path, "user.BEOS:TYPE"), std::string("MIME") + std::string("text/plain\0", 11));
  EXPECT_EQ(RawAttr(path, "user.mime_type"), "text/plain");

  // Another type code, or another name, leaves user.mime_type alone.
  ASSERT_EQ(file.WriteAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, "text/html", 10), 10);
  ASSERT_EQ(file.WriteAttr("OTHER", B_MIME_TYPE, 0, "text/html", 10), 10);
  EXPECT_EQ(RawAttr(path, "user.mime_type"), "text/plain");

  BNodeInfo info(&file);
  ASSERT_EQ(info.SetType("text/tab-separated-values"), B_OK);
  EXPECT_EQ(RawAttr(path, "user.mime_type"), "text/tab-separated-values");
  char type[B_MIME_TYPE_LENGTH];
  ASSERT_EQ(info.GetType(type), B_OK);
  EXPECT_STREQ(type, "text/tab-separated-values");

  // Removing the attribute removes its mirror as well, so Linux programs do not go on seeing a
  // type the file no longer has.
  ASSERT_EQ(file.RemoveAttr("BEOS:TYPE"), B_OK);
  EXPECT_EQ(RawAttr(path, "user.mime_type"), "(none)");
  EXPECT_EQ(info.GetType(type), B_ENTRY_NOT_FOUND);
}

TEST(Attributes, AForeignValueWithoutTypeCodeIsBadData) {
  TempDir dir;
  dir.WriteFile("f", "");
  // Two bytes are too few for the four-byte type code, so the value cannot be split into type and
  // data.
  ASSERT_EQ(setxattr((dir / "f").c_str(), "user.short", "ab", 2, 0), 0);
  BNode node((dir / "f").c_str());
  attr_info info;
  EXPECT_EQ(node.GetAttrInfo("short", &info), B_BAD_DATA);
}

// A ramfs holds no user extended attributes. It is mounted in a private
// mount namespace of a child process, so nothing outside sees it.
TEST(Attributes, FailWithoutChangingDataWhereTheFileSystemHasNone) {
  TempDir dir;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A mount namespace alone needs privileges. When that is refused, a user namespace is
    // requested along with it.
    bool isolated = unshare(CLONE_NEWNS) == 0;
    if (!isolated && unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
      uid_t uid = geteuid();
      gid_t gid = getegid();
      auto put = [](const char* file, const std::string& text) {
        int fd = open(file, O_WRONLY);
        bool ok = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
        if (fd >= 0)
          close(fd);
        return ok;
      };
      // The order matters: without privileges, the kernel accepts a gid_map only after setgroups
      // has been denied.
      isolated = put("/proc/self/setgroups", "deny") &&
                 put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                 put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    // Mounts are made private before the ramfs is mounted, otherwise it could propagate out of the
    // namespace. Exit code 77 tells the parent to skip the test.
    if (!isolated || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", dir.Path().c_str(), "ramfs", 0, nullptr) != 0)
      _exit(77);
    const std::string path = dir / "kadu.html";
    int code = 0;
    {
      // The inner scope closes the file before the unmount, which would fail as busy while it was
      // open. Failures set a code instead of asserting, because an assertion in the child would
      // not reach the parent; a later failure replaces an earlier code.
      BFile file(path.c_str(), 0x0601);
      if (file.InitCheck() != B_OK || file.Write("<html>", 6) != 6)
        code = 1;
      ssize_t status = file.WriteAttr("BEOS:TYPE", B_MIME_TYPE, 0, "text/html", 10);
      if (status >= 0)
        code = 2;
      char buffer[16];
      if (file.ReadAttr("BEOS:TYPE", B_MIME_TYPE, 0, buffer, sizeof buffer) >= 0)
        code = 3;
      BNodeInfo info(&file);
      if (info.SetType("text/html") == B_OK)
        code = 4;
      if (getxattr(path.c_str(), "user.mime_type", buffer, sizeof buffer) >= 0)
        code = 5;
    }
    if (dir.ReadFile("kadu.html") != "<html>")
      code = 6;
    umount(dir.Path().c_str());
    // Leaving this way runs no destructors, so the child does not clean up the temporary folder
    // that the parent still owns.
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77)
    GTEST_SKIP() << "cannot mount a ramfs in a private mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "step that went wrong (see the child's codes)";
}
