// Test entry point: every test case runs with its own machine-state root
// ($WIN_ROOT) and its own temporary folder inside it, removed afterwards, and with
// the platform layer's test hooks as a fresh process has them. A test that ctest gave
// a display of its own (resource `display`) uses that one. Discovery is scripted in every
// case unless it asks for the real daemon, and no program a test starts can reach a daemon
// either, nor open a window on the desktop of the person running the tests: the switches
// live here, not in an environment a person's programs inherit. Libraries keep their caches
// and data in folders of the process, removed at its exit, never in the person's home.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
std::string caches;

// The helpers a library started and leaves running until the process ends (the browser
// engine's network and web processes) write into the cache and data folders once more as
// they stop: they are stopped first, so that nothing comes back after the removal.
void EndChildrenLeftRunning() {
  std::vector<pid_t> children;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream list(task.path() / "children");
    pid_t pid = 0;
    while (list >> pid) children.push_back(pid);
  }
  for (const pid_t pid : children) kill(pid, SIGKILL);
  for (const pid_t pid : children) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

void RemoveRootsAtExit() {
  EndChildrenLeftRunning();
  listener->RemoveRecreatedRoots();
  if (caches.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(caches, ec);
}

// The cache and data folders of the person running the tests (where the browser engine,
// GStreamer and Mesa keep theirs) are replaced by the process's own, removed at its exit:
// one for the whole process, as a fresh one for each case would rebuild those caches at
// every case.
void UseCachesOfTheProcess(const std::string& parent) {
  std::string folder = parent + "/pelorin-test-caches-XXXXXX";
  if (!mkdtemp(folder.data())) return;
  caches = folder;
  setenv("XDG_CACHE_HOME", (caches + "/cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (caches + "/data").c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string display = testsupport::AllocatedDisplay();
  if (!display.empty()) setenv("PELORIN_TEST_DISPLAY", display.c_str(), 1);
  if (const char* tmp = std::getenv("TMPDIR")) setenv("PELORIN_TEST_TMP", tmp, 0);
  const char* tmp = std::getenv("PELORIN_TEST_TMP");
  UseCachesOfTheProcess(tmp && *tmp ? tmp : "/tmp");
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
