#pragma once
// The image library's blending and transparent-copy entry points and the system version,
// looked up and read by the frame when it is constructed; per plug-in file, like all of
// the toolkit's process-wide state. Null entry points mean the library lacks them.
#include "win/gdi.h"

namespace VSTGUI {

using AlphaBlendProc = win::BOOL (*)(win::HDC, int, int, int, int, win::HDC, int, int, int, int, win::BLENDFUNCTION);
using TransparentBltProc = win::BOOL (*)(win::HDC, int, int, int, int, win::HDC, int, int, int, int, win::UINT);

struct OsVersionInfo {
  win::DWORD platformId = 2;  // 1 the consumer family, 2 the NT family
  win::DWORD majorVersion = 5;
  win::DWORD minorVersion = 1;
};

struct ImageLibrary {
  AlphaBlendProc alphaBlend = nullptr;
  TransparentBltProc transparentBlt = nullptr;
  OsVersionInfo osVersion;

  // Windows 98 (4.10 of the consumer family) blends from a copy of the source block.
  bool isWindows98() const {
    return osVersion.platformId == 1 && osVersion.majorVersion == 4 && osVersion.minorVersion == 10;
  }
};

ImageLibrary& imageLibrary();

}  // namespace VSTGUI
