#include <strings.h>
#include <string>

#include "win/error.h"
#include "win/process.h"
#include "win/program_search.h"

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

BOOL FailExecute(SHELLEXECUTEINFO* info, DWORD error) {
  info->hInstApp = reinterpret_cast<HINSTANCE>(ShellCodeFor(error));
  SetLastError(error);
  return FALSE;
}

// Where a bare program name leads: its App Paths entry, then PATH; never the working folder.
std::string FindProgram(const char* file) {
  const std::string name(file);
  if (name.find('/') != std::string::npos) return name;
  if (std::string registered = AppPathsProgram(name); !registered.empty()) return registered;
  return FindOnSearchPath(name);
}

}  // namespace

HINSTANCE ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters, const char* directory,
                       int show) {
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  info.hwnd = owner;
  info.lpVerb = verb;
  info.lpFile = file;
  info.lpParameters = parameters;
  info.lpDirectory = directory;
  info.nShow = show;
  ShellExecuteEx(&info);
  return info.hInstApp;
}

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hProcess = nullptr;
  if (info->lpVerb && *info->lpVerb && strcasecmp(info->lpVerb, "open") != 0) {
    return FailExecute(info, ERROR_NO_ASSOCIATION);
  }
  if (!info->lpFile || !*info->lpFile) return FailExecute(info, ERROR_FILE_NOT_FOUND);

  SpawnOptions options;
  options.hidden = info->nShow == SW_HIDE;
  // A program opened to be seen is the person's and outlives us; a hidden one is our helper.
  options.endsWithCaller = options.hidden;
  if (info->lpDirectory) options.workingDirectory = info->lpDirectory;
  HANDLE process =
      SpawnProcess(FindProgram(info->lpFile), SplitCommandLine(info->lpParameters ? info->lpParameters : ""), options);
  if (!process) return FailExecute(info, GetLastError());

  info->hInstApp = reinterpret_cast<HINSTANCE>(kLaunched);
  if (info->fMask & SEE_MASK_NOCLOSEPROCESS) {
    info->hProcess = process;
  } else {
    CloseHandle(process);
  }
  return TRUE;
}

}  // namespace win
