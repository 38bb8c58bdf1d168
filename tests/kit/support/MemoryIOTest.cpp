/*
 * Checks reading, writing and seeking in BMemoryIO, which works on a caller's fixed buffer, and in
 * BMallocIO, which grows its own.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DataIO.h"

TEST(BMemoryIO, ReadsWithinTheBufferAndSeeksFromEachOrigin) {
  const char data[] = "0123456789";
  BMemoryIO io(data, 10);
  char buf[8] = {};
  EXPECT_EQ(io.Read(buf, 4), 4);
  EXPECT_EQ(std::memcmp(buf, "0123", 4), 0);
  EXPECT_EQ(io.Position(), 4);
  // Offsets add to the chosen origin: 4 + 2 is 6, and 10 - 3 is 7.
  EXPECT_EQ(io.Seek(2, SEEK_CUR), 6);
  EXPECT_EQ(io.Seek(-3, SEEK_END), 7);
  EXPECT_EQ(io.Read(buf, 8), 3);  // only what is left
  EXPECT_EQ(std::memcmp(buf, "789", 3), 0);
  EXPECT_EQ(io.Read(buf, 8), 0);
  EXPECT_EQ(io.Seek(20, SEEK_SET), 20);  // past the end is allowed
  EXPECT_EQ(io.Read(buf, 8), 0);
  EXPECT_LT(io.Seek(-1, SEEK_SET), 0);  // before the start is not
  // A failed seek leaves the position where it was.
  EXPECT_EQ(io.Position(), 20);
  EXPECT_LT(io.Seek(0, 99), 0);
  EXPECT_LT(io.ReadAt(-1, buf, 1), 0);
  // The object was built on const data, so writing is refused.
  EXPECT_EQ(io.Write("x", 1), B_NOT_ALLOWED);
  off_t size;
  EXPECT_EQ(io.GetSize(&size), B_OK);
  EXPECT_EQ(size, 10);
}

TEST(BMemoryIO, WritesNeverPassTheBuffer) {
  char data[6] = "abcde";
  // Only four of the five letters belong to the object; 'e' stands guard behind them.
  BMemoryIO io(data, 4);
  EXPECT_EQ(io.Seek(2, SEEK_SET), 2);
  // From position 2 only two of the three bytes fit, so the write is cut short.
  EXPECT_EQ(io.Write("XYZ", 3), 2);
  EXPECT_STREQ(data, "abXYe");
  EXPECT_LT(io.Write("Q", 1), 0);
  EXPECT_LT(io.WriteAt(100, "Q", 1), 0);
  EXPECT_EQ(data[4], 'e');
  EXPECT_EQ(io.SetSize(2), B_OK);
  char buf[4];
  EXPECT_EQ(io.ReadAt(0, buf, 4), 2);
  EXPECT_NE(io.SetSize(5), B_OK);
}

TEST(BMallocIO, GrowsAsItIsWritten) {
  BMallocIO io;
  // Writing past the end fills the gap with zeros: 3 + 2 gives 5 bytes.
  EXPECT_EQ(io.WriteAt(3, "hi", 2), 2);
  ASSERT_EQ(io.BufferLength(), 5u);
  EXPECT_EQ(std::memcmp(io.Buffer(), "\0\0\0hi", 5), 0);
  EXPECT_EQ(io.Seek(0, SEEK_END), 5);
  EXPECT_EQ(io.Write("!", 1), 1);
  off_t size;
  io.GetSize(&size);
  EXPECT_EQ(size, 6);
  EXPECT_LT(io.WriteAt(-1, "x", 1), 0);
}
