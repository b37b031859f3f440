// One call puts every test hook of the layer back as a process starts it.
#include "win/testing/reset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/clock.h"
#include "win/debug.h"
#include "win/prompt.h"
#include "win/system_library.h"
#include "win/testing/clock.h"
#include "win/testing/debug.h"
#include "win/testing/dnssd.h"
#include "win/testing/headless.h"
#include "win/testing/prompts.h"
#include "win/testing/sleep_observer.h"
#include "win/testing/volumes.h"
#include "win/volume.h"
#include "win/window.h"

namespace {

// The size field has to be filled in before the call, as GetVersionEx uses it to tell which
// structure it was given. A failed call is recorded but does not stop the test, and the caller
// then goes on with whatever info holds.
win::OSVERSIONINFO ReportedVersion() {
  win::OSVERSIONINFO info{};
  info.dwOSVersionInfoSize = sizeof(info);
  EXPECT_TRUE(win::GetVersionEx(&info));
  return info;
}

// Each hook is first put into a state that would show up afterwards, then ResetAll runs, then each
// is probed again. The two lambdas capture locals by reference, so they must be uninstalled before
// the test returns.
TEST(ResetAll, ForgetsScriptsRecordsAndObservers) {
  win::prompts::ScriptAnswers({win::IDYES});
  EXPECT_EQ(win::MessageBox(nullptr, "first", "Reset", win::MB_YESNO), win::IDYES);
  // This answer is left unused on purpose. If it outlived the reset, the second MessageBox would
  // return IDYES instead of IDNO.
  win::prompts::ScriptAnswers({win::IDYES});
  win::headless::QueueInput(win::headless::InputEvent{}, 100);
  int sleeps = 0;
  win::testing::SetSleepObserver([&](win::DWORD) { ++sleeps; });
  std::vector<std::string> debugged;
  win::SetDebugOutputSink([&](const char* text) { debugged.emplace_back(text); });
  EXPECT_FALSE(win::DestroyWindow(reinterpret_cast<win::HWND>(0x1200003)));  // not one of ours: counted
  // Only a count above zero is asked for, since the counter may already hold handles from earlier
  // in the process.
  EXPECT_GT(win::headless::BadWindowHandles(), 0);

  win::testing::ResetAll();

  EXPECT_TRUE(win::prompts::History().empty());
  EXPECT_EQ(win::MessageBox(nullptr, "second", "Reset", win::MB_YESNO), win::IDNO);  // the unattended answer
  EXPECT_FALSE(win::headless::InputPending());
  win::Sleep(0);
  EXPECT_EQ(sleeps, 0);
  win::OutputDebugString("after the reset\n");
  EXPECT_TRUE(debugged.empty());
  EXPECT_EQ(win::headless::BadWindowHandles(), 0);
}

// The start values are read first and compared after the reset.
TEST(ResetAll, RestoresTheStartUpSettings) {
  const bool virtualAtStart = win::headless::IsVirtualClock();
  const win::DWORD watchdogAtStart = win::headless::WatchdogLimit();
  const win::dnssd::Driver driverAtStart = win::dnssd::CurrentDriver();
  // The test main, not the environment, scripts discovery.
  EXPECT_EQ(driverAtStart, win::dnssd::Driver::kScripted);
  EXPECT_FALSE(virtualAtStart);
  const win::OSVERSIONINFO versionAtStart = ReportedVersion();
  // A current system, unless a test chooses an older one.
  EXPECT_EQ(versionAtStart.dwPlatformId, win::VER_PLATFORM_WIN32_NT);
  EXPECT_GE(versionAtStart.dwMajorVersion, 6u);

  // Each new value is derived from the saved one so that it must differ, as a setting left
  // unchanged would pass the later checks even without a reset. With kScripted at the start, the
  // driver switches to kAvahi.
  win::headless::UseVirtualClock(!virtualAtStart);
  win::headless::SetWatchdogLimit(watchdogAtStart + 1);
  win::dnssd::UseDriver(driverAtStart == win::dnssd::Driver::kAvahi ? win::dnssd::Driver::kScripted
                                                                    : win::dnssd::Driver::kAvahi);
  win::headless::SetReportedVersion(1, 4, 10);
  win::testing::AddDrive('E', win::DRIVE_CDROM);
  win::testing::FailLogicalDriveStrings(true);

  win::testing::ResetAll();

  EXPECT_EQ(win::headless::IsVirtualClock(), virtualAtStart);
  EXPECT_EQ(win::headless::WatchdogLimit(), watchdogAtStart);
  EXPECT_EQ(win::dnssd::CurrentDriver(), driverAtStart);
  const win::OSVERSIONINFO version = ReportedVersion();
  EXPECT_EQ(version.dwPlatformId, versionAtStart.dwPlatformId);
  EXPECT_EQ(version.dwMajorVersion, versionAtStart.dwMajorVersion);
  EXPECT_EQ(version.dwMinorVersion, versionAtStart.dwMinorVersion);
  char drives[64];
  // GetLogicalDriveStrings returns 0 on failure, so a positive result shows that the forced
  // failure is off.
  EXPECT_GT(win::GetLogicalDriveStrings(sizeof(drives), drives), 0u);
}

}  // namespace
