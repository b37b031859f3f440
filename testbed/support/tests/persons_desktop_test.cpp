// A person runs the tests from their own desktop: no test opens a window there, on X11 or
// on Wayland, whatever the test run inherited.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "ProgramProcess.h"
#include "scoped_variable.h"
#include "test_support.h"

namespace {

using testsupport::ScopedVariable;

constexpr const char* kSelf = "PersonsDesktop.IsOutOfEveryTestsReach";

TEST(PersonsDesktop, IsOutOfEveryTestsReach) {
  if (std::getenv("PELORIN_TEST_FROM_A_DESKTOP")) {
    // The run below: started with a desktop session's variables.
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
    EXPECT_EQ(std::getenv("WAYLAND_DISPLAY"), nullptr);
    // GTK finds a Wayland session's socket in XDG_RUNTIME_DIR without WAYLAND_DISPLAY.
    const char* backend = std::getenv("GDK_BACKEND");
    EXPECT_STREQ(backend ? backend : "", "x11");
    return;
  }
  ScopedVariable marker("PELORIN_TEST_FROM_A_DESKTOP", "1");
  ScopedVariable display("DISPLAY", ":0");
  ScopedVariable wayland("WAYLAND_DISPLAY", "wayland-0");
  ScopedVariable backend("GDK_BACKEND", "wayland,x11");
  testsupport::ProgramProcess run("testbed_support_tests", {std::string("--gtest_filter=") + kSelf},
                                  testsupport::WinRoot() + "/from-a-desktop.log");
  ASSERT_TRUE(run.Started());
  EXPECT_EQ(run.Wait(std::chrono::seconds(60)), 0) << run.Output();
}

}  // namespace
