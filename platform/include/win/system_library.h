#pragma once
// The system version. The built-in system libraries are served by LoadLibrary (module.h).
#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

struct OSVERSIONINFO {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// Fails (ERROR_INVALID_PARAMETER) unless dwOSVersionInfoSize is sizeof(OSVERSIONINFO).
// Reports the NT family, version 10.0, unless a test chose otherwise.
BOOL GetVersionEx(OSVERSIONINFO* info);

}  // namespace win
