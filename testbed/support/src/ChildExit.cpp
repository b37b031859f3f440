/*
 * Polls the child every 10 ms, since waitpid has no time limit of its own.
 */
#include "ChildExit.h"

#include <sys/wait.h>

#include <thread>

#include "test_support.h"

namespace testsupport {

std::optional<int> ExitStatusWithin(pid_t& pid, std::chrono::milliseconds timeout) {
  CheckSafetyNet(timeout);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      // Once reaped, the number may go to another process, so callers must no longer signal it.
      pid = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

}  // namespace testsupport
