// Test entry point: every test case runs with its own machine-state root
// ($WIN_ROOT) and its own temporary folder inside it, removed afterwards, and with
// the platform layer's test hooks as a fresh process has them. A test that ctest gave
// a display of its own (resource `display`) uses that one. Discovery is scripted in every
// case unless it asks for the real daemon, and no program a test starts can reach a daemon
// either, nor open a window on the desktop of the person running the tests: the switches
// live here, not in an environment a person's programs inherit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "win/testing/dnssd.h"
#include "win/testing/reset.h"

namespace {

class FreshRootListener : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    // TMPDIR points into the previous test's root once one has run, so the parent
    // folder is the one captured at start-up.
    const char* parent = std::getenv("PELORIN_TEST_TMP");
    std::string base = std::string(parent && *parent ? parent : "/tmp") + "/pelorin-test-XXXXXX";
    if (!mkdtemp(base.data())) {
      ADD_FAILURE() << "cannot create a test root under " << base;
      return;
    }
    root_ = base;
    setenv("WIN_ROOT", root_.c_str(), 1);
    std::filesystem::create_directories(root_ + "/tmp");
    setenv("TMPDIR", (root_ + "/tmp").c_str(), 1);
    // Known folders follow the root unless a test sets them itself.
    unsetenv("ProgramFiles");
    unsetenv("CommonProgramFiles");
    unsetenv("TEMP");
    unsetenv("TMP");
    // Plug-in folders too: the machine's own never reach a test by default.
    setenv("VST_PATH", (root_ + "/vst").c_str(), 1);
    // And the person's state folder (logs), which the programs a test starts share.
    setenv("XDG_STATE_HOME", (root_ + "/state").c_str(), 1);
    // Inside the fresh root: some hooks are kept as machine state, which a reset writes.
    win::testing::ResetAll();
  }
  void OnTestEnd(const testing::TestInfo& info) override {
    if (root_.empty()) return;
    if (!info.result()->Failed() || !std::getenv("PELORIN_KEEP_FAILED_ROOTS")) {
      std::error_code ec;
      std::filesystem::remove_all(root_, ec);
      removed_.push_back(root_);
    }
    root_.clear();
  }

  // What the process still writes after the last test (handlers run at exit) lands in
  // the last root; that goes too.
  void RemoveRecreatedRoots() const {
    std::error_code ec;
    for (const std::string& root : removed_) std::filesystem::remove_all(root, ec);
  }

 private:
  std::string root_;
  std::vector<std::string> removed_;
};

FreshRootListener* listener = nullptr;

void RemoveRootsAtExit() { listener->RemoveRecreatedRoots(); }

}  // namespace

int main(int argc, char** argv) {
  const std::string display = testsupport::AllocatedDisplay();
  if (!display.empty()) setenv("PELORIN_TEST_DISPLAY", display.c_str(), 1);
  if (const char* tmp = std::getenv("TMPDIR")) setenv("PELORIN_TEST_TMP", tmp, 0);
  win::dnssd::UseDriverFromStart(win::dnssd::Driver::kScripted);
  // The programs a test starts (ours, or a host loading our plug-ins) run as a person's
  // would, on Avahi: a system bus that cannot exist (/dev/null is no folder) keeps them off
  // the machine's daemon and its network. testsupport::UseRealDnssd names the test's own.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/dev/null/no-system-bus", 1);
  // Windows go only to the displays tests take (PELORIN_TEST_DISPLAY), never to the desktop
  // of the person running them: X11 calls would reach their $DISPLAY, and GTK opens its
  // windows in their Wayland session, whose socket it finds without WAYLAND_DISPLAY too.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("GDK_BACKEND", "x11", 1);
  testing::InitGoogleMock(&argc, argv);
  // Registered first, so it runs after every exit handler registered later.
  std::atexit(RemoveRootsAtExit);
  listener = new FreshRootListener;
  testing::UnitTest::GetInstance()->listeners().Append(listener);
  return RUN_ALL_TESTS();
}
