// A person runs the tests from their own desktop: no test opens a window there, on X11 or
// on Wayland, or leaves a cache or data in their home, whatever the test run inherited.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ProgramProcess.h"
#include "scoped_variable.h"
#include "test_support.h"

namespace {

using testsupport::ScopedVariable;

constexpr const char* kSelf = "PersonsDesktop.IsOutOfEveryTestsReach";
constexpr auto kNet = std::chrono::seconds(60);

// Stands for a library's helper process (as the browser engine's network process): it
// takes a lock, and writes into the data folder when its parent's end closes its input.
std::FILE* straggler = nullptr;
constexpr const char* kStraggler =
    "exec 9>\"$PELORIN_TEST_STRAGGLER\" && flock 9 && : >\"$PELORIN_TEST_STRAGGLER.held\" && read -r line;"
    " mkdir -p \"$XDG_DATA_HOME/late\"";

// Whether the lock at `path` is free within the net: whoever held it has ended.
bool LockFreed(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool freed = testsupport::WaitUntil([&] { return flock(fd, LOCK_EX | LOCK_NB) == 0; }, kNet);
  close(fd);
  return freed;
}

TEST(PersonsDesktop, IsOutOfEveryTestsReach) {
  if (std::getenv("PELORIN_TEST_FROM_A_DESKTOP")) {
    // The run below: started with a desktop session's variables.
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
    EXPECT_EQ(std::getenv("WAYLAND_DISPLAY"), nullptr);
    // GTK finds a Wayland session's socket in XDG_RUNTIME_DIR without WAYLAND_DISPLAY.
    const char* backend = std::getenv("GDK_BACKEND");
    EXPECT_STREQ(backend ? backend : "", "x11");
    // Libraries keep their caches and data in folders of the process, removed at its end.
    for (const char* folder : {"XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
      const char* path = std::getenv(folder);
      EXPECT_EQ(std::string(path ? path : "/home/person").rfind("/home/person", 0), std::string::npos) << folder;
    }
    const char* straggling = std::getenv("PELORIN_TEST_STRAGGLER");
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(straggling && data);
    const std::string lock = straggling;
    ASSERT_TRUE(testsupport::WriteFile(lock + ".data", data));
    straggler = popen(kStraggler, "we");
    ASSERT_NE(straggler, nullptr);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return std::filesystem::exists(lock + ".held"); }, kNet));
    return;
  }
  ScopedVariable marker("PELORIN_TEST_FROM_A_DESKTOP", "1");
  ScopedVariable display("DISPLAY", ":0");
  ScopedVariable wayland("WAYLAND_DISPLAY", "wayland-0");
  ScopedVariable backend("GDK_BACKEND", "wayland,x11");
  ScopedVariable cache("XDG_CACHE_HOME", "/home/person/.cache");
  ScopedVariable data("XDG_DATA_HOME", "/home/person/.local/share");
  const std::string lock = testsupport::WinRoot() + "/straggler.lock";
  ScopedVariable straggling("PELORIN_TEST_STRAGGLER", lock.c_str());
  testsupport::ProgramProcess run("testbed_support_tests", {std::string("--gtest_filter=") + kSelf},
                                  testsupport::WinRoot() + "/from-a-desktop.log");
  ASSERT_TRUE(run.Started());
  ASSERT_EQ(run.Wait(kNet), 0) << run.Output();
  ASSERT_TRUE(LockFreed(lock)) << "the helper outlived the run";
  const std::string folder = testsupport::ReadFile(lock + ".data");
  ASSERT_FALSE(folder.empty());
  EXPECT_FALSE(std::filesystem::exists(folder)) << "a helper wrote into the run's data folder after its end";
  const std::filesystem::path caches = std::filesystem::path(folder).parent_path();
  std::error_code ec;
  if (caches.filename().string().rfind("pelorin-test-caches-", 0) == 0) std::filesystem::remove_all(caches, ec);
}

}  // namespace
