#pragma once
// Child processes: started by path with an argument vector (never through a shell),
// in their own process group, without core files. A helper is killed when this process
// dies; a program the person uses is not, and runs in a session of its own.
#include <string>
#include <vector>

#include "win/api.h"
#include "win/handle.h"
#include "win/show_command.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr DWORD STILL_ACTIVE = 259;

// Exit codes as GetExitCodeProcess reads them:
// - a normal exit is the status as a signed 8-bit value (exit(255) reads as -1);
// - death by signal N reads as -(128 + N), below every normal exit;
// - a child whose status was taken by someone else's waitpid reads as kUnknownExitCode.
inline constexpr DWORD kUnknownExitCode = static_cast<DWORD>(-256);

struct SpawnOptions {
  bool hidden = false;           // stdin, stdout and stderr on the null device
  std::string workingDirectory;  // empty: the caller's
  // false: the person's program, which outlives this process apart from its terminal and
  // gets the desktop's environment (win/desktop_environment.h)
  bool endsWithCaller = true;
};

// Starts `path` with argv[0] = path and then `args`. A relative path is taken from the
// caller's working directory, not the child's. Returns a process handle, or null with
// the last error set: ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_BAD_FORMAT,
// ERROR_DIRECTORY (working directory unusable), ERROR_INVALID_PARAMETER (NUL in a text).
HANDLE SpawnProcess(const std::string& path, const std::vector<std::string>& args, const SpawnOptions& options = {});

// STILL_ACTIVE while the child runs, then its exit code (see above).
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);

// Kills the child's whole process group and records `exitCode` as its exit code.
// Fails with ERROR_ACCESS_DENIED when the child had already ended.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

DWORD GetProcessId(HANDLE process);
DWORD GetCurrentProcessId();

// Splits a parameter text into arguments as the C runtime of the original platform does:
// blanks separate, double quotes group, 2n backslashes before a quote give n and the quote
// acts, 2n+1 give n and a literal quote, "" inside quotes gives a literal quote.
std::vector<std::string> SplitCommandLine(const std::string& text);

inline constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;

inline constexpr INT_PTR SE_ERR_FNF = 2;
inline constexpr INT_PTR SE_ERR_PNF = 3;
inline constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
inline constexpr INT_PTR SE_ERR_OOM = 8;
inline constexpr INT_PTR SE_ERR_NOASSOC = 31;

struct SHELLEXECUTEINFO {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  const char* lpVerb;        // "open" or null
  const char* lpFile;        // path of the program
  const char* lpParameters;  // split by SplitCommandLine
  const char* lpDirectory;   // working directory, null or empty: the caller's
  int nShow;                 // SW_HIDE: standard streams on the null device
  HINSTANCE hInstApp;        // above 32 on success, else an SE_ERR_* value
  void* lpIDList;
  const char* lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;  // with SEE_MASK_NOCLOSEPROCESS: the started process
};

// Starts lpFile with the "open" verb. Other verbs fail with ERROR_NO_ASSOCIATION.
// A bare program name (no '/') is found through its App Paths entry, then along PATH,
// never in the working folder (win/program_search.h). A program shown (any nShow but
// SW_HIDE) is one the person uses and outlives the caller; a hidden one is the caller's
// helper and ends with it.
BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);
// The same, answering hInstApp: above 32 on success, else an SE_ERR_* value.
HINSTANCE ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters, const char* directory,
                       int show);

}  // namespace win
