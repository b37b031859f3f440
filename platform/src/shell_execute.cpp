#include <strings.h>

#include "win/error.h"
#include "win/process.h"

namespace win {

namespace {

// The value the original platform puts in hInstApp on success; anything above 32 means success.
constexpr INT_PTR kLaunched = 42;

INT_PTR ShellCodeFor(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED:
      return SE_ERR_ACCESSDENIED;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return SE_ERR_OOM;
    case ERROR_NO_ASSOCIATION:
      return SE_ERR_NOASSOC;
    default:
      return error <= 32 ? static_cast<INT_PTR>(error) : SE_ERR_ACCESSDENIED;
  }
}

BOOL Fail(SHELLEXECUTEINFO* info, DWORD error) {
  info->hInstApp = reinterpret_cast<HINSTANCE>(ShellCodeFor(error));
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hProcess = nullptr;
  if (info->lpVerb && *info->lpVerb && strcasecmp(info->lpVerb, "open") != 0) {
    return Fail(info, ERROR_NO_ASSOCIATION);
  }
  if (!info->lpFile || !*info->lpFile) return Fail(info, ERROR_FILE_NOT_FOUND);

  SpawnOptions options;
  options.hidden = info->nShow == SW_HIDE;
  if (info->lpDirectory) options.workingDirectory = info->lpDirectory;
  HANDLE process = SpawnProcess(info->lpFile, SplitCommandLine(info->lpParameters ? info->lpParameters : ""), options);
  if (!process) return Fail(info, GetLastError());

  info->hInstApp = reinterpret_cast<HINSTANCE>(kLaunched);
  if (info->fMask & SEE_MASK_NOCLOSEPROCESS) {
    info->hProcess = process;
  } else {
    CloseHandle(process);
  }
  return TRUE;
}

}  // namespace win
