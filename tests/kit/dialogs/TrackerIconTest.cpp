/*
 * Reads icons out of program files with BNodeInfo::GetTrackerIcon and compares them pixel by pixel
 * with known patterns, then checks the status for each kind of bad input. The failing calls share
 * one prefilled bitmap, so a write by one of them to its first or last byte shows up at the end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Bitmap.h"
#include "EntryRef.h"
#include "NodeInfo.h"

namespace {

TEST(TrackerIcon, LargeAndMiniIconsComeFromTheExecutablesResources) {
  entry_ref probe(DIALOGS_PROBE);
  BBitmap large(BRect(0, 0, 31, 31), B_CMAP8);
  ASSERT_EQ(BNodeInfo::GetTrackerIcon(&probe, &large, B_LARGE_ICON), B_OK);
  const uint8* bits = static_cast<const uint8*>(large.Bits());
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      // Below the diagonal the value is 17; elsewhere it is 255 where x + y divides by 3 and 200
      // otherwise. So (0, 1) gives 17, (1, 0) gives 200 and (0, 0) gives 255. The asymmetry
      // exposes swapped axes.
      int want = x < y ? 17 : ((x + y) % 3 ? 200 : 255);
      // Rows are stepped by BytesPerRow, not by the width, because a bitmap's rows may be padded.
      ASSERT_EQ(bits[y * large.BytesPerRow() + x], want) << x << ", " << y;
    }
  BBitmap mini(BRect(0, 0, 15, 15), B_CMAP8);
  ASSERT_EQ(BNodeInfo::GetTrackerIcon(&probe, &mini, B_MINI_ICON), B_OK);
  bits = static_cast<const uint8*>(mini.Bits());
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++)
      ASSERT_EQ(bits[y * mini.BytesPerRow() + x], x == y ? 42 : 17);
}

TEST(TrackerIcon, ErrorsLeaveTheBitmapAlone) {
  entry_ref probe(DIALOGS_PROBE);
  entry_ref badIcon(DIALOGS_BAD_ICON_PROBE);
  entry_ref noIcon(MORVANE_BIN_DIR "/morvane-rescomp");
  entry_ref missing("/nonexistent/program");
  BBitmap large(BRect(0, 0, 31, 31), B_CMAP8);
  BBitmap wrongSize(BRect(0, 0, 15, 15), B_CMAP8);
  // A fill value that the checks after the loop look for again.
  std::memset(large.Bits(), 7, static_cast<size_t>(large.BitsLength()));
  struct Case {
    const char* what;
    const entry_ref* ref;
    BBitmap* bitmap;
    icon_size size;
    status_t expected;
  } cases[] = {
      {"no ref", nullptr, &large, B_LARGE_ICON, B_BAD_VALUE},
      {"no bitmap", &probe, nullptr, B_LARGE_ICON, B_BAD_VALUE},
      {"bitmap of the other size", &probe, &wrongSize, B_LARGE_ICON, B_BAD_VALUE},
      {"no such icon", &noIcon, &large, B_LARGE_ICON, B_NAME_NOT_FOUND},
      {"icon of the wrong length", &badIcon, &large, B_LARGE_ICON, B_BAD_DATA},
      {"no such file", &missing, &large, B_LARGE_ICON, B_ENTRY_NOT_FOUND},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BNodeInfo::GetTrackerIcon(c.ref, c.bitmap, c.size), c.expected) << c.what;
  const uint8* bits = static_cast<const uint8*>(large.Bits());
  EXPECT_EQ(bits[0], 7);
  EXPECT_EQ(bits[large.BitsLength() - 1], 7);
}

}  // namespace
