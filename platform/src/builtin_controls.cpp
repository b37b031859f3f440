// The built-in classes besides EDIT: push buttons and static texts (used by the layer's
// own dialogs), registered once per process.
#include <mutex>

#include "window_table.h"
#include "win/cursor.h"

namespace win::detail {

namespace {

constexpr WORD kButtonClicked = 0;

struct ButtonState {
  bool pressed = false;
};

void PaintLabel(HWND hwnd, bool button, bool pressed) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(button && pressed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
  if (button) FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
  char text[1024];
  GetWindowText(hwnd, text, sizeof text);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawText(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (button ? DT_CENTER : DT_LEFT));
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT ButtonWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = WindowTable::Instance().Find(hwnd, true);
  if (!w) return 0;
  if (!w->builtinState) w->builtinState = std::make_shared<ButtonState>();
  auto& s = *static_cast<ButtonState*>(w->builtinState.get());
  switch (message) {
    case WM_PAINT:
      PaintLabel(hwnd, true, s.pressed);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
      s.pressed = true;
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      bool was = s.pressed;
      s.pressed = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, FALSE);
      RECT r;
      GetClientRect(hwnd, &r);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (was && PtInRect(&r, p) && w->parent)
        PostMessage(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), kButtonClicked),
                    reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      PaintLabel(hwnd, false, false);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

void EnsureBuiltinClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto& table = WindowTable::Instance();
    table.AddBuiltinClass("EDIT", EditWindowProc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1),
                          LoadCursor(nullptr, IDC_IBEAM));
    table.AddBuiltinClass("BUTTON", ButtonWindowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                          LoadCursor(nullptr, IDC_ARROW));
    table.AddBuiltinClass("STATIC", StaticWindowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                          LoadCursor(nullptr, IDC_ARROW));
    table.AddBuiltinClass("PelorinDialog", DefWindowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                          LoadCursor(nullptr, IDC_ARROW));
  });
}

}  // namespace win::detail
