// Keyboard focus, activation and mouse capture.
#include "window_driver.h"
#include "window_table.h"

namespace win {

using detail::WindowTable;

// Moves the focus in two steps, WM_KILLFOCUS to the old window and then WM_SETFOCUS to the new,
// and looks again in between because a handler can change everything. Null takes the focus away; a
// disabled or dying window is refused.
HWND SetFocus(HWND hwnd) {
  auto& table = WindowTable::Instance();
  if (hwnd && !table.Find(hwnd)) return nullptr;
  HWND old = table.focus;
  if (old == hwnd) return old;
  if (hwnd) {
    if (auto w = table.Find(hwnd, true); w && (w->destroying || (w->style & WS_DISABLED))) return nullptr;
  }
  // Cleared before the message, so a value found afterwards can only come from a handler, and that
  // choice is then kept.
  table.focus = nullptr;
  if (old && table.Find(old, true)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The kill-focus handler may have destroyed the new window or moved the focus itself.
  if (!hwnd || !table.Find(hwnd, true) || table.focus != nullptr) {
    if (!table.focus) detail::Driver().FocusChanged(nullptr);
    return old;
  }
  table.focus = hwnd;
  // The root becomes active before WM_SETFOCUS, so the handler already sees it.
  if (auto root = detail::RootOf(table.Find(hwnd, true))) table.active = root->handle;
  detail::Driver().FocusChanged(hwnd);
  SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return WindowTable::Instance().focus; }

HWND SetActiveWindow(HWND hwnd) {
  auto& table = WindowTable::Instance();
  auto w = table.Find(hwnd);
  if (!w) return nullptr;
  HWND old = table.active;
  table.active = detail::RootOf(w)->handle;
  return old;
}

HWND GetActiveWindow() { return WindowTable::Instance().active; }

// SetActiveWindow also returns null when no window was active before, so IsWindow settles whether
// the call worked.
BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) || IsWindow(hwnd) ? TRUE : FALSE; }

HWND GetForegroundWindow() { return WindowTable::Instance().active; }

HWND SetCapture(HWND hwnd) {
  auto& table = WindowTable::Instance();
  if (!table.Find(hwnd)) return nullptr;
  HWND old = table.capture;
  // Stored before the message, so the loser's handler already sees the new holder.
  table.capture = hwnd;
  if (old && old != hwnd && table.Find(old, true))
    SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  auto& table = WindowTable::Instance();
  HWND old = table.capture;
  table.capture = nullptr;
  if (old && table.Find(old, true)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return WindowTable::Instance().capture; }

}  // namespace win
