#pragma once
// Enumeration of the installed font faces, over fontconfig. Only TrueType faces are
// reported, once per face; no device is needed to list them.
#include "win/api.h"
#include "win/gdi.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr int LF_FULLFACESIZE = 64;
inline constexpr DWORD RASTER_FONTTYPE = 0x0001;
inline constexpr DWORD DEVICE_FONTTYPE = 0x0002;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;

// What each report carries: the face's family in elfLogFont.lfFaceName, its full name
// and its style, each cut to its field and NUL-terminated.
struct ENUMLOGFONTEX {
  LOGFONT elfLogFont;
  char elfFullName[LF_FULLFACESIZE];
  char elfStyle[LF_FACESIZE];
  char elfScript[LF_FACESIZE];
};

// `font` points at an ENUMLOGFONTEX. A zero result stops the enumeration.
using FONTENUMPROC = int (*)(const LOGFONT* font, const TEXTMETRIC* metrics, DWORD fontType, LPARAM param);

// Calls `proc` for each TrueType face, sorted by family and full name. An empty
// lfFaceName in `filter` lists every family, a name only that family (ignoring case);
// the character set is not a filter here. Returns the last callback's result, or 0 when
// nothing was reported or `filter` or `proc` is null.
int EnumFontFamiliesEx(HDC dc, const LOGFONT* filter, FONTENUMPROC proc, LPARAM param, DWORD flags);

}  // namespace win
