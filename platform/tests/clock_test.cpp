#include "win/clock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "test_support.h"
#include "win/message.h"
#include "win/testing/clock.h"

using namespace win;

namespace {

// Runs the clock probe with PELORIN_VIRTUAL_CLOCK set to `value`; its exit code.
int ProbeClockMode(const char* value) {
  std::string path = testsupport::BinDir() + "/clock_mode_probe";
  pid_t pid = fork();
  if (pid == 0) {
    setenv("PELORIN_VIRTUAL_CLOCK", value, 1);
    char* argv[] = {path.data(), nullptr};
    execv(path.c_str(), argv);
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

TEST(Clock, EnvironmentChoosesTheVirtualClockAtStart) {
  EXPECT_EQ(ProbeClockMode("1"), 0);
  EXPECT_EQ(ProbeClockMode("0"), 1);
}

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
  headless::SetVirtualTime(real + 1000000);
  headless::UseVirtualClock(false);
  EXPECT_FALSE(headless::IsVirtualClock());
  EXPECT_GE(GetTickCount64(), real + 1000000);
  headless::AdvanceClock(5000000);  // no effect on the real clock
  EXPECT_LT(GetTickCount64(), real + 5000000);
}
