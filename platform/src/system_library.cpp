#include "win/system_library.h"

#include <dlfcn.h>
#include <strings.h>

#include <atomic>
#include <cstring>

#include "hook_resets.h"
#include "win/api.h"
#include "win/error.h"
#include "win/gdi.h"
#include "win/module_aliases.h"
#include "win/testing/headless.h"

// The image library's entry points, found by name in this module.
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

constexpr DWORD kDefaultPlatformId = VER_PLATFORM_WIN32_NT;
constexpr DWORD kDefaultMajor = 5;
constexpr DWORD kDefaultMinor = 1;

std::atomic<DWORD> g_platformId{kDefaultPlatformId};
std::atomic<DWORD> g_major{kDefaultMajor};
std::atomic<DWORD> g_minor{kDefaultMinor};

// A new reference to this layer's own module.
HMODULE OwnModule() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<const void*>(&LoadSystemLibrary), &info) || !info.dli_fname) return nullptr;
  return LoadLibrary(info.dli_fname);
}

}  // namespace

HMODULE LoadSystemLibrary(const char* fileName) {
  if (fileName && strcasecmp(fileName, "msimg32.dll") == 0) return OwnModule();
  return LoadLibraryA(fileName);
}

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
