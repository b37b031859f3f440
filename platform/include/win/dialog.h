#pragma once
// Dialogs made from a module's dialog resources. A dialog resource (RT_DIALOG) is text,
// one line per window, numbers in decimal or 0x hexadecimal:
//   DIALOG <style> <x> <y> <cx> <cy> [title]
//   CONTROL <class> <id> <style> <x> <y> <cx> <cy> [text]
// The dialog is a top-level window (its parent becomes its owner) with the dialog
// procedure slots of dialog_proc.h; the controls are its children in the order given. A
// STATIC control with SS_BITMAP whose text is "#<id>" shows the dialog module's bitmap
// resource <id> and takes its size.
#include "win/api.h"
#include "win/dialog_proc.h"
#include "win/window.h"

namespace PELORIN_PLATFORM_API win {

inline const char* const RT_DIALOG = reinterpret_cast<const char*>(5);

inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_CENTER = 0x0800;  // centred on the screen
inline constexpr DWORD SS_BITMAP = 0x000E;
inline constexpr DWORD SS_TYPEMASK = 0x001F;
inline constexpr UINT STM_SETIMAGE = 0x0172;  // wParam IMAGE_BITMAP, lParam the bitmap; answers the old one
inline constexpr UINT STM_GETIMAGE = 0x0173;

// Builds the dialog, sends it WM_INITDIALOG (wParam the first control, lParam `init`) and
// shows it when its style has WS_VISIBLE. Null with ERROR_FILE_NOT_FOUND for a missing
// resource, ERROR_BAD_FORMAT for a template that cannot be read.
HWND CreateDialogParam(HINSTANCE instance, const char* name, HWND parent, DLGPROC proc, LPARAM init);
inline HWND CreateDialog(HINSTANCE instance, const char* name, HWND parent, DLGPROC proc) {
  return CreateDialogParam(instance, name, parent, proc, 0);
}

// The child of `dialog` with that id, or null.
HWND GetDlgItem(HWND dialog, int id);

}  // namespace win
