/*
 * Starts child processes and serves the Windows process calls on them. SpawnProcess() wraps a
 * launched child in a shared ChildProcess and registers it; the calls that take a handle look that
 * object up again and fail when there is none.
 */
#include "win/process.h"

#include <unistd.h>

#include <memory>

#include "child_launch.h"
#include "child_process.h"
#include "win/error.h"

namespace win {

using detail::ChildProcess;

HANDLE SpawnProcess(const std::string& path, const std::vector<std::string>& args, const SpawnOptions& options) {
  detail::LaunchResult launched = detail::LaunchChild(path, args, options);
  if (launched.error != ERROR_SUCCESS) {
    SetLastError(launched.error);
    return nullptr;
  }
  return RegisterHandle(std::make_shared<ChildProcess>(launched.pid, launched.pidfd));
}

// The handle is checked before the pointer, so the invalid-parameter error is set here only for a
// handle that names a child.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  auto child = LookupHandleAs<ChildProcess>(process);
  if (!child) return FALSE;
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *exitCode = child->ExitCode();
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  auto child = LookupHandleAs<ChildProcess>(process);
  if (!child) return FALSE;
  return child->Terminate(exitCode) ? TRUE : FALSE;
}

// 0 stands for failure.
DWORD GetProcessId(HANDLE process) {
  auto child = LookupHandleAs<ChildProcess>(process);
  return child ? static_cast<DWORD>(child->Pid()) : 0;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

}  // namespace win
