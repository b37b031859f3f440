// Plug-ins that crash or hang take down only the process that hosts them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/WrapperTestSupport.h"
#include "win/clock.h"
#include "win/testing/clock.h"

namespace {

// Loads (and resumes) the variant in a child; answers how the child ended, or -1 when
// it was still running at the deadline (it is killed then).
int HostInChild(const std::string& variant, bool resume, std::chrono::milliseconds deadline) {
  pid_t child = fork();
  if (child == 0) {
    win::headless::UseVirtualClock(true);
    auto* wrapper = new CPluginWrapper;
    bool loaded = wrapper->Load(VariantPath(variant).c_str());
    if (loaded && resume) wrapper->Resume();
    _exit(loaded ? 0 : 3);
  }
  auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

bool Succeeded(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

TEST(PluginFaults, CrashesInMainOrResumeEndOnlyTheirHost) {
  EXPECT_FALSE(Succeeded(HostInChild("crash_main", false, std::chrono::seconds(60))));
  EXPECT_TRUE(Succeeded(HostInChild("crash_resume", false, std::chrono::seconds(60))));
  EXPECT_FALSE(Succeeded(HostInChild("crash_resume", true, std::chrono::seconds(60))));
}

TEST(PluginFaults, AHangInOpenIsEndedByItsHostsDeadline) {
  EXPECT_EQ(HostInChild("hang", false, std::chrono::milliseconds(1500)), -1);
  EXPECT_TRUE(Succeeded(HostInChild("gain", false, std::chrono::seconds(60))));
}

}  // namespace
