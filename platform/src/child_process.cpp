#include "child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>

#include "child_service.h"
#include "win/error.h"
#include "win/process.h"

namespace win::detail {

namespace {

using Clock = std::chrono::steady_clock;

// How long TerminateProcess waits for the killed child before leaving the reap for later.
constexpr int kTerminateReapMs = 5000;
// Poll step where the kernel offers no pidfd.
constexpr auto kPollStep = std::chrono::milliseconds(5);

DWORD ExitCodeFromStatus(int status) {
  if (WIFEXITED(status)) {
    return static_cast<DWORD>(static_cast<std::int32_t>(static_cast<std::int8_t>(WEXITSTATUS(status))));
  }
  if (WIFSIGNALED(status)) return static_cast<DWORD>(-(128 + WTERMSIG(status)));
  return kUnknownExitCode;
}

}  // namespace

ChildProcess::ChildProcess(pid_t pid, int pidfd) : HandleObject(kKind), pid_(pid), pidfd_(pidfd) {}

ChildProcess::~ChildProcess() {
  std::lock_guard lock(mutex_);
  if (reaped_ || TryReapLocked()) {
    if (pidfd_ >= 0) close(pidfd_);
    return;
  }
  // Closing the handle leaves the child running, as on the original platform; the
  // service reaps it when it ends so that no zombie stays behind.
  ChildService::Instance().Adopt(pid_, pidfd_);
}

bool ChildProcess::TryReapLocked() {
  if (reaped_) return true;
  int status = 0;
  pid_t result;
  do {
    result = waitpid(pid_, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == pid_) {
    RecordLocked(status);
    return true;
  }
  if (result < 0 && errno == ECHILD) {  // taken by another waiter; the status is lost
    reaped_ = true;
    exitCode_ = kUnknownExitCode;
    return true;
  }
  return false;
}

void ChildProcess::RecordLocked(int status) {
  reaped_ = true;
  if (terminateCode_ && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    endedByTerminate_ = true;
    exitCode_ = *terminateCode_;
    return;
  }
  exitCode_ = ExitCodeFromStatus(status);
}

void ChildProcess::AwaitEnd(int milliseconds) {
  if (pidfd_ >= 0) {
    pollfd entry{pidfd_, POLLIN, 0};
    poll(&entry, 1, milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(std::chrono::milliseconds(milliseconds), kPollStep));
}

DWORD ChildProcess::Wait(DWORD milliseconds) {
  const bool forever = milliseconds == INFINITE;
  const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (TryReapLocked()) return WAIT_OBJECT_0;
    }
    int step = INT_MAX;
    if (!forever) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return WAIT_TIMEOUT;
      step = static_cast<int>(std::min<long long>(left, INT_MAX));
    }
    AwaitEnd(step);
  }
}

DWORD ChildProcess::ExitCode() {
  std::lock_guard lock(mutex_);
  return TryReapLocked() ? exitCode_ : STILL_ACTIVE;
}

bool ChildProcess::Terminate(DWORD exitCode) {
  std::lock_guard lock(mutex_);
  if (reaped_) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // Until it is reaped the pid cannot be reused, so the group id is still ours.
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  terminateCode_ = exitCode;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kTerminateReapMs);
  while (!TryReapLocked()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return true;  // killed; the reap records the code later
    AwaitEnd(static_cast<int>(std::min<long long>(left, 50)));
  }
  if (!endedByTerminate_) {
    SetLastError(ERROR_ACCESS_DENIED);  // it had ended on its own before the kill
    return false;
  }
  return true;
}

}  // namespace win::detail
