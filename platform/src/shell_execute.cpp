#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "win/error.h"
#include "win/process.h"
#include "win/registry.h"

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

// The default value of a program's App Paths entry under `root`, or empty.
std::string AppPath(HKEY root, const std::string& name) {
  std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name;
  if (key.size() < 4 || strcasecmp(key.c_str() + key.size() - 4, ".exe") != 0) key += ".exe";
  HKEY opened = nullptr;
  if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return {};
  char data[4096] = {};
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  std::string path;
  if (RegQueryValueEx(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ))
    path.assign(data, strnlen(data, size));
  RegCloseKey(opened);
  return path;
}

// Where a bare program name leads: its App Paths entry, the working folder, then PATH.
std::string FindProgram(const char* file) {
  const std::string name(file);
  if (name.find('/') != std::string::npos) return name;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    std::string path = AppPath(root, name);
    if (!path.empty()) return path;
  }
  if (access(name.c_str(), X_OK) == 0) return name;
  const char* search = std::getenv("PATH");
  std::string folders = search ? search : "";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty()) {
      const std::string candidate = folder + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return name;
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
