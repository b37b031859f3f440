/*
 * Checks the tick counters and Sleep under the real and the virtual clock. The mode is set through
 * free functions, not on an object a test owns, so each test first selects the mode it needs, and
 * those that expect exact ticks then set the virtual time.
 */
#include "win/clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "win/message.h"
#include "win/testing/clock.h"

using namespace win;

TEST(Clock, RealClockIsMonotonicAndSleepWaits) {
  headless::UseVirtualClock(false);
  std::uint64_t before = GetTickCount64();
  Sleep(20);
  std::uint64_t after = GetTickCount64();
  EXPECT_GE(after - before, 20u);
}

TEST(Clock, VirtualClockMovesOnlyWhenTold) {
  headless::UseVirtualClock(true);
  headless::SetVirtualTime(5000);
  EXPECT_EQ(GetTickCount64(), 5000u);
  headless::AdvanceClock(250);
  EXPECT_EQ(GetTickCount64(), 5250u);
  MSG msg;
  std::uint64_t beforePoll = GetTickCount64();
  // Even a poll that leaves messages in place moves the virtual clock on by one tick.
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(GetTickCount64(), beforePoll + 1);
}

TEST(Clock, SleepWaitsInRealTimeAndLeavesTheVirtualClockAlone) {
  headless::UseVirtualClock(true);
  headless::SetVirtualTime(5000);
  const auto before = std::chrono::steady_clock::now();
  Sleep(20);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(20));
  EXPECT_EQ(GetTickCount64(), 5000u);
}

TEST(Clock, TickWrapsAt32Bits) {
  headless::UseVirtualClock(true);
  // Starts at 0xFFFFFFFB, so ten more ticks give 0x100000005, whose low 32 bits are 5.
  headless::SetVirtualTime(0xFFFFFFFFull - 4);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFBu);
  DWORD start = GetTickCount();
  headless::AdvanceClock(10);
  EXPECT_EQ(GetTickCount(), 5u);
  EXPECT_EQ(GetTickCount64(), 0x100000005ull);
  EXPECT_EQ(GetTickCount() - start, 10u);  // unsigned differences survive the wrap
}

TEST(Clock, SwitchingModesNeverGoesBack) {
  headless::UseVirtualClock(false);
  std::uint64_t real = GetTickCount64();
  headless::UseVirtualClock(true);
  EXPECT_GE(GetTickCount64(), real);
  // Puts the virtual time far ahead of the real one, so that switching back would show a backward
  // jump.
  headless::SetVirtualTime(real + 1000000);
  headless::UseVirtualClock(false);
  EXPECT_FALSE(headless::IsVirtualClock());
  EXPECT_GE(GetTickCount64(), real + 1000000);
  headless::AdvanceClock(5000000);  // no effect on the real clock
  // Had the advance counted, the reading would be at least real + 6000000.
  EXPECT_LT(GetTickCount64(), real + 5000000);
}
