#include "win/system_library.h"

#include <atomic>

#include "win/error.h"
#include "win/gdi.h"

// The built-in image library "msimg32.dll" is this module (module.h); its entry points
// are found here by name.
extern "C" win::BOOL AlphaBlend(win::HDC dest, int x, int y, int width, int height, win::HDC src, int sx, int sy,
                                int sw, int sh, win::BLENDFUNCTION blend) {
  return win::AlphaBlend(dest, x, y, width, height, src, sx, sy, sw, sh, blend);
}

extern "C" win::BOOL TransparentBlt(win::HDC dest, int x, int y, int width, int height, win::HDC src, int sx, int sy,
                                    int sw, int sh, win::UINT key) {
  return win::TransparentBlt(dest, x, y, width, height, src, sx, sy, sw, sh, key);
}

namespace win {

namespace {

std::atomic<DWORD> g_platformId{VER_PLATFORM_WIN32_NT};
std::atomic<DWORD> g_major{5};
std::atomic<DWORD> g_minor{1};

}  // namespace

BOOL GetVersionEx(OSVERSIONINFO* info) {
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->dwMajorVersion = g_major;
  info->dwMinorVersion = g_minor;
  info->dwBuildNumber = 0;
  info->dwPlatformId = g_platformId;
  info->szCSDVersion[0] = '\0';
  return TRUE;
}

namespace headless {

void SetReportedVersion(DWORD platformId, DWORD majorVersion, DWORD minorVersion) {
  g_platformId = platformId;
  g_major = majorVersion;
  g_minor = minorVersion;
}

}  // namespace headless

}  // namespace win
