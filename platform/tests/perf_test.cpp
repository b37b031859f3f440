/*
 * Checks that the performance counter reports nanosecond ticks, does not step back between two
 * reads and refuses a null pointer.
 */
#include "win/perf.h"

#include <gtest/gtest.h>

namespace {

TEST(PerformanceCounterTest, CountsNanosecondsMonotonically) {
  win::LARGE_INTEGER frequency{};
  ASSERT_TRUE(win::QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 1'000'000'000);

  win::LARGE_INTEGER first{}, second{};
  ASSERT_TRUE(win::QueryPerformanceCounter(&first));
  ASSERT_TRUE(win::QueryPerformanceCounter(&second));
  EXPECT_GT(first.QuadPart, 0);
  // Equal readings pass, since both calls may fall within one tick.
  EXPECT_GE(second.QuadPart, first.QuadPart);

  EXPECT_FALSE(win::QueryPerformanceCounter(nullptr));
  EXPECT_FALSE(win::QueryPerformanceFrequency(nullptr));
}

}  // namespace
