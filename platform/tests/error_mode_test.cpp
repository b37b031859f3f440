/*
 * Checks that SetErrorMode swaps in the new mode and returns the replaced one, leaving the
 * original mode set.
 */
#include "win/error_mode.h"

#include <gtest/gtest.h>

TEST(ErrorMode, SettingAnswersTheModeItReplaces) {
  const win::UINT original = win::SetErrorMode(win::SEM_FAILCRITICALERRORS | win::SEM_NOOPENFILEERRORBOX);
  EXPECT_EQ(win::SetErrorMode(original), win::SEM_FAILCRITICALERRORS | win::SEM_NOOPENFILEERRORBOX);
  EXPECT_EQ(win::SetErrorMode(original), original);
}
