#include "win/system_library.h"

#include <atomic>

#include "hook_resets.h"
#include "win/api.h"
#include "win/error.h"
#include "win/gdi.h"
#include "win/testing/headless.h"

// The built-in image library "msimg32.dll" is this module (module.h); its entry points
// are found here by name.
extern "C" PELORIN_PLATFORM_API win::BOOL AlphaBlend(win::HDC dest, int x, int y, int width, int height, win::HDC src,
                                                     int sx, int sy, int sw, int sh, win::BLENDFUNCTION blend) {
  return win::AlphaBlend(dest, x, y, width, height, src, sx, sy, sw, sh, blend);
}

extern "C" PELORIN_PLATFORM_API win::BOOL TransparentBlt(win::HDC dest, int x, int y, int width, int height,
                                                         win::HDC src, int sx, int sy, int sw, int sh, win::UINT key) {
  return win::TransparentBlt(dest, x, y, width, height, src, sx, sy, sw, sh, key);
}

namespace win {

namespace {

// A current system: callers that branch on the version take the path of today's
// systems (accounts instead of guest access, checked rights); older ones only in tests.
constexpr DWORD kDefaultPlatformId = VER_PLATFORM_WIN32_NT;
constexpr DWORD kDefaultMajor = 10;
constexpr DWORD kDefaultMinor = 0;

std::atomic<DWORD> g_platformId{kDefaultPlatformId};
std::atomic<DWORD> g_major{kDefaultMajor};
std::atomic<DWORD> g_minor{kDefaultMinor};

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

namespace detail {

void ResetReportedVersion() {
  g_platformId = kDefaultPlatformId;
  g_major = kDefaultMajor;
  g_minor = kDefaultMinor;
}

}  // namespace detail

}  // namespace win
