#pragma once
// Cursor shapes. The current shape is recorded (tests read it); the X11 driver shows it
// as a font cursor on the process's top-level windows.
#include "win/api.h"
#include "win/window.h"

namespace PELORIN_PLATFORM_API win {

// System cursors: LoadCursor(NULL, IDC_x).
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(32512);
inline const char* const IDC_IBEAM = reinterpret_cast<const char*>(32513);
inline const char* const IDC_WAIT = reinterpret_cast<const char*>(32514);
inline const char* const IDC_CROSS = reinterpret_cast<const char*>(32515);
inline const char* const IDC_UPARROW = reinterpret_cast<const char*>(32516);
inline const char* const IDC_SIZENWSE = reinterpret_cast<const char*>(32642);
inline const char* const IDC_SIZENESW = reinterpret_cast<const char*>(32643);
inline const char* const IDC_SIZEWE = reinterpret_cast<const char*>(32644);
inline const char* const IDC_SIZENS = reinterpret_cast<const char*>(32645);
inline const char* const IDC_SIZEALL = reinterpret_cast<const char*>(32646);
inline const char* const IDC_NO = reinterpret_cast<const char*>(32648);
inline const char* const IDC_HAND = reinterpret_cast<const char*>(32649);

// Only system cursors exist: a module's own cursor resources are not supported (null,
// ERROR_FILE_NOT_FOUND).
HCURSOR LoadCursor(HINSTANCE instance, const char* name);
// Returns the previous cursor; null hides it.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Display counter: the cursor shows while it is >= 0. Returns the new count.
int ShowCursor(BOOL show);

}  // namespace win
