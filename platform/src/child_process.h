#pragma once
// The kernel object behind a process handle. Only waitpid on its own pid, so children
// that other code waits for are never taken.
#include <sys/types.h>

#include <mutex>
#include <optional>

#include "win/handle.h"

namespace win::detail {

class ChildProcess final : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::Process;

  ChildProcess(pid_t pid, int pidfd);
  ~ChildProcess() override;

  pid_t Pid() const { return pid_; }
  DWORD Wait(DWORD milliseconds) override;
  DWORD ExitCode();
  // Kills the child's group; false with the last error when the child had already ended.
  bool Terminate(DWORD exitCode);

 private:
  bool TryReapLocked();
  void RecordLocked(int status);
  // Waits for the child's end until `milliseconds` passed or it can be reaped.
  void AwaitEnd(int milliseconds);

  std::mutex mutex_;
  const pid_t pid_;
  const int pidfd_;
  bool reaped_ = false;
  bool endedByTerminate_ = false;
  DWORD exitCode_ = 0;
  std::optional<DWORD> terminateCode_;
};

}  // namespace win::detail
