/*
 * Checks that errno values become status codes that keep the system's message, and that a
 * four-character type code holds its first character in the highest byte.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Errors.h"
#include "TypeConstants.h"

TEST(StatusText, SystemErrorsCarryTheSystemsOwnText) {
  EXPECT_STREQ(StatusText(StatusFromErrno(ENOSPC)), std::strerror(ENOSPC));
  EXPECT_EQ(StatusFromErrno(0), B_OK);
  EXPECT_EQ(StatusFromErrno(ENOENT), B_ENTRY_NOT_FOUND);
  EXPECT_NE(StatusFromErrno(EPERM), B_ERROR);
}

TEST(TypeCodes, AreBigEndianCharacterConstants) {
  EXPECT_EQ(B_MIME_TYPE, 0x4D494D45u);
  EXPECT_EQ(static_cast<uint32>('FExt'), 0x46457874u);
}
