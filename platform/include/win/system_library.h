#pragma once
// System libraries that this layer provides itself, and the system version. The image
// library "msimg32.dll" is built in: loading it gives the layer's own module, whose
// entry points "AlphaBlend" and "TransparentBlt" are the layer's blits. The module is
// never unloaded, so entry points kept after FreeLibrary cannot dangle.
#include "win/api.h"
#include "win/module.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

// "msimg32.dll" (any case) gives the built-in module; any other name goes to LoadLibraryA.
// The result is released with FreeLibrary and searched with GetProcAddress as usual.
HMODULE LoadSystemLibrary(const char* fileName);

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
// Reports the NT family, version 5.1, unless a test chose otherwise.
BOOL GetVersionEx(OSVERSIONINFO* info);

}  // namespace win
