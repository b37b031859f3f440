#pragma once
// Icons from a module's resources. An icon resource holds one picture as a BMP (24 bits
// per pixel, uncompressed, as pelorin_placeholder_bitmap writes it); LoadImage scales it
// to the size asked for, so one resource serves the large and the small icon. Icons are
// opaque: they carry a colour bitmap and no mask.
#include "win/api.h"
#include "win/gdi.h"
#include "win/window.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_SHARED = 0x8000;

// IMAGE_ICON: the RT_ICON resource `name` of `instance` (null: the program) at cx x cy
// (0 takes the picture's own size). IMAGE_BITMAP: as LoadBitmap. Null with
// ERROR_FILE_NOT_FOUND when absent, ERROR_BAD_FORMAT when the bytes are no picture.
HANDLE LoadImage(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags);
BOOL DestroyIcon(HICON icon);

struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;   // null: the icon is opaque
  HBITMAP hbmColor;  // a copy the caller deletes
};
BOOL GetIconInfo(HICON icon, ICONINFO* info);

}  // namespace win
