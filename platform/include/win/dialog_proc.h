#pragma once
// Dialog procedure slots: a window whose class carries DLGWINDOWEXTRA bytes of window
// data holds a message result, a dialog procedure and a user value there, and
// DefDlgProc as its window procedure hands every message to that dialog procedure
// first. Hosted windows (hosted_window.h) are such windows.
#include "win/api.h"
#include "win/window.h"

namespace PELORIN_PLATFORM_API win {

// Answers TRUE when it handled the message, its result then in DWLP_MSGRESULT.
using DLGPROC = INT_PTR (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr int DWLP_MSGRESULT = 0;
inline constexpr int DWLP_DLGPROC = DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT));
inline constexpr int DWLP_USER = DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC));
inline constexpr int DLGWINDOWEXTRA = 48;

// Clears DWLP_MSGRESULT and calls the procedure at DWLP_DLGPROC. When it answers
// non-zero: WM_INITDIALOG gets that answer, every other message the value the procedure
// left at DWLP_MSGRESULT. Without a procedure, or when it answers 0: DefWindowProc.
LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace win
