/*
 * Offers a message to the dialog procedure first and falls back to DefWindowProc when it returns
 * zero. A handled message answers with the DWLP_MSGRESULT slot, except WM_INITDIALOG, which
 * returns the procedure's own value.
 */
#include "win/dialog_proc.h"

#include "win/error.h"

namespace win {

LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(hwnd, DWLP_DLGPROC));
  if (proc) {
    // Cleared first so that a result left by an earlier message is not returned for this one.
    SetWindowLongPtr(hwnd, DWLP_MSGRESULT, 0);
    INT_PTR handled = proc(hwnd, message, wParam, lParam);
    if (handled) return message == WM_INITDIALOG ? handled : GetWindowLongPtr(hwnd, DWLP_MSGRESULT);
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace win
