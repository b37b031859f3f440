// Test entry point: every test case runs with its own machine-state root
// ($WIN_ROOT) and its own temporary folder inside it, removed afterwards, and with
// the platform layer's test hooks as a fresh process has them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "win/testing/reset.h"

namespace {

class FreshRootListener : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    win::testing::ResetAll();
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
  }
  void OnTestEnd(const testing::TestInfo& info) override {
    if (root_.empty()) return;
    if (!info.result()->Failed() || !std::getenv("PELORIN_KEEP_FAILED_ROOTS")) {
      std::error_code ec;
      std::filesystem::remove_all(root_, ec);
    }
    root_.clear();
  }

 private:
  std::string root_;
};

}  // namespace

int main(int argc, char** argv) {
  if (const char* tmp = std::getenv("TMPDIR")) setenv("PELORIN_TEST_TMP", tmp, 0);
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshRootListener);
  return RUN_ALL_TESTS();
}
